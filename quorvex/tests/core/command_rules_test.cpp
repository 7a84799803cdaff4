/*
 * Checks the command table and the rules that turn a CommandState into each command's enabled and
 * checked status. The first test walks CommandTable() once. It requires each command to appear in
 * one row only and maps each key to the first row naming it, because emplace keeps an entry that
 * already exists. The other tests build CommandState values field by field and compare the
 * optional results of StatusOf. The edit commands depend on whether a focused editor or the
 * receive view decides.
 */
#include "quorvex/command_rules.h"
#include "quorvex/commands.h"
#include "quorvex/string_table.h"

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(CommandTableTest, EachCommandOnceAndEachKeyToTheFirstRowThatNamesIt) {
    std::set<Command> seen;
    std::map<std::string, Command> owner;
    for (const CommandInfo& info : CommandTable()) {
        // insert's second member is false when the command is already in the set, so a repeated
        // row fails with that command's id in the message.
        EXPECT_TRUE(seen.insert(info.command).second) << CommandId(info.command);
        for (const char* key : info.keys)
            if (key)
                owner.emplace(key, info.command);
    }
    // operator[] yields a value-initialised Command for a key that no row names, so a missing key
    // fails these comparisons instead of throwing.
    EXPECT_EQ(owner["F10"], Command::SendData);
    EXPECT_EQ(owner["Ctrl+C"], Command::EditCopy);
    EXPECT_EQ(owner["Ctrl+F10"], Command::ClearInput);
    EXPECT_EQ(owner["Ctrl+F2"], Command::HexFormat);
    EXPECT_EQ(owner["Shift+F10"], Command::ClearOutput);
    // A command's prompt is found under its number, like every other string.
    EXPECT_EQ(EnglishString(CommandId(Command::SendData)), "Send input to special port\nSend Data");
    EXPECT_EQ(EnglishString(CommandId(Command::StartMonitor)), "");
}

TEST(CommandRulesTest, StatesFollowThePortTheDisplayAndThePanes) {
    CommandState closed;
    // open starts as a copy of closed, so the two states differ only in portOpen and the first two
    // checks isolate its effect.
    CommandState open = closed;
    open.portOpen = true;
    EXPECT_EQ(StatusOf(Command::SendData, closed).enabled, false);
    EXPECT_EQ(StatusOf(Command::SendData, open).enabled, true);
    EXPECT_EQ(StatusOf(Command::PortSwitch, open).checked, true);
    // StepNext also needs the data list to be visible; an open port alone leaves it disabled.
    EXPECT_EQ(StatusOf(Command::StepNext, open).enabled, false);
    open.dataListVisible = true;
    EXPECT_EQ(StatusOf(Command::StepNext, open).enabled, true);

    // A default CommandState from here on; the expectations below imply that storeEmpty and
    // terminalMode default to true, since clearing them changes the result.
    CommandState s;
    s.hexDisplay = true;
    EXPECT_EQ(StatusOf(Command::HexFormat, s).checked, true);
    EXPECT_EQ(StatusOf(Command::CharacterFormat, s).checked, false);
    s.displayData = false;
    for (Command c : {Command::HexFormat, Command::CharacterFormat, Command::DisplayFormat})
        EXPECT_EQ(StatusOf(c, s).enabled, false) << CommandId(c);

    // Resetting to defaults keeps the fields set by the previous group from leaking into the next.
    s = {};
    EXPECT_EQ(StatusOf(Command::ExportHexDump, s).enabled, false);
    s.storeEmpty = false;
    EXPECT_EQ(StatusOf(Command::ExportHexDump, s).enabled, true);
    // ExportHexDump needs both data in the store and terminal mode; without terminal mode the
    // SendingBar command is disabled as well.
    s.terminalMode = false;
    EXPECT_EQ(StatusOf(Command::ExportHexDump, s).enabled, false);
    EXPECT_EQ(StatusOf(Command::SendingBar, s).enabled, false);

    s = {};
    EXPECT_EQ(StatusOf(Command::ClearOutput, s).enabled, false);
    s.outputClearable = true;
    EXPECT_EQ(StatusOf(Command::ClearOutput, s).enabled, true);
    // While cycling, OutputFormat is disabled even though outputClearable is set.
    s.cycling = true;
    EXPECT_EQ(StatusOf(Command::OutputFormat, s).enabled, false);
    // Commands no rule speaks of keep what they have.
    EXPECT_FALSE(StatusOf(Command::DebugGo, s).enabled.has_value());
    EXPECT_FALSE(StatusOf(Command::About, s).checked.has_value());
}

TEST(CommandRulesTest, EditCommandsFollowTheFocusedEditorOrTheReceiveView) {
    struct Case {
        bool storeEmpty;
        bool selection;
        bool editorFocused;
        bool writable;
        std::map<Command, bool> expected;
    };
    using C = Command;
    // Each case checks only the commands listed in its map, so a command a case leaves out is not
    // tested for that case.
    const Case cases[] = {
        // The receive view: never cut, paste or undo; copy with a selection; delete and select all with data.
        {true,
         false,
         false,
         true,
         {{C::EditUndo, false},
          {C::EditCut, false},
          {C::EditCopy, false},
          {C::EditPaste, false},
          {C::EditDelete, false},
          {C::EditSelectAll, false}}},
        {false,
         true,
         false,
         true,
         {{C::EditCut, false}, {C::EditCopy, true}, {C::EditDelete, true}, {C::EditSelectAll, true}}},
        // A focused editor with a selection and text on the clipboard.
        {true,
         true,
         true,
         true,
         {{C::EditUndo, true},
          {C::EditCut, true},
          {C::EditCopy, true},
          {C::EditPaste, true},
          {C::EditDelete, true},
          {C::EditSelectAll, true}}},
        // The same editor read-only while a cyclic send runs: copy only.
        {true,
         true,
         true,
         false,
         {{C::EditUndo, false},
          {C::EditCut, false},
          {C::EditCopy, true},
          {C::EditPaste, false},
          {C::EditDelete, false}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        CommandState s;
        s.storeEmpty = c.storeEmpty;
        // With a focused editor, receiveSelection stays at its default and the editor's own
        // selection and writable flag decide; its other three fields are the same in every case.
        if (c.editorFocused)
            s.editor = FocusedEditorState{c.selection, c.writable, true, true, false};
        else
            s.receiveSelection = c.selection;
        // The message names the case index and the command id, so a failure points at its row.
        for (const auto& [command, enabled] : c.expected)
            EXPECT_EQ(StatusOf(command, s).enabled, enabled)
                << "case " << i << " command " << CommandId(command);
    }
}

} // namespace
