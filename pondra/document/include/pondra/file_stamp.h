#pragma once

#include <cstdint>
#include <string>

namespace pondra {

// What a file on disk looked like at one moment: enough to tell that another program has written or
// replaced it since (an atomic save gives the name a new file).
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path);

} // namespace pondra
