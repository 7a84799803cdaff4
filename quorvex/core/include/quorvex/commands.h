#pragma once

#include <array>
#include <cstdint>
#include <span>

// The main window's commands. The numbers are the program's own: they are the ids of the commands'
// prompts in the string table and the values the menus have always carried, so they never change.
enum class Command : int {
    None = 0, // a separator in a menu or toolbar layout
    SendData = 1023,
    ClearOutput = 1029,
    FirstLanguage = 3584, // the "&Language" submenu items count up from here
    Configuration = 32772,
    DisplayData = 32773,
    PortSwitch = 32774,
    TransferFile = 32775,
    ResetCounter = 32777,
    SelectFont = 32778,
    ExportHexDump = 32779,
    AddCrLf = 32782,
    HexFormat = 32786,
    CharacterFormat = 32788,
    ClearInput = 32789,
    WorkMode = 32792,
    TerminalMode = 32793,
    MonitorMode = 32794,
    OutputFormat = 32796,
    DisplayFormat = 32797,
    CheckNewestVersion = 32798,
    StartMonitor = 32799,
    StopMonitor = 32800,
    AutoScroll = 32801,
    CaptureEvents = 32802,
    ShowHex = 32803,
    SendingBar = 32805,
    ClearAll = 32806,
    PredefineMode = 32809,
    BackgroundColor = 32811,
    DebugGo = 32817,
    DebugRestart = 32818,
    DebugStop = 32819,
    DebugBreak = 32820,
    StepNext = 32821,
    RunToCursor = 32822,
    DebugStepOver = 32823,
    ShowPredefineList = 32824,
    EchoInRxPane = 32826,
    ShowAutoAckList = 32827,
    HideDataList = 32828,
    EditDelete = 32837,
    ChooseMonitorPort = 32848,
    HomePage = 32852,
    UserManual = 32853,
    CopyAlternate = 40007,
    FileOpen = 57601,
    FileSave = 57603,
    FileSaveAs = 57604,
    EditCopy = 57634,
    EditCut = 57635,
    EditPaste = 57637,
    EditSelectAll = 57642,
    EditUndo = 57643,
    About = 57664,
    ContextHelp = 57669,
    AppExit = 57665,
    NextPane = 57680,
    PreviousPane = 57681,
    ViewToolBar = 59392,
    ViewStatusBar = 59393,
};

// One row of the command table: everything menus, toolbars and keys show of a command.
struct CommandInfo {
    Command command;
    // The English item text, which is also the key of its translation ("" for commands reached by key only).
    const char* text;
    // The status-bar prompt and, after "\n", the tooltip; "" when the command has none.
    const char* prompt;
    // Accelerators. A key listed by two rows belongs to the earlier row.
    std::array<const char*, 2> keys;
    // The picture by its name in the suite's icon set (suite/icons.h); nullptr for none.
    const char* icon;
    bool checkable;
};

// All commands, in the order their keys are claimed.
std::span<const CommandInfo> CommandTable();
// The row of a command or command number; nullptr when there is none.
const CommandInfo* FindCommand(Command command);
const CommandInfo* FindCommand(int id);

constexpr int CommandId(Command command) {
    return static_cast<int>(command);
}
