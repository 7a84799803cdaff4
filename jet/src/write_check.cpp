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

// Keys are compared by a 64-bit hash: the rows' keys need not be held, only eight bytes per row.
std::uint64_t keyHash(const ByteVec& key) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : key)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// One index's view of the rows: each row it should hold (by encoded row pointer) with its key's hash.
struct RowKeys {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> byRow;
    bool encodable = true; // false: a key this engine cannot build; the entries are not compared
};

// The index's entries against the keys of the rows they point to: an entry left behind when its row's
// key changed would let a write add the same key a second time to a unique index.
void compareKeys(const RealIndex& ri, const StoredIndex& stored, RowKeys& rows, const std::string& index) {
    if (!rows.encodable)
        return;
    if (rows.byRow.size() != stored.entries.size())
        corrupt(index + ": " + std::to_string(stored.entries.size()) + " entries for " +
                std::to_string(rows.byRow.size()) + " keys");
    std::sort(rows.byRow.begin(), rows.byRow.end());
    for (const IndexEntry& e : stored.entries) {
        const auto it = std::lower_bound(rows.byRow.begin(), rows.byRow.end(),
                                         std::pair<std::uint32_t, std::uint64_t>{e.row.encode(), 0});
        if (it == rows.byRow.end() || it->first != e.row.encode() || it->second != keyHash(e.key))
            corrupt(index + ": the entry " + keyText(e.key) + " -> " + std::to_string(e.row.page) + ":" +
                    std::to_string(e.row.row) + " differs from the key of that row");
    }
    // The entries hold their rows' keys: a key of null columns only may repeat, no other in a unique index.
    if (ri.flags & real_index_entry::unique)
        for (std::size_t i = 1; i < stored.entries.size(); ++i)
            if (stored.entries[i].key == stored.entries[i - 1].key &&
                stored.entries[i].key.size() > ri.columns.size())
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
        // Each index's keys of the live rows, from the columns the indexes use (long values are not read).
        std::vector<RowKeys> keys(t.realIndexes.size());
        std::vector<bool> keyColumns(t.def.columns.size(), false);
        for (const RealIndex& ri : t.realIndexes)
            for (const auto& col : ri.columns)
                if (const int pos = t.columnByNumber(col.number); pos >= 0)
                    keyColumns[std::size_t(pos)] = true;
        const auto noteKeys = [&](std::uint32_t at, std::span<const std::uint8_t> bytes) {
            const Row row = decodeRow(store, t, bytes, where, &keyColumns);
            for (std::size_t k = 0; k < t.realIndexes.size(); ++k) {
                const RealIndex& ri = t.realIndexes[k];
                if (!keys[k].encodable ||
                    ((ri.flags & real_index_entry::ignoreNulls) && allKeyColumnsNull(t, ri, row)))
                    continue;
                try {
                    keys[k].byRow.emplace_back(at, keyHash(encodeIndexKey(t, ri, row)));
                } catch (const Error& e) {
                    if (e.kind() != ErrorKind::Unsupported)
                        throw;
                    keys[k].encodable = false;
                }
            }
        };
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
            for (unsigned r = 0; r < count; ++r) {
                const RowSlot slot = rowSlot(page, p, r);
                if (slot.flags & data_page::rowDeleted)
                    continue;
                ++rows;
                const std::uint32_t at = RowPointer{p, std::uint8_t(r)}.encode();
                live.push_back(at);
                if (!t.realIndexes.empty())
                    noteKeys(at, (slot.flags & data_page::rowPointer) ? rawRow(t, {p, std::uint16_t(r)})
                                                                      : slot.bytes);
            }
        }
        if (rows != t.rowCount)
            corrupt(where + ": the definition counts " + std::to_string(t.rowCount) +
                    " rows, its pages hold " + std::to_string(rows));
        readUsageMap(store, t.freePages, where + " (pages with room)");

        // Each index: readable, one entry per row (or fewer where nulls are left out), each pointing to
        // a live row of the table and holding that row's key.
        std::sort(live.begin(), live.end());
        for (std::size_t k = 0; k < t.realIndexes.size(); ++k) {
            const RealIndex& ri = t.realIndexes[k];
            std::string indexName = std::to_string(k);
            for (const auto& li : t.logicalIndexes)
                if (li.realIndex == k)
                    indexName = li.name;
            std::string index = where;
            index += ", index " + indexName;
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
            compareKeys(ri, stored, keys[k], index);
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
