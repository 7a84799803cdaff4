/*
 * Finds the process holding a device by scanning each numeric /proc entry except the helper's own
 * and comparing the link text of each of its numeric fd entries with the device path. The first
 * match wins; 0 means no match or an unreadable /proc.
 */
#include "opener.h"

#include <cstdlib>
#include <string_view>

#include <dirent.h>
#include <unistd.h>

namespace {

bool isNumber(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool holds(const std::string& fdFolder, const std::string& device) {
    DIR* dir = ::opendir(fdFolder.c_str());
    // A process that has ended or whose fd folder cannot be read simply counts as not holding the
    // device.
    if (!dir)
        return false;
    bool found = false;
    char target[4096];
    while (dirent* entry = ::readdir(dir)) {
        if (!isNumber(entry->d_name))
            continue;
        const std::string link = fdFolder + "/" + entry->d_name;
        // readlink adds no terminating zero, so only the n bytes it returns are compared.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
        if (n > 0 && std::string_view(target, static_cast<std::size_t>(n)) == device) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

pid_t findOpener(const std::string& device) {
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    pid_t found = 0;
    const pid_t self = ::getpid();
    while (dirent* entry = ::readdir(proc)) {
        if (!isNumber(entry->d_name))
            continue;
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        if (pid == self)
            continue;
        if (holds(std::string("/proc/") + entry->d_name + "/fd", device)) {
            found = pid;
            break;
        }
    }
    ::closedir(proc);
    return found;
}
