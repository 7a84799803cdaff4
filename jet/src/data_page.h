#pragma once

#include "format.h"
#include "page_store.h"
#include "table_state.h"

#include <optional>
#include <span>

namespace jet::detail {

// Data pages and long value pages (layout in format.h): the row offset table grows up from the header,
// rows grow down from the end of the page.
struct RowSlot {
    std::uint16_t flags = 0; // data_page::rowDeleted / rowPointer as stored
    std::span<const std::uint8_t> bytes;
};

std::uint16_t rowCountOf(const Page& page);
std::uint16_t freeSpaceOf(const Page& page);
// The bytes of row `row` on the page (checked against the page bounds).
RowSlot rowSlot(const Page& page, std::uint32_t pageNumber, unsigned row);
void initDataPage(Page& page, std::uint32_t owner);
// Appends a row; returns its row number, or nothing when it does not fit.
std::optional<std::uint8_t> addRow(Page& page, std::span<const std::uint8_t> bytes, std::uint16_t flags = 0);
// Replaces the bytes of an existing row, repacking the page. Returns false when it does not fit.
bool replaceRow(Page& page, unsigned row, std::span<const std::uint8_t> bytes, std::uint16_t flags);
void markRowDeleted(Page& page, unsigned row);

// Usage maps: which pages belong to a table, an index or a long value column.
class PageStore;
std::vector<std::uint32_t> readUsageMap(PageStore& store, RowPointer where, const std::string& context);
void setUsageMapBit(PageStore& store, RowPointer where, std::uint32_t page, bool on);
// The database-wide map on page 1 (row 0): a set bit marks a free page, and pages past the end of
// the file count as free. Records every page from `firstNew` to the end of the file as used, switching
// the map to map pages (type 1) when the file outgrows the inline form.
void markPagesUsedInGlobalMap(PageStore& store, std::uint32_t firstNew);

// A new usage map row (type 0, empty) on `mapPage`, or on a new page when it is full.
RowPointer createUsageMap(PageStore& store, std::uint32_t& mapPage);

} // namespace jet::detail
