/*
 * Builds the message shown when a serial port cannot be opened. It names the port and its device,
 * made canonical when that works, followed by the system's error text. A busy port gets a note
 * that another program is using it, and a refused one gets a hint about access. The two helpers
 * use reentrant lookups and fall back to the number or "$USER".
 */
#include "suite/port_open_failure.h"

#include "suite/tty_port.h"

#include <cerrno>
#include <filesystem>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace suite {

namespace {

// Falls back to the numeric gid when the lookup fails or the entry does not fit the 4096-byte
// buffer.
std::string groupName(gid_t gid) {
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

std::string userName() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return "$USER";
}

} // namespace

std::string permissionHint(const std::string& device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0)
        return {};
    // Group read and write must both be set: mode 0660 qualifies, 0640 does not; group 0 gets the
    // owner-only message.
    const bool groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (!groupMayUse || st.st_gid == 0)
        return "Only the device's owner may open it; ask your administrator for access.";
    const std::string group = groupName(st.st_gid);
    return "The device belongs to the group \"" + group + "\": add your user to it (sudo usermod -aG " +
           group + " " + userName() + ") and log in again.";
}

std::string portOpenFailureReason(const std::string& portName, const ResolvedComPort& resolved, int error) {
    if (!resolved.ok())
        return resolved.error;
    std::error_code ec;
    // If the path cannot be resolved, the device is shown as it was given.
    const std::filesystem::path node = std::filesystem::canonical(resolved.device, ec);
    const std::string device = ec ? resolved.device : node.string();
    std::string reason = systemErrorText(error);
    if (reason.empty())
        reason = "error " + std::to_string(error);
    std::string text = portName + " (" + device + "): " + reason;
    // A busy port ends in the dash clause instead of a period and gets no permission hint.
    if (error == EBUSY)
        return text + " \u2014 another program is using the port.";
    text += ".";
    if (error == EACCES || error == EPERM) {
        if (std::string hint = permissionHint(device); !hint.empty())
            text += "\n" + hint;
    }
    return text;
}

} // namespace suite
