#pragma once

#include "data_page.h"
#include "jet/value.h"

#include <functional>

namespace jet::detail {

// Brings a caller's value to the alternative the column type uses (see jet::Value); throws
// InvalidArgument when it does not fit.
Value coerce(const ColumnDefinition& column, const Value& value);

// The bytes a long value (Memo, OLE) keeps: Memo text as stored text, OLE as is.
ByteVec longValueBytes(const ColumnDefinition& column, const Value& value);

// Reads the value of a long value column from its 12-byte header (and the long value pages it
// points to). Chains are followed with a cycle check.
ByteVec readLongValue(PageStore& store, std::span<const std::uint8_t> field, const std::string& context);

// Pages and rows a long value occupies (for freeing and checking).
std::vector<RowPointer> longValueRows(PageStore& store, std::span<const std::uint8_t> field,
                                      const std::string& context);

// `only`, when given, names the columns (by position) to decode; the others stay null.
Row decodeRow(PageStore& store, const TableState& table, std::span<const std::uint8_t> bytes,
              const std::string& context, const std::vector<bool>* only = nullptr);

// The raw 12-byte header plus any inline data of each long value column in a stored row, by column
// position; empty for null and other columns.
std::vector<ByteVec> longValueFields(const TableState& table, std::span<const std::uint8_t> bytes);

// `storeLong` turns a long value's bytes into the field kept in the row (header, maybe inline data).
using LongValueStore = std::function<ByteVec(std::size_t column, const ByteVec& data, bool mayInline)>;
ByteVec encodeRow(const TableState& table, const Row& values, const LongValueStore& storeLong);

} // namespace jet::detail
