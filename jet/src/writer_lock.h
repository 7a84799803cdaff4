#pragma once

#include "jet/database.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace jet::detail {

// One writer per database file between processes. The lock file sits beside the database (data.rmd ->
// data.ldb, as the Jet engine names it) and names the writer; an exclusive flock on it is what
// actually holds the file. The kernel drops that lock when the process dies, so a lock file left by a
// killed writer blocks nobody: the next writer takes the lock and writes its own name into it.
class WriterLock {
public:
    // Takes the lock, retrying until `wait` has passed; throws Error(InUse) naming the holder, or
    // Error(Io) when the lock file cannot be made (a read-only folder).
    WriterLock(const std::filesystem::path& database, std::chrono::milliseconds wait);
    ~WriterLock(); // removes the lock file, then lets go of the lock
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    static std::filesystem::path lockPath(const std::filesystem::path& database);
    // The writer holding the database now, if any (the lock is tested, not taken).
    static std::optional<LockHolder> holder(const std::filesystem::path& database);

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

} // namespace jet::detail
