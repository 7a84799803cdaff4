/*
 * Holds one static table with each command's menu text, status text, keys, icon name and check
 * flag, and looks rows up by command. Menu text carries its shortcut after a tab, and status text
 * puts the long description before a newline and the short tooltip after it. The rows that end in
 * true are the same sixteen commands whose status from StatusOf carries a second member. The last
 * five rows have no text and exist only for their keys.
 */
#include "quorvex/commands.h"

#include <algorithm>

namespace {

using C = Command;

// Rows follow the menus; commands reached from toolbars and keys only come last. Where two rows give the
// same key the first one keeps it: F10 sends (not the debug step), Ctrl+C copies (not the second copy id).
constexpr CommandInfo kCommands[] = {
    // File
    {C::FileSave, "&Save\tCtrl+S", "Save the received data to a file\nSave", {"Ctrl+S"}, "document-save"},
    {C::FileSaveAs, "Save &As", "Save the received data to a new file\nSave As", {}, "document-save-as"},
    {C::ExportHexDump,
     "&Export As HexDump...",
     "Export the received data as a hex dump\nExport As HexDump",
     {},
     "export"},
    {C::AppExit, "E&xit", "Quit the application\nExit", {}, "exit"},
    // Edit
    {C::EditUndo, "&Undo\tCtrl+Z", "Undo the last action\nUndo", {"Ctrl+Z"}, {}},
    {C::EditCut, "Cu&t\tCtrl+X", "Cut the selection to the clipboard\nCut", {"Ctrl+X"}, {}},
    {C::EditCopy, "&Copy\tCtrl+C", "Copy the selection to the clipboard\nCopy", {"Ctrl+C"}, {}},
    {C::EditPaste, "&Paste\tCtrl+V", "Insert the clipboard contents\nPaste", {"Ctrl+V"}, {}},
    {C::EditDelete, "&Delete\tDel", "Delete the received data\nDelete", {}, "delete"},
    {C::EditSelectAll, "Select A&ll\tCtrl+A", "Select the entire content\nSelect All", {"Ctrl+A"}, {}},
    // View
    {C::ViewToolBar, "&Tool Bar", "Show or hide the toolbar\nToggle ToolBar", {}, {}, true},
    {C::ViewStatusBar, "&Status Bar", "Show or hide the status bar\nToggle StatusBar", {}, {}, true},
    {C::SendingBar, "S&ending Bar", "Show or hide the sending bar\nSending Bar", {}, {}, true},
    {C::DisplayData,
     "&Display Data\tCtrl+D",
     "Show received data or only store it\nDisplay Data",
     {"Ctrl+D"},
     "display",
     true},
    // Monitor
    {C::ClearAll, "Clear &All", "", {}, "clear"},
    {C::AutoScroll, "Auto Scroll\tAlt+A", "", {"Alt+A"}, "autoscroll", true},
    {C::ShowHex, "Show Hex\tCtrl+H", "", {"Ctrl+H"}, "hex", true},
    {C::CaptureEvents, "&Capture Events\tCtrl+E", "", {"Ctrl+E"}, {}, true},
    {C::StartMonitor, "&Start Monitor", "", {}, "run"},
    {C::StopMonitor, "S&top  Monitor", "", {}, "stop"},
    // Tools
    {C::PortSwitch,
     "&Port Switch\tCtrl+P",
     "Open or close the serial port\nPort Switch",
     {"Ctrl+P"},
     "connect",
     true},
    {C::TransferFile,
     "Tran&sfer File\tAlt+S",
     "Send a file through the serial port\nTransfer File",
     {"Alt+S"},
     "file-send"},
    {C::Configuration,
     "&Configuration\tF2",
     "Configure the serial port and the program\nConfiguration",
     {"F2"},
     "settings"},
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
    {C::SendData, "&Send Data\tF10", "Send input to special port\nSend Data", {"F10", "Ctrl+Return"}, "send"},
    {C::ClearOutput,
     "Cl&ear Output\tShift+F10",
     "Clear the sending bar\nClear Output",
     {"Shift+F10"},
     "clear"},
    {C::OutputFormat,
     "Output &Format\tShift+F2",
     "Switch between text and hex entry\nOutput Format",
     {"Shift+F2"},
     {}},
    {C::ResetCounter,
     "&Reset Counter\tCtrl+R",
     "Set the transmit and receive counters to 0\nReset Counter",
     {"Ctrl+R"},
     "counter-reset"},
    {C::ClearInput, "Clear &Input\tCtrl+F10", "Clear the received data\nClear", {"Ctrl+F10"}, "clear"},
    {C::DisplayFormat,
     "&Display Format\tCtrl+F2",
     "Switch between hex and character display\nDisplay Format",
     {},
     "hex"},
    // Help
    {C::UserManual, "&User manual\tF1", "Open the user manual\nUser manual", {"F1"}, "help"},
    {C::ContextHelp,
     "&What's This?\tShift+F1",
     "Click a control afterwards to read what it does\nWhat's This?",
     {"Shift+F1"},
     {}},
    // Toolbars and keys only
    {C::HexFormat, "Hex Format", "Show received data as a hex dump\nHex Format", {"Ctrl+F2"}, "hex", true},
    {C::CharacterFormat,
     "Character Format",
     "Show received data as characters\nCharacter Format",
     {},
     "text",
     true},
    {C::AddCrLf,
     "Automatic add CR/LF",
     "Add CR/LF after every received block\nAdd CR/LF",
     {},
     "line-end",
     true},
    {C::About, "About", "Open the user manual\nAbout", {}, "about"},
    {C::HomePage, "Home Page", "Open the home page\nHome Page", {}, "home"},
    {C::CheckNewestVersion,
     "Check Newest Version",
     "Check for a newer version of the program\nCheck Newest Version",
     {},
     "update"},
    {C::PredefineMode,
     "Predefine Mode",
     "Predefined data and auto-acknowledge lists\nPredefine Mode",
     {},
     "list"},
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
    {C::WorkMode, "Work Mode", "Choose the working mode\nWork Mode", {}, "mode"},
    {C::TerminalMode, "Terminal", "Terminal mode\nTerminal", {}, {}, true},
    {C::MonitorMode, "Monitor", "Port monitor mode\nMonitor", {}, {}, true},
    {C::ChooseMonitorPort, "Choose monitor port", "", {}, "port"},
    // The second copy key, the framework's open-document and pane keys and the debug step: they do nothing.
    {C::CopyAlternate, "", "", {"Ctrl+C"}, {}},
    {C::FileOpen, "", "", {"Ctrl+O"}, {}},
    {C::DebugStepOver, "", "", {"F10"}, {}},
    {C::NextPane, "", "", {"F6"}, {}},
    {C::PreviousPane, "", "", {"Shift+F6"}, {}},
};

} // namespace

// Hands out a view of the whole static array in table order, so the span stays valid for the
// program's lifetime and callers walk rows in menu order.
std::span<const CommandInfo> CommandTable() {
    // Key lists and the text after each tab are separate columns: DisplayFormat's text shows
    // Ctrl+F2 while its own key list is empty, and the HexFormat row holds Ctrl+F2.
    return kCommands;
}

// A linear search where the first row whose command matches wins; a command with no row gives
// null, which callers must check before reading any text.
const CommandInfo* FindCommand(Command command) {
    const auto* it = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [command](const CommandInfo& c) { return c.command == command; });
    // find_if returns the end pointer when nothing matches, which is turned into null here.
    return it == std::end(kCommands) ? nullptr : it;
}

// Converts a raw numeric id to Command and searches; an id naming no row gives null.
const CommandInfo* FindCommand(int id) {
    return FindCommand(static_cast<Command>(id));
}
