#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace suite {

// A file replaced whole or not at all; every save of the suite goes through it, Qt code included. (Qt's
// QSaveFile is not used: it calls a failed write "Unknown error" where the system says "No space left on
// device".) The new contents go into a temporary file in the target's folder; commit() syncs it to disk and
// renames it over the target. Until then, and after any failure, the target keeps its old bytes and the
// temporary file is removed. The new file keeps the old one's permission bits; a symbolic link stays a
// link and the file it points to is replaced.
//
// After the first failure every later call fails too, and errorText() names the system's reason.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile(); // discards what was not committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file. False when the folder cannot take it (missing, read-only, full).
    bool open();
    bool write(std::string_view bytes);
    // Syncs and renames over the target; true once the new file is in place.
    bool commit();
    // Throws away what was written; the target stays as it was.
    void discard();

    const std::filesystem::path& target() const { return target_; }
    // The errno value of the first failure, 0 while there was none.
    int error() const { return error_; }
    // "Cannot save FILE: REASON", empty while there was no failure.
    const std::string& errorText() const { return errorText_; }

private:
    bool fail(int error);
    bool flush();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    int error_ = 0;
    std::string errorText_;
    std::vector<char> buffer_;
};

// Writes `contents` as the whole of `file` through an AtomicFile. Empty on success, else its errorText().
std::string writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

// Copies `from` byte for byte as the whole of `to` through an AtomicFile: an existing `to` keeps its old
// bytes after any failure. Empty on success, else the reason: "Cannot read FROM: REASON" or the
// AtomicFile's errorText().
std::string copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace suite
