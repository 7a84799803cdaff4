/*
 * Decides, for each command, the pair of values the menus and toolbars show, all from one snapshot
 * of application state. The first member says whether the command can act, and the second gives
 * its on or off state. An empty brace leaves a member at its default. Commands tied to the port
 * monitor are gated by monitorSupport, and the edit commands read the focused editor whenever one
 * exists.
 */
#include "quorvex/command_rules.h"

CommandStatus StatusOf(Command command, const CommandState& s) {
    const bool display = s.displayData;
    // Null when no transmit editor has focus; the edit cases below then fall back to the receive
    // view's selection and store.
    const FocusedEditorState* editor = s.editor ? &*s.editor : nullptr;
    switch (command) {
    case Command::PortSwitch:
        return {{}, s.portOpen};
    case Command::DisplayData:
        return {{}, display};
    case Command::HexFormat:
        return {display, s.hexDisplay};
    case Command::CharacterFormat:
        return {display, !s.hexDisplay};
    case Command::DisplayFormat:
        return {display, {}};
    case Command::AddCrLf:
        return {{}, s.addCrLf};
    case Command::ExportHexDump:
        // Export needs received bytes and terminal mode; in monitor mode it stays off even with
        // data.
        return {!s.storeEmpty && s.terminalMode, {}};
    case Command::ViewToolBar:
        return {{}, s.toolBarVisible};
    case Command::ViewStatusBar:
        return {{}, s.statusBarVisible};
    case Command::SendingBar:
        return {s.terminalMode, s.sendingBarVisible};
    case Command::TerminalMode:
        return {{}, s.terminalMode};
    case Command::MonitorMode:
        // Shown on only with monitor support and while terminal mode is off, so Terminal and
        // Monitor never both show on.
        return {s.monitorSupport, s.monitorSupport && !s.terminalMode};
    case Command::StartMonitor:
        return {s.monitorSupport && !s.monitoring, {}};
    case Command::StopMonitor:
        return {s.monitorSupport && s.monitoring, {}};
    case Command::CaptureEvents:
        return {s.monitorSupport, s.captureEvents};
    case Command::AutoScroll:
        return {s.monitorSupport, s.autoScroll};
    case Command::ShowHex:
        return {s.monitorSupport, s.showHex};
    case Command::ClearAll:
        return {s.monitorSupport && !s.terminalMode, {}};
    case Command::ChooseMonitorPort:
        return {s.monitorSupport, {}};
    case Command::SendData:
        return {s.portOpen, {}};
    case Command::ClearOutput:
        return {s.outputClearable, {}};
    case Command::OutputFormat:
        // Switching the output format is blocked while cycling, even for plain text input.
        return {s.plainTextInput && !s.cycling, {}};
    case Command::StepNext:
        return {s.portOpen && s.dataListVisible, {}};
    case Command::ShowPredefineList:
        return {{}, s.predefinedListShown};
    case Command::ShowAutoAckList:
        return {{}, s.autoAckListShown};
    case Command::EchoInRxPane:
        return {{}, s.echo};
    // The edit commands act on the focused transmit editor; on the receive view they never cut, paste or
    // undo, copy with a selection, and delete and select all with content.
    case Command::EditUndo:
        return {editor && editor->writable && editor->undoAvailable, {}};
    case Command::EditCut:
        return {editor && editor->selection && editor->writable, {}};
    case Command::EditCopy:
        return {editor ? editor->selection : s.receiveSelection, {}};
    case Command::EditPaste:
        return {editor && editor->writable && editor->clipboardHasText, {}};
    case Command::EditDelete:
        return {editor ? editor->writable : !s.storeEmpty, {}};
    case Command::EditSelectAll:
        return {editor ? !editor->empty : !s.storeEmpty, {}};
    // Any command without a case, such as FileSave or About, gets a default-built status.
    default:
        return {};
    }
}
