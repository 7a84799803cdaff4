#pragma once

#include "pondra/commands.h"

namespace pondra {

// A window that handles commands: the main frame asks the active child first, then itself.
class CCommandTarget {
public:
    virtual ~CCommandTarget() = default;
    virtual bool OnCommand(Command command) = 0;
    // Fills `state` and returns true when this window rules on the command.
    virtual bool OnUpdateCommand(Command command, CommandState& state) = 0;
    // The menu resource shown while this window is active.
    virtual int MenuId() const = 0;
};

} // namespace pondra
