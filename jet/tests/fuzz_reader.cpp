// Fuzz target for the reader: any byte string, opened as a database, listed, read and checked, must
// give jet::Error at worst.
#include "jet/database.h"

#include <cstdint>
#include <cstdio>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    char path[] = "/tmp/jet-fuzz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) != ssize_t(size)) {
        close(fd);
        unlink(path);
        return 0;
    }
    close(fd);
    try {
        jet::Database db = jet::Database::open(path, jet::Database::Access::ReadOnly);
        for (const auto& name : db.tableNames(true)) {
            try {
                db.scan(name, [](jet::RowId, const jet::Row&) { return true; });
            } catch (const jet::Error&) {
            }
        }
        db.check();
    } catch (const jet::Error&) {
    }
    unlink(path);
    return 0;
}
