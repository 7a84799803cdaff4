// The consistency checker: every index against a full table scan, usage maps against the pages that
// hold rows, row counts, and every long value read to its end.
#include "engine.h"
#include "suite/hex.h"

#include <algorithm>
#include <map>
#include <set>

namespace jet {

using namespace detail;

namespace {

// The first bytes of a key in hex, for messages.
std::string hexPrefix(const ByteVec& v) {
    // Shows at most the first 40 bytes, as 80 lowercase hex digits; a 3-byte key gives 6 digits.
    return suite::hex::text(std::span{v}.first(std::min<std::size_t>(v.size(), 40)), suite::hex::Case::Lower);
}

} // namespace

// Records problems instead of stopping at the first one. Each table runs inside its own try block,
// so one damaged table is reported and checking goes on with the next. The report also lists which
// indexes were fully or partly compared key by key.
CheckReport Database::Impl::check() {
    CheckReport report;
    auto problem = [&](const std::string& text) { report.problems.push_back(text); };

    // Pages the database page map calls free must not belong to any table.
    std::set<std::uint32_t> freePages;
    try {
        // The database page map is the usage map row at page 1, row 0, where a set bit means free.
        // Pages past the end of the file also read as free, so they are dropped to avoid false
        // reports.
        const auto listed = readUsageMap(store, {1, 0}, "the database page map");
        for (auto p : listed)
            if (p < store.pageCount())
                freePages.insert(p);
    } catch (const Error& e) {
        // If the page map can't be read, freePages stays empty and mustBeUsed reports nothing for
        // the rest of the check.
        problem(e.what());
    }
    auto mustBeUsed = [&](std::uint32_t page, const std::string& what) {
        if (freePages.count(page))
            problem(what + ": page " + std::to_string(page) + " is marked free in the database page map");
    };

    // The catalog is checked like any table even when its own row is among the lost: a damaged catalog
    // page otherwise makes tables vanish without a word.
    std::vector<std::string> names;
    // MSysObjects is checked first when the catalog has no entry for it.
    if (!findCatalog("MSysObjects"))
        names.emplace_back("MSysObjects");
    for (const auto& entry : catalog)
        names.push_back(entry.name);

    for (const std::string& name : names) {
        try {
            // table() loads and caches the definition; a damaged definition throws and ends this
            // table's checks at the outer catch.
            TableState& t = table(name);
            std::vector<std::pair<RowId, Row>> rows;
            // scanRaw follows moved-row pointers, so each id is the row's home position and the
            // bytes come from where the row now lives. This matches the pointers the index entries
            // hold.
            scanRaw(t, [&](RowId id, std::span<const std::uint8_t> bytes) {
                rows.emplace_back(id, decodeRow(store, t, bytes, "table " + name));
                return true;
            });
            // The row count stored in the definition must match the number of rows the scan found.
            if (rows.size() != t.rowCount)
                problem("table " + name + ": the definition counts " + std::to_string(t.rowCount) +
                        " rows, a scan finds " + std::to_string(rows.size()));
            const auto mapped = readUsageMap(store, t.usedPages, "table " + name);
            for (auto p : t.tdefPages)
                mustBeUsed(p, "table " + name + " (definition)");
            // Only data pages that this table owns must be marked used. Long value pages may sit
            // in the same map and are not checked here.
            for (auto p : mapped) {
                const Page& page = store.page(p);
                if (isPageType(page, PageType::Data) && le32(page.data() + data_page::owner) == t.tdefPage)
                    mustBeUsed(p, "table " + name);
            }
            const std::set<std::uint32_t> mappedSet(mapped.begin(), mapped.end());
            for (std::uint32_t p : mapped) {
                const Page& page = store.page(p);
                // A page in the map that is owned by another table is an error; long value pages,
                // marked with lvalMarker, are allowed.
                if (isPageType(page, PageType::Data) && le32(page.data() + data_page::owner) != t.tdefPage &&
                    le32(page.data() + data_page::owner) != data_page::lvalMarker)
                    problem("table " + name + ": its usage map names page " + std::to_string(p) +
                            " which holds rows of another table");
            }
            for (std::size_t k = 0; k < t.realIndexes.size(); ++k) {
                const RealIndex& ri = t.realIndexes[k];
                // The name is the logical index that points at this real index, the last one if
                // several do; without one, the position number is used.
                std::string indexName = std::to_string(k);
                for (const auto& li : t.logicalIndexes)
                    if (li.realIndex == k)
                        indexName = li.name;
                const std::string where = "table " + name + ", index " + indexName;
                StoredIndex stored;
                try {
                    stored = readIndex(store, ri.rootPage, where);
                } catch (const Error& e) {
                    problem(e.what());
                    // An unreadable index is reported and the next index is checked.
                    continue;
                }
                for (auto p : stored.leaves)
                    mustBeUsed(p, where);
                for (auto p : stored.nodes)
                    mustBeUsed(p, where);
                // Only the first out-of-order position is reported.
                for (std::size_t i = 1; i < stored.entries.size(); ++i)
                    if (stored.entries[i] < stored.entries[i - 1]) {
                        problem(where + ": entries out of order at position " + std::to_string(i));
                        break;
                    }
                const auto owned = readUsageMap(store, ri.usedPages, where);
                const std::set<std::uint32_t> ownedSet(owned.begin(), owned.end());
                // Without a usage map there is nothing to compare, so the leaf check is skipped.
                // Only leaves are checked here, not inner nodes.
                if (!ri.usedPages.null()) {
                    for (auto p : stored.leaves)
                        if (!ownedSet.count(p))
                            problem(where + ": page " + std::to_string(p) +
                                    " is not in the index's usage map");
                }
                std::vector<IndexEntry> expected;
                bool encodable = true;
                for (const auto& [id, row] : rows) {
                    // Rows whose key columns are all null are left out of ignoreNulls indexes, as
                    // collectKeys does on insert.
                    if ((ri.flags & real_index_entry::ignoreNulls) && allKeyColumnsNull(t, ri, row))
                        continue;
                    try {
                        expected.push_back({encodeIndexKey(t, ri, row), {id.page, std::uint8_t(id.row)}});
                    } catch (const Error& e) {
                        // Only Unsupported means the key can't be built; any other error aborts
                        // this table at the outer catch.
                        if (e.kind() != ErrorKind::Unsupported)
                            throw;
                        encodable = false;
                        // An empty key keeps a place for the row, so the counts can still be
                        // compared.
                        expected.push_back({{}, {id.page, std::uint8_t(id.row)}});
                    }
                }
                if (expected.size() != stored.entries.size()) {
                    problem(where + ": " + std::to_string(stored.entries.size()) + " entries for " +
                            std::to_string(expected.size()) + " rows");
                    // With different counts, the position-by-position comparison below would mean
                    // nothing.
                    continue;
                }
                if (!encodable) {
                    // Keys the engine cannot build: check that every row is there exactly once.
                    auto byRow = [](const IndexEntry& a, const IndexEntry& b) {
                        return a.row.encode() < b.row.encode();
                    };
                    // Both lists are sorted by row pointer, so each stored entry meets the
                    // expected entry for the same row. Keys are compared only for rows whose key
                    // could be built.
                    std::vector<IndexEntry> s = stored.entries;
                    std::sort(s.begin(), s.end(), byRow);
                    std::sort(expected.begin(), expected.end(), byRow);
                    bool partly = false;
                    for (std::size_t i = 0; i < s.size(); ++i) {
                        if (s[i].row.encode() != expected[i].row.encode()) {
                            problem(where + ": entries do not point to the table's rows");
                            break;
                        }
                        if (expected[i].key.empty())
                            continue;
                        partly = true;
                        if (expected[i].key != s[i].key) {
                            problem(where + ": the entry of row " + std::to_string(s[i].row.page) + ":" +
                                    std::to_string(s[i].row.row) + " (" + hexPrefix(s[i].key) +
                                    ") differs from its key (" + hexPrefix(expected[i].key) + ")");
                            break;
                        }
                    }
                    // partly is set once at least one buildable key was reached.
                    if (partly)
                        report.indexesPartlyCompared.push_back(name + "." + indexName);
                    continue;
                }
                // Expected entries are sorted into index order and compared position by position
                // with the stored entries. Only the first difference is reported.
                std::sort(expected.begin(), expected.end());
                // The index is listed as compared even if a difference is reported below.
                report.indexesCompared.push_back(name + "." + indexName);
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    const auto& a = expected[i];
                    const auto& b = stored.entries[i];
                    if (a.key != b.key || a.row.encode() != b.row.encode()) {
                        problem(where + ": entry " + std::to_string(i) + " (" + hexPrefix(b.key) + " -> " +
                                std::to_string(b.row.page) + ":" + std::to_string(b.row.row) +
                                ") differs from the key of row " + std::to_string(a.row.page) + ":" +
                                std::to_string(a.row.row) + " (" + hexPrefix(a.key) + ")");
                        break;
                    }
                }
                // Equal neighbours break uniqueness only when the key is longer than one byte per
                // key column. For example, on a two-column index two 2-byte keys may repeat, while
                // two 5-byte keys may not.
                if (ri.flags & real_index_entry::unique)
                    for (std::size_t i = 1; i < expected.size(); ++i)
                        if (expected[i].key == expected[i - 1].key &&
                            expected[i].key.size() > ri.columns.size()) {
                            problem(where + ": a unique index holds one key twice");
                            break;
                        }
            }
        } catch (const Error& e) {
            // Any error in this table's checks is prefixed with the table name, and checking moves
            // on to the next table.
            problem("table " + name + ": " + e.what());
        }
    }
    return report;
}

} // namespace jet
