#include "fenmark/action_rules.h"

namespace fenmark {

ActionEnables enabledActions(const WindowState& s) {
    const bool online = s.link != LinkState::Offline;
    const bool idle = !s.newtest;
    ActionEnables e;
    e.revise = online;
    e.zero = online && s.zeroPermitted;
    e.switchOff = online;
    // Going offline cancels a pending test, so "Cancel" is always reachable while one is pending.
    e.newTest = online && s.libraryOpen;
    e.start = s.newtest && !s.testing;
    e.stop = s.testing;
    e.save = s.newtest && s.testStarted;
    // A new or other library would leave the pending test's row behind in this one.
    e.newLibrary = e.openLibrary = e.saveLibraryAs = e.testGrid = idle;
    e.readFrequency = !s.testing;
    e.openChart = e.redrawChart = e.deleteTest = idle && s.libraryOpen && s.hasTests;
    e.upturn = s.curveShown && !s.testing;
    return e;
}

} // namespace fenmark
