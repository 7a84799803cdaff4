#include "suite/testing/save_faults.h"

#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <unistd.h>

namespace suite::testing {
namespace {

// The unprivileged user and group most systems call nobody/nogroup.
constexpr uid_t kNobody = 65534;

} // namespace

ScopedReadOnlyFolder::ScopedReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    old_ = std::filesystem::status(folder_).permissions();
    std::filesystem::permissions(folder_,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    if (::geteuid() == 0) {
        // Leaving uid 0 for file access also drops the capabilities that override permissions; both come
        // back when the file user is set to 0 again. The change is this thread's only.
        ::setfsgid(kNobody);
        ::setfsuid(kNobody);
        switchedUser_ = true;
    }
}

ScopedReadOnlyFolder::~ScopedReadOnlyFolder() {
    if (switchedUser_) {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    std::filesystem::permissions(folder_, old_);
}

bool ScopedReadOnlyFolder::effective() const {
    const std::filesystem::path probe = folder_ / ".write-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot set the file size limit");
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}

} // namespace suite::testing
