#pragma once

#include "pondra/measure_point.h"
#include "pondra/time_stamp.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pondra {

inline constexpr std::string_view kSeriesSignature = "VOSKBC31";

// What a series keeps in its file.
struct SeriesData {
    std::string deviceName;
    std::int32_t seriesUnit = 0;
    TimeStamp firstConnection; // null until the first connection
    std::vector<CMeasurePoint> records;

    bool operator==(const SeriesData&) const = default;
};

std::string WriteSeriesFile(const SeriesData& series);

enum class SeriesLoad {
    Ok,
    BadSignature, // message 17000; nothing loaded (or, when the archive's own signature differs, the
                  // header fields are loaded and the records are not)
    BadFormat,    // the framework's load error: truncated body, another class or schema
};

// The quick look before the framework reads: bytes 1 to 8 of the first nine hold the signature.
bool HasSeriesSignature(std::string_view firstBytes);

SeriesLoad ReadSeriesFile(std::string_view bytes, SeriesData& series);

// The CSV export: the first-connection time formatted with `timeFormat`, then `heading`, then one
// "time;value;unit" line per record with "." as the decimal point.
std::string SeriesCsvText(const SeriesData& series, std::string_view timeFormat, std::string_view heading,
                          std::string_view invalidTimeText = {});

// The name Save As proposes for a series titled `title`: the title with ".vbc" added unless it has it
// already (a series opened from "old.vbc" is titled so).
std::string ProposedSaveName(std::string_view title);

// The export's proposed file name: the series' title up to its first ".", empty without a ".".
std::string ProposedExportName(std::string_view title);

} // namespace pondra
