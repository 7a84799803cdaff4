/*
 * Runs each save the user can start under two injected faults and checks that the old file
 * survives, that no extra file is left and that exactly one message names the file and the reason.
 * For every kind and fault pair, workFolder gives a fresh folder, prepare sets up the content, an
 * old file is written, and the save runs under a read-only folder or a file size limit.
 * killDuringSaves spawns a separate save-loop program and kills it at a random moment, and the
 * file must then equal one of two versions built in this process. A last test stops a
 * pseudo-terminal stream with a hang-up and expects one message, a closed port and the received
 * bytes kept.
 */
#include "data_list_bar.h"
#include "frame_fixture.h"
#include "hex_edit_view.h"
#include "quorvex/app_context.h"
#include "quorvex/data_list.h"
#include "save_loop_states.h"
#include "suite/testing/save_faults.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Passed to posix_spawn so the save loop runs with this process's environment.
extern char** environ;

namespace {

// Reads the whole file in 4 KiB blocks. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string readBytes(const fs::path& file) {
    std::string out;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

class SaveFaultTest : public FrameTest {
protected:
    // A folder of its own per case, open to the unprivileged user the read-only case acts as. The
    // fixture's folder is open to that user too, so the window's own settings save (the export makes one)
    // is not the one that fails.
    fs::path workFolder(const std::string& name) {
        // Opens the fixture folder to everyone on each call. create_directory returns false and
        // raises no error if the folder is already there.
        fs::permissions(fx.dir.path(), fs::perms(0777));
        const fs::path folder = fx.dir / name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms(0755));
        return folder;
    }
};

// Every save the user can start: what it writes over, how to start it, and the file size that stops it.
struct SaveKind {
    const char* name;
    const char* fileName;
    // The size limit for the full-disk fault. The new content must exceed it: 200 characters
    // against 100 for settings, and 5000 bytes against 2048 for the others.
    rlim_t fullAfter;
    // Runs before the old file is written, so the old contents are in place when the save starts.
    std::function<void(SaveFaultTest&, CMainFrame&, const fs::path& file)> prepare;
    std::function<void(CMainFrame&, const fs::path& file)> save;
};

// settings lives outside the cases, so the block at the end reuses the context from the last
// settings case.
TEST_F(SaveFaultTest, AFailedSaveKeepsTheOldFileAndTellsTheReasonOnce) {
    makeFrame();
    std::unique_ptr<CAppContext> settings;
    const std::string received(5000, 'r');
    const SaveKind kinds[] = {
        {"settings", "Quorvex.ini", 100,
         [&](SaveFaultTest&, CMainFrame&, const fs::path& file) {
             // A fresh context is made for each fault, pointing at that case's file.
             settings = std::make_unique<CAppContext>(file);
             settings->SendFile = std::string(200, 's');
         },
         [&](CMainFrame&, const fs::path&) { EXPECT_FALSE(settings->Save()); }},
        {"data list", "PredefData.txt", 2048,
         [](SaveFaultTest&, CMainFrame& frame, const fs::path& file) {
             // The source goes two levels up, in the fixture folder, so the case folder keeps only
             // its target file for the entry count check.
             const fs::path source = file.parent_path().parent_path() / "source.txt";
             ASSERT_TRUE(WriteDataListFile(source, ListState(1), false));
             ASSERT_TRUE(frame.DataListBar()->LoadFrom(QString::fromStdString(source.string())));
         },
         [](CMainFrame& frame, const fs::path& file) {
             EXPECT_FALSE(frame.DataListBar()->SaveTo(QString::fromStdString(file.string())));
         }},
        {"received data", "received.txt", 2048,
         [&](SaveFaultTest&, CMainFrame& frame, const fs::path&) {
             // The frame outlives the cases, so the received bytes are added once and later cases
             // reuse them.
             if (frame.HexView()->Store().Empty())
                 frame.AppendReceived(received.data(), received.size());
         },
         [](CMainFrame& frame, const fs::path& file) {
             // Replaces the file dialog so that the save goes to this case's path.
             frame.chooseSaveFile = [file](const QString&, const QString&) {
                 return QString::fromStdString(file.string());
             };
             EXPECT_FALSE(frame.Document().OnFileSaveAs());
         }},
        {"hex dump export", "hexdump.txt", 2048,
         [&](SaveFaultTest&, CMainFrame& frame, const fs::path&) {
             if (frame.HexView()->Store().Empty())
                 frame.AppendReceived(received.data(), received.size());
             // Replaces the export dialog; returning true lets the export go ahead with copyMode
             // set to 0.
             frame.runExportDialog = [](HexDumpExportValues& values) {
                 values.copyMode = 0;
                 return true;
             };
         },
         [](CMainFrame& frame, const fs::path& file) {
             frame.chooseSaveFile = [file](const QString&, const QString&) {
                 return QString::fromStdString(file.string());
             };
             frame.ExportHexDump();
         }},
    };
    struct Fault {
        const char* name;
        const char* reason;
        bool readOnly;
    };
    // The reasons are the standard error texts for EACCES and EFBIG; EFBIG is what a write past
    // the file size limit gets.
    const Fault faults[] = {{"read-only folder", "Permission denied", true},
                            {"full disk", "File too large", false}};
    const std::string old = "the file as it was before\r\n";
    int caseNumber = 0;
    for (const SaveKind& kind : kinds) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(kind.name) + ", " + fault.name);
            const fs::path folder = workFolder("case" + std::to_string(++caseNumber));
            const fs::path file = folder / kind.fileName;
            kind.prepare(*this, *frame, file);
            {
                // The old file is written after prepare and outside any fault, with mode 0644.
                std::FILE* f = std::fopen(file.c_str(), "wb");
                ASSERT_NE(f, nullptr);
                std::fputs(old.c_str(), f);
                std::fclose(f);
                fs::permissions(file, fs::perms(0644));
            }
            // Cleared so that the box count covers this save alone.
            boxes.clear();
            if (fault.readOnly) {
                suite::testing::ScopedReadOnlyFolder readOnly(folder);
                kind.save(*frame, file);
            } else {
                suite::testing::ScopedFileSizeLimit full(kind.fullAfter);
                kind.save(*frame, file);
            }
            EXPECT_EQ(readBytes(file), old);
            // The target must be the folder's only entry, so a temporary file left by the save
            // would fail here.
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
                << "no temporary file is left";
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_NE(boxes.last().text.find(file.string()), std::string::npos) << boxes.last().text;
            EXPECT_NE(boxes.last().text.find(fault.reason), std::string::npos) << boxes.last().text;
        }
    }
    // Saves that keep failing for one reason tell it once; a save that works ends the episode.
    {
        // The folder is that of the last settings case. Two failed saves in a row must show a
        // single box between them.
        suite::testing::ScopedReadOnlyFolder readOnly(settings->SettingsFile().parent_path());
        boxes.clear();
        EXPECT_FALSE(settings->Save());
        EXPECT_FALSE(settings->Save());
    }
    EXPECT_EQ(boxes.shown().size(), 1u);
    // Once the read-only scope has ended a save works, and SaveError must then be empty.
    EXPECT_TRUE(settings->Save());
    EXPECT_TRUE(settings->SaveError().empty());
}

// Runs the save loop and kills it with SIGKILL after `delay`; true when it had saved at least once.
bool killDuringSaves(const std::string& mode, const fs::path& file, std::chrono::microseconds delay) {
    // O_CLOEXEC keeps both ends out of the child; only the dup2 onto stdout reaches it. The parent
    // closes its write end, so a child that dies without output gives end-of-file.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string program = SAVE_LOOP_PROGRAM;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(mode.c_str()),
                    const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    bool saved = false;
    if (spawned == 0) {
        pollfd ready{out[0], POLLIN, 0};
        char word[8] = {};
        // Waits up to 10 s for the loop's first output; a read of zero bytes (the child exited) or
        // a timeout counts as not saved.
        saved = ::poll(&ready, 1, 10000) == 1 && ::read(out[0], word, sizeof word) > 0;
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(out[0]);
    // If posix_spawn failed, no child was run and this is false.
    return saved;
}

TEST(SaveKillTest, AKilledSaveLeavesOneWholeVersionOfTheFile) {
    suite::testing::TempDir dir;
    // The two versions the loop alternates between, made the same way in this process.
    std::string settingsVersions[2];
    {
        // The reference saves run with recording boxes, so no dialog can show during them.
        suite::RecordingMessageBox boxes;
        suite::ScopedMessageBoxService use(boxes);
        CAppContext reference(dir / "reference.ini");
        for (int state : {0, 1}) {
            ApplySettingsState(reference, state);
            ASSERT_TRUE(reference.Save());
            settingsVersions[state] = readBytes(dir / "reference.ini");
        }
    }
    std::string listVersions[2];
    for (int state : {0, 1}) {
        ASSERT_TRUE(WriteDataListFile(dir / "reference.txt", ListState(state), false));
        listVersions[state] = readBytes(dir / "reference.txt");
    }
    struct Case {
        const char* mode;
        const char* fileName;
        const std::string* versions;
    };
    // A fixed seed makes the kill delays repeat from run to run.
    std::mt19937 random(20261213);
    for (const Case& c :
         {Case{"settings", "Quorvex.ini", settingsVersions}, Case{"list", "PredefData.txt", listVersions}}) {
        // Each mode starts from version 0 on disk, and the same file carries on through all 12
        // rounds.
        const fs::path file = dir / c.fileName;
        {
            std::FILE* f = std::fopen(file.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(c.versions[0].data(), 1, c.versions[0].size(), f);
            std::fclose(f);
        }
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(std::string(c.mode) + " round " + std::to_string(round));
            // Delays run from 0 to just under 20 ms, so the kill falls at different points of a
            // save.
            const auto delay = std::chrono::microseconds(random() % 20000);
            ASSERT_TRUE(killDuringSaves(c.mode, file, delay));
            const std::string now = readBytes(file);
            EXPECT_TRUE(now == c.versions[0] || now == c.versions[1]) << now.size() << " bytes";
        }
    }
}

// A pseudo-terminal hung up while a stream arrives: one message, the port closed, what arrived kept.
TEST_F(SaveFaultTest, HangUpMidStreamIsReportedOnceAndClosesThePort) {
    makeFrame();
    openPort();
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> sent{0};
    // The writer tracks its offset within the 65-byte line, so a partial write resumes mid-line
    // and the stream stays whole. It stops at 4000000 bytes or when told to.
    std::thread writer([&, master = fx.pty().masterFd()] {
        const std::string line = "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQ\r\n";
        std::size_t done = 0;
        while (!stop && sent < 4'000'000) {
            const ssize_t n = ::write(master, line.data() + done, line.size() - done);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                done = (done + static_cast<std::size_t>(n)) % line.size();
                continue;
            }
            // When a write makes no progress, the writer waits up to 100 ms for room before trying
            // again.
            pollfd room{master, POLLOUT, 0};
            ::poll(&room, 1, 100);
        }
    });
    // Waits up to 20 s for more than 100000 bytes to reach the store, then stops the writer before
    // the hang-up.
    const bool streaming = WaitUntil([&] { return frame->HexView()->Store().Size() > 100'000; }, 20s);
    stop = true;
    writer.join();
    ASSERT_TRUE(streaming);
    fx.pty().hangUp();
    // First the box and a closed port, then both port threads ended.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.empty() && !context.port.IsOpen(); }));
    ASSERT_TRUE(
        WaitUntil([&] { return !context.port.EventThreadRunning() && !context.port.WriterRunning(); }));
    // Long enough for a loop of boxes to show itself.
    WaitUntil([] { return false; }, 1s);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Error, connection failure!");
    EXPECT_EQ(frame->PortStatusText(), "COM1(115200,N,8,1) Closed");
    const std::size_t kept = frame->HexView()->Store().Size();
    EXPECT_GT(kept, 100'000u);
    // What is kept after the close must be more than the 100000 bytes waited for, and never more
    // than was written.
    EXPECT_LE(kept, sent.load());
}

} // namespace
