#pragma once

#include "fenmark/gauge_connection.h"

namespace fenmark {

// What the main window's enable rules look at.
struct WindowState {
    LinkState link = LinkState::Offline;
    bool zeroPermitted = false; // the last frame allowed zeroing
    bool newtest = false;       // a new test is pending (not saved, not cancelled)
    bool testing = false;       // its samples are being recorded
    bool testStarted = false;   // the pending test was run at least once
    bool libraryOpen = false;
    bool libraryWritable = false; // open for writing: a library this user cannot write opens for reading
    bool hasTests = false;        // the test grid has rows
    bool curveShown = false;      // the chart holds points
};

// Which of the main window's commands can be used. Commands not listed here are always available.
struct ActionEnables {
    bool revise = false, zero = false, switchOff = false; // the inspector's buttons
    bool newTest = false;                                 // "New" and, while a test is pending, "Cancel"
    bool start = false, stop = false, save = false;
    bool newLibrary = false, openLibrary = false, saveLibraryAs = false;
    bool testGrid = false; // the grid stays on the pending test's row
    bool readFrequency = false;
    bool openChart = false, redrawChart = false, deleteTest = false;
    bool upturn = false;

    bool operator==(const ActionEnables&) const = default;
};

ActionEnables enabledActions(const WindowState& s);

} // namespace fenmark
