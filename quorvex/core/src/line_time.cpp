/*
 * Formats receive timestamps and inserts them as bracketed prefixes at line starts, both for live
 * text and when saving the receive store. Times are either the local time of day or the time since
 * a first line.
 */
#include "quorvex/line_time.h"

#include "suite/atomic_file.h"

#include <cstdio>
#include <ctime>

// 1 and 2 pick time of day and relative; any other stored value turns stamps off.
TimestampMode TimestampModeFromSetting(int value) {
    switch (value) {
    case 1:
        return TimestampMode::TimeOfDay;
    case 2:
        return TimestampMode::Relative;
    default:
        return TimestampMode::Off;
    }
}

std::string FormatLineTime(TimestampMode mode, std::int64_t ms, std::int64_t firstMs) {
    char text[48];
    if (mode == TimestampMode::Relative) {
        // Times before the first are shown as zero. Example: 3723004 ms after the first give
        // +01:02:03.004.
        const std::int64_t since = ms > firstMs ? ms - firstMs : 0;
        const std::int64_t seconds = since / 1000;
        std::snprintf(text, sizeof text, "+%02lld:%02lld:%02lld.%03lld",
                      static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60), static_cast<long long>(since % 1000));
        return text;
    }
    // Floor division, so times before 1970 (a clock not yet set) still format.
    std::int64_t seconds = ms / 1000;
    std::int64_t millis = ms % 1000;
    // Example: -1 ms becomes second -1 and 999 ms, one millisecond before the epoch in local time.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const std::time_t t = std::time_t(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  int(millis));
    return text;
}

std::string LineTimePrefix(TimestampMode mode, std::int64_t ms, std::int64_t firstMs) {
    return "[" + FormatLineTime(mode, ms, firstMs) + "] ";
}

void LineStamper::Stamp(const char* data, std::size_t length,
                        const std::function<std::string(std::size_t)>& prefix, std::string& out) {
    // Copies the text up to each line start the scanner reports, inserts that line's prefix there
    // and appends what is left after the last one.
    std::size_t copied = 0;
    starts_.Scan(data, length, [&](std::size_t i) {
        out.append(data + copied, i - copied);
        out += prefix(i);
        copied = i;
        return true;
    });
    out.append(data + copied, length - copied);
}

bool SaveStampedStoreToFile(const ReceiveStore& store, TimestampMode mode, const std::filesystem::path& file,
                            std::string* error) {
    suite::AtomicFile out(file);
    bool ok = out.open();
    // Offset 0's time is the reference for relative stamps, and lines with no recorded time reuse
    // it, so in relative mode they show +00:00:00.000.
    const std::int64_t first = store.LineTime(0).value_or(0);
    LineStamper stamper;
    std::string text;
    // base turns a piece's local index into a store offset for LineTime.
    std::size_t base = 0;
    store.ForEachPiece(0, store.Size(), 65536, [&](const char* p, std::size_t n) {
        text.clear();
        stamper.Stamp(
            p, n,
            [&](std::size_t i) {
                return LineTimePrefix(mode, store.LineTime(base + i).value_or(first), first);
            },
            text);
        base += n;
        ok = ok && out.write(text);
    });
    ok = ok && out.commit();
    if (!ok && error)
        *error = out.errorText();
    return ok;
}
