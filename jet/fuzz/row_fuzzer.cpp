// The decoders of table definitions, data pages and rows, fed straight from memory: each input damages
// one part of a sound test library (a table's definition, one of its data pages or one stored row) and
// hands it to its decoder, without writing a file per input. A damaged definition is also used to
// decode the table's sound rows, the way a reader meets it. Every failure must be a jet::Error.
//
// Input: byte 0 picks the part, byte 1 cuts it short (0 keeps it whole, n keeps n/256 of it), then
// records of offset (2 bytes, little-endian, modulo the part's size), length (1 byte) and that many
// bytes to write there.
#include "data_page.h"
#include "engine.h"
#include "format.h"
#include "header_page.h"
#include "row_codec.h"
#include "sound_library.h"
#include "suite/testing/temp_dir.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using jet::detail::ByteVec;
using jet::detail::TableState;

enum class PartKind { Definition, DataPage, Row };

struct Part {
    PartKind kind;
    TableState* table;
    std::uint32_t page = 0; // for data pages
    ByteVec bytes;
};

ByteVec definitionStream(jet::detail::PageStore& store, const TableState& table) {
    ByteVec stream;
    for (const std::uint32_t number : table.tdefPages) {
        const jet::detail::Page& page = store.page(number);
        stream.insert(stream.end(), page.begin() + (stream.empty() ? 0 : jet::detail::tdef::continuation),
                      page.end());
    }
    return stream;
}

// The library stays open for reading for the whole run; long values of decoded rows are read from it.
struct Library {
    static constexpr std::size_t kRowsPerTable = 24;

    Library() {
        const auto file = folder / "sound.rmd";
        jet::fuzzing::writeSoundLibrary(file);
        db = std::make_unique<jet::Database::Impl>(file, false, false, std::chrono::milliseconds(0));
        db->header = jet::detail::readHeader(db->store.page(0));
        db->loadCatalog();
        for (const char* name : {"tcslist", "tcssj", "kinds", "MSysObjects"}) {
            TableState& table = db->table(name);
            parts.push_back({PartKind::Definition, &table, 0, definitionStream(db->store, table)});
            for (const std::uint32_t page : jet::detail::readUsageMap(db->store, table.usedPages, name)) {
                const jet::detail::Page& p = db->store.page(page);
                parts.push_back({PartKind::DataPage, &table, page, ByteVec(p.begin(), p.end())});
            }
            std::vector<ByteVec>& stored = rows[&table];
            db->scanRaw(table, [&](jet::RowId, std::span<const std::uint8_t> bytes) {
                stored.emplace_back(bytes.begin(), bytes.end());
                return stored.size() < kRowsPerTable;
            });
            for (const ByteVec& row : stored)
                parts.push_back({PartKind::Row, &table, 0, row});
        }
    }

    suite::testing::TempDir folder;
    std::unique_ptr<jet::Database::Impl> db;
    std::vector<Part> parts;
    std::map<const TableState*, std::vector<ByteVec>> rows; // sound rows, decoded under damaged definitions
};

void decodeRow(jet::detail::PageStore& store, const TableState& table, std::span<const std::uint8_t> bytes) {
    try {
        (void)jet::detail::decodeRow(store, table, bytes, "row");
        (void)jet::detail::longValueFields(table, bytes);
    } catch (const jet::Error&) {
    }
}

void decodePage(jet::detail::PageStore& store, const TableState& table, std::uint32_t number,
                const ByteVec& bytes) {
    jet::detail::Page page;
    std::copy_n(bytes.begin(), std::min(bytes.size(), page.size()), page.begin());
    std::fill(page.begin() + std::ptrdiff_t(std::min(bytes.size(), page.size())), page.end(), 0);
    (void)jet::detail::freeSpaceOf(page);
    // A reader stops at the first row the page cannot hold; the rows' own damage is per row.
    const unsigned count = jet::detail::rowCountOf(page);
    try {
        for (unsigned r = 0; r < count; ++r) {
            const jet::detail::RowSlot slot = jet::detail::rowSlot(page, number, r);
            if (!(slot.flags & (jet::detail::data_page::rowDeleted | jet::detail::data_page::rowPointer)))
                decodeRow(store, table, slot.bytes);
        }
    } catch (const jet::Error&) {
    }
}

void decodeDefinition(Library& lib, const Part& part, const ByteVec& bytes) {
    TableState parsed;
    try {
        parsed = jet::detail::parseTableDefinition(bytes, "definition");
    } catch (const jet::Error&) {
        return;
    }
    // What was read must be written back in a form that reads the same.
    const TableState again =
        jet::detail::parseTableDefinition(jet::detail::buildTableDefinition(parsed), "rebuilt");
    if (again.def.columns.size() != parsed.def.columns.size() ||
        again.realIndexes.size() != parsed.realIndexes.size())
        std::abort();
    for (std::size_t i = 0; i < parsed.def.columns.size(); ++i)
        if (again.def.columns[i].name != parsed.def.columns[i].name ||
            again.def.columns[i].type != parsed.def.columns[i].type)
            std::abort();
    for (const ByteVec& row : lib.rows.at(part.table))
        decodeRow(lib.db->store, parsed, row);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Library lib;
    if (size < 2)
        return 0;
    const Part& part = lib.parts[data[0] % lib.parts.size()];
    ByteVec bytes = part.bytes;
    if (data[1] != 0)
        bytes.resize(bytes.size() * data[1] / 256);
    std::size_t at = 2;
    while (at + 3 <= size && !bytes.empty()) {
        const std::size_t offset = (data[at] | data[at + 1] << 8) % bytes.size();
        const std::size_t length =
            std::min({std::size_t(data[at + 2]), size - at - 3, bytes.size() - offset});
        std::copy_n(data + at + 3, length, bytes.begin() + std::ptrdiff_t(offset));
        at += 3 + length;
    }
    switch (part.kind) {
    case PartKind::Definition:
        decodeDefinition(lib, part, bytes);
        break;
    case PartKind::DataPage:
        decodePage(lib.db->store, *part.table, part.page, bytes);
        break;
    case PartKind::Row:
        decodeRow(lib.db->store, *part.table, bytes);
        break;
    }
    return 0;
}
