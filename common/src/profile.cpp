#include "suite/profile.h"

#include "suite/atomic_file.h"
#include "suite/system_error_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace suite {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Settings and language files are a few kilobytes; anything far larger is no profile and is not read
// into memory on every call.
constexpr off_t kLargestProfile = off_t{16} * 1024 * 1024;

// The whole file, or the reason it cannot be read. A missing file reads as empty: it is simply not
// written yet. Folders, devices and FIFOs are refused before anything is read from them, so neither a
// blocked open nor an endless device can hold the program.
std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::string& problem) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::string{};
        problem = systemErrorText(errno);
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        problem = systemErrorText(errno);
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        problem = "it is a folder";
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = "it is not a regular file";
        return std::nullopt;
    }
    if (st.st_size > kLargestProfile) {
        problem = "it is larger than " + std::to_string(kLargestProfile / (1024L * 1024L)) + " MB";
        return std::nullopt;
    }
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            problem = systemErrorText(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
        if (static_cast<off_t>(content.size()) > kLargestProfile) {
            problem = "it is larger than " + std::to_string(kLargestProfile / (1024L * 1024L)) + " MB";
            return std::nullopt;
        }
    }
    return content;
}

// A file as its lines, each keeping its own line ending so untouched lines are written back unchanged.
// Nothing when the file exists but cannot be read; `problem` then says why.
std::optional<std::vector<std::string>> loadLines(const std::filesystem::path& file, std::string& problem) {
    const auto content = readWholeFile(file, problem);
    if (!content)
        return std::nullopt;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content->size()) {
        std::size_t end = content->find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(content->substr(start));
            break;
        }
        lines.push_back(content->substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

// For the readers: an unreadable file reads as an empty one, so every value is its fallback.
std::vector<std::string> loadLines(const std::filesystem::path& file) {
    std::string problem;
    return loadLines(file, problem).value_or(std::vector<std::string>{});
}

std::optional<std::string_view> sectionHeader(std::string_view line) {
    line = trim(line);
    if (line.size() < 2 || line.front() != '[')
        return std::nullopt;
    auto close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trim(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view line) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return std::nullopt;
    auto eq = t.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return KeyLine{trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
}

// Index range [begin, end) of the body of the first section called `section`; begin points at the header.
struct SectionRange {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionRange> findSection(const std::vector<std::string>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = sectionHeader(lines[i]);
        if (!name || !equalsIgnoringCase(*name, section))
            continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !sectionHeader(lines[end]))
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<std::string>& lines, SectionRange range,
                                   std::string_view key) {
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        auto kv = keyLine(lines[i]);
        if (kv && equalsIgnoringCase(kv->key, key))
            return i;
    }
    return std::nullopt;
}

std::string lineEndingOf(const std::vector<std::string>& lines) {
    for (const auto& l : lines) {
        if (l.size() >= 2 && l.compare(l.size() - 2, 2, "\r\n") == 0)
            return "\r\n";
        if (!l.empty() && l.back() == '\n')
            return "\n";
    }
    return "\n";
}

void terminateLastLine(std::vector<std::string>& lines, const std::string& eol) {
    if (!lines.empty() && (lines.back().empty() || lines.back().back() != '\n'))
        lines.back() += eol;
}

// Sets `key` in `section` of the file's lines, adding the section or the key where missing.
void setValue(std::vector<std::string>& lines, std::string_view section, std::string_view key,
              std::string_view value) {
    const std::string eol = lineEndingOf(lines);
    std::string newLine = std::string(key) + "=" + std::string(value) + eol;
    auto range = findSection(lines, section);
    if (!range) {
        terminateLastLine(lines, eol);
        lines.push_back("[" + std::string(section) + "]" + eol);
        lines.push_back(newLine);
        return;
    }
    if (auto index = findKey(lines, *range, key)) {
        const std::string& old = lines[*index];
        // keep the line's own ending (a last line may have none)
        std::string ending = old.size() >= 2 && old.compare(old.size() - 2, 2, "\r\n") == 0 ? "\r\n"
                             : (!old.empty() && old.back() == '\n')                         ? "\n"
                                                                                            : "";
        // keep the key as it was spelt in the file
        std::string existingKey(keyLine(old)->key);
        lines[*index] = existingKey + "=" + std::string(value) + ending;
        return;
    }
    // New key: after the section's last key, before trailing blank lines and comments.
    std::size_t insertAt = range->header + 1;
    for (std::size_t i = range->header + 1; i < range->end; ++i)
        if (keyLine(lines[i]))
            insertAt = i + 1;
    if (insertAt == lines.size())
        terminateLastLine(lines, eol);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), newLine);
}

} // namespace

Profile::Profile(std::filesystem::path file) : file_(std::move(file)) {}

std::string Profile::readString(std::string_view section, std::string_view key, std::string_view fallback,
                                std::size_t limit) const {
    const auto lines = loadLines(file_);
    std::string result(fallback);
    if (auto range = findSection(lines, section)) {
        if (auto index = findKey(lines, *range, key)) {
            std::string_view value = keyLine(lines[*index])->value;
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            result.assign(value);
        }
    }
    if (result.size() > limit)
        result.resize(limit);
    return result;
}

long Profile::readInt(std::string_view section, std::string_view key, long fallback) const {
    const std::string text = readString(section, key, {});
    if (text.empty())
        return fallback;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(begin, &end, 0);
    if (end == begin || errno == ERANGE)
        return fallback;
    return value;
}

std::vector<std::string> Profile::sectionNames() const {
    std::vector<std::string> names;
    for (const auto& line : loadLines(file_))
        if (auto name = sectionHeader(line))
            names.emplace_back(*name);
    return names;
}

std::vector<std::string> Profile::keyNames(std::string_view section) const {
    std::vector<std::string> names;
    const auto lines = loadLines(file_);
    if (auto range = findSection(lines, section))
        for (std::size_t i = range->header + 1; i < range->end; ++i)
            if (auto kv = keyLine(lines[i]))
                names.emplace_back(kv->key);
    return names;
}

bool Profile::hasSection(std::string_view section) const {
    return findSection(loadLines(file_), section).has_value();
}

bool Profile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    auto lines = linesToRewrite();
    if (!lines)
        return false;
    setValue(*lines, section, key, value);
    return store(*lines);
}

bool Profile::writeStrings(std::string_view section,
                           const std::vector<std::pair<std::string, std::string>>& values) {
    auto lines = linesToRewrite();
    if (!lines)
        return false;
    for (const auto& [key, value] : values)
        setValue(*lines, section, key, value);
    return store(*lines);
}

bool Profile::writeInt(std::string_view section, std::string_view key, long value) {
    return writeString(section, key, std::to_string(value));
}

bool Profile::deleteKey(std::string_view section, std::string_view key) {
    auto lines = linesToRewrite();
    if (!lines)
        return false;
    auto range = findSection(*lines, section);
    if (!range)
        return true;
    auto index = findKey(*lines, *range, key);
    if (!index)
        return true;
    lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(*index));
    return store(*lines);
}

bool Profile::deleteSection(std::string_view section) {
    auto lines = linesToRewrite();
    if (!lines)
        return false;
    auto range = findSection(*lines, section);
    if (!range)
        return true;
    lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(range->header),
                 lines->begin() + static_cast<std::ptrdiff_t>(range->end));
    return store(*lines);
}

std::string Profile::readProblem() const {
    std::string problem;
    if (loadLines(file_, problem))
        return {};
    return "Cannot read " + file_.string() + ": " + problem;
}

std::optional<std::vector<std::string>> Profile::linesToRewrite() {
    std::string problem;
    auto lines = loadLines(file_, problem);
    if (!lines) {
        // Rewriting a file that could not be read would keep only the keys being written.
        lastError_ =
            "Cannot read " + file_.string() + ": " + problem + ". It is left as it is, not saved over.";
    }
    return lines;
}

bool Profile::store(const std::vector<std::string>& lines) {
    // Written beside the file, synced and renamed over it, so a full disk or a crash never leaves half a
    // file.
    AtomicFile out(file_);
    for (const auto& line : lines) {
        if (!out.write(line))
            break;
    }
    if (!out.commit()) {
        lastError_ = out.errorText();
        return false;
    }
    lastError_.clear();
    return true;
}

} // namespace suite
