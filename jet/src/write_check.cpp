// Before the first write into a table, the structures that write goes through are checked: a damaged
// file is refused rather than written further into (which would bury the damage under new pages).
#include "data_page.h"
#include "engine.h"
#include "index_tree.h"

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
        // a live row of the table.
        std::sort(live.begin(), live.end());
        for (std::size_t k = 0; k < t.realIndexes.size(); ++k) {
            const RealIndex& ri = t.realIndexes[k];
            const std::string index = where + ", index " + std::to_string(k);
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
