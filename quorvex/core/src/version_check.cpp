/*
 * Compares the program's own version with one read from a downloaded page, and formats both as
 * lines of text. A version packs major<<16 | minor into high. Into low it packs either a build
 * number or beta<<16.
 */
#include "quorvex/version_check.h"

#include "quorvex/language_manager.h"
#include "quorvex/string_table.h"

#include <cstdio>

namespace {

std::string Format(const std::string& pattern, int a, int b = 0) {
    return FormatNumbers(pattern, {a, b});
}

} // namespace

ProductVersion OwnVersion() {
    return {(1u << 16) | 0u, 1u};
}

// Reads four comma-separated integers from the first 64 characters. "2,5,0,7" gives high 0x20005
// and low 7; "2,5,1,0" gives low 0x10000, which VersionSuffix shows with the beta pattern and 1.
std::optional<ProductVersion> ParseVersionPage(const std::string& page) {
    const std::string head = page.substr(0, 64);
    int major = 0, minor = 0, third = 0, fourth = 0;
    if (std::sscanf(head.c_str(), "%d,%d,%d,%d", &major, &minor, &third, &fourth) != 4)
        return std::nullopt;
    return ProductVersion{(std::uint32_t(major) << 16) + std::uint32_t(minor),
                          (std::uint32_t(third) << 16) + std::uint32_t(fourth)};
}

std::string VersionSuffix(const LanguageManager& language, std::uint32_t low) {
    if (low < 65536)
        return Format(language.LoadString(ids::kBuildSuffix), int(low));
    return Format(language.LoadString(ids::kBetaSuffix), int(low >> 16));
}

std::string CurrentVersionLine(const LanguageManager& language, ProductVersion own) {
    return Format(language.LoadString(ids::kCurrentVersion), int(own.high >> 16), int(own.high & 0xFFFF)) +
           VersionSuffix(language, own.low);
}

std::optional<std::string> DownloadLine(const LanguageManager& language, ProductVersion own,
                                        ProductVersion newest) {
    // For example, 10.65535 packs to 0xAFFFF and passes this check, while 11.0 packs to 0xB0000
    // and gets no line.
    if (newest.high > 0xAFFFF)
        return std::nullopt;
    const bool newer =
        (newest.high != 0 && newest.high > own.high) || (newest.high == own.high && newest.low > own.low);
    if (!newer)
        return std::nullopt;
    return Format(language.LoadString(ids::kDownloadNewest), int(newest.high >> 16),
                  int(newest.high & 0xFFFF)) +
           VersionSuffix(language, newest.low);
}
