/*
 * Turns row values into byte keys that sort correctly as plain bytes, and reads, searches and
 * writes the B-tree pages that hold them. encodeIndexKey joins one encoded key per index column.
 * readIndex walks a tree into a sorted list of key and row pointer entries, and seekIndex descends
 * to the first leaf that can hold a key prefix and then scans along the leaf chain. Both writers
 * pack entries greedily into prefix-compressed leaves by packPages' rule, and buildUpperLevels
 * then stacks node levels until a single root page remains. writeIndex rewrites a whole sorted
 * entry list but keeps the unchanged leading leaves, while IndexAppender reopens only the last
 * leaf and adds entries after it; both reuse old pages before allocating new ones.
 */
#include "index_tree.h"

#include "general_sort_order.h"
#include "text_codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

namespace jet::detail {

namespace {

// Index page header fields are in format.h (index_page).
constexpr std::size_t kMaskOffset = index_page::entryEndMask;
constexpr std::size_t kFirstEntry = index_page::firstEntry;
constexpr std::size_t kEntrySpace = index_page::entrySpace;
constexpr auto kLeaf = std::uint8_t(PageType::IndexLeaf);
constexpr auto kNode = std::uint8_t(PageType::IndexNode);

// Inverting every byte reverses plain byte order, which is how descending keys are made.
void flipAll(std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        p[i] = std::uint8_t(~p[i]);
}

// Most significant byte first, so byte comparison matches numeric comparison: v = 0x0102 with 2
// bytes gives 01 02.
void appendBigEndian(ByteVec& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// Each column key starts with a flag byte. A null is 0x00 ascending and 0xFF descending, and a
// non-null is 0x7F ascending and 0x80 descending. So nulls come before all values in an ascending
// key and after them in a descending one.
void encodeColumnKey(ByteVec& out, const ColumnDefinition& c, const Value& v, bool ascending) {
    if (isNull(v)) {
        out.push_back(ascending ? 0x00 : 0xFF);
        return;
    }
    out.push_back(ascending ? 0x7F : 0x80);
    const std::size_t start = out.size();
    switch (c.type) {
    // A Byte is already unsigned, so no sign bit needs flipping.
    case ColumnType::Byte:
        out.push_back(std::get<std::uint8_t>(v));
        if (!ascending)
            flipAll(&out[start], 1);
        return;
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Money: {
        // The two's complement value is written big-endian and its top bit is flipped so negatives
        // sort below positives. Example for Integer: -1 is FF FF and becomes 7F FF, while 1 is 00
        // 01 and becomes 80 01.
        int bytes = c.type == ColumnType::Integer ? 2 : c.type == ColumnType::Long ? 4 : 8;
        std::uint64_t raw = c.type == ColumnType::Integer ? std::uint16_t(std::get<std::int16_t>(v))
                            : c.type == ColumnType::Long  ? std::uint32_t(std::get<std::int32_t>(v))
                                                          : std::uint64_t(std::get<Money>(v).tenThousandths);
        appendBigEndian(out, raw, bytes);
        out[start] ^= 0x80;
        if (!ascending)
            flipAll(&out[start], std::size_t(bytes));
        return;
    }
    // Floats go in as their IEEE bits. A positive value only gets its sign bit set. A negative
    // value is fully inverted in an ascending key, so a larger magnitude sorts lower: 1.0 (3F F0
    // 00 ...) becomes BF F0 00 ..., and -1.0 (BF F0 00 ...) becomes 40 0F FF .... A descending key
    // inverts the positives instead.
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime: {
        std::uint64_t raw;
        int bytes = 8;
        if (c.type == ColumnType::Single) {
            const float f = std::get<float>(v);
            std::uint32_t b32;
            std::memcpy(&b32, &f, 4);
            raw = b32;
            bytes = 4;
        } else {
            const double d = c.type == ColumnType::Double ? std::get<double>(v) : std::get<DateTime>(v).days;
            std::memcpy(&raw, &d, 8);
        }
        appendBigEndian(out, raw, bytes);
        // The sign bit counts as negative, so -0.0 encodes below +0.0.
        const bool negative = (out[start] & 0x80) != 0;
        if (!negative)
            out[start] ^= 0x80;
        if (negative == ascending)
            flipAll(&out[start], std::size_t(bytes));
        return;
    }
    // 17 value bytes: a sign byte, four zero bytes, then high and low big-endian. A zero with the
    // negative flag encodes like any other zero. After the optional inversion, the first byte is
    // set from the sign alone: 0x00 for negative, 0xFF otherwise.
    case ColumnType::Decimal: {
        const Decimal& d = std::get<Decimal>(v);
        const bool negative = d.negative && !d.isZero();
        out.push_back(negative ? 0x80 : 0x00);
        appendBigEndian(out, 0, 4);
        appendBigEndian(out, d.high, 4);
        appendBigEndian(out, d.low, 8);
        if (negative == ascending)
            flipAll(&out[start], 17);
        out[start] = negative ? 0x00 : 0xFF;
        return;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        // The text is cut to 255 UTF-16 units before the checks, so a blank that lands at the end
        // after the cut is also refused.
        std::u16string text = utf8ToUtf16(std::get<std::string>(v));
        if (text.size() > 255)
            text.resize(255);
        if (!text.empty() && text.back() == u' ')
            throw Error(ErrorKind::Unsupported,
                        "column " + c.name + ": the engine cannot index text with trailing blanks yet (\"" +
                            std::get<std::string>(v) + "\")");
        // On a refused character nothing was appended for the text, and the key is abandoned
        // through the exception.
        if (const auto bad = appendGeneralSortKey(out, text, ascending)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "U+%04X", unsigned(*bad));
            throw Error(ErrorKind::Unsupported, "column " + c.name + ": the text key \"" +
                                                    std::get<std::string>(v) + "\" holds " + hex +
                                                    ", which the engine cannot sort in the General order");
        }
        return;
    }
    // Types with no case above, such as Boolean or binary columns, cannot be keyed and stop the
    // whole key.
    default:
        throw Error(ErrorKind::Unsupported, "column " + c.name +
                                                ": the engine cannot maintain an index on a " +
                                                std::string(typeName(c.type)) + " column yet");
    }
}

// One index page's type byte, its tail pointer, and its entries rebuilt in full with the shared
// prefix restored, each still ending in its row pointer (plus the child page on a node).
struct PageEntries {
    std::uint8_t type;
    std::uint32_t tail;
    std::vector<ByteVec> full;
};

// Bit b of the end mask set means an entry ends at byte b of the entry space, and the entry's
// stored bytes run from the previous end to b. Bit 0 is never read, since no entry can end at
// offset 0. Every entry after the first gets the first entry's leading prefix bytes put back.
// Example: with prefix 5, a first entry ending at bit 12 and a second ending at bit 18, the second
// is 5 + 6 = 11 bytes.
PageEntries readIndexPage(const Page& p, std::uint32_t number, const std::string& context) {
    PageEntries pe{p[0], le32(p.data() + index_page::tail), {}};
    if (pe.type != kNode && pe.type != kLeaf)
        corrupt(context + ": page " + std::to_string(number) + " is not an index page (type " +
                std::to_string(p[0]) + ")");
    const std::size_t prefix = le16(p.data() + index_page::prefixLength);
    std::size_t start = 0;
    ByteVec first;
    for (std::size_t bit = 1; bit <= kEntrySpace; ++bit) {
        if (!(p[kMaskOffset + bit / 8] & (1u << (bit % 8))))
            continue;
        ByteVec e;
        if (!pe.full.empty()) {
            if (prefix > first.size())
                corrupt(context + ": page " + std::to_string(number) +
                        " has a prefix longer than its first entry");
            e.assign(first.begin(), first.begin() + std::ptrdiff_t(prefix));
        }
        e.insert(e.end(), p.begin() + std::ptrdiff_t(kFirstEntry + start),
                 p.begin() + std::ptrdiff_t(kFirstEntry + bit));
        if (pe.full.empty())
            first = e;
        // An entry shorter than its pointer trailer (4 bytes on a leaf, 8 on a node) would leave
        // no room for its pointers.
        const std::size_t need = pe.type == kLeaf ? index_page::leafPointer : index_page::nodePointer;
        if (e.size() < need)
            corrupt(context + ": page " + std::to_string(number) + " has an index entry of " +
                    std::to_string(e.size()) + " bytes");
        pe.full.push_back(std::move(e));
        start = bit;
    }
    return pe;
}

// The key is everything before the trailer. The row pointer is a 3-byte big-endian page and a row
// byte, and on nodes a 4-byte big-endian child page follows it.
void splitEntry(const ByteVec& full, bool leaf, IndexEntry& out, std::uint32_t* child) {
    const std::size_t tail = leaf ? index_page::leafPointer : index_page::nodePointer;
    out.key.assign(full.begin(), full.end() - std::ptrdiff_t(tail));
    const std::uint8_t* p = full.data() + full.size() - tail;
    out.row = {be24(p), p[3]};
    if (child)
        *child = be32(p + 4);
}

// The inverse of splitEntry for leaves: key, 3-byte big-endian page, row byte.
ByteVec leafBytes(const IndexEntry& e) {
    ByteVec b = e.key;
    b.resize(b.size() + 4);
    putBe24(&b[b.size() - 4], e.row.page);
    b.back() = e.row.row;
    return b;
}

std::size_t commonPrefix(const ByteVec& a, const ByteVec& b) {
    std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// Splits `entries` (full bytes) into page-sized groups; returns the end index of each group.
std::vector<std::size_t> packPages(const std::vector<ByteVec>& entries, std::size_t trailer) {
    std::vector<std::size_t> ends;
    std::size_t i = 0;
    while (i < entries.size()) {
        // The size of a group is the sum of its entry sizes less the shared prefix saved on each
        // entry after the first. The prefix is capped at entry size - trailer + 3, so every entry
        // still stores its last trailer - 3 bytes (the row byte on a leaf) and gets its own end
        // bit.
        std::size_t first = i, sum = entries[i].size(), prefix = entries[i].size() - trailer + 3;
        ++i;
        while (i < entries.size()) {
            const std::size_t p =
                std::min({prefix, commonPrefix(entries[first], entries[i]), entries[i].size() - trailer + 3});
            const std::size_t newSum = sum + entries[i].size();
            // Example for leaves: three 10-byte entries sharing 6 bytes give p = min(9, 6, 9) = 6
            // and a size of 30 - 2 * 6 = 18. A group closes once the size would pass 3616, and
            // each group holds at least one entry.
            const std::size_t size = newSum - (i - first) * p;
            if (size > kEntrySpace)
                break;
            prefix = p;
            sum = newSum;
            ++i;
        }
        ends.push_back(i);
    }
    return ends;
}

// Writes entries [from, to) as one page with no tail; buildUpperLevels adds the tail afterwards.
// The prefix is worked out by the same rule as packPages, so a range packPages accepted fits. A
// page with one entry or none gets prefix 0.
void writeIndexPage(Page& page, std::uint8_t type, std::uint32_t tdefPage, std::uint32_t prev,
                    std::uint32_t next, const std::vector<ByteVec>& entries, std::size_t from, std::size_t to,
                    std::size_t trailer) {
    page.fill(0);
    setPageType(page, PageType(type));
    put32(page.data() + index_page::owner, tdefPage);
    put32(page.data() + index_page::previous, prev);
    put32(page.data() + index_page::next, next);
    std::size_t prefix = 0;
    if (to - from > 1) {
        prefix = entries[from].size() - trailer + 3;
        for (std::size_t k = from + 1; k < to; ++k)
            prefix =
                std::min({prefix, commonPrefix(entries[from], entries[k]), entries[k].size() - trailer + 3});
    }
    put16(page.data() + index_page::prefixLength, std::uint32_t(prefix));
    std::size_t pos = 0;
    // The first entry is stored whole and the rest without the shared prefix, with the end bit set
    // at the byte after each.
    for (std::size_t k = from; k < to; ++k) {
        const std::size_t skip = k == from ? 0 : prefix;
        const ByteVec& e = entries[k];
        std::copy(e.begin() + std::ptrdiff_t(skip), e.end(),
                  page.begin() + std::ptrdiff_t(kFirstEntry + pos));
        pos += e.size() - skip;
        page[kMaskOffset + pos / 8] |= std::uint8_t(1u << (pos % 8));
    }
    // An empty page reports all 3616 bytes free.
    put16(page.data() + index_page::freeSpace, std::uint32_t(kEntrySpace - pos));
}

// Intermediate levels over `level` (leaf pages with the last entry of each) until one page holds them
// all; adds their pages to `pages` and returns the root. As the engine builds them, the rightmost page of
// each level has no entry above it: the rightmost page of the level above points to it as its tail.
std::uint32_t buildUpperLevels(PageStore& store, std::uint32_t tdefPage, std::vector<std::uint32_t> level,
                               std::vector<ByteVec> levelLast, const std::function<std::uint32_t()>& takePage,
                               std::vector<std::uint32_t>& pages) {
    // A single page on a level is the root; a one-leaf index returns that leaf itself.
    while (level.size() > 1) {
        std::vector<ByteVec> nodeEntries;
        // Every page but the last gets a node entry made of its last leaf entry plus the 4-byte
        // big-endian child page. Only the first size - 1 entries of levelLast are read, so an
        // empty final page with no last entry does no harm. Example: leaves A, B, C give entries
        // for A and B, and a node page holding both has tail C.
        for (std::size_t k = 0; k + 1 < level.size(); ++k) {
            ByteVec e = levelLast[k];
            e.resize(e.size() + 4);
            putBe32(&e[e.size() - 4], level[k]);
            nodeEntries.push_back(std::move(e));
        }
        const std::vector<std::size_t> nodeEnds = packPages(nodeEntries, index_page::nodePointer);
        std::vector<std::uint32_t> nodePages;
        // All pages of the level are taken first so each page can be written with its right-hand
        // neighbour as next.
        for (std::size_t k = 0; k < nodeEnds.size(); ++k)
            nodePages.push_back(takePage());
        std::vector<ByteVec> nextLast;
        std::size_t f = 0;
        for (std::size_t k = 0; k < nodeEnds.size(); ++k) {
            const bool rightmost = k + 1 == nodeEnds.size();
            Page& page = store.writable(nodePages[k]);
            writeIndexPage(page, kNode, tdefPage, k > 0 ? nodePages[k - 1] : 0,
                           rightmost ? 0 : nodePages[k + 1], nodeEntries, f, nodeEnds[k],
                           index_page::nodePointer);
            if (rightmost)
                put32(page.data() + index_page::tail, level.back());
            // Dropping the child pointer leaves key and row pointer, which the level above carries
            // for this node page.
            ByteVec last = nodeEntries[nodeEnds[k] - 1];
            last.resize(last.size() - 4);
            nextLast.push_back(std::move(last));
            f = nodeEnds[k];
        }
        pages.insert(pages.end(), nodePages.begin(), nodePages.end());
        level = std::move(nodePages);
        levelLast = std::move(nextLast);
    }
    return level.front();
}

} // namespace

// Orders by key bytes, compared unsigned, then by row page, then by row; equal keys are told apart
// by their rows. readIndex checks and sorts by this order.
bool operator<(const IndexEntry& a, const IndexEntry& b) {
    if (a.key != b.key)
        return a.key < b.key;
    if (a.row.page != b.row.page)
        return a.row.page < b.row.page;
    return a.row.row < b.row.row;
}

// The key is the column keys joined in index column order.
ByteVec encodeIndexKey(const TableState& t, const RealIndex& index, const Row& row) {
    ByteVec key;
    for (const auto& col : index.columns) {
        const int pos = t.columnByNumber(col.number);
        if (pos < 0)
            corrupt("table " + t.name + ": index on missing column " + std::to_string(col.number));
        encodeColumnKey(key, t.def.columns[std::size_t(pos)], row[std::size_t(pos)], col.ascending);
    }
    return key;
}

// Columns the table lacks are skipped, so an index with no usable column counts as all null.
bool allKeyColumnsNull(const TableState& t, const RealIndex& index, const Row& row) {
    for (const auto& col : index.columns) {
        const int pos = t.columnByNumber(col.number);
        if (pos >= 0 && !isNull(row[std::size_t(pos)]))
            return false;
    }
    return true;
}

// A lone leaf with no neighbours, prefix 0 and all entry space free.
void initEmptyLeaf(Page& page, std::uint32_t tdefPage) {
    std::vector<ByteVec> none;
    writeIndexPage(page, kLeaf, tdefPage, 0, 0, none, 0, 0, index_page::leafPointer);
}

// Depth first from the root, so leaves and their entries come out left to right. seen catches a
// page reached twice, and depth is capped at 32 levels. Node entry keys are not checked against
// their children.
StoredIndex readIndex(PageStore& store, std::uint32_t root, const std::string& context) {
    StoredIndex out;
    std::set<std::uint32_t> seen;
    std::function<void(std::uint32_t, int)> walk = [&](std::uint32_t number, int depth) {
        if (depth > 32)
            corrupt(context + ": index tree deeper than 32 levels");
        if (!seen.insert(number).second)
            corrupt(context + ": index page " + std::to_string(number) + " is reached twice");
        const Page& page = store.page(number);
        const PageEntries pe = readIndexPage(page, number, context);
        if (pe.type == kLeaf) {
            out.leaves.push_back(number);
            out.leafCounts.push_back(pe.full.size());
            for (const auto& f : pe.full) {
                IndexEntry e;
                splitEntry(f, true, e, nullptr);
                out.entries.push_back(std::move(e));
            }
            return;
        }
        out.nodes.push_back(number);
        std::uint32_t last = 0;
        for (const auto& f : pe.full) {
            IndexEntry e;
            std::uint32_t child = 0;
            splitEntry(f, false, e, &child);
            walk(child, depth + 1);
            last = child;
        }
        // The tail is walked only if no entry already led to it, which covers pages whose last
        // entry and tail name the same child.
        if (pe.tail != 0 && pe.tail != last && !seen.count(pe.tail))
            walk(pe.tail, depth + 1);
    };
    walk(root, 0);
    // Leaves the engine linked at the end of a level but not yet into the tree above.
    for (std::size_t i = 0; i < out.leaves.size(); ++i) {
        // out.leaves grows while this loop runs, so a chain of several unlinked leaves is followed
        // to its end; each one counts as depth 1.
        const std::uint32_t next = le32(store.page(out.leaves[i]).data() + index_page::next);
        if (next != 0 && !seen.count(next) && next < store.pageCount() &&
            isPageType(store.page(next), PageType::IndexLeaf))
            walk(next, 1);
    }
    // A walk order that is out of order is sorted here and flagged. IndexAppender and writeIndex
    // then keep none of the old leaves as they lie.
    if (!std::is_sorted(out.entries.begin(), out.entries.end())) {
        std::sort(out.entries.begin(), out.entries.end());
        out.reordered = true;
    }
    return out;
}

std::vector<IndexEntry> seekIndex(PageStore& store, std::uint32_t root, const ByteVec& prefix,
                                  const std::string& context) {
    auto startsWith = [&](const ByteVec& key) {
        return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
    };
    // Down the tree to the first leaf that can hold the prefix.
    std::uint32_t page = root;
    std::set<std::uint32_t> seen;
    // Each page is added to seen on the way down, including the leaf where the descent stops, so
    // the leaf scan below also detects a chain that runs back into it.
    for (int depth = 0;; ++depth) {
        if (depth > 32 || !seen.insert(page).second)
            corrupt(context + ": index tree loops");
        const PageEntries pe = readIndexPage(store.page(page), page, context);
        if (pe.type == kLeaf)
            break;
        // The first child whose last key reaches the prefix, else the tail (the level's rightmost page).
        std::uint32_t next = 0;
        for (const auto& f : pe.full) {
            IndexEntry e;
            std::uint32_t child = 0;
            splitEntry(f, false, e, &child);
            // A child is taken if its last key, cut to the prefix length, is not below the prefix.
            // Example: for prefix 7F 41, a key 7F 40 ... cuts to 7F 40 and is skipped, while 7F 41
            // 01 ... cuts to 7F 41 and is taken. An empty prefix takes the first child and so
            // returns the whole index.
            if (!(ByteVec(e.key.begin(),
                          e.key.begin() + std::ptrdiff_t(std::min(e.key.size(), prefix.size()))) < prefix)) {
                next = child;
                break;
            }
        }
        if (next == 0)
            next = pe.tail;
        // A node without a tail falls back to its last entry's child; a node with neither gives an
        // empty result.
        if (next == 0 && !pe.full.empty()) {
            IndexEntry e;
            splitEntry(pe.full.back(), false, e, &next);
        }
        if (next == 0)
            return {};
        page = next;
    }
    // Along the leaves while keys carry the prefix.
    std::vector<IndexEntry> out;
    while (page != 0) {
        if (seen.size() > store.pageCount() + 1)
            corrupt(context + ": leaf chain loops");
        const Page& p = store.page(page);
        const PageEntries pe = readIndexPage(p, page, context);
        if (pe.type != kLeaf)
            corrupt(context + ": leaf chain reaches page " + std::to_string(page) + " which is no leaf");
        // Leaf entries below the prefix are passed over, and the first entry above it ends the
        // scan. A key shorter than the prefix but matching it so far sorts below it.
        bool past = false;
        for (const auto& f : pe.full) {
            IndexEntry e;
            splitEntry(f, true, e, nullptr);
            if (startsWith(e.key))
                out.push_back(std::move(e));
            else if (!(e.key < prefix))
                past = true;
            if (past)
                break;
        }
        if (past)
            break;
        page = le32(p.data() + index_page::next);
        if (page != 0 && !seen.insert(page).second)
            corrupt(context + ": leaf chain loops");
    }
    return out;
}

IndexAppender::IndexAppender(PageStore& store, std::uint32_t tdefPage, std::uint32_t root,
                             const std::string& context)
    : store_(store), tdefPage_(tdefPage) {
    const StoredIndex old = readIndex(store, root, context);
    // An unusable appender keeps no state; the caller has to write the index another way.
    if (old.reordered || old.leaves.empty()) {
        usable_ = false;
        return;
    }
    entryCount_ = std::uint32_t(old.entries.size());
    // Every leaf but the last stays; the last is filled again from its first entry.
    std::size_t pos = 0;
    for (std::size_t k = 0; k + 1 < old.leaves.size(); ++k) {
        pos += old.leafCounts[k];
        leafPages_.push_back(old.leaves[k]);
        lastOfLeaf_.push_back(leafBytes(old.entries[pos - 1]));
    }
    currentPage_ = old.leaves.back();
    reusable_ = old.nodes;
    // The old last leaf's entries are re-appended to rebuild the packing state, and entryCount_ is
    // lowered for each so the total stays put. Example: leaf counts 3, 3, 2 keep the first two
    // leaves, re-append entries 6 and 7, and entryCount_ goes 8, 6, 8.
    for (std::size_t k = pos; k < old.entries.size(); ++k) {
        --entryCount_; // counted again as it is appended
        append(old.entries[k]);
    }
    // From here on appended_ counts only the caller's entries.
    appended_ = 0;
}

// Old node pages are handed out first, in order, and only then new pages, which are recorded in
// added_.
std::uint32_t IndexAppender::takePage() {
    if (nextReuse_ < reusable_.size())
        return reusable_[nextReuse_++];
    const std::uint32_t page = store_.allocate();
    added_.push_back(page);
    return page;
}

// The next leaf's page is taken before this one is written, so its next pointer is right; its
// previous pointer is the last closed leaf.
void IndexAppender::closeLeaf() {
    const std::uint32_t next = takePage();
    writeIndexPage(store_.writable(currentPage_), kLeaf, tdefPage_,
                   leafPages_.empty() ? 0 : leafPages_.back(), next, current_, 0, current_.size(),
                   index_page::leafPointer);
    leafPages_.push_back(currentPage_);
    lastOfLeaf_.push_back(std::move(current_.back()));
    current_.clear();
    currentPage_ = next;
}

// append does no sorting, so the leaves stay in order only if each entry sorts after the ones
// before it.
void IndexAppender::append(IndexEntry entry) {
    ByteVec bytes = leafBytes(entry);
    constexpr std::size_t trailer = index_page::leafPointer;
    // The same greedy packing as packPages: the page's shared prefix shrinks as entries join it.
    if (!current_.empty()) {
        const std::size_t p =
            std::min({prefix_, commonPrefix(current_.front(), bytes), bytes.size() - trailer + 3});
        const std::size_t newSum = sum_ + bytes.size();
        // current_.size() here matches (i - first) in packPages, because the new entry is not in
        // current_ yet. Example: two entries with sum 20, and a new 10-byte one sharing 8 bytes
        // with the first, give p = min(6, 8, 9) = 6 and 30 - 2 * 6 = 18, so the entry joins.
        if (newSum - current_.size() * p > kEntrySpace) {
            closeLeaf();
        } else {
            prefix_ = p;
            sum_ = newSum;
        }
    }
    // A new or just-closed page starts with this entry alone: its prefix cap and its size only.
    if (current_.empty()) {
        prefix_ = bytes.size() - trailer + 3;
        sum_ = bytes.size();
    }
    current_.push_back(std::move(bytes));
    last_ = std::move(entry);
    hasLast_ = true;
    ++entryCount_;
    ++appended_;
}

std::uint32_t IndexAppender::finish(std::vector<std::uint32_t>& added, std::vector<std::uint32_t>& freed) {
    writeIndexPage(store_.writable(currentPage_), kLeaf, tdefPage_,
                   leafPages_.empty() ? 0 : leafPages_.back(), 0, current_, 0, current_.size(),
                   index_page::leafPointer);
    leafPages_.push_back(currentPage_);
    // The open leaf is written as the last one (next 0) even when empty, but then gives no last
    // entry.
    if (!current_.empty())
        lastOfLeaf_.push_back(current_.back());
    std::vector<std::uint32_t> pages;
    const std::uint32_t root = buildUpperLevels(
        store_, tdefPage_, leafPages_, lastOfLeaf_, [this] { return takePage(); }, pages);
    added = added_;
    // Old node pages that were never handed out are returned as freed.
    freed.assign(reusable_.begin() + std::ptrdiff_t(std::min(nextReuse_, reusable_.size())), reusable_.end());
    return root;
}

std::uint32_t writeIndex(PageStore& store, std::uint32_t tdefPage, const StoredIndex& old,
                         const std::vector<IndexEntry>& entries, std::vector<std::uint32_t>& pages,
                         std::vector<std::uint32_t>& freed) {
    // Leaves before the first change stay as they are.
    std::size_t keep = 0, pos = 0;
    // Leaves stay only while their entries match the new list entry for entry, and the old last
    // leaf is never kept. A reordered old index keeps none.
    while (!old.reordered && keep + 1 < old.leaves.size()) {
        const std::size_t n = old.leafCounts[keep];
        if (pos + n > entries.size())
            break;
        bool same = true;
        for (std::size_t k = 0; k < n && same; ++k) {
            const IndexEntry& a = old.entries[pos + k];
            const IndexEntry& b = entries[pos + k];
            same = a.key == b.key && a.row.page == b.row.page && a.row.row == b.row.row;
        }
        if (!same)
            break;
        pos += n;
        ++keep;
    }
    // The last kept leaf must be followed by a rewritten one so its next pointer stays right.
    while (keep > 0 && pos == entries.size()) {
        --keep;
        pos -= old.leafCounts[keep];
    }
    // The first reusable page is the old leaf right after the last kept one, the page that leaf's
    // next pointer already names; the first new leaf takes it.
    std::vector<std::uint32_t> reusable(old.leaves.begin() + std::ptrdiff_t(keep), old.leaves.end());
    reusable.insert(reusable.end(), old.nodes.begin(), old.nodes.end());
    std::size_t nextReuse = 0;
    auto takePage = [&]() {
        if (nextReuse < reusable.size())
            return reusable[nextReuse++];
        return store.allocate();
    };

    std::vector<ByteVec> leafEntries;
    leafEntries.reserve(entries.size() - pos);
    for (std::size_t k = pos; k < entries.size(); ++k)
        leafEntries.push_back(leafBytes(entries[k]));
    // With keep = 0 and no entries, packPages returns nothing.
    std::vector<std::size_t> ends = packPages(leafEntries, index_page::leafPointer);
    if (ends.empty() && keep == 0)
        ends.push_back(0); // an empty index still has one (empty) leaf

    // Every leaf in order with its last entry, for the level above.
    std::vector<std::uint32_t> leafPages(old.leaves.begin(), old.leaves.begin() + std::ptrdiff_t(keep));
    std::vector<ByteVec> lastOfLeaf;
    {
        // Last entry of each kept leaf, found through the running leaf counts.
        std::size_t p = 0;
        for (std::size_t k = 0; k < keep; ++k) {
            p += old.leafCounts[k];
            lastOfLeaf.push_back(leafBytes(old.entries[p - 1]));
        }
    }
    std::vector<std::uint32_t> newLeaves;
    // All new leaf pages are taken before any is written, so prev and next can be filled in: old
    // leaves from keep on first, then old nodes, then new pages.
    for (std::size_t k = 0; k < ends.size(); ++k)
        newLeaves.push_back(takePage());
    std::size_t from = 0;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        // The first new leaf points back to the last kept leaf.
        const std::uint32_t prev = k > 0 ? newLeaves[k - 1] : (keep > 0 ? leafPages.back() : 0);
        const std::uint32_t next = k + 1 < ends.size() ? newLeaves[k + 1] : 0;
        writeIndexPage(store.writable(newLeaves[k]), kLeaf, tdefPage, prev, next, leafEntries, from, ends[k],
                       index_page::leafPointer);
        // The single empty leaf of an empty index gives no last entry.
        if (ends[k] > from)
            lastOfLeaf.push_back(leafEntries[ends[k] - 1]);
        from = ends[k];
    }
    leafPages.insert(leafPages.end(), newLeaves.begin(), newLeaves.end());
    pages = leafPages;

    // pages ends up listing every page of the new tree, kept leaves and new node pages included;
    // freed gets the old pages left over.
    const std::uint32_t root = buildUpperLevels(store, tdefPage, leafPages, lastOfLeaf, takePage, pages);
    freed.assign(reusable.begin() + std::ptrdiff_t(std::min(nextReuse, reusable.size())), reusable.end());
    return root;
}

} // namespace jet::detail
