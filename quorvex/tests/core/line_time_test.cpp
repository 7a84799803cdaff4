/*
 * Tests the per-line arrival times kept by ReceiveStore, the line bounds from ReceiveLineIndex,
 * the prefixes added by LineStamper, the formatting of times and the stamped save to a file. The
 * first test splits each byte stream at every position into two appended blocks, timed 1000 and
 * 2000. It builds the expected text from the store and the index, then requires LineStamper, given
 * the same two blocks, to produce exactly that text. Time formatting runs under a UTC fixture so
 * that time-of-day results do not depend on the machine's zone.
 */
#include "quorvex/line_time.h"
#include "quorvex/receive_line_index.h"
#include "quorvex/receive_store.h"
#include "suite/testing/temp_dir.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Binary mode keeps "\r\n" intact for the byte-exact comparison.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class UtcZone : public ::testing::Test {
protected:
    // TZ is set and tzset is called so that local-time conversions in the test use UTC.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// Each line's time is the arrival time of the block holding its first byte, wherever the blocks break,
// and the stamped copy puts one prefix before each of those lines and nowhere else.
TEST(LineTimeTest, LinesTakeTheTimeOfTheBlockTheyBeganIn) {
    const std::string streams[] = {"ab\r\ncd\ref\ngh", "\r\n\r\n", "a\n\rb", "\r\r\n\nx", "one line only"};
    for (const std::string& bytes : streams) {
        // split runs from 0 to the full size, so the first or the second block may be empty.
        for (std::size_t split = 0; split <= bytes.size(); ++split) {
            SCOPED_TRACE(::testing::Message()
                         << "stream " << ::testing::PrintToString(bytes) << " split " << split);
            ReceiveStore store;
            store.Append(bytes.data(), split, 1000);
            store.Append(bytes.data() + split, bytes.size() - split, 2000);
            ReceiveLineIndex index;
            index.Extend(store, store.Size());
            std::string expected;
            for (std::size_t line = 0; line < index.LineCount(); ++line) {
                const std::size_t start = index.LineStart(line);
                // A start at or past the end holds no bytes, as after a trailing line break, so it
                // gets no prefix and the loop stops.
                if (start >= store.Size())
                    break;
                EXPECT_TRUE(store.StartsLine(start));
                // Example: for "ab\r\ncd\ref\ngh" with split 3, the line at 0 takes 1000, while
                // "cd" starts at byte 4, which came in the second block, so it takes 2000.
                EXPECT_EQ(store.LineTime(start), start < split ? 1000 : 2000) << "line " << line;
                expected += start < split ? "<1>" : "<2>";
                expected += store.Copy(start, index.LineEnd(line) - start);
            }

            LineStamper stamper;
            std::string stamped;
            // The stamper gets the blocks one at a time without the store, so it must carry across
            // calls whether the last block ended inside a line.
            stamper.Stamp(
                bytes.data(), split, [](std::size_t) { return "<1>"; }, stamped);
            stamper.Stamp(
                bytes.data() + split, bytes.size() - split, [](std::size_t) { return "<2>"; }, stamped);
            EXPECT_EQ(stamped, expected);
        }
    }
}

TEST(LineTimeTest, EmptyAndClearedStoresHaveNoTimes) {
    ReceiveStore store;
    EXPECT_FALSE(store.LineTime(0).has_value());
    store.Append("abc\n", 4, 5000);
    // Position 2 lies inside the first line, so it reports the time of that line's block.
    EXPECT_EQ(store.LineTime(2), 5000);
    store.Clear();
    EXPECT_FALSE(store.LineTime(0).has_value());
    // After a clear the next byte begins a line again, even though the last one did not end.
    store.Append("x", 1, 7000);
    EXPECT_EQ(store.LineTime(0), 7000);
}

TEST_F(UtcZone, TimesFormatAsTimeOfDayOrSinceTheFirstLine) {
    const std::int64_t noon = 1'797'249'600'000; // 2026-12-14 12:00:00 UTC
    EXPECT_EQ(FormatLineTime(TimestampMode::TimeOfDay, noon + 5'007, 0), "12:00:05.007");
    // Relative mode subtracts the third argument: 3,723,042 ms is 1 h, 2 min, 3 s and 42 ms.
    EXPECT_EQ(FormatLineTime(TimestampMode::Relative, noon + 3'723'042, noon), "+01:02:03.042");
    // A time earlier than the reference gives zero, not a negative offset.
    EXPECT_EQ(FormatLineTime(TimestampMode::Relative, noon, noon + 10), "+00:00:00.000");
    EXPECT_EQ(LineTimePrefix(TimestampMode::TimeOfDay, noon, 0), "[12:00:00.000] ");
    EXPECT_EQ(TimestampModeFromSetting(2), TimestampMode::Relative);
    // An unknown setting such as 9 falls back to Off.
    EXPECT_EQ(TimestampModeFromSetting(9), TimestampMode::Off);
}

TEST(LineTimeTest, StampedSaveKeepsEveryByteWithItsLineTime) {
    ReceiveStore store(4); // 16-byte chunks: the save reads across them
    store.Append("a\r\nb", 4, 1000);
    store.Append("c\nd\r", 4, 2500);
    store.Append("\ne and a line longer than a chunk\n", 34, 4000);
    suite::testing::TempDir dir;
    const auto file = dir.path() / "stamped.txt";
    std::string error;
    // Relative times count from the first line's time, 1000. "bc" began in the first block, so it
    // shows zero; "d" arrived at 2500, giving 1.500; the long line arrived at 4000, giving 3.000.
    ASSERT_TRUE(SaveStampedStoreToFile(store, TimestampMode::Relative, file, &error)) << error;
    EXPECT_EQ(ReadFile(file), "[+00:00:00.000] a\r\n[+00:00:00.000] bc\n[+00:00:01.500] d\r\n"
                              "[+00:00:03.000] e and a line longer than a chunk\n");
}

} // namespace
