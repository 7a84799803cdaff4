#include "fenmark/action_rules.h"

namespace fenmark {

ActionEnables enabledActions(const WindowState& s) {
    const bool online = s.link != LinkState::Offline;
    const bool idle = !s.newtest;
    ActionEnables e;
    e.revise = online;
    e.zero = online && s.zeroPermitted;
    e.switchOff = online;
    // "Cancel" stays reachable while a test is pending, also one kept offline after the gauge stopped
    // answering; recording needs the gauge.
    e.newTest = (online && s.libraryOpen && s.libraryWritable) || s.newtest;
    e.start = online && s.newtest && !s.testing;
    e.stop = s.testing;
    e.save = s.newtest && s.testStarted;
    // A new or other library would leave the pending test's row behind in this one.
    e.newLibrary = e.openLibrary = e.saveLibraryAs = e.testGrid = idle;
    e.readFrequency = !s.testing;
    e.openChart = e.redrawChart = idle && s.libraryOpen && s.hasTests;
    e.deleteTest = e.openChart && s.libraryWritable;
    e.upturn = s.curveShown && !s.testing;
    return e;
}

} // namespace fenmark
