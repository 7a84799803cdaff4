// Series files (.vbc) are opened from anywhere. Any bytes must load or be refused without a crash, and
// a series that loaded must save and load back to the same series.
#include "pondra/series_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)pondra::HasSeriesSignature(bytes);
    pondra::SeriesData series;
    if (pondra::ReadSeriesFile(bytes, series) != pondra::SeriesLoad::Ok)
        return 0;
    (void)pondra::SeriesCsvText(series, "%H:%M:%S", "Time;Value");
    (void)pondra::ProposedExportName(series.deviceName);
    // Compared as written bytes: a stored NaN reads back as NaN, which never equals itself.
    const std::string written = pondra::WriteSeriesFile(series);
    pondra::SeriesData again;
    if (pondra::ReadSeriesFile(written, again) != pondra::SeriesLoad::Ok ||
        pondra::WriteSeriesFile(again) != written)
        std::abort();
    return 0;
}
