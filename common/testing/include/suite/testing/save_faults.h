#pragma once

#include <filesystem>

#include <sys/resource.h>
#include <sys/types.h>

namespace suite::testing {

// Makes `folder` read-only for this thread's file operations while the object lives: its write bits go,
// and when the tests run as root (CI does), this thread also acts on files as an unprivileged user, since
// root writes into any folder. Files the saves read must be readable by others.
class ScopedReadOnlyFolder {
public:
    explicit ScopedReadOnlyFolder(std::filesystem::path folder);
    ~ScopedReadOnlyFolder();
    ScopedReadOnlyFolder(const ScopedReadOnlyFolder&) = delete;
    ScopedReadOnlyFolder& operator=(const ScopedReadOnlyFolder&) = delete;

    // False where this thread can still create a file there (a system that does not let it give up root's
    // rights): a test then has nothing to show.
    bool effective() const;

private:
    std::filesystem::path folder_;
    std::filesystem::perms old_;
    bool switchedUser_ = false;
};

// A disk that is full after `bytes` bytes of any one file: the process's file size limit, with SIGXFSZ
// ignored so a write past it fails with EFBIG instead of ending the process. Both are put back at the end.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace suite::testing
