/*
 * Turns a measurement series into archive bytes and reads it back, and also builds CSV text and
 * proposed file names from a series. WriteSeriesFile writes a fixed order: signature string,
 * device name, unit, first-connection stamp (status, then two 32-bit halves), record count, and
 * then one class-tagged record per point. ReadSeriesFile reads in exactly that order, so any
 * change to one must be made to the other. Reading fills a local SeriesData and moves it into the
 * caller's object only after a full read, or when just the stored signature string differs; every
 * other failure leaves the caller's series untouched.
 */
#include "pondra/series_file.h"

#include "pondra/archive.h"
#include "pondra/reply_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pondra {

namespace {

// "%.1f"/"%f" with "." whatever the user's locale says.
std::string fixed(double value, int precision) {
    // The largest finite double has 309 integer digits in fixed form, so with sign, point and six
    // decimals it fits in 400 chars. to_chars writes no terminator, so result.ptr marks where the
    // text ends.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string WriteSeriesFile(const SeriesData& series) {
    ArchiveWriter out;
    out.WriteString(kSeriesSignature);
    out.WriteString(series.deviceName);
    out.WriteI32(series.seriesUnit);
    // The 64-bit tick count is stored high word first. For example, 0x100000002 is written as 1
    // and then 2, and ReadSeriesFile rebuilds it with (high << 32) | low.
    auto count = static_cast<std::uint64_t>(series.firstConnection.Count());
    out.WriteI32(static_cast<std::int32_t>(series.firstConnection.Status()));
    out.WriteU32(static_cast<std::uint32_t>(count >> 32));
    out.WriteU32(static_cast<std::uint32_t>(count & 0xFFFFFFFFu));
    // ReadSeriesFile loops exactly this many times, so the count must equal the number of records
    // written below.
    out.WriteCount(static_cast<std::uint32_t>(series.records.size()));
    for (const auto& record : series.records) {
        // Every record carries its own class tag, and the reader refuses the file at the first tag
        // it does not accept.
        out.WriteClassTag(CMeasurePoint::kClassName, CMeasurePoint::kSchema);
        out.WriteDouble(record.time);
        out.WriteDouble(record.value);
        out.WriteI16(record.decimals);
        out.WriteI16(record.unit);
    }
    return out.Bytes();
}

bool HasSeriesSignature(std::string_view firstBytes) {
    // Byte 0 is skipped and the next eight bytes are compared, so this can only match when
    // kSeriesSignature is eight characters long. Anything shorter than nine bytes is refused.
    return firstBytes.size() >= 9 && firstBytes.substr(1, 8) == kSeriesSignature;
}

SeriesLoad ReadSeriesFile(std::string_view bytes, SeriesData& series) {
    if (!HasSeriesSignature(bytes))
        return SeriesLoad::BadSignature;
    ArchiveReader in(bytes);
    SeriesData loaded;
    // The whole string is compared again below, because the prefix check also passes for a longer
    // string that starts with the same eight characters.
    std::string signature = in.ReadString();
    loaded.deviceName = in.ReadString();
    loaded.seriesUnit = in.ReadI32();
    auto status = static_cast<TimeStatus>(in.ReadI32());
    std::uint64_t high = in.ReadU32();
    std::uint64_t low = in.ReadU32();
    // Ok() is checked once after all header reads, so a short header is caught before its fields
    // are used.
    if (!in.Ok())
        return SeriesLoad::BadFormat;
    // A status value outside the three known ones is loaded as Invalid rather than refused.
    if (status != TimeStatus::Valid && status != TimeStatus::Invalid && status != TimeStatus::Null)
        status = TimeStatus::Invalid;
    loaded.firstConnection = TimeStamp(status, static_cast<std::int64_t>((high << 32) | low));
    // On this path the caller still gets the device name, unit and stamp, but an empty record
    // list, along with BadSignature.
    if (signature != kSeriesSignature) {
        // The header fields are taken, the records are not.
        loaded.records.clear();
        series = std::move(loaded);
        return SeriesLoad::BadSignature;
    }
    std::uint32_t count = in.ReadCount();
    if (!in.Ok())
        return SeriesLoad::BadFormat;
    // Any failure inside the loop returns at once. The records gathered so far stay in the local
    // copy, so the caller's series is not changed.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!in.ReadClassTag(CMeasurePoint::kClassName, CMeasurePoint::kSchema))
            return SeriesLoad::BadFormat;
        CMeasurePoint point;
        point.time = in.ReadDouble();
        point.value = in.ReadDouble();
        point.decimals = in.ReadI16();
        point.unit = in.ReadI16();
        if (!in.Ok())
            return SeriesLoad::BadFormat;
        // No instrument reads infinity or "not a number": such a record is damage, and the chart and
        // the sums would never come to an end with it.
        if (!std::isfinite(point.time) || !std::isfinite(point.value))
            return SeriesLoad::BadFormat;
        loaded.records.push_back(point);
    }
    series = std::move(loaded);
    return SeriesLoad::Ok;
}

std::string SeriesCsvText(const SeriesData& series, std::string_view timeFormat, std::string_view heading,
                          std::string_view invalidTimeText) {
    // A Null stamp gives an empty first part and an Invalid one gives invalidTimeText. Both are
    // followed directly by the heading.
    std::string out = series.firstConnection.Format(timeFormat, invalidTimeText);
    out += heading;
    for (const auto& record : series.records) {
        // For time 3.14159 and value 0.5 the line starts "3.1;0.500000;", followed by the unit
        // text and '\n'.
        out += fixed(record.time, 1) + ";" + fixed(record.value, 6) + ";";
        out += UnitText(record.unit);
        out += '\n';
    }
    return out;
}

std::string ProposedSaveName(std::string_view title) {
    constexpr std::string_view kExtension = ".vbc";
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    // Only the title's characters are lowered, because kExtension is already lower case. "Run.VBC"
    // is kept as it is, and "Run" becomes "Run.vbc".
    const bool hasIt = title.size() >= kExtension.size() &&
                       std::equal(kExtension.begin(), kExtension.end(), title.end() - kExtension.size(),
                                  [&](char a, char b) { return a == lower(b); });
    return hasIt ? std::string(title) : std::string(title) + std::string(kExtension);
}

std::string ProposedExportName(std::string_view title) {
    // Everything before the first dot is kept: "a.b.vbc" gives "a". A title with no dot gives an
    // empty string.
    auto dot = title.find('.');
    return dot == std::string_view::npos ? std::string() : std::string(title.substr(0, dot));
}

} // namespace pondra
