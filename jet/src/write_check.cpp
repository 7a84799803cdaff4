// Before the first write into a table, the structures that write goes through are checked: a damaged
// file is refused rather than written further into (which would bury the damage under new pages).
#include "data_page.h"
#include "engine.h"
#include "index_tree.h"
#include "suite/hex.h"

#include <algorithm>
#include <set>

namespace jet {

using namespace detail;

namespace {

// The pages the database page map calls free.
std::set<std::uint32_t> freePagesOf(PageStore& store) {
    std::set<std::uint32_t> free;
    for (auto p : readUsageMap(store, {kGlobalMapPage, 0}, "the database page map"))
        if (p < store.pageCount())
            free.insert(p);
    return free;
}

std::string keyText(const ByteVec& key) {
    return suite::hex::text(std::span{key}.first(std::min<std::size_t>(key.size(), 40)),
                            suite::hex::Case::Lower);
}

// An index's entries against the keys of the rows they point to: an entry left behind when its row's key
// changed would let a write add the same key a second time to a unique index.
void compareKeys(const TableState& t, const RealIndex& ri, const StoredIndex& stored,
                 const std::vector<std::pair<RowPointer, Row>>& rows, const std::string& index) {
    std::vector<IndexEntry> expected;
    for (const auto& [at, row] : rows) {
        if ((ri.flags & real_index_entry::ignoreNulls) && allKeyColumnsNull(t, ri, row))
            continue;
        try {
            expected.push_back({encodeIndexKey(t, ri, row), at});
        } catch (const Error& e) {
            if (e.kind() != ErrorKind::Unsupported)
                throw;
            return; // keys this engine cannot build: the entry checks above are what it can do
        }
    }
    if (expected.size() != stored.entries.size())
        corrupt(index + ": " + std::to_string(stored.entries.size()) + " entries for " +
                std::to_string(expected.size()) + " keys");
    std::sort(expected.begin(), expected.end());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const IndexEntry& want = expected[i];
        const IndexEntry& have = stored.entries[i];
        if (want.key != have.key || want.row.encode() != have.row.encode())
            corrupt(index + ": entry " + std::to_string(i) + " (" + keyText(have.key) + " -> " +
                    std::to_string(have.row.page) + ":" + std::to_string(have.row.row) +
                    ") differs from the key of row " + std::to_string(want.row.page) + ":" +
                    std::to_string(want.row.row) + " (" + keyText(want.key) + ")");
    }
    // A key of null columns only may repeat; any other key of a unique index may not.
    if (ri.flags & real_index_entry::unique)
        for (std::size_t i = 1; i < expected.size(); ++i)
            if (expected[i].key == expected[i - 1].key && expected[i].key.size() > ri.columns.size())
                corrupt(index + ": a unique index holds one key twice");
}

} // namespace

void Database::Impl::verifyBeforeWrite(TableState& t) {
    if (!store.writable() || verifiedTables.count(t.tdefPage))
        return;
    const std::string where = "table " + t.name;
    try {
        const std::set<std::uint32_t> free = freePagesOf(store);
        const auto mustBeUsed = [&](std::uint32_t page, const std::string& what) {
            if (free.count(page))
                corrupt(what + ": page " + std::to_string(page) + " is marked free in the database page map");
        };
        for (auto p : t.tdefPages)
            mustBeUsed(p, where + " (definition)");

        // The data pages: each row slot within its page, the live rows as many as the definition counts.
        std::uint64_t rows = 0;
        std::vector<std::uint32_t> live; // row pointers, encoded
        Page page;
        for (auto p : readUsageMap(store, t.usedPages, where)) {
            if (p >= store.pageCount())
                corrupt(where + ": its usage map names page " + std::to_string(p) +
                        " beyond the end of the file");
            store.peek(p, page);
            if (!isPageType(page, PageType::Data))
                continue;
            const std::uint32_t owner = le32(page.data() + data_page::owner);
            if (owner == data_page::lvalMarker)
                continue;
            if (owner != t.tdefPage)
                corrupt(where + ": its usage map names page " + std::to_string(p) +
                        " which holds rows of another table");
            mustBeUsed(p, where);
            const unsigned count = rowCountOf(page);
            for (unsigned r = 0; r < count; ++r)
                if (!(rowSlot(page, p, r).flags & data_page::rowDeleted)) {
                    ++rows;
                    live.push_back(RowPointer{p, std::uint8_t(r)}.encode());
                }
        }
        if (rows != t.rowCount)
            corrupt(where + ": the definition counts " + std::to_string(t.rowCount) +
                    " rows, its pages hold " + std::to_string(rows));
        readUsageMap(store, t.freePages, where + " (pages with room)");

        // Each index: readable, one entry per row (or fewer where nulls are left out), each pointing to
        // a live row of the table and holding that row's key.
        std::sort(live.begin(), live.end());
        // The rows in the columns the indexes use (long values are not read).
        std::vector<std::pair<RowPointer, Row>> keyRows;
        if (!t.realIndexes.empty()) {
            std::vector<bool> keyColumns(t.def.columns.size(), false);
            for (const RealIndex& ri : t.realIndexes)
                for (const auto& col : ri.columns)
                    if (const int pos = t.columnByNumber(col.number); pos >= 0)
                        keyColumns[std::size_t(pos)] = true;
            scanRaw(t, [&](RowId id, std::span<const std::uint8_t> bytes) {
                keyRows.emplace_back(RowPointer{id.page, std::uint8_t(id.row)},
                                     decodeRow(store, t, bytes, where, &keyColumns));
                return true;
            });
        }
        for (std::size_t k = 0; k < t.realIndexes.size(); ++k) {
            const RealIndex& ri = t.realIndexes[k];
            std::string indexName = std::to_string(k);
            for (const auto& li : t.logicalIndexes)
                if (li.realIndex == k)
                    indexName = li.name;
            const std::string index = where + ", index " + indexName;
            const StoredIndex stored = readIndex(store, ri.rootPage, index);
            for (auto p : stored.leaves)
                mustBeUsed(p, index);
            for (auto p : stored.nodes)
                mustBeUsed(p, index);
            const bool allRows = !(ri.flags & real_index_entry::ignoreNulls);
            if (allRows ? stored.entries.size() != rows : stored.entries.size() > rows)
                corrupt(index + ": " + std::to_string(stored.entries.size()) + " entries for " +
                        std::to_string(rows) + " rows");
            for (const auto& e : stored.entries)
                if (!std::binary_search(live.begin(), live.end(), e.row.encode()))
                    corrupt(index + ": an entry points to page " + std::to_string(e.row.page) + ", row " +
                            std::to_string(e.row.row) + ", which holds no row of the table");
            compareKeys(t, ri, stored, keyRows, index);
            readUsageMap(store, ri.usedPages, index);
        }
        for (const auto& lv : t.longValueMaps) {
            readUsageMap(store, lv.usedPages, where + " (long values)");
            readUsageMap(store, lv.freePages, where + " (long values with room)");
        }
    } catch (const Error& e) {
        if (e.kind() != ErrorKind::Corrupt && e.kind() != ErrorKind::Io)
            throw;
        throw Error(ErrorKind::Corrupt, store.path().string() + " is damaged, nothing was written (" +
                                            e.what() + "); \"jettool check\" lists what is wrong");
    }
    verifiedTables.insert(t.tdefPage);
}

} // namespace jet
