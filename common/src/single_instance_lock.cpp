/*
 * Keeps one instance per user and name by holding an exclusive flock on a per-user lock file.
 * tryAcquire opens the file and retries a non-blocking lock until a deadline, recording why it
 * failed in error_ and whether another holder was the cause. release and the destructor drop the
 * lock and close the descriptor; the lock belongs to that descriptor, so it also ends when the
 * process exits.
 */
#include "suite/single_instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace suite {

// An empty XDG_RUNTIME_DIR is treated like an unset one.
std::filesystem::path SingleInstanceLock::defaultDirectory() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return runtime;
    return std::filesystem::temp_directory_path();
}

SingleInstanceLock::SingleInstanceLock(const std::string& name, const std::filesystem::path& directory) {
    // The user id keeps users apart when the folder is shared (/tmp).
    file_ = directory / (name + "." + std::to_string(::getuid()) + ".lock");
}

SingleInstanceLock::~SingleInstanceLock() {
    release();
}

// A call while the lock is already held succeeds at once; a zero wait tries the lock exactly once.
bool SingleInstanceLock::tryAcquire(std::chrono::milliseconds wait) {
    if (held())
        return true;
    heldByOther_ = false;
    int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = "Cannot create the lock file " + file_.string() + ": " + std::strerror(errno);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            error_.clear();
            return true;
        }
        // EINTR is retried like a busy lock; any other error ends the attempt without marking
        // another holder.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = "Cannot lock " + file_.string() + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        // With a 120 ms wait, the lock is tried at about 0, 50, 100 and 150 ms before the attempt
        // gives up.
        std::this_thread::sleep_for(std::chrono::milliseconds{50});
    }
    ::close(fd);
    heldByOther_ = true;
    error_ = "Another instance holds " + file_.string() + ".";
    return false;
}

void SingleInstanceLock::release() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        // Resetting fd_ makes a second release, such as the destructor's, do nothing.
        fd_ = -1;
    }
}

} // namespace suite
