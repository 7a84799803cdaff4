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

// Adds entries that arrive in key order, each after every entry the index holds, writing each leaf as
// soon as it is full: a batch of any size holds one leaf of entries in memory. The leaves of the stored
// index stay as they are but for the last, which is packed again together with the first new entries,
// as writeIndex does.
class IndexAppender {
public:
    IndexAppender(PageStore& store, std::uint32_t tdefPage, std::uint32_t root, const std::string& context);
    // False when the stored index is out of order (then entries cannot be appended to it).
    bool usable() const { return usable_; }
    bool sortsAfterLast(const IndexEntry& entry) const { return !hasLast_ || last_ < entry; }
    bool sameKeyAsLast(const ByteVec& key) const { return hasLast_ && last_.key == key; }
    void append(IndexEntry entry);
    bool changed() const { return appended_ > 0; }
    std::uint32_t entryCount() const { return entryCount_; }
    // Writes the last leaf and the levels above it; returns the root. `added` receives the pages the
    // index did not use before, `freed` those it no longer uses.
    std::uint32_t finish(std::vector<std::uint32_t>& added, std::vector<std::uint32_t>& freed);

private:
    std::uint32_t takePage();
    void closeLeaf();

    PageStore& store_;
    std::uint32_t tdefPage_;
    bool usable_ = true;
    std::vector<std::uint32_t> leafPages_; // finished leaves, in order
    std::vector<ByteVec> lastOfLeaf_;      // the last entry (leaf bytes) of each
    std::vector<std::uint32_t> reusable_;  // the old intermediate pages
    std::size_t nextReuse_ = 0;
    std::vector<std::uint32_t> added_;
    std::vector<ByteVec> current_; // leaf bytes of the entries of the leaf being filled
    std::uint32_t currentPage_ = 0;
    std::size_t prefix_ = 0, sum_ = 0;
    IndexEntry last_;
    bool hasLast_ = false;
    std::uint32_t entryCount_ = 0;
    std::size_t appended_ = 0;
};

// An empty index: one empty leaf page.
void initEmptyLeaf(Page& page, std::uint32_t tdefPage);

} // namespace jet::detail
