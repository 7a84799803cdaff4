/*
 * Tests Profile, an INI reader and writer that follows the Windows profile rules. Lookups ignore
 * case, the first of duplicate sections or keys wins, and values are trimmed and lose one matching
 * pair of quotes. A write changes only the affected line, or appends a key or a section in the
 * file's own line ending. A file that exists but cannot be read is never replaced; readProblem
 * tells why reads gave defaults and lastError why a write failed. UnreadableFile makes one file
 * unreadable for the length of a scope.
 */
#include "suite/profile.h"
#include "suite/testing/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using suite::Profile;
using suite::testing::TempDir;

namespace {

// The sample uses CRLF endings, a repeated section ([Main] and [main]), repeated keys (Port and
// port), quoted and half-quoted values, a value that contains '=', and a comment line that
// contains '='. It ends with non-ASCII bytes in the ignored section.
const char* const kSample = "; settings of the program\r\n"
                            "[Main]\r\n"
                            "  Port = 3  \r\n"
                            "Name=\"  quoted value  \"\r\n"
                            "Half=\"open\r\n"
                            "Expr=a=b\r\n"
                            "port=99\r\n"
                            "; a comment = not a key\r\n"
                            "\r\n"
                            "[Second]\r\n"
                            "Key=second\r\n"
                            "[main]\r\n"
                            "Late=ignored\r\n"
                            "Text=\xe4\xb8\xad\xe6\x96\x87\r\n";

struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;
};

TEST(Profile, ReadsByTheWindowsRules) {
    TempDir dir;
    dir.writeFile("a.ini", kSample);
    Profile profile(dir / "a.ini");
    const ReadCase cases[] = {
        {"Main", "Port", "3"},                // blanks trimmed
        {"MAIN", "port", "3"},                // case-insensitive, first of two equal keys
        {"Main", "Name", "  quoted value  "}, // matching quotes removed, inner blanks kept
        {"Main", "Half", "\"open"},           // unmatched quote kept
        {"Main", "Expr", "a=b"},              // key ends at the first '='
        {"Main", "; a comment", "<default>"}, // comments are no keys
        {"Main", "Late", "<default>"},        // the first of two equal sections wins
        {"Second", "Key", "second"},
        {"Missing", "Key", "<default>"},
        {"Main", "Missing", "<default>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profile.readString(c.section, c.key, "<default>"), c.expected) << c.section << "/" << c.key;
    // The size limit cuts the unquoted value to its first 4 characters, blanks included.
    EXPECT_EQ(profile.readString("main", "Name", "", 4), "  qu");
    EXPECT_EQ(profile.readInt("Main", "Port", -1), 3);
    // A value that is not a number gives the default.
    EXPECT_EQ(profile.readInt("Main", "Name", -1), -1);
    EXPECT_EQ(profile.readString("Main", "Text"), std::string("")); // in the ignored second [main]
    // Both [main] sections are listed in file order, even though reads use only the first one.
    EXPECT_EQ((std::vector<std::string>{"Main", "Second", "main"}), profile.sectionNames());
    // Keys come from the first section only, and both Port and port appear.
    EXPECT_EQ((std::vector<std::string>{"Port", "Name", "Half", "Expr", "port"}), profile.keyNames("main"));
}

TEST(Profile, MissingFileGivesDefaults) {
    TempDir dir;
    Profile profile(dir / "none.ini");
    EXPECT_EQ(profile.readString("A", "B", "fallback"), "fallback");
    EXPECT_EQ(profile.readInt("A", "B", 42), 42);
    EXPECT_TRUE(profile.sectionNames().empty());
}

TEST(Profile, WritingKeepsEverythingElseByteForByte) {
    TempDir dir;
    dir.writeFile("a.ini", kSample);
    Profile profile(dir / "a.ini");

    // Rewriting a value with itself changes nothing at all.
    ASSERT_TRUE(profile.writeString("Second", "Key", "second"));
    EXPECT_EQ(dir.readFile("a.ini"), kSample);

    ASSERT_TRUE(profile.writeString("main", "PORT", "4"));
    std::string expected = kSample;
    // 14 is the length of "  Port = 3  \r\n". The rewritten line keeps the file's spelling "Port"
    // rather than the "PORT" passed in.
    expected.replace(expected.find("  Port = 3  \r\n"), 14, "Port=4\r\n");
    EXPECT_EQ(dir.readFile("a.ini"), expected);

    // A new key goes after the section's last key, a new section at the end, in the file's line endings.
    ASSERT_TRUE(profile.writeString("Second", "New", "x"));
    ASSERT_TRUE(profile.writeString("Third", "K", "v"));
    // 12 is the length of "Key=second\r\n"; New is added right after it, before the next section.
    expected.replace(expected.find("Key=second\r\n"), 12, "Key=second\r\nNew=x\r\n");
    expected += "[Third]\r\nK=v\r\n";
    EXPECT_EQ(dir.readFile("a.ini"), expected);
    EXPECT_EQ(profile.readString("third", "k"), "v");

    // After these deletions the file must equal its state after the Port change, so both additions
    // have to leave nothing behind.
    ASSERT_TRUE(profile.deleteKey("second", "new"));
    ASSERT_TRUE(profile.deleteSection("THIRD"));
    EXPECT_EQ(dir.readFile("a.ini"),
              std::string(kSample).replace(std::string(kSample).find("  Port = 3  \r\n"), 14, "Port=4\r\n"));
}

TEST(Profile, WritingCreatesTheFileAndTerminatesAnOpenLastLine) {
    TempDir dir;
    Profile created(dir / "new.ini");
    ASSERT_TRUE(created.writeInt("S", "n", 5));
    // A file created from nothing uses "\n" endings.
    EXPECT_EQ(dir.readFile("new.ini"), "[S]\nn=5\n");

    dir.writeFile("open.ini", "[S]\na=1");
    Profile open(dir / "open.ini");
    // The last line had no ending, so "\n" is added before the new key is appended.
    ASSERT_TRUE(open.writeString("S", "b", "2"));
    EXPECT_EQ(dir.readFile("open.ini"), "[S]\na=1\nb=2\n");
}

TEST(Profile, UnwritableFileIsAClearError) {
    TempDir dir;
    Profile profile(dir / "no-such-folder" / "x.ini");
    // The folder does not exist, so the write fails, lastError names the file, and reads still
    // give the default.
    EXPECT_FALSE(profile.writeString("S", "k", "v"));
    EXPECT_NE(profile.lastError().find("x.ini"), std::string::npos);
    EXPECT_EQ(profile.readString("S", "k", "d"), "d");
}

// A file this process cannot read: mode 000, and as root the checks are made as "nobody" (root reads
// anything), with the folder open to that user so only the file itself refuses.
class UnreadableFile {
public:
    // The folder is opened to everyone so that only the file's mode 0 refuses. The chmod calls
    // come first, while the process may still be root.
    UnreadableFile(const TempDir& dir, const std::string& name) : asRoot_(::geteuid() == 0) {
        ::chmod(dir.path().c_str(), 0777);
        ::chmod((dir / name).c_str(), 0);
        if (asRoot_ && ::seteuid(65534) != 0)
            throw std::runtime_error("cannot act as nobody");
    }
    // Switches back to root when the test ran as root; the result of seteuid is deliberately
    // ignored.
    ~UnreadableFile() {
        if (asRoot_) [[maybe_unused]]
            int back = ::seteuid(0);
    }

private:
    bool asRoot_;
};

TEST(Profile, UnreadableFileIsNeverWrittenOver) {
    TempDir dir;
    const std::string original =
        "[Parameters]\r\nSerialPort=5\r\nBaudRate=19200\r\n[Mine]\r\nNote=keep me\r\n";
    dir.writeFile("Quorvex.ini", original);
    {
        UnreadableFile refusal(dir, "Quorvex.ini");
        Profile profile(dir / "Quorvex.ini");
        // Every write below must fail with "Cannot read" rather than save a file built from
        // defaults, which would lose SerialPort, BaudRate and the [Mine] section.
        EXPECT_EQ(profile.readInt("Parameters", "SerialPort", 1), 1); // defaults
        EXPECT_NE(profile.readProblem().find("Permission denied"), std::string::npos)
            << profile.readProblem();
        EXPECT_FALSE(profile.writeString("Parameters", "SerialPort", "1"));
        EXPECT_FALSE(profile.writeStrings("Parameters", {{"BaudRate", "9600"}}));
        EXPECT_FALSE(profile.deleteSection("Mine"));
        EXPECT_NE(profile.lastError().find("Cannot read"), std::string::npos) << profile.lastError();
    }
    ::chmod((dir / "Quorvex.ini").c_str(), 0644);
    EXPECT_EQ(dir.readFile("Quorvex.ini"), original);
    // Any failed write must also have removed its temporary file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "Quorvex.ini") << "no temporary file left";
}

TEST(Profile, FolderOrFifoInsteadOfAFileGivesDefaultsAndAReason) {
    TempDir dir;
    std::filesystem::create_directory(dir / "system.ini");
    // Opening a FIFO for reading with a blocking open waits for a writer, so this case would hang
    // if Profile read it as a file.
    ASSERT_EQ(::mkfifo((dir / "language.ini").c_str(), 0600), 0);
    struct Case {
        const char* name;
        const char* reason;
    };
    for (const Case c : {Case{"system.ini", "folder"}, Case{"language.ini", "not a regular file"}}) {
        Profile profile(dir / c.name);
        EXPECT_EQ(profile.readString("system", "testfile", "none"), "none") << c.name;
        EXPECT_TRUE(profile.sectionNames().empty()) << c.name;
        // The reason names the kind of entry found: "folder" or "not a regular file".
        EXPECT_NE(profile.readProblem().find(c.reason), std::string::npos) << profile.readProblem();
        EXPECT_FALSE(profile.writeString("system", "testfile", "x")) << c.name;
        EXPECT_FALSE(profile.lastError().empty()) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "system.ini"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "language.ini"));
}

TEST(Profile, ReadableAndMissingFilesHaveNoProblem) {
    TempDir dir;
    dir.writeFile("a.ini", kSample);
    EXPECT_EQ(Profile(dir / "a.ini").readProblem(), "");
    // A missing file is not a problem; only a file that exists but cannot be used gets a reason.
    EXPECT_EQ(Profile(dir / "missing.ini").readProblem(), "");
}

} // namespace
