#pragma once

#include <string>

#include <sys/types.h>

// The process that has `device` open, found through the descriptors listed in /proc/*/fd; 0 when none
// (it may have closed it again already). The helper itself is never the answer.
pid_t findOpener(const std::string& device);
