#pragma once

#include <string>

// The system line of the monitor log header: distribution name and kernel version where the Windows
// program named its edition and build.
std::string SystemDescription();
// The computer's name, at most 15 characters.
std::string ComputerName();
