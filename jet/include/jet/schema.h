#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

// Column type codes as they appear in the table definition.
enum class ColumnType : std::uint8_t {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03, // 16-bit
    Long = 0x04,    // 32-bit
    Money = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09, // up to 255 bytes
    Text = 0x0A,   // up to 255 characters
    Ole = 0x0B,    // long binary value
    Memo = 0x0C,   // long text value
    Guid = 0x0F,
    Decimal = 0x10, // "numeric": precision and scale
};

std::string_view typeName(ColumnType type); // "Long", "Text", ...

struct ColumnDefinition {
    std::string name;
    ColumnType type = ColumnType::Long;
    // Text: maximum characters (1..255, default 50 when 0). Binary: maximum bytes. Ignored otherwise.
    std::uint16_t maxLength = 0;
    std::uint8_t precision = 18;   // Decimal only
    std::uint8_t scale = 0;        // Decimal only
    bool autoNumber = false;       // Long only: the engine assigns the next number when the value is null
    bool required = false;         // a null value is refused
    bool compressedUnicode = true; // Text/Memo: store with Jet 4 compression where possible

    // Filled in when read from a file.
    std::uint16_t number = 0;        // column number (stays after earlier columns were deleted)
    bool fixedLength = false;        // stored in the fixed part of the row
    std::uint16_t fixedOffset = 0;   // offset in the fixed part
    std::uint16_t variableIndex = 0; // position among the variable columns
    std::uint16_t storedLength = 0;  // length field of the column descriptor, in bytes
    std::uint8_t flags = 0;          // the descriptor's flag byte as stored
};

struct IndexColumn {
    std::string column;
    bool ascending = true;
};

struct IndexDefinition {
    std::string name;
    std::vector<IndexColumn> columns; // up to 10
    bool primaryKey = false;          // implies unique and required
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false;
};

struct TableDefinition {
    std::string name;
    std::vector<ColumnDefinition> columns; // in table order
    std::vector<IndexDefinition> indexes;

    // Position of the named column in `columns` (names compare without regard to ASCII case).
    std::optional<std::size_t> columnIndex(std::string_view columnName) const;
    const ColumnDefinition& column(std::string_view columnName) const; // throws NotFound
};

} // namespace jet
