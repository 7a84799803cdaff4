/*
 * Converts between calendar fields and a signed tick count counted from 1601-01-01, and formats
 * stamps with strftime-like codes. FromCalendar and ToCalendar are the two directions of the
 * conversion. Format runs two passes. replaceExtensions fills %s, %u and %n (milliseconds,
 * microseconds and hundreds of nanoseconds) from the raw count, and keeps %% doubled so it
 * survives. formatCalendar then fills the calendar codes and writes any unknown sequence back as
 * it stands. A Null stamp formats as empty text and an Invalid one as the caller's text.
 */
#include "pondra/time_stamp.h"

#include <array>
#include <chrono>
#include <cstdio>

#include <QDateTime>

namespace pondra {

namespace {

// The days before each month in a common year, indexed by month 1–12. Index 0 is never used.
constexpr std::array<int, 13> kDaysBeforeMonth{0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::array<const char*, 7> kWeekdays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths{"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};

// This is the Gregorian rule: 1900 is not a leap year, 2000 is.
bool isLeap(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// trimZeros is the '#' flag: 5 with width 2 gives "05" without it and "5" with it.
std::string digits(long value, int width, bool trimZeros) {
    char buffer[32];
    if (trimZeros)
        std::snprintf(buffer, sizeof buffer, "%ld", value);
    else
        std::snprintf(buffer, sizeof buffer, "%0*ld", width, value);
    return buffer;
}

// First pass: the sub-second extensions.
std::string replaceExtensions(std::string_view format, std::int64_t count) {
    // For a count of 12,345,678: ms = 1234 % 1000 = 234, us = 1,234,567 % 1000 = 567, ns = 8 × 100
    // = 800.
    long ms = static_cast<long>((count / 10'000) % 1000);
    long us = static_cast<long>((count / 10) % 1000);
    long ns = static_cast<long>((count % 10) * 100);
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A lone '%' at the end of the format is copied as it is.
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        char next = format[i + 1];
        bool hash = next == '#' && i + 2 < format.size();
        char code = hash ? format[i + 2] : next;
        long value = code == 's' ? ms : code == 'u' ? us : code == 'n' ? ns : -1;
        if (value >= 0) {
            out += digits(value, 3, hash);
            i += hash ? 2 : 1;
        } else if (next == '%') {
            // "%%s" passes through unchanged, and the second pass turns it into "%s". A single
            // "%s" would have been filled here.
            out += "%%"; // kept for the second pass
            ++i;
        } else {
            // Only the '%' is written here. The next character is copied unchanged on the
            // following turn, so the second pass sees the sequence again.
            out += '%';
        }
    }
    return out;
}

std::string formatCalendar(std::string_view format, const Calendar& c) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        bool hash = format[i + 1] == '#' && i + 2 < format.size();
        char code = format[i + (hash ? 2 : 1)];
        i += hash ? 2 : 1;
        int hour12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
        // These give 0-based week numbers. With Jan 1 a Sunday (dayOfWeek 0), %U is (1+6-0)/7 = 1.
        // With Jan 1 a Monday, %U is (1+6-1)/7 = 0, while %W is (1+6-0)/7 = 1.
        int weekSunday = (c.dayOfYear + 6 - c.dayOfWeek) / 7;
        int weekMonday = (c.dayOfYear + 6 - (c.dayOfWeek + 6) % 7) / 7;
        switch (code) {
        case 'a':
            out += std::string(kWeekdays[static_cast<std::size_t>(c.dayOfWeek)], 3);
            break;
        case 'A':
            out += kWeekdays[static_cast<std::size_t>(c.dayOfWeek)];
            break;
        case 'b':
            out += std::string(kMonths[static_cast<std::size_t>(c.month - 1)], 3);
            break;
        case 'B':
            out += kMonths[static_cast<std::size_t>(c.month - 1)];
            break;
        case 'c':
            // %c and %x are expanded by calling this function again on a fixed pattern that only
            // holds known codes.
            out += formatCalendar(hash ? "%A, %B %#d, %Y %H:%M:%S" : "%m/%d/%y %H:%M:%S", c);
            break;
        case 'd':
            out += digits(c.day, 2, hash);
            break;
        case 'H':
            out += digits(c.hour, 2, hash);
            break;
        case 'I':
            out += digits(hour12, 2, hash);
            break;
        case 'j':
            out += digits(c.dayOfYear, 3, hash);
            break;
        case 'm':
            out += digits(c.month, 2, hash);
            break;
        case 'M':
            out += digits(c.minute, 2, hash);
            break;
        case 'p':
            out += c.hour < 12 ? "AM" : "PM";
            break;
        case 'S':
            out += digits(c.second, 2, hash);
            break;
        case 'U':
            out += digits(weekSunday, 2, hash);
            break;
        case 'w':
            out += digits(c.dayOfWeek, 1, hash);
            break;
        case 'W':
            out += digits(weekMonday, 2, hash);
            break;
        case 'x':
            out += formatCalendar(hash ? "%A, %B %#d, %Y" : "%m/%d/%y", c);
            break;
        case 'X':
            out += formatCalendar("%H:%M:%S", c);
            break;
        case 'y':
            // The modulus is shifted so negative years stay in range: year -1 gives 99.
            out += digits(((c.year % 100) + 100) % 100, 2, hash);
            break;
        case 'Y':
            out += digits(c.year, 4, hash);
            break;
        case 'z':
        case 'Z':
            break; // local time carries no zone
        case '%':
            out += '%';
            break;
        default:
            // Unknown codes stay as written: "%q" gives "%q", and "%99d" gives "%9" followed by
            // the copied "9d".
            out += '%';
            out += code;
            break;
        }
    }
    return out;
}

} // namespace

TimeStamp TimeStamp::Now() {
    QDateTime now = QDateTime::currentDateTime();
    QDate d = now.date();
    QTime t = now.time();
    return FromCalendar(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

TimeStamp TimeStamp::FromCalendar(int year, int month, int day, int hour, int minute, int second,
                                  int millisecond) {
    // Only the year and month are range-checked; day, hour and the other fields are used as they
    // are.
    if (year < -29000 || year > 29000 || month < 1 || month > 12)
        return TimeStamp(TimeStatus::Invalid, 0);
    std::int64_t y = year;
    // y/4 counts this year's leap day even for January and February, so one day is taken back
    // below. Check: 1601-01-01 gives 584365 + 400 − 16 + 4 + 0 + 1 = 584754, which becomes 0.
    std::int64_t days =
        365 * y + y / 4 - y / 100 + y / 400 + kDaysBeforeMonth[static_cast<std::size_t>(month)] + day;
    if (month <= 2 && isLeap(year))
        --days;
    days -= 584754; // 1601-01-01 becomes day 0
    std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return TimeStamp(TimeStatus::Valid, seconds * kTicksPerSecond + std::int64_t{millisecond} * 10'000);
}

Calendar TimeStamp::ToCalendar() const {
    using namespace std::chrono;
    std::int64_t ticks = count_;
    // Division truncates toward zero, so a negative count leaves a negative rest, which is moved
    // up into the day before. For ticks = −1 that gives the last tick of 1600-12-31.
    std::int64_t dayCount = ticks / (86400 * kTicksPerSecond);
    std::int64_t rest = ticks % (86400 * kTicksPerSecond);
    if (rest < 0) {
        rest += 86400 * kTicksPerSecond;
        --dayCount;
    }
    sys_days date = sys_days(year{1601} / January / 1) + days{dayCount};
    year_month_day ymd{date};
    Calendar c;
    c.year = static_cast<int>(ymd.year());
    c.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    c.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    std::int64_t secondsOfDay = rest / kTicksPerSecond;
    c.hour = static_cast<int>(secondsOfDay / 3600);
    c.minute = static_cast<int>(secondsOfDay / 60 % 60);
    c.second = static_cast<int>(secondsOfDay % 60);
    c.millisecond = static_cast<int>(rest % kTicksPerSecond / 10'000);
    // c_encoding counts Sunday as 0, which matches the order of kWeekdays and the %w output.
    c.dayOfWeek = static_cast<int>(weekday{date}.c_encoding());
    c.dayOfYear = static_cast<int>((date - sys_days(ymd.year() / January / 1)).count()) + 1;
    return c;
}

std::string TimeStamp::Format(std::string_view format, std::string_view invalidText) const {
    if (status_ == TimeStatus::Null)
        return {};
    if (status_ == TimeStatus::Invalid)
        return std::string(invalidText);
    std::string text = formatCalendar(replaceExtensions(format, count_), ToCalendar());
    // The result is cut to 127 characters however long the pattern is.
    if (text.size() > 127)
        text.resize(127);
    return text;
}

TimeSpan operator-(const TimeStamp& later, const TimeStamp& earlier) {
    // Null is checked before Invalid, so any Null operand gives a Null span.
    if (later.IsNull() || earlier.IsNull())
        return {TimeStatus::Null, 0};
    if (!later.IsValid() || !earlier.IsValid())
        return {TimeStatus::Invalid, 0};
    return {TimeStatus::Valid, later.Count() - earlier.Count()};
}

} // namespace pondra
