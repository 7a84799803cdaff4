/*
 * Checks enabledActions over a ladder of window states, each copied from the one before with one
 * or two fields changed, so every row isolates what that change enables. One table row gives the
 * expected value of several actions at once, and the upturn action is checked apart because it
 * follows curveShown, not the connection.
 */
#include "fenmark/action_rules.h"

#include <gtest/gtest.h>

using namespace fenmark;

TEST(ActionRules, FollowTheConnectionAndTheTestRun) {
    WindowState offline;
    offline.libraryOpen = offline.hasTests = true;
    WindowState online = offline;
    online.link = LinkState::Online;
    online.zeroPermitted = true;
    WindowState editing = online;
    editing.link = LinkState::Editing;
    WindowState pending = online;
    pending.newtest = true;
    WindowState recording = pending;
    // Recording sets both testing and testStarted, while stopped keeps testStarted without
    // testing; this is the only difference between the two rows.
    recording.testing = recording.testStarted = true;
    WindowState stopped = pending;
    stopped.testStarted = true;
    WindowState noZero = online;
    noZero.zeroPermitted = false;
    WindowState emptyLibrary = offline;
    emptyLibrary.hasTests = false;

    struct Case {
        const char* what;
        WindowState state;
        // Each flag stands for a group of actions: revise also covers switchOff, library covers
        // four actions, and openChart also covers redrawChart.
        bool revise, zero, newTest, start, stop, save, library, readFrequency, openChart;
    } cases[] = {
        {"offline", offline, false, false, false, false, false, false, true, true, true},
        {"online", online, true, true, true, false, false, false, true, true, true},
        {"gauge refuses zeroing", noZero, true, false, true, false, false, false, true, true, true},
        {"editing parameters", editing, true, true, true, false, false, false, true, true, true},
        {"test pending", pending, true, true, true, true, false, false, false, true, false},
        {"recording", recording, true, true, true, false, true, true, false, false, false},
        {"stopped", stopped, true, true, true, true, false, true, false, true, false},
        {"library without tests", emptyLibrary, false, false, false, false, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        const ActionEnables e = enabledActions(c.state);
        // The row's name is streamed into each check so a failure says which state broke.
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
    }
    WindowState curve = offline;
    curve.curveShown = true;
    // Upturn needs a shown curve even offline, and it is refused while testing is set.
    EXPECT_TRUE(enabledActions(curve).upturn);
    curve.testing = true;
    EXPECT_FALSE(enabledActions(curve).upturn) << "not while the curve grows";
    EXPECT_FALSE(enabledActions(offline).upturn) << "nothing to turn";
}
