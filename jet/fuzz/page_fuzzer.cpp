// Damage to a test library is mostly damage to some pages of an otherwise sound file. This target
// builds a small sound library once and lets each input overwrite bytes in its pages. Opening, scanning,
// looking up and checking the damaged file must give jet::Error at worst.
//
// Input: records of page (1 byte, taken modulo the page count), offset (2 bytes, little-endian, modulo
// the page size), length (1 byte) and that many bytes to write there.
#include "jet/database.h"
#include "sound_library.h"
#include "suite/testing/temp_dir.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr std::size_t kPage = 4096;

std::string buildLibrary() {
    suite::testing::TempDir folder;
    const auto file = folder / "base.rmd";
    jet::fuzzing::writeSoundLibrary(file);
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void readAll(const std::filesystem::path& file) {
    jet::Database db = jet::Database::open(file, jet::Database::Access::ReadOnly);
    for (const std::string& name : db.tableNames(true)) {
        try {
            db.scan(name, [](jet::RowId, const jet::Row&) { return true; });
            const jet::TableDefinition& def = db.table(name);
            for (const jet::IndexDefinition& index : def.indexes)
                if (!index.columns.empty() && index.columns.front().column == "sid")
                    (void)db.findByIndex(name, index.name, {std::int32_t(2)});
        } catch (const jet::Error&) {
        }
    }
    (void)db.check();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string library = buildLibrary();
    std::string damaged = library;
    const std::size_t pages = library.size() / kPage;
    std::size_t at = 0;
    while (at + 4 <= size) {
        const std::size_t page = data[at] % pages;
        const std::size_t offset = (data[at + 1] | data[at + 2] << 8) % kPage;
        std::size_t length = data[at + 3];
        at += 4;
        length = std::min({length, size - at, kPage - offset});
        damaged.replace(page * kPage + offset, length, reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    suite::testing::TempDir folder;
    const auto file = folder / "damaged.rmd";
    folder.writeFile("damaged.rmd", damaged);
    try {
        readAll(file);
    } catch (const jet::Error&) {
    }
    return 0;
}
