#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace suite {

// A program's user manual is Markdown: `<manual>.md` in English and `<manual>.zh_CN.md` in Chinese, with
// its pictures in `images/` beside it.

// The folders a program's manual may be in, in the order they are tried: `manual/` beside the program (the
// build folder, a portable copy), then the installed documentation folder `share/doc/<package>/manual`.
std::vector<std::filesystem::path> manualFolders(const std::filesystem::path& programDir);

// The manual in `language` ("zh_CN", "en"), else the English one; nullopt when no folder holds either.
std::optional<std::filesystem::path> findManual(const std::vector<std::filesystem::path>& folders,
                                                std::string_view manual, std::string_view language);

} // namespace suite
