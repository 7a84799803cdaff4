/*
 * Checks the tables that decide which commands the window offers. enabledActions is tried on a
 * ladder of window states, including a run kept after the gauge dropped offline and a library not
 * open for writing. The command table must hold one row per Command, each with a distinct "act_"
 * name that commandInfo finds again, and every layout may name only commands of that table.
 * commandEnabled is checked per command against a recording state and a state with only a curve
 * shown, an empty optional meaning the command has no enable rule.
 */
#include "fenmark/action_rules.h"
#include "fenmark/commands.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

using namespace fenmark;

TEST(ActionRules, FollowTheConnectionAndTheTestRun) {
    WindowState offline;
    offline.libraryOpen = offline.hasTests = offline.libraryWritable = true;
    WindowState online = offline;
    online.link = LinkState::Online;
    online.zeroPermitted = true;
    WindowState editing = online;
    editing.link = LinkState::Editing;
    WindowState pending = online;
    pending.newtest = true;
    WindowState recording = pending;
    recording.testing = recording.testStarted = true;
    WindowState stopped = pending;
    stopped.testStarted = true;
    WindowState noZero = online;
    noZero.zeroPermitted = false;
    // The gauge stopped answering mid-test: offline, the recorded samples pending.
    WindowState keptOffline = stopped;
    // Going offline after a stop keeps New test and Save available, so the recorded samples can
    // still be saved, while revise and zero need the link.
    keptOffline.link = LinkState::Offline;
    WindowState emptyLibrary = offline;
    emptyLibrary.hasTests = false;
    // A library the system would not open for writing: shown, nothing recorded into it or deleted.
    WindowState readOnlyLibrary = online;
    // Read-only turns off New test and Save, and through the check below Delete test, yet charts
    // still open and library actions stay on.
    readOnlyLibrary.libraryWritable = false;

    struct Case {
        const char* what = nullptr;
        WindowState state;
        bool revise = false, zero = false, newTest = false, start = false, stop = false, save = false,
             library = false, readFrequency = false, openChart = false;
    } cases[] = {
        {"offline", offline, false, false, false, false, false, false, true, true, true},
        {"online", online, true, true, true, false, false, false, true, true, true},
        {"gauge refuses zeroing", noZero, true, false, true, false, false, false, true, true, true},
        {"editing parameters", editing, true, true, true, false, false, false, true, true, true},
        {"test pending", pending, true, true, true, true, false, false, false, true, false},
        {"recording", recording, true, true, true, false, true, true, false, false, false},
        {"stopped", stopped, true, true, true, true, false, true, false, true, false},
        {"kept offline", keptOffline, false, false, true, false, false, true, false, true, false},
        {"library without tests", emptyLibrary, false, false, false, false, false, false, true, true, false},
        {"read-only library", readOnlyLibrary, true, true, false, false, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        const ActionEnables e = enabledActions(c.state);
        EXPECT_EQ(e.revise, c.revise) << c.what;
        EXPECT_EQ(e.switchOff, c.revise) << c.what;
        EXPECT_EQ(e.zero, c.zero) << c.what;
        EXPECT_EQ(e.newTest, c.newTest) << c.what;
        EXPECT_EQ(e.start, c.start) << c.what;
        EXPECT_EQ(e.stop, c.stop) << c.what;
        EXPECT_EQ(e.save, c.save) << c.what;
        for (bool library : {e.newLibrary, e.openLibrary, e.saveLibraryAs, e.testGrid})
            EXPECT_EQ(library, c.library) << c.what;
        EXPECT_EQ(e.readFrequency, c.readFrequency) << c.what;
        EXPECT_EQ(e.openChart, c.openChart) << c.what;
        EXPECT_EQ(e.redrawChart, c.openChart) << c.what;
        // Delete test needs what Open chart needs plus a writable library: the read-only row has
        // openChart true but deleteTest false.
        EXPECT_EQ(e.deleteTest, c.openChart && c.state.libraryWritable) << c.what;
    }
    WindowState curve = offline;
    curve.curveShown = true;
    EXPECT_TRUE(enabledActions(curve).upturn);
    curve.testing = true;
    EXPECT_FALSE(enabledActions(curve).upturn) << "not while the curve grows";
    EXPECT_FALSE(enabledActions(offline).upturn) << "nothing to turn";
}

TEST(Commands, OneRowPerCommandAndLayoutsOnlyNameCommandsOfTheTable) {
    std::set<Command> commands;
    std::set<std::string> names;
    for (const CommandInfo& info : commandTable()) {
        EXPECT_TRUE(commands.insert(info.command).second) << info.name << " has two rows";
        EXPECT_TRUE(names.insert(info.name).second) << info.name << " named twice";
        // rfind with position 0 only matches at the start, so this checks that the name begins
        // with "act_".
        EXPECT_EQ(std::string(info.name).rfind("act_", 0), 0u) << info.name;
        EXPECT_EQ(commandInfo(info.command).name, info.name);
    }
    // Together with the uniqueness checks above, this count equals the number of commands only if
    // Command runs from 0 to PrintTestChart.
    EXPECT_EQ(commands.size(), std::size_t(Command::PrintTestChart) + 1) << "every command has a row";
    std::vector<std::span<const LayoutEntry>> layouts{toolbarLayout(), chartToolbarLayout(), gridMenuLayout(),
                                                      chartMenuLayout()};
    for (const MenuLayout& menu : menuBarLayout())
        layouts.push_back(menu.entries);
    for (const auto& layout : layouts) {
        for (const LayoutEntry& entry : layout)
            EXPECT_TRUE(!entry.command || commands.contains(*entry.command));
    }
}

TEST(Commands, EnableRulesPerCommand) {
    WindowState recording;
    recording.link = LinkState::Online;
    recording.libraryOpen = recording.hasTests = recording.curveShown = true;
    recording.newtest = recording.testing = recording.testStarted = true;
    WindowState shown = recording;
    // The shown state keeps testStarted and the curve but leaves newtest and testing off.
    shown.newtest = shown.testing = false;
    struct Case {
        Command command{};
        // An empty optional in a row expects commandEnabled to give no rule, as for ShowAll and
        // Exit.
        std::optional<bool> whileRecording, withACurveShown;
    } cases[] = {
        {Command::StopTest, true, false},    {Command::StartTest, false, false},
        {Command::Upturn, false, true},      {Command::OpenChart, false, true},
        {Command::OpenLibrary, false, true}, {Command::ReadFrequency, false, true},
        {Command::ShowAll, {}, {}},          {Command::Exit, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commandEnabled(c.command, recording), c.whileRecording) << commandInfo(c.command).name;
        EXPECT_EQ(commandEnabled(c.command, shown), c.withACurveShown) << commandInfo(c.command).name;
    }
}
