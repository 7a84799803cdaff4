/*
 * Tests writeFileAtomically and AtomicFile, which are expected to build the new contents beside
 * the target and put them in place only on commit. An uncommitted or failed save must leave the
 * old bytes and no extra directory entry. entriesIn counts the folder's entries, so a temporary
 * left behind shows up as one too many. Faults are set up by scoped helpers that run a save
 * callback while the fault holds. Profile saves run under the same faults and must report the same
 * reason. The last test checks how Profile's writeStrings places several keys.
 */
#include "suite/atomic_file.h"
#include "suite/profile.h"
#include "suite/testing/save_faults.h"
#include "suite/testing/temp_dir.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using suite::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Counts one level only; hidden temporaries such as ".x.vbc.tmp…" are counted too, since
// directory_iterator skips only "." and "..".
std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, ReplacesTheFileKeepingItsPermissionsAndLinks) {
    TempDir dir;
    dir.writeFile("data.txt", "old contents");
    fs::permissions(dir / "data.txt", fs::perms(0640));
    fs::create_symlink("data.txt", dir / "link.txt");

    // The path is a symlink. An empty string means success, and the link must survive while its
    // target gets the bytes and keeps mode 0640. The write therefore has to land on the target,
    // not replace the link.
    EXPECT_EQ(suite::writeFileAtomically(dir / "link.txt", "new"), "");
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(dir.readFile("data.txt"), "new");
    EXPECT_EQ(fs::status(dir / "data.txt").permissions(), fs::perms(0640));

    // Large writes pass the buffer in several pieces; nothing is left beside the file.
    std::string big(300 * 1024, 'x');
    // Every 997th byte is set to a letter, so a chunk written twice, dropped or shifted would
    // differ from the expected buffer; an all-'x' buffer would hide that.
    for (std::size_t i = 0; i < big.size(); i += 997)
        big[i] = char('a' + i % 26);
    suite::AtomicFile out(dir / "big.bin");
    // The pieces are 10, 70000 and 307200 − 70010 = 237190 bytes long.
    ASSERT_TRUE(out.write(big.substr(0, 10)));
    ASSERT_TRUE(out.write(big.substr(10, 70000)));
    ASSERT_TRUE(out.write(big.substr(70010)));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(dir.readFile("big.bin"), big);
    // The three entries are data.txt, link.txt and big.bin; a fourth would be a temporary left
    // behind.
    EXPECT_EQ(entriesIn(dir.path()), 3u);
}

TEST(AtomicFile, UncommittedWritesLeaveTheOldFile) {
    TempDir dir;
    dir.writeFile("keep.txt", "old");
    {
        // The AtomicFile is destroyed at the end of this block without commit, so its partial
        // contents must be thrown away.
        suite::AtomicFile out(dir / "keep.txt");
        ASSERT_TRUE(out.write("half of the new"));
    }
    EXPECT_EQ(dir.readFile("keep.txt"), "old");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// Each fault leaves the old file byte for byte, no temporary file, and names the file and the reason.
TEST(AtomicFile, FaultsKeepTheOldFileAndNameTheReason) {
    // inject sets up a fault, calls save while the fault is in place, and the scoped fault object
    // undoes it when the lambda returns.
    struct Case {
        const char* name;
        const char* reason;
        std::function<void(const fs::path& folder, const std::function<void()>& save)> inject;
    };
    const Case cases[] = {
        {"read-only folder", "Permission denied",
         [](const fs::path& folder, const std::function<void()>& save) {
             suite::testing::ScopedReadOnlyFolder readOnly(folder);
             save();
         }},
        {"full disk", "File too large",
         [](const fs::path&, const std::function<void()>& save) {
             // The 4096-byte contents and the 200-character padding both go past this limit, so
             // both saves must fail with "File too large".
             suite::testing::ScopedFileSizeLimit full(100);
             save();
         }},
    };
    const std::string old = "[Parameters]\r\nBaudRate=9600\r\n";
    const std::string contents(4096, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The folder starts in a known writable mode, so only the injected fault can stop the
        // save.
        fs::permissions(dir.path(), fs::perms(0755));
        dir.writeFile("file.ini", old);
        fs::permissions(dir / "file.ini", fs::perms(0644));

        std::string error;
        suite::Profile profile(dir / "file.ini");
        // Starts true so that a case whose inject never calls save fails the EXPECT_FALSE below
        // instead of passing by default.
        bool profileSaved = true;
        c.inject(dir.path(), [&] {
            error = suite::writeFileAtomically(dir / "file.ini", contents);
            profileSaved = profile.writeString("Parameters", "Padding", std::string(200, 'p'));
        });
        EXPECT_EQ(dir.readFile("file.ini"), old);
        EXPECT_EQ(entriesIn(dir.path()), 1u);
        // writeFileAtomically's error has the exact form "Cannot save <path>: <reason>", while the
        // profile's lastError only has to contain the reason.
        EXPECT_EQ(error, "Cannot save " + (dir / "file.ini").string() + ": " + c.reason);
        EXPECT_FALSE(profileSaved);
        EXPECT_NE(profile.lastError().find(c.reason), std::string::npos) << profile.lastError();
    }
}

// A save killed halfway leaves its hidden temporary; the next save of that file removes those of
// processes that are gone, and no other file.
TEST(AtomicFile, NextSaveRemovesTemporariesOfDeadProcesses) {
    TempDir dir;
    // The child exits at once and is reaped, so its pid names a process that is gone when the save
    // runs.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child), mine = std::to_string(::getpid());
    const std::string stale = ".x.vbc.tmp" + dead + ".3";
    // Each kept name breaks one condition: this process's own pid, pid 1 (a live process), another
    // file's temporary, an extra suffix, and no leading dot.
    const std::vector<std::string> kept = {".x.vbc.tmp" + mine + ".9", ".x.vbc.tmp1.0",
                                           ".y.vbc.tmp" + dead + ".3", ".x.vbc.tmp" + dead + ".3.bak",
                                           "x.vbc.tmp" + dead + ".3"};
    dir.writeFile(stale, std::string(1000, 'z'));
    for (const auto& name : kept)
        dir.writeFile(name, "keep");
    ASSERT_EQ(suite::writeFileAtomically(dir / "x.vbc", "new"), "");
    EXPECT_FALSE(std::filesystem::exists(dir / stale));
    for (const auto& name : kept)
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_EQ(dir.readFile("x.vbc"), "new");
}

TEST(Profile, SeveralKeysGoInOneReplacement) {
    TempDir dir;
    dir.writeFile("a.ini", "; kept\r\n[P]\r\nB=1\r\n");
    suite::Profile profile(dir / "a.ini");
    // B is replaced in place, while A and C are appended after the section's last key in the given
    // order. The leading comment and the CRLF endings stay as they were.
    ASSERT_TRUE(profile.writeStrings("P", {{"A", "x"}, {"B", "2"}, {"C", "y"}}));
    EXPECT_EQ(dir.readFile("a.ini"), "; kept\r\n[P]\r\nB=2\r\nA=x\r\nC=y\r\n");
}

} // namespace
