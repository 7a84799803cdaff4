/*
 * Refuses a device to the test process for the object's lifetime. It saves the node's mode, owner
 * and group first and puts them back on destruction.
 */
#include "suite/testing/permission_refusal.h"

#include <stdexcept>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace suite::testing {

namespace {

// Used as both the effective group id and the effective user id in the root case.
constexpr uid_t kNobody = 65534;

} // namespace

PermissionRefusal::PermissionRefusal(std::string device, const std::string& group)
    : device_(std::move(device)), asRoot_(::geteuid() == 0) {
    struct stat st {};
    if (::stat(device_.c_str(), &st) != 0)
        throw std::runtime_error("no device " + device_);
    // Only the permission bits, including setuid, setgid and sticky, are kept for restoring.
    mode_ = st.st_mode & 07777;
    owner_ = st.st_uid;
    group_ = st.st_gid;
    if (!asRoot_) {
        ::chmod(device_.c_str(), 0);
        return;
    }
    const ::group* entry = ::getgrnam(group.c_str());
    // The group is switched before the user, because setegid needs the root rights that seteuid
    // away from 0 gives up.
    if (::chown(device_.c_str(), 0, entry ? entry->gr_gid : st.st_gid) != 0 ||
        ::chmod(device_.c_str(), 0660) != 0 || ::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0)
        throw std::runtime_error("cannot refuse access to " + device_);
}

PermissionRefusal::~PermissionRefusal() {
    if (asRoot_) {
        // Switching back goes the other way: regaining uid 0 first makes setegid and chown allowed
        // again.
        [[maybe_unused]] int restored = ::seteuid(0);
        restored = ::setegid(0);
        restored = ::chown(device_.c_str(), owner_, group_);
    }
    ::chmod(device_.c_str(), mode_);
}

} // namespace suite::testing
