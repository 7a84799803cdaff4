#pragma once

#include "bytes.h"
#include "jet/schema.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet::detail {

// A pointer to a row as the file writes it: row number in the low byte, page number above.
struct RowPointer {
    std::uint32_t page = 0;
    std::uint8_t row = 0;
    static RowPointer decode(std::uint32_t raw) { return {raw >> 8, std::uint8_t(raw & 0xFF)}; }
    std::uint32_t encode() const { return (page << 8) | row; }
    bool null() const { return page == 0 && row == 0; }
};

// A physical index: the B-tree that one or more logical indexes share.
struct RealIndex {
    struct Column {
        std::uint16_t number = 0;
        bool ascending = true;
    };
    std::vector<Column> columns;
    RowPointer usedPages;         // usage map of the index's pages
    std::uint32_t rootPage = 0;   // first_dp
    std::uint8_t flags = 0;       // 0x01 unique, 0x02 ignore nulls, 0x08 required
    std::uint32_t entryCount = 0; // kept by the engine in the table definition's index block
    std::uint32_t magic = 1923;
};

struct LogicalIndex {
    std::uint32_t number = 0;
    std::uint32_t realIndex = 0;
    std::uint8_t relatedTableType = 0;
    std::uint32_t relatedIndex = 0xFFFFFFFF;
    std::uint32_t relatedTablePage = 0;
    std::uint8_t cascadeUpdates = 0;
    std::uint8_t cascadeDeletes = 0;
    std::uint8_t type = 0; // 1 primary key, 2 foreign key
    std::string name;
};

// A long value column's own page maps.
struct LongValueMaps {
    std::uint16_t column = 0;
    RowPointer usedPages;
    RowPointer freePages;
};

struct TableState {
    std::string name;
    std::uint32_t tdefPage = 0;
    std::vector<std::uint32_t> tdefPages; // the chain, first page first
    bool system = false;
    TableDefinition def;
    std::uint32_t rowCount = 0;
    std::uint32_t autoNumber = 0; // last value handed out
    std::uint16_t maxColumns = 0;
    std::uint16_t variableColumns = 0;
    RowPointer usedPages;
    RowPointer freePages;
    std::vector<RealIndex> realIndexes;
    std::vector<LogicalIndex> logicalIndexes;
    std::vector<LongValueMaps> longValueMaps;
    ByteVec headerBytes; // bytes 8..63 of the first page as read, kept when rewriting
    // The order of the column descriptors in the definition (positions in def.columns, which is kept
    // in column number order). System tables list their columns by name.
    std::vector<std::size_t> descriptorOrder;

    // Position in def.columns of the column with this column number, or -1.
    int columnByNumber(std::uint16_t number) const {
        for (std::size_t i = 0; i < def.columns.size(); ++i)
            if (def.columns[i].number == number)
                return int(i);
        return -1;
    }
    // Fixed part of a row: the end of the last fixed column.
    std::size_t fixedSize() const {
        std::size_t end = 0;
        for (const auto& c : def.columns)
            if (c.fixedLength && c.type != ColumnType::Boolean)
                end = std::max<std::size_t>(end, std::size_t(c.fixedOffset) + c.storedLength);
        return end;
    }
};

// Parses a table definition from its pages' bytes, joined (the first page whole, each further page
// from byte 8).
TableState parseTableDefinition(const ByteVec& stream, const std::string& context);
// Builds the byte stream of a table definition as parseTableDefinition reads it.
ByteVec buildTableDefinition(const TableState& table);

bool isFixedType(ColumnType type);
std::uint16_t fixedSizeOf(ColumnType type);

} // namespace jet::detail
