#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace suite {

// Stands in for a named mutex that keeps a program to one instance per user: a lock file named after the
// mutex in $XDG_RUNTIME_DIR (or the folder given), held with flock() for the life of this object. The
// system drops the lock when the process dies, so a killed instance never leaves a stale lock.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const std::string& name,
                                const std::filesystem::path& directory = defaultDirectory());
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock, waiting up to `wait` for another holder to let go (a restarting program waits for
    // its old instance). False when another process holds it or the lock file cannot be made; error()
    // tells which.
    bool tryAcquire(std::chrono::milliseconds wait = std::chrono::milliseconds{0});
    void release();

    bool held() const { return fd_ >= 0; }
    bool heldByOther() const { return heldByOther_; }
    const std::string& error() const { return error_; }
    const std::filesystem::path& lockFile() const { return file_; }

    static std::filesystem::path defaultDirectory();

private:
    std::filesystem::path file_;
    int fd_ = -1;
    bool heldByOther_ = false;
    std::string error_;
};

} // namespace suite
