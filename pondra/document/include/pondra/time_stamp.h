#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pondra {

// A broken-down local date and time.
struct Calendar {
    int year = 1601;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 1; // 0 Sunday
    int dayOfYear = 1; // 1-based
};

enum class TimeStatus : std::int32_t { Valid = 0, Invalid = 1, Null = 2 };

// A span between two stamps, in 100-ns units.
struct TimeSpan {
    TimeStatus status = TimeStatus::Valid;
    std::int64_t count = 0;

    std::int64_t WholeHours() const { return count / 10'000'000 / 3600; }
    std::int64_t WholeMilliseconds() const { return count / 10'000; }
};

// A point in local time: 100-ns intervals since 1601-01-01 00:00 local time.
class TimeStamp {
public:
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;

    TimeStamp() = default; // null
    TimeStamp(TimeStatus status, std::int64_t count) : status_(status), count_(count) {}

    static TimeStamp Now();
    // Years -29000 to 29000 and months 1 to 12; anything else gives an invalid stamp.
    static TimeStamp FromCalendar(int year, int month, int day, int hour, int minute, int second,
                                  int millisecond = 0);

    TimeStatus Status() const { return status_; }
    std::int64_t Count() const { return count_; }
    bool IsNull() const { return status_ == TimeStatus::Null; }
    bool IsValid() const { return status_ == TimeStatus::Valid; }

    Calendar ToCalendar() const;

    // "%s" milliseconds, "%u" microseconds, "%n" nanoseconds (three digits; with "#" without leading
    // zeros) are replaced first, then the usual %-codes of date and time formatting ("%#d" drops leading
    // zeros). Null gives "", invalid gives `invalidText`. At most 127 characters.
    std::string Format(std::string_view format, std::string_view invalidText = {}) const;

    friend TimeSpan operator-(const TimeStamp& later, const TimeStamp& earlier);
    bool operator==(const TimeStamp&) const = default;

private:
    TimeStatus status_ = TimeStatus::Null;
    std::int64_t count_ = 0;
};

} // namespace pondra
