#pragma once

// The Jet 4.0 file layout the engine reads and writes: page types and the byte offsets inside each kind
// of page. jet/doc/format.md describes the same layout in prose, with what the engine's own files show
// where the published notes differ. All numbers are little-endian unless an entry says otherwise.

#include <cstddef>
#include <cstdint>

namespace jet::detail {

constexpr std::size_t kPageSize = 4096;

// Byte 0 of every page.
enum class PageType : std::uint8_t {
    Database = 0x00,        // page 0: signature, version, the masked region
    Data = 0x01,            // table rows, long values, usage map rows
    TableDefinition = 0x02, // a table's columns and indexes, chained over several pages when long
    IndexNode = 0x03,       // an intermediate index page
    IndexLeaf = 0x04,       // an index leaf page
    UsageMap = 0x05,        // the bits of a type 1 usage map
};

// Byte 1 of every page the engine writes (it means nothing known; Access writes 1).
constexpr std::uint8_t kPageMarker = 0x01;

template <class P>
constexpr bool isPageType(const P& page, PageType type) {
    return page[0] == std::uint8_t(type);
}
// Writes the type and the marker byte at the start of a page.
template <class P>
constexpr void setPageType(P& page, PageType type) {
    page[0] = std::uint8_t(type);
    page[1] = kPageMarker;
}

// Data pages (and long value pages, which carry "LVAL" instead of an owning table).
namespace data_page {
constexpr std::size_t freeSpace = 2; // u16
constexpr std::size_t owner = 4;     // u32: the table definition page, or kLvalMarker
constexpr std::size_t rowCount = 12; // u16
constexpr std::size_t rowOffsets = 14;
// Row offset table entries: offset in the low 13 bits. 0x4000 alone marks a pointer to a row moved to
// another page, 0x8000 alone the moved row itself, both a deleted row.
constexpr std::uint16_t rowDeleted = 0x8000;
constexpr std::uint16_t rowPointer = 0x4000;
constexpr std::uint16_t rowOffsetMask = 0x1FFF;
constexpr std::uint32_t lvalMarker = 0x4C41564C; // "LVAL"
constexpr int maxRows = 255;
} // namespace data_page

// Table definition pages. A long definition continues on further pages from byte 8 on.
namespace tdef {
constexpr std::size_t freeSpace = 2;          // u16
constexpr std::size_t nextPage = 4;           // u32, 0 on the last page
constexpr std::size_t continuation = 8;       // where the definition goes on in a further page
constexpr std::size_t length = 8;             // u32: bytes of the definition after this field
constexpr std::size_t magic = 12;             // u32
constexpr std::size_t rowCount = 16;          // u32
constexpr std::size_t autoNumber = 20;        // u32: the last number handed out
constexpr std::size_t autoNumberFlag = 24;    // 1 in the tables the engine creates
constexpr std::size_t tableType = 40;         // 'N' user table, 'S' system table
constexpr std::size_t maxColumns = 41;        // u16
constexpr std::size_t variableColumns = 43;   // u16
constexpr std::size_t columnCount = 45;       // u16
constexpr std::size_t logicalIndexCount = 47; // u32
constexpr std::size_t realIndexCount = 51;    // u32
constexpr std::size_t usedPages = 55;         // u32 row pointer to the usage map of the data pages
constexpr std::size_t freePages = 59;         // u32 row pointer to the map of data pages with room
constexpr std::size_t realIndexCounts = 63;   // 12 bytes per physical index, the entry count at +4
constexpr std::size_t realIndexCountEntry = 12;
constexpr std::uint32_t magicValue = 1625;
constexpr std::uint8_t userTable = 0x4E;
constexpr std::uint8_t systemTable = 0x53;
} // namespace tdef

// A column descriptor in the table definition (25 bytes each).
namespace column_entry {
constexpr std::size_t size = 25;
constexpr std::size_t type = 0;
constexpr std::size_t magic = 1;         // u32, the table magic
constexpr std::size_t number = 5;        // u16
constexpr std::size_t variableIndex = 7; // u16
constexpr std::size_t columnIndex = 9;   // u16
constexpr std::size_t sortOrder = 11;    // u16 (0x0409 General); for Decimal precision and scale
constexpr std::size_t precision = 11;
constexpr std::size_t scale = 12;
constexpr std::size_t flags = 15;       // 0x01 fixed length, 0x02 may be null, 0x04 auto-number
constexpr std::size_t compressed = 16;  // bit 0: Unicode compression
constexpr std::size_t fixedOffset = 21; // u16
constexpr std::size_t length = 23;      // u16
constexpr std::uint8_t fixedLength = 0x01;
constexpr std::uint8_t nullable = 0x02;
constexpr std::uint8_t autoNumber = 0x04;
constexpr std::uint16_t generalSortOrder = 0x0409;
} // namespace column_entry

// A physical index entry in the table definition (52 bytes each).
namespace real_index_entry {
constexpr std::size_t size = 52;
constexpr std::size_t magic = 0;
constexpr std::size_t columns = 4; // ten slots of 3 bytes: u16 column number (0xFFFF unused), order
constexpr std::size_t columnSlot = 3;
constexpr int columnSlots = 10;
constexpr std::size_t usedPages = 34; // u32 row pointer to the index's usage map
constexpr std::size_t rootPage = 38;  // u32
constexpr std::size_t flags = 46;     // 0x01 unique, 0x02 ignore nulls, 0x08 required
constexpr std::uint16_t noColumn = 0xFFFF;
constexpr std::uint8_t ascending = 0x01;
constexpr std::uint8_t unique = 0x01;
constexpr std::uint8_t ignoreNulls = 0x02;
constexpr std::uint8_t required = 0x08;
} // namespace real_index_entry

// A logical index entry in the table definition (28 bytes each).
namespace logical_index_entry {
constexpr std::size_t size = 28;
constexpr std::size_t magic = 0;
constexpr std::size_t number = 4;
constexpr std::size_t realIndex = 8;
constexpr std::size_t relatedTableType = 12;
constexpr std::size_t relatedIndex = 13;
constexpr std::size_t relatedTablePage = 17;
constexpr std::size_t cascadeUpdates = 21;
constexpr std::size_t cascadeDeletes = 22;
constexpr std::size_t type = 23; // 1 primary key, 2 foreign key
constexpr std::uint8_t primaryKey = 1;
} // namespace logical_index_entry

// Index pages, leaves and intermediate nodes alike. Entry keys and the row and child pointers after
// them are big-endian, so entries sort as plain bytes.
namespace index_page {
constexpr std::size_t freeSpace = 2;     // u16
constexpr std::size_t owner = 4;         // u32 table definition page
constexpr std::size_t previous = 12;     // u32 page of the same level
constexpr std::size_t next = 16;         // u32
constexpr std::size_t tail = 20;         // u32 (nodes): the rightmost page of the level below
constexpr std::size_t prefixLength = 24; // u16: bytes every entry after the first shares with it
constexpr std::size_t entryEndMask = 27; // one bit per byte of entry space: set where an entry ends
constexpr std::size_t entryEndMaskSize = 453;
constexpr std::size_t firstEntry = entryEndMask + entryEndMaskSize; // 480
constexpr std::size_t entrySpace = kPageSize - firstEntry;          // 3616
constexpr std::size_t leafPointer = 4; // 3-byte page, 1-byte row after a leaf entry's key
constexpr std::size_t nodePointer = 8; // the row pointer, then a 4-byte child page
} // namespace index_page

// Usage maps: a row on a data page. Type 0 holds a start page and a bitmap inline; type 1 holds pointers
// to UsageMap pages, each covering (kPageSize - 4) * 8 pages from its position in the list.
namespace usage_map {
constexpr std::size_t rowSize = 69; // the size the engine gives every map row
constexpr std::uint8_t inlineType = 0x00;
constexpr std::uint8_t pagesType = 0x01;
constexpr std::size_t inlineStart = 1; // u32 first page the bitmap covers
constexpr std::size_t inlineBits = 5;
constexpr std::size_t pointers = 1;      // u32 each, 0 for none
constexpr std::size_t pointerCount = 17; // in a row of rowSize bytes
constexpr std::size_t pageBits = 4;      // where the bitmap starts on a UsageMap page
constexpr std::uint32_t pagesPerMapPage = (kPageSize - pageBits) * 8;
} // namespace usage_map

// The database-wide page map: row 0 of page 1, a usage map in which a set bit means free.
constexpr std::uint32_t kGlobalMapPage = 1;
// The system catalog MSysObjects always starts on page 2.
constexpr std::uint32_t kCatalogPage = 2;

} // namespace jet::detail
