/*
 * Builds the texts that describe the host: the distribution and kernel, and a short computer name.
 */
#include "quorvex/system_description.h"

#include <fstream>

#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Takes the PRETTY_NAME value from /etc/os-release and drops one pair of matching single or double
// quotes; a missing file or line gives "Linux".
std::string DistributionName() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) != 0)
            continue;
        std::string value = line.substr(12);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return "Linux";
}

} // namespace

std::string SystemDescription() {
    std::string text = DistributionName() + " ";
    utsname u{};
    if (::uname(&u) == 0)
        text += std::string(u.sysname) + " " + u.release + " (Build " + u.version + ")";
    return text;
}

std::string ComputerName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    // Truncated to 15 characters; empty when gethostname fails.
    return std::string(name).substr(0, 15);
}
