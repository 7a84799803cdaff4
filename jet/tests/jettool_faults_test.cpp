// jettool import meeting a kill, a full disk and a read-only folder: the file keeps every earlier row
// and whole batches only, and the message names the reason.
#include "jet/fenmark_template.h"
#include "test_support.h"

#include <csignal>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>
#include <suite/testing/temp_dir.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace jettest;

namespace {

std::string samplesCsv(int sid, int count) {
    std::string csv = "sid,cstm,cssj\n";
    for (int k = 0; k < count; ++k)
        csv += std::to_string(sid) + "," + std::to_string(k) + "," + std::to_string(k * 0.25) + "\n";
    return csv;
}

struct Library {
    suite::testing::TempDir dir;
    std::filesystem::path file = dir / "lib.rmd";
    Library() {
        jet::createFenmarkTemplate(file);
        dir.writeFile("first.csv", samplesCsv(1, 500));
        run(importCommand("first.csv"));
    }
    std::string importCommand(const std::string& csv) const {
        return quote(env("JETTOOL")) + " import " + quote(file.string()) + " tcssj < " +
               quote((dir / csv).string()) + " 2>&1";
    }
    std::string check() const {
        return run(quote(env("JETTOOL")) + " check " + quote(file.string()) + " 2>&1");
    }
};

} // namespace

TEST(JetToolFaults, KilledImportLeavesEveryEarlierRowAndWholeBatchesOnly) {
    Library lib;
    constexpr int kBatch = 250000; // its pages reach the file before the batch ends
    lib.dir.writeFile("batch.csv", samplesCsv(2, kBatch));
    const std::string before = fileBytes(lib.file);
    for (int delayMs : {50, 300, 800, 1500}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::execl("/bin/sh", "sh", "-c", ("exec " + lib.importCommand("batch.csv") + " >/dev/null").c_str(),
                    static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // What the next writer finds: rolled back, or the whole batch when it had finished.
        std::size_t second = 0;
        {
            const auto db = jet::Database::open(lib.file);
            second = db.findByIndex("tcssj", "PrimaryKey", {std::int32_t(2)}).size();
            EXPECT_EQ(db.findByIndex("tcssj", "PrimaryKey", {std::int32_t(1)}).size(), 500u);
        }
        EXPECT_EQ(lib.check(), "ok\n") << "after a kill at " << delayMs << " ms";
        EXPECT_TRUE(second == 0 || second == kBatch)
            << second << " rows of the batch after " << delayMs << " ms";
        if (second == 0) {
            EXPECT_EQ(fileBytes(lib.file), before) << "after a kill at " << delayMs << " ms";
        } else {
            break; // the import was done before the kill: later kills would only repeat it
        }
    }
}

TEST(JetToolFaults, FullDiskAndReadOnlyFolderRefuseTheImportAndKeepTheFile) {
    Library lib;
    lib.dir.writeFile("batch.csv", samplesCsv(2, 20000));
    const std::string before = fileBytes(lib.file);

    // A full disk: no write may go past the file's present size (in 512-byte blocks for ulimit).
    {
        const auto old = std::signal(SIGXFSZ, SIG_IGN); // jettool inherits it: EFBIG instead of a kill
        int status = 0;
        const std::string said = run("ulimit -f " + std::to_string(before.size() / 512) + "; exec " +
                                         lib.importCommand("batch.csv"),
                                     &status);
        std::signal(SIGXFSZ, old);
        EXPECT_NE(status, 0);
        EXPECT_NE(said.find(std::strerror(EFBIG)), std::string::npos) << said;
        EXPECT_EQ(fileBytes(lib.file), before);
        EXPECT_EQ(lib.check(), "ok\n");
    }

    // A read-only folder, the file itself writable: an unprivileged user runs the import.
    ::chmod(lib.dir.path().c_str(), 0555);
    ::chmod(lib.file.c_str(), 0666);
    ::chmod((lib.dir / "batch.csv").c_str(), 0644);
    int status = 0;
    const std::string said =
        run("setpriv --reuid=65534 --regid=65534 --clear-groups " + lib.importCommand("batch.csv"), &status);
    ::chmod(lib.dir.path().c_str(), 0755);
    EXPECT_NE(status, 0);
    EXPECT_NE(said.find("cannot create the lock file " + (lib.dir / "lib.ldb").string() + ": " +
                        std::strerror(EACCES)),
              std::string::npos)
        << said;
    EXPECT_EQ(fileBytes(lib.file), before);
    EXPECT_EQ(lib.check(), "ok\n");
}
