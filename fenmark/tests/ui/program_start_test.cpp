/*
 * Runs the real program as a child process and checks that while the child holds the
 * single-instance lock, acquireSingleInstance on another lock of the same name returns false and
 * raises exactly one message box, seen through a recording service, and that once the child is
 * killed a new lock is taken with no box at all. A second test points the lock at a folder that
 * cannot exist and expects the creation failure to be reported instead. The scoped environment
 * variables are set before the fork, so the child inherits them.
 */
#include "program_start.h"
#include "suite/message_box.h"
#include "suite/testing/temp_dir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fenmark;
using suite::testing::ScopedEnv;
using suite::testing::TempDir;

TEST(ProgramStart, SecondInstanceIsRefusedWhileTheFirstRuns) {
    const char* exe = std::getenv("FENMARK");
    ASSERT_NE(exe, nullptr) << "FENMARK must name the program";
    TempDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    ScopedEnv gauge("EASYUSB23XX", "sim:" + (runtime / "nobody.sock").string());

    // The child replaces itself with the program, opening a library in the temporary runtime
    // folder; exit code 127 marks a failed exec.
    const pid_t first = ::fork();
    if (first == 0) {
        ::execl(exe, exe, (runtime / "library.rmd").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    suite::SingleInstanceLock probe(kSingleInstanceName);
    // The probe lock is only used to learn the lock file's path. The loop polls every 20 ms for at
    // most 250 rounds, about five seconds, until the child has created that file.
    for (int i = 0; i < 250 && !std::filesystem::exists(probe.lockFile()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds{20});
    ASSERT_TRUE(std::filesystem::exists(probe.lockFile()));
    // A further 300 ms gives the child time to get past creating the file before the second
    // attempt is made.
    std::this_thread::sleep_for(std::chrono::milliseconds{300});

    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService scoped(boxes);
    suite::SingleInstanceLock second(kSingleInstanceName);
    EXPECT_FALSE(acquireSingleInstance(second));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Test procedures have been in operation, could not repeat run!");
    EXPECT_EQ(boxes.last().caption, "Error");
    EXPECT_EQ(boxes.last().icon, suite::MessageIcon::Information);

    int status = 0;
    // WNOHANG returns 0 only while the child is still running, so the refused second attempt must
    // not have ended it.
    EXPECT_EQ(::waitpid(first, &status, WNOHANG), 0) << "the first instance is unaffected";
    ::kill(first, SIGTERM);
    ::waitpid(first, &status, 0);

    // With the first gone, a new instance starts.
    boxes.clear();
    suite::SingleInstanceLock third(kSingleInstanceName);
    EXPECT_TRUE(acquireSingleInstance(third));
    EXPECT_TRUE(boxes.empty());
}

TEST(ProgramStart, LockThatCannotBeMadeIsReported) {
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService scoped(boxes);
    suite::SingleInstanceLock lock(kSingleInstanceName, "/nonexistent-folder/for/locks");
    EXPECT_FALSE(acquireSingleInstance(lock));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Failed to create mutex object!");
    EXPECT_EQ(boxes.last().caption, "Error");
}
