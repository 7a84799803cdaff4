#pragma once

#include <string>

#include <sys/types.h>

namespace suite::testing {

// Makes opening `device` really fail with "Permission denied" for this process while the object lives,
// as for a user outside the device's group. Root may open anything, so as root the node is given to
// `group` (when that group exists) with mode 0660 and the process acts as the user "nobody" (effective
// ids; every thread); otherwise the node gets mode 000. Mode, owner and identity come back at the end.
// Folders the program must still read while refused have to be open to others (mode 0755).
class PermissionRefusal {
public:
    explicit PermissionRefusal(std::string device, const std::string& group = "dialout");
    ~PermissionRefusal();
    PermissionRefusal(const PermissionRefusal&) = delete;
    PermissionRefusal& operator=(const PermissionRefusal&) = delete;

    bool asRoot() const { return asRoot_; }

private:
    std::string device_;
    bool asRoot_ = false;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

} // namespace suite::testing
