/*
 * A static command table gives each Command a number, a shortcut and an icon name, beside the
 * toolbar layout and rules for command states. The rules say whether a command is enabled,
 * checkable and checked in the main frame, in a document window and in the tray. FindCommand
 * searches the table by number. The frame and document state functions return nullopt for commands
 * they leave to another handler.
 */
#include "pondra/commands.h"

#include <algorithm>
#include <array>

namespace pondra {

namespace {

using enum Command;

// The status text of a command is the bundle string with the command's own number, as the framework
// convention has it; commands without a prompt carry 0.
constexpr std::array kTable{
    CommandInfo{FileNew, 57600, "Ctrl+N", "document-new"},
    CommandInfo{FileOpen, 57601, "Ctrl+O", "document-open"},
    CommandInfo{FileClose, 57602, "", "close"},
    CommandInfo{FileSave, 57603, "Ctrl+S", "document-save"},
    CommandInfo{FileSaveAs, 57604, "", "document-save-as"},
    CommandInfo{FilePrintSetup, 57606, "", ""},
    CommandInfo{FilePrint, 57607, "Ctrl+P", "print"},
    CommandInfo{FilePrintPreview, 57609, "", "preview"},
    CommandInfo{FileMru1, 57616, "", ""},
    CommandInfo{WindowCascade, 57650, "", ""},
    CommandInfo{WindowTile, 57651, "", ""},
    CommandInfo{AppAbout, 57664, "", "about"},
    CommandInfo{AppExit, 57665, "", "exit"},
    CommandInfo{HelpFinder, 57667, "F1", "help"},
    CommandInfo{ContextHelp, 57669, "Shift+F1", ""},
    CommandInfo{Disconnect, 32772, "", "disconnect"},
    CommandInfo{Connect, 32775, "", "connect"},
    CommandInfo{SingleRequest, 32776, "", "request-once"},
    CommandInfo{Automatic, 32777, "", "automatic"},
    CommandInfo{Export, 32815, "", "export"},
    CommandInfo{Transfer, 32780, "", "transfer"},
    CommandInfo{DensitySolid, 32783, "", ""},
    CommandInfo{DensityLiquid, 32784, "", ""},
    CommandInfo{HeaderLines, 32808, "", ""},
    CommandInfo{LanguageChinese, 0, "", ""},
    CommandInfo{LanguageEnglish, 0, "", ""},
    CommandInfo{SeriesLanguageEnglish, 0, "", ""},
    CommandInfo{SeriesLanguageChinese, 0, "", ""},
    CommandInfo{TextLanguageChinese, 0, "", ""},
    CommandInfo{TextLanguageEnglish, 0, "", ""},
    CommandInfo{TransferStop, 0, "", "stop"},
    CommandInfo{TransferStart, 0, "", "run"},
    CommandInfo{ShowBigDisplay, 0, "", "display"},
    CommandInfo{NewDevice, 0, "", "list-add"},
    // ChangeCommand and DeleteDevice share 32783/32784 with the density commands: the device menu
    // belongs to dialogs, where the main frame's table is not consulted.
    CommandInfo{AppendEscape, 0, "", ""},
};

// Toolbar order, left to right; nullopt entries hold no command.
constexpr std::array<std::optional<Command>, 12> kToolbar{
    FileNew,   FileOpen,      FileSave,     std::nullopt, Connect,      Disconnect,
    Automatic, SingleRequest, std::nullopt, Transfer,     std::nullopt, AppAbout};

} // namespace

std::span<const CommandInfo> CommandTable() {
    return kTable;
}

// Linear search comparing CommandNumber of each entry; it returns the first match or null.
const CommandInfo* FindCommand(int number) {
    auto it = std::ranges::find_if(
        kTable, [number](const CommandInfo& info) { return CommandNumber(info.command) == number; });
    return it == kTable.end() ? nullptr : &*it;
}

std::span<const std::optional<Command>> ToolbarCommands() {
    return kToolbar;
}

// Returns empty for any non-language command, which MainFrameCommandStateOf uses to single out the
// language commands.
std::string LanguageOf(Command command) {
    switch (command) {
    case LanguageChinese:
    case SeriesLanguageChinese:
    case TextLanguageChinese:
        return "cn";
    case LanguageEnglish:
    case SeriesLanguageEnglish:
    case TextLanguageEnglish:
        return "en-us";
    default:
        return {};
    }
}

std::optional<CommandState> MainFrameCommandStateOf(Command command, const MainFrameCommandContext& context) {
    CommandState state;
    if (std::string language = LanguageOf(command); !language.empty()) {
        state.checkable = true;
        // Checked when the context language equals the command's code, so each of the three
        // Chinese commands is checked under "cn".
        state.checked = context.language == language;
        return state;
    }
    switch (command) {
    case Transfer:
    case HeaderLines:
        // Transfer and header lines are enabled only while no child window is open.
        state.enabled = !context.childWindowOpen;
        return state;
    case FilePrintSetup:
    case DensitySolid:
    case DensityLiquid:
        return state;
    case FileClose:
    case FileSave:
    case FileSaveAs:
    case Export:
    case FilePrint:
    case FilePrintPreview:
        // A document's commands, for the windows that leave them to the frame.
        state.enabled = context.childWindowOpen;
        return state;
    case Connect:
    case Disconnect:
    case Automatic:
    case SingleRequest:
        state.enabled = false; // only a document window offers them
        return state;
    case FileMru1:
        state.enabled = context.hasRecentFile;
        return state;
    case FileNew:
    case FileOpen:
    case WindowCascade:
    case WindowTile:
    case AppAbout:
    case AppExit:
    case HelpFinder:
    case ContextHelp:
        return state;
    default:
        // Returning nullopt means the frame does not decide this command.
        return std::nullopt;
    }
}

std::optional<CommandState> DocumentCommandStateOf(Command command, const DocumentCommandContext& context) {
    CommandState state;
    switch (command) {
    case Connect:
        // Connect needs both a closed connection and the data tab.
        state.enabled = !context.connected && context.onDataTab;
        return state;
    case Disconnect:
    case SingleRequest:
        state.enabled = context.connected;
        return state;
    case Automatic:
        state.enabled = context.connected;
        state.checkable = true;
        state.checked = context.automatic;
        return state;
    case FileClose:
    case FileSave:
    case FileSaveAs:
        // Without a series window, the file commands are left to the frame.
        if (!context.seriesWindow)
            return std::nullopt;
        // Close and save are disabled while connected.
        state.enabled = !context.connected;
        return state;
    case Export:
        if (!context.seriesWindow)
            return std::nullopt;
        return state;
    default:
        return std::nullopt;
    }
}

// Every command but ShowBigDisplay gets a default CommandState; the big display is offered only
// while it is off.
CommandState TrayCommandStateOf(Command command, bool bigViewOn) {
    CommandState state;
    if (command == ShowBigDisplay)
        state.enabled = !bigViewOn;
    return state;
}

} // namespace pondra
