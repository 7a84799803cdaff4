/*
 * Tests TimeStamp as a count of 100 ns units since 1601-01-01: calendar dates are turned into
 * counts and back, then come statuses for bad dates and for null or invalid operands, spans in
 * whole units, and Format with its sub-second codes, # forms, fallback text and length cap.
 */
#include "pondra/time_stamp.h"

#include <gtest/gtest.h>

using namespace pondra;

namespace {

struct CalendarCase {
    int year, month, day, hour, minute, second, ms;
    std::int64_t seconds; // expected count / 10^7 (whole seconds since 1601-01-01)
};

class TimeStampCalendar : public ::testing::TestWithParam<CalendarCase> {};

} // namespace

TEST_P(TimeStampCalendar, CountAndBack) {
    const CalendarCase& c = GetParam();
    TimeStamp t = TimeStamp::FromCalendar(c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms);
    ASSERT_TRUE(t.IsValid());
    // One millisecond is 10 000 units, so 1601-01-02 00:00:01.005 gives 86401 × 10^7 + 5 × 10^4.
    EXPECT_EQ(t.Count(), c.seconds * 10'000'000 + std::int64_t{c.ms} * 10'000);
    Calendar back = t.ToCalendar();
    EXPECT_EQ(back.year, c.year);
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
    EXPECT_EQ(back.hour, c.hour);
    EXPECT_EQ(back.minute, c.minute);
    EXPECT_EQ(back.second, c.second);
    EXPECT_EQ(back.millisecond, c.ms);
}

// 12596342400 is 86400 s after 12596256000, which shows that 29 Feb 2000 is a full day.
INSTANTIATE_TEST_SUITE_P(Dates, TimeStampCalendar,
                         ::testing::Values(CalendarCase{1601, 1, 1, 0, 0, 0, 0, 0},
                                           CalendarCase{1601, 1, 2, 0, 0, 1, 5, 86401},
                                           // 1970-01-01 lies 11644473600 s after 1601-01-01
                                           CalendarCase{1970, 1, 1, 0, 0, 0, 0, 11644473600},
                                           // leap day of a year divisible by 400, and the day after
                                           CalendarCase{2000, 2, 29, 12, 0, 0, 0, 12596256000 + 43200},
                                           CalendarCase{2000, 3, 1, 0, 0, 0, 999, 12596342400},
                                           // 1900 is no leap year: 28 Feb is followed by 1 Mar
                                           CalendarCase{1900, 3, 1, 0, 0, 0, 0, 9440582400}));

TEST(TimeStamp, RangeStatusAndSpans) {
    EXPECT_EQ(TimeStamp::FromCalendar(2026, 13, 1, 0, 0, 0).Status(), TimeStatus::Invalid);
    // A month of 13 and a year of 29001 are both out of range and give Invalid, not Null.
    EXPECT_EQ(TimeStamp::FromCalendar(29001, 1, 1, 0, 0, 0).Status(), TimeStatus::Invalid);
    EXPECT_TRUE(TimeStamp().IsNull());

    TimeStamp start = TimeStamp::FromCalendar(2026, 12, 12, 8, 0, 0);
    TimeSpan almost = TimeStamp::FromCalendar(2026, 12, 13, 7, 59, 0) - start;
    // WholeHours truncates, so 23 h 59 min gives 23.
    EXPECT_EQ(almost.WholeHours(), 23);
    TimeSpan day = TimeStamp::FromCalendar(2026, 12, 13, 8, 0, 0) - start;
    EXPECT_EQ(day.WholeHours(), 24);
    TimeSpan ms = TimeStamp::FromCalendar(2026, 12, 12, 8, 0, 1, 260) - start;
    EXPECT_EQ(ms.WholeMilliseconds(), 1260);
    // A null or invalid operand passes its status to the span instead of giving a count.
    EXPECT_EQ((start - TimeStamp()).status, TimeStatus::Null);
    EXPECT_EQ((start - TimeStamp(TimeStatus::Invalid, 0)).status, TimeStatus::Invalid);
}

TEST(TimeStamp, FormatReplacesSubSecondCodesThenDateCodes) {
    // 2026-03-04 05:06:07, 8 ms, 9 µs and 700 ns
    TimeStamp t(TimeStatus::Valid, TimeStamp::FromCalendar(2026, 3, 4, 5, 6, 7, 8).Count() + 90 + 7);
    EXPECT_EQ(t.Format("%d.%m.%Y %H:%M:%S"), "04.03.2026 05:06:07");
    // %s, %u and %n give milliseconds, microseconds and nanoseconds padded to three digits, and #
    // drops the padding.
    EXPECT_EQ(t.Format("%s|%#s|%u|%#u|%n|%#n"), "008|8|009|9|700|700");
    // %% gives a literal percent that the sub-second pass leaves alone, and %j is the day of the
    // year, 31 + 28 + 4 = 063.
    EXPECT_EQ(t.Format("%#d.%#m.%y %%s %A %b %j"), "4.3.26 %s Wednesday Mar 063");
    EXPECT_EQ(TimeStamp().Format("%d"), "");
    EXPECT_EQ(TimeStamp(TimeStatus::Invalid, 0).Format("%d", "invalid"), "invalid");
    // The output is capped at 127 characters, however long the format is.
    EXPECT_EQ(t.Format(std::string(200, 'x')).size(), 127u);
}
