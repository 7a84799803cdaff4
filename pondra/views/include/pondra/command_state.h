#pragma once

namespace pondra {

// What a window says about one of its commands when menus and the toolbar are brought up to date.
struct CommandState {
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
};

// A window that handles commands: the main frame asks the active child first, then itself.
class CCommandTarget {
public:
    virtual ~CCommandTarget() = default;
    virtual bool OnCommand(int id) = 0;
    virtual bool OnUpdateCommand(int id, CommandState& state) = 0;
    // The menu resource shown while this window is active.
    virtual int MenuId() const = 0;
};

} // namespace pondra
