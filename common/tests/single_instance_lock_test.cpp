/*
 * Tests SingleInstanceLock both across processes and inside one. A helper program, whose path
 * comes from the LOCK_HOLDER environment variable, takes the named lock in the given folder and
 * prints "held" or "refused". Holder forks and runs that helper, captures its first reply through
 * a pipe and kills it with SIGKILL at the end. The tests cover refusal while another process holds
 * the lock, recovery after that holder is killed, separate names, waiting with a time-out, and the
 * error for a missing folder.
 */
#include "suite/single_instance_lock.h"
#include "suite/testing/temp_dir.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using suite::SingleInstanceLock;
using suite::testing::TempDir;

namespace {

// A second process that takes the lock and keeps it until killed.
struct Holder {
    pid_t pid = -1;
    std::string said;

    // Blocks until the helper writes or exits; if the pipe cannot be made, pid stays -1 and said
    // stays empty.
    Holder(const std::string& name, const std::string& dir) {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            const char* exe = std::getenv("LOCK_HOLDER");
            ::execl(exe, exe, name.c_str(), dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // A single read of at most 31 bytes, so the helper's reply must come in one write.
        char buf[32] = {};
        ssize_t n = ::read(out[0], buf, sizeof buf - 1);
        ::close(out[0]);
        if (n > 0)
            said.assign(buf, static_cast<std::size_t>(n));
    }
    void kill9() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // Resetting pid stops the destructor from killing the process a second time.
        pid = -1;
    }
    ~Holder() {
        if (pid > 0)
            kill9();
    }
};

} // namespace

TEST(SingleInstanceLock, SecondProcessIsRefusedUntilTheFirstIsKilled) {
    // Holder would otherwise pass a null program path to execl.
    ASSERT_NE(std::getenv("LOCK_HOLDER"), nullptr);
    TempDir dir;
    Holder first("quillkolmarOnlyOne", dir.path().string());
    ASSERT_EQ(first.said, "held\n");

    SingleInstanceLock mine("quillkolmarOnlyOne", dir.path());
    // heldByOther tells refusal by a live holder apart from an error such as a missing folder.
    EXPECT_FALSE(mine.tryAcquire());
    EXPECT_TRUE(mine.heldByOther());
    Holder second("quillkolmarOnlyOne", dir.path().string());
    EXPECT_EQ(second.said, "refused\n");

    SingleInstanceLock other("Tessaly", dir.path());
    EXPECT_TRUE(other.tryAcquire()) << "a different name is a different lock";

    first.kill9();
    // SIGKILL runs no cleanup in the holder, so the lock must be freed by the process ending
    // alone.
    EXPECT_TRUE(mine.tryAcquire()) << "SIGKILL must not leave a stale lock";
    EXPECT_TRUE(mine.held());
}

TEST(SingleInstanceLock, WaitsForAHolderThatLetsGo) {
    TempDir dir;
    SingleInstanceLock old("Tessaly", dir.path());
    ASSERT_TRUE(old.tryAcquire());
    SingleInstanceLock fresh("Tessaly", dir.path());
    EXPECT_FALSE(fresh.tryAcquire()) << "the same process opening twice is refused too";
    old.release();
    // The duration lets tryAcquire wait up to 500 ms; here the lock is already free.
    EXPECT_TRUE(fresh.tryAcquire(std::chrono::milliseconds{500}));
}

TEST(SingleInstanceLock, MissingFolderIsAClearError) {
    SingleInstanceLock lock("x", "/nonexistent-folder/for-locks");
    EXPECT_FALSE(lock.tryAcquire());
    EXPECT_FALSE(lock.heldByOther());
    EXPECT_NE(lock.error().find("/nonexistent-folder/for-locks"), std::string::npos);
}
