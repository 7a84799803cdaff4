/*
 * Holds the one static table of the main window's commands, giving each row's menu text,
 * status-bar prompt and tooltip, accelerator keys, icon and whether it can be checked.
 * CommandTable hands out the whole table in row order, which is also the order keys are claimed
 * in. A key named by two rows goes to the earlier row: F10 resolves to SendData before
 * DebugStepOver, and Ctrl+C to EditCopy before CopyAlternate. FindCommand looks up the row for a
 * single command or command number. The table is constexpr and never changes, so lookups share no
 * mutable state and need no particular call order.
 */
#include "commands.h"

#include <algorithm>

namespace {

using C = Command;

// Rows follow the menus; commands reached from toolbars and keys only come last. Where two rows give the
// same key the first one keeps it: F10 sends (not the debug step), Ctrl+C copies (not the second copy id).
constexpr CommandInfo kCommands[] = {
    // File
    {C::FileSave, "&Save\tCtrl+S", "Save the received data to a file\nSave", {"Ctrl+S"}, {"S", 50, 90, 160}},
    {C::FileSaveAs, "Save &As", "Save the received data to a new file\nSave As", {}, {}},
    {C::ExportHexDump,
     "&Export As HexDump...",
     "Export the received data as a hex dump\nExport As HexDump",
     {},
     {}},
    {C::AppExit, "E&xit", "Quit the application\nExit", {}, {}},
    // Edit
    {C::EditUndo, "&Undo\tCtrl+Z", "Undo the last action\nUndo", {"Ctrl+Z"}, {}},
    {C::EditCut, "Cu&t\tCtrl+X", "Cut the selection to the clipboard\nCut", {"Ctrl+X"}, {}},
    {C::EditCopy, "&Copy\tCtrl+C", "Copy the selection to the clipboard\nCopy", {"Ctrl+C"}, {}},
    {C::EditPaste, "&Paste\tCtrl+V", "Insert the clipboard contents\nPaste", {"Ctrl+V"}, {}},
    {C::EditDelete, "&Delete\tDel", "Delete the received data\nDelete", {}, {}},
    {C::EditSelectAll, "Select A&ll\tCtrl+A", "Select the entire content\nSelect All", {"Ctrl+A"}, {}},
    // View
    {C::ViewToolBar, "&Tool Bar", "Show or hide the toolbar\nToggle ToolBar", {}, {}, true},
    {C::ViewStatusBar, "&Status Bar", "Show or hide the status bar\nToggle StatusBar", {}, {}, true},
    {C::SendingBar, "S&ending Bar", "Show or hide the sending bar\nSending Bar", {}, {}, true},
    {C::DisplayData,
     "&Display Data\tCtrl+D",
     "Show received data or only store it\nDisplay Data",
     {"Ctrl+D"},
     {"D", 40, 130, 90},
     true},
    // Monitor
    {C::ClearAll, "Clear &All", "", {}, {"C", 170, 60, 60}},
    {C::AutoScroll, "Auto Scroll\tAlt+A", "", {"Alt+A"}, {"v", 90, 90, 170}, true},
    {C::ShowHex, "Show Hex\tCtrl+H", "", {"Ctrl+H"}, {"H", 170, 90, 40}, true},
    {C::CaptureEvents, "&Capture Events\tCtrl+E", "", {"Ctrl+E"}, {}, true},
    {C::StartMonitor, "&Start Monitor", "", {}, {">", 40, 140, 70}},
    {C::StopMonitor, "S&top  Monitor", "", {}, {"#", 170, 60, 60}},
    // Tools
    {C::PortSwitch,
     "&Port Switch\tCtrl+P",
     "Open or close the serial port\nPort Switch",
     {"Ctrl+P"},
     {"P", 40, 140, 70},
     true},
    {C::TransferFile,
     "Tran&sfer File\tAlt+S",
     "Send a file through the serial port\nTransfer File",
     {"Alt+S"},
     {"F", 150, 100, 40}},
    {C::Configuration,
     "&Configuration\tF2",
     "Configure the serial port and the program\nConfiguration",
     {"F2"},
     {"C", 70, 110, 170}},
    {C::DebugGo, "&Go\tF5", "", {}, {}},
    {C::DebugRestart, "&Restart\tCtrl+Shift+F5", "", {}, {}},
    {C::DebugStop, "Stop &Debugging\tShift+F5", "", {}, {}},
    {C::DebugBreak, "&Break", "", {}, {}},
    {C::StepNext, "Step &Next\tF10", "Send the selected item and select the next one\nStep Next", {}, {}},
    {C::RunToCursor, "Run to &Cursor\tCtrl+F10", "", {}, {}},
    {C::SelectFont,
     "Select &Font",
     "Choose the font and text colour of the receive area\nSelect Font",
     {},
     {}},
    {C::BackgroundColor,
     "Background Color",
     "Choose the background colour of the receive area\nBackground Color",
     {},
     {}},
    // Operation
    {C::SendData, "&Send Data\tF10", "Send input to special port\nSend Data", {"F10", "Ctrl+Return"}, {}},
    {C::ClearOutput, "Cl&ear Output\tShift+F10", "Clear the sending bar\nClear Output", {"Shift+F10"}, {}},
    {C::OutputFormat,
     "Output &Format\tShift+F2",
     "Switch between text and hex entry\nOutput Format",
     {"Shift+F2"},
     {}},
    {C::ResetCounter,
     "&Reset Counter\tCtrl+R",
     "Set the transmit and receive counters to 0\nReset Counter",
     {"Ctrl+R"},
     {"0", 110, 110, 110}},
    {C::ClearInput,
     "Clear &Input\tCtrl+F10",
     "Clear the received data\nClear",
     {"Ctrl+F10"},
     {"X", 170, 60, 60}},
    {C::DisplayFormat,
     "&Display Format\tCtrl+F2",
     "Switch between hex and character display\nDisplay Format",
     {},
     {}},
    // Help
    {C::UserManual, "&User manual\tF1", "Open the user manual\nUser manual", {"F1"}, {}},
    // Toolbars and keys only
    {C::HexFormat,
     "Hex Format",
     "Show received data as a hex dump\nHex Format",
     {"Ctrl+F2"},
     {"H", 170, 90, 40},
     true},
    {C::CharacterFormat,
     "Character Format",
     "Show received data as characters\nCharacter Format",
     {},
     {"A", 90, 90, 170},
     true},
    {C::AddCrLf,
     "Automatic add CR/LF",
     "Add CR/LF after every received block\nAdd CR/LF",
     {},
     {"CR", 100, 100, 140},
     true},
    {C::About, "About", "Open the user manual\nAbout", {}, {"?", 60, 120, 180}},
    {C::HomePage, "Home Page", "Open the home page\nHome Page", {}, {"W", 60, 120, 180}},
    {C::CheckNewestVersion,
     "Check Newest Version",
     "Check for a newer version of the program\nCheck Newest Version",
     {},
     {"V", 60, 150, 150}},
    {C::PredefineMode,
     "Predefine Mode",
     "Predefined data and auto-acknowledge lists\nPredefine Mode",
     {},
     {"L", 120, 80, 150}},
    {C::ShowPredefineList,
     "Show Predefine Data List",
     "Show the predefined data list\nPredefine Data List",
     {},
     {},
     true},
    {C::ShowAutoAckList,
     "Show Auto Ack Data List",
     "Show the auto-acknowledge list\nAuto Ack Data List",
     {},
     {},
     true},
    {C::EchoInRxPane, "Echo in Rx pane", "Echo sent data in the receive area\nEcho in Rx pane", {}, {}, true},
    {C::HideDataList, "Hide Data List", "Hide the data list\nHide Data List", {}, {}},
    {C::WorkMode, "Work Mode", "Choose the working mode\nWork Mode", {}, {"M", 140, 70, 70}},
    {C::TerminalMode, "Terminal", "Terminal mode\nTerminal", {}, {}, true},
    {C::MonitorMode, "Monitor", "Port monitor mode\nMonitor", {}, {}, true},
    {C::ChooseMonitorPort, "Choose monitor port", "", {}, {"N", 110, 110, 110}},
    // The second copy key, the framework's open-document and pane keys and the debug step: they do nothing.
    {C::CopyAlternate, "", "", {"Ctrl+C"}, {}},
    {C::FileOpen, "", "", {"Ctrl+O"}, {}},
    {C::DebugStepOver, "", "", {"F10"}, {}},
    {C::NextPane, "", "", {"F6"}, {}},
    {C::PreviousPane, "", "", {"Shift+F6"}, {}},
};

} // namespace

// The span views the namespace-scope constexpr array, so it stays valid for the whole program and
// never dangles. Code that registers accelerators from it should walk the rows front to back and
// ignore a key that an earlier row already took. Registering in any other order would let a later
// row, such as the inert DebugStepOver, take F10 away from SendData.
std::span<const CommandInfo> CommandTable() {
    return kCommands;
}

const CommandInfo* FindCommand(Command command) {
    // This is a linear scan from the first row, so if a command ever appeared in two rows, the
    // earlier row would be the one returned.
    const auto* it = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [command](const CommandInfo& c) { return c.command == command; });
    // A command with no row gives nullptr rather than the end iterator. Command::ContextHelp,
    // Command::None and Command::FirstLanguage are enumerators with no row in the table, so
    // looking any of them up yields nullptr. Callers must check for null before using the result.
    return it == std::end(kCommands) ? nullptr : it;
}

const CommandInfo* FindCommand(int id) {
    // Casting any int to Command is well defined because the enum's underlying type is int. A
    // number that matches no row therefore just falls through to the nullptr result. For example,
    // 3585, a "&Language" submenu item counting up from FirstLanguage, finds no row and returns
    // nullptr. A number equal to a listed command, such as 1023, finds the SendData row.
    return FindCommand(static_cast<Command>(id));
}
