#pragma once

#include <cstdint>
#include <optional>
#include <string>

class LanguageManager;

// A product version as two words: major << 16 | minor, and third << 16 | fourth.
struct ProductVersion {
    std::uint32_t high = 0;
    std::uint32_t low = 0;
};

// This program's own version.
ProductVersion OwnVersion();

// The version page holds "%d,%d,%d,%d" in its first 64 bytes.
std::optional<ProductVersion> ParseVersionPage(const std::string& page);

// " Build %d" for a second word below 65536, else " Beta %d" with its upper half.
std::string VersionSuffix(const LanguageManager& language, std::uint32_t low);
std::string CurrentVersionLine(const LanguageManager& language, ProductVersion own);
// The download line, or nothing when the page is not newer or not to be trusted.
std::optional<std::string> DownloadLine(const LanguageManager& language, ProductVersion own,
                                        ProductVersion newest);
