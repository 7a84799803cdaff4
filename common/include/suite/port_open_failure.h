#pragma once

#include "suite/com_ports.h"

#include <string>

namespace suite {

// Why a COM port could not be opened, in words for the line(s) under a program's own message: the
// resolution's text when the name leads to no device, else the device with the system's reason for
// `error` (an errno value from the open). A refused permission adds what to do about it: join the group
// that owns the device node and log in again.
std::string portOpenFailureReason(const std::string& portName, const ResolvedComPort& resolved, int error);

// The advice for a device node the user may not open: the group to join (read from the node), or to ask
// the administrator when no group may use it.
std::string permissionHint(const std::string& device);

} // namespace suite
