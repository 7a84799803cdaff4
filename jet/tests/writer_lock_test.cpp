// One writer per file between processes: the second waits or is refused with the holder's name, a
// reader is not blocked by a writer that only holds the file but waits for a write under way, and a lock
// file left by a killed writer blocks nobody.
#include "jet/fenmark_template.h"
#include "test_support.h"

#include <csignal>
#include <fstream>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <suite/testing/temp_dir.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace jettest;
using namespace std::chrono_literals;

namespace {

// `jettool import FILE tcssj` reading its CSV from a pipe this object writes: the tool holds the file
// open for writing from its start until the pipe is closed.
class PipedImport {
public:
    PipedImport(const std::filesystem::path& file, const std::vector<std::string>& env = {},
                const std::string& tool = jettest::env("JETTOOL")) {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        std::vector<std::string> args{tool, "import", file.string(), "tcssj"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envText(env);
        for (char** e = environ; *e; ++e)
            envText.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, tool.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        in_ = fds[1];
    }
    ~PipedImport() {
        close();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    pid_t pid() const { return pid_; }
    void write(const std::string& text) {
        ASSERT_EQ(::write(in_, text.data(), text.size()), ssize_t(text.size()));
    }
    void close() {
        if (in_ >= 0)
            ::close(in_);
        in_ = -1;
    }
    // The exit status, or -1 when it did not exit normally.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        wait();
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
};

std::string samplesCsv(int sid, int count) {
    std::string csv = "sid,cstm,cssj\n";
    for (int k = 0; k < count; ++k)
        csv += std::to_string(sid) + "," + std::to_string(k) + "," + std::to_string(k * 0.5) + "\n";
    return csv;
}

// Waits until the import has the file open for writing (its lock file names it).
void waitForHolder(const std::filesystem::path& lockFile, pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(lockFile);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        if (text.find("\t" + std::to_string(pid) + "\n") != std::string::npos)
            return;
        std::this_thread::sleep_for(20ms);
    }
    FAIL() << "the import did not take the lock";
}

std::uint32_t rowsOf(const std::filesystem::path& file, std::int32_t sid) {
    const auto db = jet::Database::open(file, jet::Database::Access::ReadOnly);
    return std::uint32_t(db.findByIndex("tcssj", "PrimaryKey", {sid}).size());
}

} // namespace

TEST(JetWriterLock, SecondWriterInThisProcessIsRefusedWithTheHolderNamed) {
    suite::testing::TempDir dir;
    const auto file = dir / "lib.rmd";
    jet::createFenmarkTemplate(file);
    EXPECT_FALSE(std::filesystem::exists(dir / "lib.ldb")) << "the lock file outlives its writer";
    {
        jet::Database writer = jet::Database::open(file);
        writer.insert("tcslist", jet::NamedValues{{"csmc", std::string("first")}});
        EXPECT_TRUE(std::filesystem::exists(dir / "lib.ldb"));
        try {
            jet::Database::open(file, jet::Database::Access::ReadWrite, {}, 100ms);
            FAIL() << "a second writer opened the file";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.kind(), jet::ErrorKind::InUse);
            const std::string holder = "is in use by jet_tests (pid " + std::to_string(::getpid());
            EXPECT_NE(std::string(e.what()).find(holder), std::string::npos) << e.what();
        }
        EXPECT_THROW(jet::createFenmarkTemplate(file), jet::Error) << "create replaced a file in use";
        // Readers are not held up.
        const auto reader = jet::Database::open(file, jet::Database::Access::ReadOnly);
        EXPECT_EQ(reader.rowCount("tcslist"), 1u);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "lib.ldb"));
    jet::Database again = jet::Database::open(file);
    EXPECT_EQ(again.rowCount("tcslist"), 1u);
}

TEST(JetWriterLock, ConcurrentImportsAreSerialisedOrRefusedAndNothingIsLost) {
    suite::testing::TempDir dir;
    const auto file = dir / "lib.rmd";
    jet::createFenmarkTemplate(file);
    const std::string tool = quote(env("JETTOOL"));
    dir.writeFile("second.csv", samplesCsv(2, 30000));

    // The first import holds the file; a second that may not wait is refused with the holder named.
    {
        PipedImport first(file);
        waitForHolder(dir / "lib.ldb", first.pid());
        int status = 0;
        const std::string refused = run("JET_LOCK_WAIT=0 " + tool + " import " + quote(file.string()) +
                                            " tcssj < " + quote((dir / "second.csv").string()) + " 2>&1",
                                        &status);
        EXPECT_NE(status, 0);
        EXPECT_NE(refused.find("is in use by jettool (pid " + std::to_string(first.pid()) + ", user "),
                  std::string::npos)
            << refused;
        // Readers still read while the writer holds the file.
        EXPECT_EQ(run(tool + " export " + quote(file.string()) + " tcssj"), "cstm,cssj,fz,sid\r\n");
        first.write(samplesCsv(1, 30000));
        first.close();
        EXPECT_EQ(first.wait(), 0);
    }
    EXPECT_EQ(rowsOf(file, 1), 30000u);
    EXPECT_EQ(rowsOf(file, 2), 0u);

    // A second import that may wait runs after the first: both batches arrive.
    {
        PipedImport first(file);
        waitForHolder(dir / "lib.ldb", first.pid());
        std::thread second([&] {
            EXPECT_NE(run(tool + " import " + quote(file.string()) + " tcssj < " +
                          quote((dir / "second.csv").string()) + " 2>&1")
                          .find("30000 rows imported"),
                      std::string::npos);
        });
        std::this_thread::sleep_for(300ms); // the second is waiting now
        first.write(samplesCsv(3, 30000));
        first.close();
        EXPECT_EQ(first.wait(), 0);
        second.join();
    }
    EXPECT_EQ(rowsOf(file, 2), 30000u);
    EXPECT_EQ(rowsOf(file, 3), 30000u);
    EXPECT_EQ(run(tool + " check " + quote(file.string())), "ok\n");
}

// A reader is held up only while a write is putting its pages into the file: without a wait it is refused
// with the writer named; with one it reads the whole batch once the import has ended.
TEST(JetWriterLock, AReaderWaitsOnlyForAWriteUnderWay) {
    suite::testing::TempDir dir;
    const auto file = dir / "lib.rmd";
    jet::createFenmarkTemplate(file);
    const std::string tool = quote(env("JETTOOL"));
    PipedImport import(file);
    waitForHolder(dir / "lib.ldb", import.pid());
    EXPECT_EQ(run("JET_LOCK_WAIT=0 " + tool + " tables " + quote(file.string())), "tcslist\ntcssj\n");

    // Enough rows that the import puts changed pages into the file before its end.
    import.write(samplesCsv(1, 300000));
    const std::filesystem::path journal = file.string() + "-journal";
    for (int i = 0; i < 3000 && !std::filesystem::exists(journal); ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(std::filesystem::exists(journal)) << "the import put no pages into the file";
    int status = 0;
    const std::string refused =
        run("JET_LOCK_WAIT=0 " + tool + " tables " + quote(file.string()) + " 2>&1", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(refused.find("is being written by jettool (pid " + std::to_string(import.pid())),
              std::string::npos)
        << refused;

    std::string waited;
    std::thread reader([&] {
        waited = run("JET_LOCK_WAIT=120 " + tool + " export " + quote(file.string()) + " tcssj | wc -l");
    });
    std::this_thread::sleep_for(300ms); // the reader meets the write under way (or, if late, its end)
    import.close();
    EXPECT_EQ(import.wait(), 0);
    reader.join();
    EXPECT_EQ(waited, "300001\n");
}

// A writer whose program file was replaced while it ran (an upgrade) is still named as itself.
TEST(JetWriterLock, AWriterWhoseProgramFileWasReplacedIsNamedAsItself) {
    suite::testing::TempDir dir;
    const auto file = dir / "lib.rmd";
    jet::createFenmarkTemplate(file);
    const auto program = dir / "jettool-old";
    std::filesystem::copy_file(env("JETTOOL"), program);
    std::optional<PipedImport> import;
    {
        // Held here, so the import is still waiting for the lock when its program file goes.
        jet::Database holder = jet::Database::open(file);
        import.emplace(file, std::vector<std::string>{"JET_LOCK_WAIT=60"}, program.string());
        std::filesystem::remove(program);
    }
    waitForHolder(dir / "lib.ldb", import->pid());
    std::ifstream in(dir / "lib.ldb");
    const std::string record((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(record.find("\tjettool-old\t"), std::string::npos) << record;
    import->write(samplesCsv(1, 1));
    import->close();
    EXPECT_EQ(import->wait(), 0);
}

TEST(JetWriterLock, LockFileOfAKilledWriterDoesNotBlock) {
    suite::testing::TempDir dir;
    const auto file = dir / "lib.rmd";
    jet::createFenmarkTemplate(file);
    {
        PipedImport killed(file);
        waitForHolder(dir / "lib.ldb", killed.pid());
        killed.kill();
    }
    ASSERT_TRUE(std::filesystem::exists(dir / "lib.ldb")) << "the killed writer's lock file is there";
    jet::Database db = jet::Database::open(file); // no wait allowed
    db.insert("tcslist", jet::NamedValues{{"csmc", std::string("after")}});
    EXPECT_TRUE(db.check().ok());
}
