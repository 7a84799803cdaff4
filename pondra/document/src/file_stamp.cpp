/*
 * Captures a file's device, inode, size and change time, so comparing two stamps shows whether the
 * file was replaced or rewritten; a path stat cannot reach gives a default stamp.
 */
#include "pondra/file_stamp.h"

#include <sys/stat.h>

namespace pondra {

FileStamp StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::int64_t>(st.st_size);
    // Seconds and nanoseconds fold into one count: 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

} // namespace pondra
