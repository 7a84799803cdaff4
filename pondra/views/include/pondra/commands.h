#pragma once

#include <optional>
#include <span>
#include <string>

namespace pondra {

// Every command of the program by name; the numbers are the ones the language bundles' menus and the
// toolbar use, so they never change.
enum class Command : int {
    // Framework commands
    FileNew = 57600,
    FileOpen = 57601,
    FileClose = 57602,
    FileSave = 57603,
    FileSaveAs = 57604,
    FilePrintSetup = 57606,
    FilePrint = 57607,
    FilePrintPreview = 57609,
    FileMru1 = 57616,
    WindowCascade = 57650,
    WindowTile = 57651,
    AppAbout = 57664,
    AppExit = 57665,
    HelpFinder = 57667,
    ContextHelp = 57669,
    // Series and text log windows
    Disconnect = 32772,
    Connect = 32775,
    SingleRequest = 32776,
    Automatic = 32777,
    Export = 32815,
    // Main frame tools
    Transfer = 32780,
    DensitySolid = 32783,
    DensityLiquid = 32784,
    HeaderLines = 32808,
    // Language switches of the main frame, the series frame and the text log frame
    LanguageChinese = 32821,
    LanguageEnglish = 32822,
    SeriesLanguageEnglish = 32824,
    SeriesLanguageChinese = 32825,
    TextLanguageChinese = 32826,
    TextLanguageEnglish = 32827,
    // Transfer dialog and its tray menu
    TransferStop = 32771,
    TransferStart = 32773,
    ShowBigDisplay = 32786,
    // Device menu of the settings forms and the transfer page, key menu of the device dialogs
    NewDevice = 32782,
    ChangeCommand = 32783,
    DeleteDevice = 32784,
    AppendEscape = 32785,
};

constexpr int CommandNumber(Command command) {
    return static_cast<int>(command);
}

// What a window says about one of its commands when menus and the toolbar are brought up to date.
struct CommandState {
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
};

// One row of the command table: the status text string in the bundle (0 for none), the shortcut in
// QKeySequence's portable notation (empty for none) and the picture by its name in the suite's icon set
// (suite/icons.h; empty for none). Menu texts and their order come
// from the bundle's menu resources; the toolbar lists commands of this table.
struct CommandInfo {
    Command command;
    int textId;
    const char* key;
    const char* icon;
};

std::span<const CommandInfo> CommandTable();
const CommandInfo* FindCommand(int number);
// Toolbar 128 in order; nullopt stands for a separator.
std::span<const std::optional<Command>> ToolbarCommands();

// The enable rules, as plain functions of the state they depend on.
struct MainFrameCommandContext {
    bool childWindowOpen = false;
    bool hasRecentFile = false;
    std::string language; // "cn" or "en-us"
};
// nullopt: the main frame does not handle the command.
std::optional<CommandState> MainFrameCommandStateOf(Command command, const MainFrameCommandContext& context);
// The language a language command switches to, or empty for any other command.
std::string LanguageOf(Command command);

struct DocumentCommandContext {
    bool connected = false;
    bool automatic = false;
    bool onDataTab = true; // a series connects only from its data tab; a text log always has it
    bool seriesWindow = true;
};
std::optional<CommandState> DocumentCommandStateOf(Command command, const DocumentCommandContext& context);

// Tray menu 1001 of the transfer dialog.
CommandState TrayCommandStateOf(Command command, bool bigViewOn);

} // namespace pondra
