#pragma once

#include "quorvex/commands.h"

#include <optional>

// What a transmit pane editor with the focus allows.
struct FocusedEditorState {
    bool selection = false;
    bool writable = true;
    bool undoAvailable = false;
    bool clipboardHasText = false;
    bool empty = true;
};

// Everything the enable and check states of the main window's commands depend on.
struct CommandState {
    bool portOpen = false;
    bool displayData = true;
    bool hexDisplay = false;
    bool terminalMode = true;
    bool storeEmpty = true;
    bool receiveSelection = false;
    bool addCrLf = false;
    bool echo = false;
    bool toolBarVisible = true;
    bool statusBarVisible = true;
    bool sendingBarVisible = true;
    // The transmit pane: something to clear, the input kind is plain text, a cyclic send runs.
    bool outputClearable = false;
    bool plainTextInput = true;
    bool cycling = false;
    bool dataListVisible = false;
    bool predefinedListShown = false;
    bool autoAckListShown = false;
    // The port monitor (all off while monitor support is off).
    bool monitorSupport = false;
    bool monitoring = false;
    bool captureEvents = true;
    bool autoScroll = false;
    bool showHex = false;
    // Set while a transmit pane editor has the focus: the edit commands act on it then.
    std::optional<FocusedEditorState> editor;
};

// What the rules say about one command; an empty field is left as it is.
struct CommandStatus {
    std::optional<bool> enabled;
    std::optional<bool> checked;
};

CommandStatus StatusOf(Command command, const CommandState& state);
