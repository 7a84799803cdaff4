#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace suite {

// A Windows-style profile (INI) file, read and written with the rules programs of that world rely on:
// section and key names match without regard to ASCII case, a key ends at the first '=', blanks around
// names and values are trimmed, a value in matching double quotes loses them, lines starting with ';'
// are comments, and the first of two equal sections or keys wins. Texts are bytes: the class never
// converts encodings, so UTF-8 and GBK language files pass through unchanged.
//
// Every call goes to the file (write-through, no cache), so two objects on one file never disagree.
// Writing keeps every other line, comment, line ending and the order of the file.
class Profile {
public:
    explicit Profile(std::filesystem::path file);

    const std::filesystem::path& path() const { return file_; }

    // The value of `key` in `section`, or `fallback` when the file, the section or the key is missing.
    // A value longer than `limit` bytes is cut to `limit` bytes.
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback = {},
                           std::size_t limit = std::numeric_limits<std::size_t>::max()) const;

    // The leading decimal integer of the value (optional sign, "0x" hexadecimal too), else `fallback`.
    long readInt(std::string_view section, std::string_view key, long fallback) const;

    std::vector<std::string> sectionNames() const;
    std::vector<std::string> keyNames(std::string_view section) const;
    bool hasSection(std::string_view section) const;

    // Why the file exists but cannot be read (no permission, a folder, a device, far too large), or empty
    // when it can be read or does not exist. An unreadable file reads as empty: every value is its
    // fallback.
    std::string readProblem() const;

    // Writing and deleting return false and set lastError() when the file cannot be written. A file that
    // exists but cannot be read is never written over: that would lose every key the caller does not
    // write.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInt(std::string_view section, std::string_view key, long value);
    // Several keys of one section in one replacement of the file: all of them or none.
    bool writeStrings(std::string_view section,
                      const std::vector<std::pair<std::string, std::string>>& values);
    bool deleteKey(std::string_view section, std::string_view key);
    bool deleteSection(std::string_view section);

    const std::string& lastError() const { return lastError_; }

private:
    std::optional<std::vector<std::string>> linesToRewrite();
    bool store(const std::vector<std::string>& lines);

    std::filesystem::path file_;
    std::string lastError_;
};

} // namespace suite
