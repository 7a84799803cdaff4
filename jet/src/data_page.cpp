/*
 * Reads and writes rows on data pages and keeps usage maps, the bitmaps that say which pages
 * belong to a table, an index or the database as a whole. A data page holds a row count, a
 * free-space count and an offset table that grows up from the header, while row bytes are packed
 * down from the end, so row i ends where row i-1 starts. A usage map is itself a row on a data
 * page: either an inline bitmap with a start page, or a list of map pages where slot k covers
 * pagesPerMapPage pages. readUsageMap lists the set bits, setUsageMapBit flips one bit and
 * converts the form when it must, and markPagesUsedInGlobalMap keeps the database-wide map, where
 * a set bit means free. Pages are fetched again through the store after calls that allocate,
 * instead of keeping earlier references.
 */
#include "data_page.h"

#include <algorithm>
#include <set>

namespace jet::detail {

namespace {

using namespace usage_map;

// Locates a usage map row by page number and byte offset rather than by pointer, so the row can be
// found again through the store after other store calls.
struct MapRow {
    std::uint32_t page;
    std::size_t offset; // in the page
    // Length of the row's bytes; the inline bitmap is the part after inlineBits.
    std::size_t size;
};

// Checks that the pointer names a data page and an existing row at least inlineBits long, so the
// bitmap length m.size - inlineBits in the callers can never wrap around below zero.
MapRow locateMap(PageStore& store, RowPointer where, const std::string& context) {
    const Page& p = store.page(where.page);
    if (!isPageType(p, PageType::Data))
        corrupt(context + ": usage map pointer to page " + std::to_string(where.page) +
                " which is not a data page");
    const RowSlot slot = rowSlot(p, where.page, where.row);
    if (slot.bytes.size() < inlineBits)
        corrupt(context + ": usage map row on page " + std::to_string(where.page) + " is too short");
    // The offset comes from the distance between the row's bytes and the start of the page.
    return {where.page, std::size_t(slot.bytes.data() - p.data()), slot.bytes.size()};
}

} // namespace

std::uint16_t rowCountOf(const Page& page) {
    return le16(page.data() + data_page::rowCount);
}
std::uint16_t freeSpaceOf(const Page& page) {
    return le16(page.data() + data_page::freeSpace);
}

// Reads the row's start from the offset table with the flag bits masked off. Its end is the
// previous row's start, or the page end for row 0. For example, if row 0 starts at 4000 and row 1
// at 3900, row 1 is 100 bytes. The pageNumber argument only appears in error messages.
RowSlot rowSlot(const Page& page, std::uint32_t pageNumber, unsigned row) {
    const unsigned count = rowCountOf(page);
    if (row >= count || data_page::rowOffsets + 2 * std::size_t(count) > kPageSize)
        corrupt("row " + std::to_string(row) + " does not exist on page " + std::to_string(pageNumber));
    const std::uint16_t raw = le16(page.data() + data_page::rowOffsets + 2 * row);
    const std::size_t start = raw & data_page::rowOffsetMask;
    // A row ends where the row before it in the table starts (rows are stored from the end down).
    std::size_t end = kPageSize;
    if (row > 0)
        end = le16(page.data() + data_page::rowOffsets + 2 * (row - 1)) & data_page::rowOffsetMask;
    // The row must start after the offset table and must not start past its own end. A row that
    // starts beyond the previous row's start therefore fails, because the code relies on offsets
    // that fall as the row number rises.
    if (start < data_page::rowOffsets + 2 * std::size_t(count) || start > end || end > kPageSize)
        corrupt("row " + std::to_string(row) + " on page " + std::to_string(pageNumber) +
                " has an offset outside the page");
    // Only the deleted and pointer bits are kept as flags; the span covers just this row's bytes.
    return {std::uint16_t(raw & (data_page::rowDeleted | data_page::rowPointer)),
            std::span<const std::uint8_t>(page.data() + start, end - start)};
}

// Free space counts every byte after the header. Callers pass a table's definition page or
// data_page::lvalMarker as the owner, and that value is how scans tell the table's own row pages
// apart.
void initDataPage(Page& page, std::uint32_t owner) {
    page.fill(0);
    setPageType(page, PageType::Data);
    put16(page.data() + data_page::freeSpace, kPageSize - data_page::rowOffsets);
    put32(page.data() + data_page::owner, owner);
}

// A row costs its bytes plus a 2-byte offset entry. It is refused when the page already holds
// maxRows rows or free space is short, and the page is then left unchanged. The row number
// returned is the old count.
std::optional<std::uint8_t> addRow(Page& page, std::span<const std::uint8_t> bytes, std::uint16_t flags) {
    const unsigned count = rowCountOf(page);
    if (count >= data_page::maxRows)
        return std::nullopt;
    const std::size_t freeSpace = freeSpaceOf(page);
    if (bytes.size() + 2 > freeSpace)
        return std::nullopt;
    // The new row goes just below the last row's start. Deleted rows keep their space, because
    // only replaceRow repacks a page.
    const std::size_t top =
        count == 0 ? kPageSize
                   : (le16(page.data() + data_page::rowOffsets + 2 * (count - 1)) & data_page::rowOffsetMask);
    const std::size_t start = top - bytes.size();
    std::copy(bytes.begin(), bytes.end(), page.begin() + std::ptrdiff_t(start));
    // The flags are ORed into the same 16-bit entry as the offset, which is why readers mask with
    // rowOffsetMask.
    put16(page.data() + data_page::rowOffsets + 2 * count, std::uint32_t(start) | flags);
    put16(page.data() + data_page::rowCount, count + 1);
    put16(page.data() + data_page::freeSpace, std::uint32_t(freeSpace - bytes.size() - 2));
    return std::uint8_t(count);
}

// Copies every row into memory, including deleted and pointer rows with their flags, and
// substitutes the new bytes for `row`. It then rewrites the rows from the page end down in their
// original order. Row numbers do not change, so RowIds and index entries stay valid.
bool replaceRow(Page& page, unsigned row, std::span<const std::uint8_t> bytes, std::uint16_t flags) {
    const unsigned count = rowCountOf(page);
    std::vector<std::pair<std::uint16_t, ByteVec>> rows;
    std::size_t total = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (i == row) {
            rows.emplace_back(flags, ByteVec(bytes.begin(), bytes.end()));
        } else {
            // The page number 0 passed here only shows up in an error message if the slot is
            // damaged.
            const RowSlot s = rowSlot(page, 0, i);
            rows.emplace_back(s.flags, ByteVec(s.bytes.begin(), s.bytes.end()));
        }
        total += rows.back().second.size();
    }
    // The size check comes before any write, so returning false leaves the page as it was.
    if (data_page::rowOffsets + 2 * std::size_t(count) + total > kPageSize)
        return false;
    std::size_t top = kPageSize;
    for (unsigned i = 0; i < count; ++i) {
        const auto& b = rows[i].second;
        top -= b.size();
        std::copy(b.begin(), b.end(), page.begin() + std::ptrdiff_t(top));
        put16(page.data() + data_page::rowOffsets + 2 * i, std::uint32_t(top) | rows[i].first);
    }
    // Zeroes the gap between the offset table and the lowest row, clearing bytes that a shorter
    // replacement left behind.
    std::fill(page.begin() + std::ptrdiff_t(data_page::rowOffsets + 2 * count),
              page.begin() + std::ptrdiff_t(top), 0);
    // Free space is worked out again from the packed layout instead of being adjusted.
    put16(page.data() + data_page::freeSpace, std::uint32_t(top - data_page::rowOffsets - 2 * count));
    return true;
}

void markRowDeleted(Page& page, unsigned row) {
    // Both flags, as the engine marks a deleted row: readers that look at either one skip it.
    const std::uint16_t raw = le16(page.data() + data_page::rowOffsets + 2 * row);
    put16(page.data() + data_page::rowOffsets + 2 * row, raw | data_page::rowDeleted | data_page::rowPointer);
}

// A null pointer yields an empty list. In the inline form, bit i stands for page start + i; for
// example, with start 64 and bit 3 of the first byte set, page 67 is listed. In the map-page form,
// bit i of the page in slot k stands for page k * pagesPerMapPage + i.
std::vector<std::uint32_t> readUsageMap(PageStore& store, RowPointer where, const std::string& context) {
    std::vector<std::uint32_t> pages;
    if (where.null())
        return pages;
    const MapRow m = locateMap(store, where, context);
    const Page& p = store.page(m.page);
    const std::uint8_t* row = p.data() + m.offset;
    if (row[0] == inlineType) {
        const std::uint32_t start = le32(row + inlineStart);
        for (std::size_t i = 0; i < (m.size - inlineBits) * 8; ++i)
            if (row[inlineBits + i / 8] & (1u << (i % 8)))
                pages.push_back(start + std::uint32_t(i));
    } else if (row[0] == pagesType) {
        // The number of map-page slots follows from the row's length.
        const std::size_t count = (m.size - pointers) / 4;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t mapPage = le32(row + pointers + 4 * k);
            // An empty slot means no pages in that range are set.
            if (mapPage == 0)
                continue;
            const Page& mp = store.page(mapPage);
            if (!isPageType(mp, PageType::UsageMap))
                corrupt(context + ": usage map page " + std::to_string(mapPage) + " has type " +
                        std::to_string(mp[0]) + " instead of 5");
            for (std::uint32_t i = 0; i < pagesPerMapPage; ++i)
                if (mp[pageBits + i / 8] & (1u << (i % 8)))
                    pages.push_back(std::uint32_t(k) * pagesPerMapPage + i);
        }
    } else {
        corrupt(context + ": usage map of unknown type " + std::to_string(row[0]));
    }
    return pages;
}

// Sets or clears one page's bit. Clearing a page that the map cannot represent is a no-op. Setting
// such a page moves or rewrites the map: the inline form is kept when the start can be moved, and
// is otherwise converted to map pages.
void setUsageMapBit(PageStore& store, RowPointer where, std::uint32_t page, bool on) {
    const MapRow m = locateMap(store, where, "usage map");
    Page& p = store.writable(m.page);
    std::uint8_t* row = p.data() + m.offset;
    if (row[0] == inlineType) {
        std::uint32_t start = le32(row + inlineStart);
        const std::uint32_t bits = std::uint32_t(m.size - inlineBits) * 8;
        // In range: flip the bit in place and return.
        if (page >= start && page < start + bits) {
            if (on)
                row[inlineBits + (page - start) / 8] |= std::uint8_t(1u << ((page - start) % 8));
            else
                row[inlineBits + (page - start) / 8] &= std::uint8_t(~(1u << ((page - start) % 8)));
            return;
        }
        if (!on)
            return;
        // Out of range: move the window when every page still fits, else switch to a type 1 map.
        std::vector<std::uint32_t> pages = readUsageMap(store, where, "usage map");
        pages.push_back(page);
        const auto [lo, hi] = std::minmax_element(pages.begin(), pages.end());
        // The window start is rounded down to a multiple of 8, so the bits stay byte-aligned. For
        // example, with pages {100, 130} the start becomes 96, and the window fits when 130 - 96
        // is below the map's bit count.
        if (m.size == rowSize && *hi - (*lo & ~7u) < bits) {
            Page& again = store.writable(m.page);
            row = again.data() + m.offset;
            start = *lo & ~7u;
            // Clears the start field and the bitmap before the new start and the bits are written
            // again.
            std::fill(row + inlineStart, row + m.size, 0);
            put32(row + inlineStart, start);
            for (auto pg : pages)
                row[inlineBits + (pg - start) / 8] |= std::uint8_t(1u << ((pg - start) % 8));
            return;
        }
        if (m.size != rowSize)
            throw Error(ErrorKind::Unsupported, "usage map row of unusual size " + std::to_string(m.size));
        // The highest page decides the last slot needed; a slot past pointerCount cannot be
        // expressed.
        if (*hi / pagesPerMapPage >= pointerCount)
            throw Error(ErrorKind::Unsupported, "database too large for its usage maps");
        // Allocate the map pages first (this may change the page count), then rewrite the row.
        std::uint32_t mapPages[pointerCount] = {};
        for (auto pg : pages) {
            const std::size_t k = pg / pagesPerMapPage;
            // Each map page is allocated when the first listed page falls in its range, and every
            // later page in that range reuses it.
            if (mapPages[k] == 0) {
                mapPages[k] = store.allocate();
                setPageType(store.writable(mapPages[k]), PageType::UsageMap);
            }
            Page& mp = store.writable(mapPages[k]);
            const std::uint32_t i = pg % pagesPerMapPage;
            mp[pageBits + i / 8] |= std::uint8_t(1u << (i % 8));
        }
        Page& again = store.writable(m.page);
        row = again.data() + m.offset;
        // Unused slots stay zero, which readUsageMap skips.
        std::fill(row, row + m.size, 0);
        row[0] = pagesType;
        for (std::size_t k = 0; k < pointerCount; ++k)
            put32(row + pointers + 4 * k, mapPages[k]);
        return;
    }
    if (row[0] != pagesType)
        corrupt("usage map of unknown type " + std::to_string(row[0]));
    // Map-page form: slot k must exist in the row.
    const std::size_t k = page / pagesPerMapPage;
    if (k >= (m.size - pointers) / 4)
        throw Error(ErrorKind::Unsupported, "database too large for its usage maps");
    std::uint32_t mapPage = le32(row + pointers + 4 * k);
    // Clearing a bit under an absent map page changes nothing, because an absent page lists no
    // pages. Setting one allocates the page and records it in slot k.
    if (mapPage == 0) {
        if (!on)
            return;
        mapPage = store.allocate();
        setPageType(store.writable(mapPage), PageType::UsageMap);
        Page& again = store.writable(m.page);
        put32(again.data() + m.offset + pointers + 4 * k, mapPage);
    }
    Page& mp = store.writable(mapPage);
    const std::uint32_t i = page % pagesPerMapPage;
    if (on)
        mp[pageBits + i / 8] |= std::uint8_t(1u << (i % 8));
    else
        mp[pageBits + i / 8] &= std::uint8_t(~(1u << (i % 8)));
}

// Runs when pages at or past firstNew exist. An inline map that starts at page 0 and covers the
// whole file is updated in place. Otherwise the map is rebuilt as map pages, keeping the free
// pages below firstNew that the old map recorded.
void markPagesUsedInGlobalMap(PageStore& store, std::uint32_t firstNew) {
    const RowPointer where{kGlobalMapPage, 0};
    if (store.pageCount() <= firstNew)
        return;
    MapRow m = locateMap(store, where, "the database page map");
    std::uint8_t* row = store.writable(m.page).data() + m.offset;
    auto setBit = [](std::uint8_t* bits, std::uint32_t i, bool on) {
        if (on)
            bits[i / 8] |= std::uint8_t(1u << (i % 8));
        else
            bits[i / 8] &= std::uint8_t(~(1u << (i % 8)));
    };
    if (row[0] == inlineType) {
        const std::uint32_t start = le32(row + inlineStart);
        const std::uint32_t bits = std::uint32_t(m.size - inlineBits) * 8;
        // Requires start 0, because the page number p is used directly as the bit index.
        if (start == 0 && store.pageCount() <= bits) {
            for (std::uint32_t p = firstNew; p < store.pageCount(); ++p)
                setBit(row + inlineBits, p, false);
            return;
        }
        if (m.size != rowSize)
            throw Error(ErrorKind::Unsupported, "the database page map has an unusual size");
        // Too many pages for the inline map: move its free pages into map pages.
        std::vector<std::uint32_t> freePages;
        // Only pages below firstNew keep their free bit; pages from firstNew on are new and in
        // use. The list comes out ascending, which the binary_search below relies on.
        for (std::uint32_t i = 0; i < bits; ++i)
            if ((row[inlineBits + i / 8] & (1u << (i % 8))) && start + i < firstNew)
                freePages.push_back(start + i);
        std::vector<std::uint32_t> mapPages;
        // pageCount() is read again on each pass. The allocated map pages grow the file, so the
        // loop keeps going until the pages also cover themselves, plus one page.
        while (std::uint64_t(mapPages.size()) * pagesPerMapPage < std::uint64_t(store.pageCount()) + 1) {
            if (mapPages.size() >= pointerCount)
                throw Error(ErrorKind::Unsupported, "database too large for its page map");
            mapPages.push_back(store.allocate());
        }
        for (std::size_t k = 0; k < mapPages.size(); ++k) {
            Page& mp = store.writable(mapPages[k]);
            mp.fill(0);
            setPageType(mp, PageType::UsageMap);
            for (std::uint32_t i = 0; i < pagesPerMapPage; ++i) {
                const std::uint32_t page = std::uint32_t(k) * pagesPerMapPage + i;
                // Pages past the end of the file and the free pages recorded earlier are free.
                // Every other page, the new map pages included, is marked used.
                const bool isFree =
                    page >= store.pageCount() || std::binary_search(freePages.begin(), freePages.end(), page);
                setBit(mp.data() + pageBits, i, isFree);
            }
        }
        row = store.writable(m.page).data() + m.offset;
        std::fill(row, row + m.size, 0);
        row[0] = pagesType;
        for (std::size_t k = 0; k < mapPages.size(); ++k)
            put32(row + pointers + 4 * k, mapPages[k]);
        return;
    }
    if (row[0] != pagesType)
        corrupt("the database page map has unknown type " + std::to_string(row[0]));
    // The loop bound reads pageCount() on each pass, so a map page allocated inside the loop is
    // itself reached later and marked used.
    for (std::uint32_t p = firstNew; p < store.pageCount(); ++p) {
        const std::size_t k = p / pagesPerMapPage;
        if (k >= (m.size - pointers) / 4)
            throw Error(ErrorKind::Unsupported, "database too large for its page map");
        std::uint32_t mapPage = le32(store.page(m.page).data() + m.offset + pointers + 4 * k);
        if (mapPage == 0) {
            // A new map page: everything it covers is free but the pages that exist.
            mapPage = store.allocate();
            Page& mp = store.writable(mapPage);
            // A new map page starts with every bit set, meaning free, and then only existing pages
            // have their bit cleared.
            mp.fill(0xFF);
            setPageType(mp, PageType::UsageMap);
            mp[2] = mp[3] = 0;
            put32(store.writable(m.page).data() + m.offset + pointers + 4 * k, mapPage);
        }
        setBit(store.writable(mapPage).data() + pageBits, p % pagesPerMapPage, false);
    }
}

// Adds an all-zero map row, which lists no pages. mapPage is updated by reference when a new page
// is needed, so the caller's next call fills that page. The new page gets owner 0, which no
// table's definition page matches.
RowPointer createUsageMap(PageStore& store, std::uint32_t& mapPage) {
    std::uint8_t row[rowSize] = {};
    if (mapPage != 0) {
        Page& p = store.writable(mapPage);
        if (auto r = addRow(p, row))
            return {mapPage, *r};
    }
    mapPage = store.allocate();
    Page& p = store.writable(mapPage);
    initDataPage(p, 0);
    auto r = addRow(p, row);
    return {mapPage, *r};
}

} // namespace jet::detail
