/*
 * Turns an errno value into the system's message for it, giving an empty string for zero and for
 * numbers the C library reports as unknown.
 */
#include "suite/system_error_text.h"

#include <cstring>

namespace suite {

std::string systemErrorText(int error) {
    if (error == 0)
        return {};
    char buffer[256];
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    std::string out = text ? text : "";
    if (out.rfind("Unknown error", 0) == 0)
        return {};
    return out;
}

} // namespace suite
