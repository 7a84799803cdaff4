#pragma once

#include <string>

namespace suite {

// The system's reason for an errno value in words ("Permission denied"); empty for 0 and for numbers the
// system has no text for.
std::string systemErrorText(int error);

} // namespace suite
