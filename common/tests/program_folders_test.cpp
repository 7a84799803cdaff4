#include "suite/program_folders.h"
#include "suite/testing/temp_dir.h"

#include <cstdio>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using suite::testing::TempDir;

namespace {

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

} // namespace

TEST(ProgramFolders, BuildFolderKeepsEverythingBesideTheProgram) {
    TempDir dir;
    const fs::path program = dir / "build/fenmark";
    fs::create_directories(program);
    const auto folders = suite::programFolders(program, "Fenmark", dir / "home/.local/share");
    EXPECT_EQ(folders.writable, program);
    EXPECT_EQ(folders.shipped, std::vector<fs::path>{program});
    EXPECT_FALSE(fs::exists(dir / "home/.local/share/Fenmark"));
}

// The installed bin folder is writable here (the tests may run as root, and it is a temporary folder):
// the program must still write to the user's folder, never into the installation.
TEST(ProgramFolders, InstalledProgramWritesToTheUsersDataFolderEvenWhenBinIsWritable) {
    TempDir dir;
    const fs::path bin = dir / "usr/bin";
    touch(dir / "usr/share/pondra/english.dll");
    touch(dir / "usr/libexec/pondra/helper");
    fs::create_directories(bin);
    const fs::path dataHome = dir / "home/.local/share";
    const auto folders = suite::programFolders(bin, "Pondra", dataHome);
    EXPECT_EQ(folders.writable, dataHome / "Pondra");
    EXPECT_TRUE(fs::is_directory(dataHome / "Pondra"));
    EXPECT_EQ(folders.shippedFile("english.dll"), dir / "usr/share/pondra/english.dll");
    EXPECT_EQ(suite::helperProgram(bin, "Pondra", "helper"), dir / "usr/libexec/pondra/helper");
    // A file put beside the program wins over the installed copy, as it does in the build folder.
    touch(bin / "english.dll");
    EXPECT_EQ(folders.shippedFile("english.dll"), bin / "english.dll");
    // Missing everywhere: the name beside the program, so the caller's message names a real place.
    EXPECT_EQ(folders.shippedFile("chinese.dll"), bin / "chinese.dll");
}

TEST(ProgramFolders, ReadOnlyProgramFolderFallsBackToTheUsersDataFolder) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write into a read-only folder";
    TempDir dir;
    const fs::path program = dir / "opt/quorvex";
    fs::create_directories(program);
    ::chmod(program.c_str(), 0555);
    const auto folders = suite::programFolders(program, "Quorvex", dir / "data");
    ::chmod(program.c_str(), 0755);
    EXPECT_EQ(folders.writable, dir / "data/Quorvex");
    EXPECT_EQ(folders.shipped, std::vector<fs::path>{program});
}

TEST(ProgramFolders, InstalledLayoutIsRecognisedByTheBinFolder) {
    EXPECT_TRUE(suite::isInstalledProgram("/usr/bin"));
    EXPECT_TRUE(suite::isInstalledProgram("/opt/suite/bin/"));
    EXPECT_FALSE(suite::isInstalledProgram("/home/me/src/build/fenmark"));
    EXPECT_FALSE(suite::isInstalledProgram("/home/me/bin/fenmark"));
}
