#pragma once

#include <optional>
#include <span>

namespace fenmark {

struct WindowState;

// Every command of the main window by name. Fenmark's commands carry no numbers; each is known to the
// rest of the program (and to tests) by its action name, `act_...`.
enum class Command {
    NewLibrary,
    OpenLibrary,
    SaveLibraryAs,
    ExportData,
    PrintChart,
    PrintData,
    PrintFormat,
    RegisterFileType,
    Exit,
    ChartSetting,
    ReadFrequency,
    IconMode,
    NewTest,
    StartTest,
    StopTest,
    SaveTest,
    SaveChart,
    Upturn,
    ShowAll,
    XEnlarge,
    XReduce,
    YEnlarge,
    YReduce,
    ShowCursor,
    Link,
    ViewToolbar,
    ViewChartbar,
    ViewStatusbar,
    HomePage,
    Help,
    WhatsThis,
    About,
    OpenChart,
    RedrawChart,
    ViewData,
    DeleteData,
    PrintTestChart,
};

// One row of the command table: everything menus, toolbars and keys show of a command.
struct CommandInfo {
    Command command{};
    const char* name = ""; // the action's object name
    const char* text = ""; // the action's caption
    const char* key = "";  // shortcut in QKeySequence's portable text, "" for none
    // Picture name: the file icons/NAME.svg among the program's resources (":/fenmark/icons/NAME.svg"),
    // so a new icon set is a matter of files. "" for a command shown as text only.
    const char* icon = "";
    bool checkable = false;
    bool visible = true;
};

std::span<const CommandInfo> commandTable();
const CommandInfo& commandInfo(Command command);

// One entry of a menu or toolbar layout, or a separator when `command` is empty. An entry with a caption
// of its own or hidden there is an entry of its own that runs the command; otherwise the command's action
// itself stands there.
struct LayoutEntry {
    std::optional<Command> command;
    const char* caption = nullptr;
    bool hidden = false;
};

struct MenuLayout {
    const char* name;  // object name
    const char* title; // with its mnemonic
    std::span<const LayoutEntry> entries;
};

// The menu bar from left to right, the main toolbar, the chart toolbar, the test grid's pop-up menu and
// the chart's pop-up menu.
std::span<const MenuLayout> menuBarLayout();
std::span<const LayoutEntry> toolbarLayout();
std::span<const LayoutEntry> chartToolbarLayout();
std::span<const LayoutEntry> gridMenuLayout();
std::span<const LayoutEntry> chartMenuLayout();

// The enable rule of a command; nullopt for commands that are always available.
std::optional<bool> commandEnabled(Command command, const WindowState& state);

} // namespace fenmark
