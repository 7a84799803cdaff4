#pragma once

#include "jet/value.h"
#include "page_store.h"
#include "table_state.h"

namespace jet::detail {

// One leaf entry: the encoded key and the row it points to. Entries sort by key bytes, then row.
struct IndexEntry {
    ByteVec key;
    RowPointer row;
};
bool operator<(const IndexEntry& a, const IndexEntry& b);

// The key of `row` (values in table column order) for the index, as the engine sorts it. Throws
// Unsupported for a column type or a text character the engine cannot encode yet.
ByteVec encodeIndexKey(const TableState& table, const RealIndex& index, const Row& row);
// True when every key column of the row is null.
bool allKeyColumnsNull(const TableState& table, const RealIndex& index, const Row& row);

// The index as stored: its entries in order and the pages that hold them.
struct StoredIndex {
    std::vector<IndexEntry> entries;
    std::vector<std::uint32_t> leaves;   // in key order
    std::vector<std::size_t> leafCounts; // entries per leaf
    std::vector<std::uint32_t> nodes;    // intermediate pages
    bool reordered = false;              // pages were linked out of key order; entries were sorted
};
StoredIndex readIndex(PageStore& store, std::uint32_t root, const std::string& context);

// The entries whose key starts with `prefix`, in order, found by descending the tree.
std::vector<IndexEntry> seekIndex(PageStore& store, std::uint32_t root, const ByteVec& prefix,
                                  const std::string& context);

// Writes `entries` (sorted) as the index, reusing the pages of `old` where it can; leaves before the
// first change are left untouched. Returns the root page; `pages` receives every page the index now
// uses and `freed` the old pages it no longer needs.
std::uint32_t writeIndex(PageStore& store, std::uint32_t tdefPage, const StoredIndex& old,
                         const std::vector<IndexEntry>& entries, std::vector<std::uint32_t>& pages,
                         std::vector<std::uint32_t>& freed);

// An empty index: one empty leaf page.
void initEmptyLeaf(Page& page, std::uint32_t tdefPage);

} // namespace jet::detail
