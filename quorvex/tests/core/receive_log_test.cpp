/*
 * Checks the receive log. It covers filling {port}, {date} and {time} into a file name, writing
 * raw blocks or time-stamped lines as they arrive, and starting a new file when the filled-in date
 * changes. It also checks that the log ends with the system's error text when a file cannot be
 * opened or written. Start takes a name pattern, a content kind, an append flag, a port number and
 * a start time in milliseconds. Write takes a block and its arrival time. SetUp sets TZ to UTC, so
 * the local times in names and stamps are fixed.
 */
#include "quorvex/receive_log.h"
#include "suite/testing/save_faults.h"
#include "suite/testing/temp_dir.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kNoon = 1'797'249'600'000; // 2026-12-14 12:00:00 UTC
// Milliseconds in a day; adding it to kNoon moves a Write to the next date.
constexpr std::int64_t kDay = 86'400'000;

class ReceiveLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    suite::testing::TempDir dir_;
};

TEST_F(ReceiveLogTest, NamesTakeThePortTheDateAndTheTime) {
    // 65'000 ms past noon is 12:01:05, written as 120105, and port 3 becomes COM3; a name without
    // braces is left as it is.
    EXPECT_EQ(ExpandLogName("/logs/{port}-{date}_{time}.log", 3, kNoon + 65'000),
              "/logs/COM3-2026-12-14_120105.log");
    EXPECT_EQ(ExpandLogName("plain.log", 3, kNoon), "plain.log");
}

TEST_F(ReceiveLogTest, RawLogHoldsEveryBlockAsItArrivesAppendingOrAnew) {
    dir_.writeFile("com.log", "before\n");
    for (const bool append : {true, false}) {
        SCOPED_TRACE(append ? "append" : "new");
        dir_.writeFile("com.log", "before\n");
        ReceiveLog log;
        // The third member is the append flag: true keeps the existing "before\n", false empties
        // the file first.
        ASSERT_TRUE(log.Start({(dir_ / "com.log").string(), LogContent::Raw, append}, 1, kNoon))
            << log.Error();
        // The block's length is given as 4, so the NUL inside it is written like any other byte.
        ASSERT_TRUE(log.Write("ab\0c", 4, kNoon));
        // Written at once, not when the log ends.
        EXPECT_EQ(dir_.readFile("com.log"), std::string(append ? "before\n" : "") + std::string("ab\0c", 4));
        ASSERT_TRUE(log.Write("\r\nd", 3, kNoon + 1));
        log.Stop();
        EXPECT_EQ(dir_.readFile("com.log"),
                  std::string(append ? "before\n" : "") + std::string("ab\0c\r\nd", 7));
    }
}

TEST_F(ReceiveLogTest, StampedLogPutsTheArrivalTimeBeforeEachLine) {
    ReceiveLog log;
    ASSERT_TRUE(log.Start({(dir_ / "t.log").string(), LogContent::Stamped, false}, 1, kNoon));
    // The CR here and the LF in the next block stay one line end, not two stamped lines.
    log.Write("one\r", 4, kNoon + 10);
    // "two" starts in this block, so its stamp is this block's time, 20 ms, not the 1030 ms of the
    // block that finishes it.
    log.Write("\ntw", 3, kNoon + 20);
    // "three" has no line end yet, but it is already in the file with its stamp.
    log.Write("o\nthree", 7, kNoon + 1030);
    EXPECT_EQ(dir_.readFile("t.log"), "[12:00:00.010] one\r\n[12:00:00.020] two\n[12:00:01.030] three");
}

TEST_F(ReceiveLogTest, ADateInTheNameBeginsANewFileEachDay) {
    ReceiveLog log;
    ASSERT_TRUE(log.Start({(dir_ / "{port}_{date}.log").string(), LogContent::Raw, true}, 7, kNoon));
    log.Write("day one\n", 8, kNoon);
    log.Write("day two\n", 8, kNoon + kDay);
    // After the second day's write, File() names the new file, and each day's file holds only its
    // own line.
    EXPECT_EQ(log.File(), dir_ / "COM7_2026-12-15.log");
    EXPECT_EQ(dir_.readFile("COM7_2026-12-14.log"), "day one\n");
    EXPECT_EQ(dir_.readFile("COM7_2026-12-15.log"), "day two\n");
}

TEST_F(ReceiveLogTest, RefusedAndFullFilesEndTheLogWithTheSystemsReason) {
    {
        // Inside a read-only folder Start fails, the log stays inactive, and Error joins the path
        // with the system's reason.
        suite::testing::ScopedReadOnlyFolder readOnly(dir_.path());
        ReceiveLog log;
        EXPECT_FALSE(log.Start({(dir_ / "x.log").string(), LogContent::Raw, true}, 1, kNoon));
        EXPECT_FALSE(log.Active());
        EXPECT_EQ(log.Error(), "Cannot save " + (dir_ / "x.log").string() + ": Permission denied");
    }
    ReceiveLog log;
    ASSERT_TRUE(log.Start({(dir_ / "full.log").string(), LogContent::Raw, false}, 1, kNoon));
    // With a 10-byte size limit the first write fills the file exactly; the next one fails and
    // ends the log, and later writes keep failing.
    suite::testing::ScopedFileSizeLimit full(10);
    EXPECT_TRUE(log.Write("0123456789", 10, kNoon));
    EXPECT_FALSE(log.Write("more", 4, kNoon));
    EXPECT_FALSE(log.Active());
    EXPECT_NE(log.Error().find("File too large"), std::string::npos) << log.Error();
    EXPECT_FALSE(log.Write("more", 4, kNoon));
}

} // namespace
