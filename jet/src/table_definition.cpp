/*
 * Reads a table definition stream into a TableState and writes one back in the same layout. The
 * stream holds a fixed header, per-index row counts, column entries, column names, physical and
 * logical index entries, logical index names and long value page maps. Parsing sorts columns by
 * number and records in descriptorOrder where each stored entry went. Building uses that map to
 * write entries in their stored order again, and copies back header bytes kept in headerBytes. The
 * type size rules used by the row codec, isFixedType and fixedSizeOf, are defined here too.
 */
#include "format.h"
#include "table_state.h"
#include "text_codec.h"

#include <algorithm>

namespace jet::detail {

namespace {

constexpr std::uint32_t kTableMagic = tdef::magicValue;
constexpr std::size_t kHeaderEnd = tdef::realIndexCounts;
// Bytes 8 up to the first index count, kept as read when a definition is written back.
constexpr std::size_t kKeptHeader = kHeaderEnd - tdef::length;

// A name is a 2-byte byte count followed by UCS-2 text, so "ID" is stored as 4 then four bytes.
// off moves past the name, letting callers read names one after another.
std::string readName(const Reader& r, std::size_t& off) {
    const std::uint16_t len = r.u16(off);
    const auto* p = r.at(off + 2, len);
    off += 2 + std::size_t(len);
    return utf16ToUtf8(ucs2le(p, len));
}

// Writes the byte count readName expects, not a character count.
void appendName(ByteVec& out, const std::string& name) {
    const ByteVec ucs = toUcs2le(utf8ToUtf16(name));
    append16(out, std::uint32_t(ucs.size()));
    out.insert(out.end(), ucs.begin(), ucs.end());
}

} // namespace

// Only Text, Binary, Memo and Ole count as variable; Decimal counts as fixed even though rows may
// keep it in the variable part.
bool isFixedType(ColumnType type) {
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Binary:
    case ColumnType::Memo:
    case ColumnType::Ole:
        return false;
    default:
        return true;
    }
}

// Boolean gets 0 because its value lives in the row's null mask; variable types also get 0.
std::uint16_t fixedSizeOf(ColumnType type) {
    switch (type) {
    case ColumnType::Boolean:
        return 0;
    case ColumnType::Byte:
        return 1;
    case ColumnType::Integer:
        return 2;
    case ColumnType::Long:
    case ColumnType::Single:
        return 4;
    case ColumnType::Money:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return 8;
    case ColumnType::Guid:
        return 16;
    case ColumnType::Decimal:
        return 17;
    default:
        return 0;
    }
}

// Reads the sections in stream order, with off advancing through each. Reader's need checks that a
// block is present before it is read. Throws through corrupt for a wrong page type, implausible
// counts, undersized numeric slots, bad index references or too many long value maps.
TableState parseTableDefinition(const ByteVec& stream, const std::string& context) {
    Reader r(stream.data(), stream.size(), context);
    if (r.u8(0) != std::uint8_t(PageType::TableDefinition))
        corrupt(context + ": not a table definition page");
    TableState t;
    // Copies bytes from tdef::length to kHeaderEnd, or fewer when the stream is short;
    // buildTableDefinition reuses them only at full size.
    t.headerBytes.assign(stream.begin() + tdef::length, stream.size() < kHeaderEnd
                                                            ? stream.end()
                                                            : stream.begin() + std::ptrdiff_t(kHeaderEnd));
    r.need(0, kHeaderEnd);
    t.rowCount = r.u32(tdef::rowCount);
    t.autoNumber = r.u32(tdef::autoNumber);
    t.system = r.u8(tdef::tableType) == tdef::systemTable;
    t.maxColumns = r.u16(tdef::maxColumns);
    t.variableColumns = r.u16(tdef::variableColumns);
    const std::uint16_t columnCount = r.u16(tdef::columnCount);
    const std::uint32_t logicalCount = r.u32(tdef::logicalIndexCount);
    const std::uint32_t realCount = r.u32(tdef::realIndexCount);
    t.usedPages = RowPointer::decode(r.u32(tdef::usedPages));
    t.freePages = RowPointer::decode(r.u32(tdef::freePages));
    // Counts above 1000 are treated as corruption before they size any vector.
    if (logicalCount > 1000 || realCount > 1000 || realCount > logicalCount + 1000)
        corrupt(context + ": implausible index counts");
    namespace ce = column_entry;
    namespace rie = real_index_entry;
    namespace lie = logical_index_entry;
    std::size_t off = tdef::realIndexCounts;
    t.realIndexes.resize(realCount);
    // Only the second 32-bit word of each count entry is kept.
    for (auto& ri : t.realIndexes) {
        ri.entryCount = r.u32(off + 4);
        off += tdef::realIndexCountEntry;
    }
    r.need(off, std::size_t(columnCount) * ce::size);
    t.def.columns.resize(columnCount);
    for (auto& c : t.def.columns) {
        c.type = ColumnType(r.u8(off + ce::type));
        c.number = r.u16(off + ce::number);
        c.variableIndex = r.u16(off + ce::variableIndex);
        // The precision and scale bytes are kept only for Decimal columns.
        const std::uint8_t misc0 = r.u8(off + ce::precision), misc1 = r.u8(off + ce::scale);
        c.flags = r.u8(off + ce::flags);
        c.compressedUnicode = (r.u8(off + ce::compressed) & 0x01) != 0;
        c.fixedOffset = r.u16(off + ce::fixedOffset);
        c.storedLength = r.u16(off + ce::length);
        c.fixedLength = (c.flags & ce::fixedLength) != 0;
        c.autoNumber = (c.flags & ce::autoNumber) != 0;
        c.required = false;
        if (c.type == ColumnType::Decimal) {
            c.precision = misc0;
            c.scale = misc1;
        }
        // Text storedLength counts UCS-2 bytes, so 100 bytes give a 50-character limit; Binary's
        // limit is its byte length.
        if (c.type == ColumnType::Text)
            c.maxLength = std::uint16_t(c.storedLength / 2);
        else if (c.type == ColumnType::Binary)
            c.maxLength = c.storedLength;
        // A fixed column with no stored length takes its type size, so a Long with 0 gets 4;
        // Boolean stays 0 because it uses the mask.
        if (c.fixedLength && c.type != ColumnType::Boolean && c.storedLength == 0 && fixedSizeOf(c.type) != 0)
            c.storedLength = fixedSizeOf(c.type);
        off += ce::size;
    }
    for (auto& c : t.def.columns) {
        c.name = readName(r, off);
        // A number is read whole, so its slot in the row must hold it.
        if (c.fixedLength && c.type != ColumnType::Text && c.type != ColumnType::Binary &&
            c.storedLength < fixedSizeOf(c.type))
            corrupt(context + ": column " + c.name + " keeps " + std::to_string(c.storedLength) +
                    " bytes, too few for its type");
    }
    // Rows and callers see the columns in column number order.
    std::vector<std::size_t> order(columnCount);
    // order lists descriptor positions sorted by column number; stable_sort keeps descriptor order
    // among equal numbers.
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return t.def.columns[a].number < t.def.columns[b].number;
    });
    {
        std::vector<ColumnDefinition> sorted;
        for (std::size_t i : order)
            sorted.push_back(t.def.columns[i]);
        // Maps each stored entry's position to its position after sorting. Example: numbers 2, 0,
        // 1 give order 1, 2, 0 and descriptorOrder 2, 0, 1. Building reads it the same way and
        // writes numbers 2, 0, 1 again.
        t.descriptorOrder.assign(columnCount, 0);
        for (std::size_t pos = 0; pos < order.size(); ++pos)
            t.descriptorOrder[order[pos]] = pos;
        t.def.columns = std::move(sorted);
    }
    // Physical index entries follow the column names. Each entry has a fixed number of column
    // slots; slots holding noColumn are skipped, so ri.columns lists only the used ones with their
    // ascending flag.
    for (auto& ri : t.realIndexes) {
        r.need(off, rie::size);
        ri.magic = r.u32(off + rie::magic);
        for (int k = 0; k < rie::columnSlots; ++k) {
            const std::size_t slot = off + rie::columns + rie::columnSlot * std::size_t(k);
            const std::uint16_t col = r.u16(slot);
            if (col != rie::noColumn)
                ri.columns.push_back({col, (r.u8(slot + 2) & rie::ascending) != 0});
        }
        ri.usedPages = RowPointer::decode(r.u32(off + rie::usedPages));
        ri.rootPage = r.u32(off + rie::rootPage);
        ri.flags = r.u8(off + rie::flags);
        off += rie::size;
    }
    t.logicalIndexes.resize(logicalCount);
    for (auto& li : t.logicalIndexes) {
        r.need(off, lie::size);
        li.number = r.u32(off + lie::number);
        li.realIndex = r.u32(off + lie::realIndex);
        li.relatedTableType = r.u8(off + lie::relatedTableType);
        li.relatedIndex = r.u32(off + lie::relatedIndex);
        li.relatedTablePage = r.u32(off + lie::relatedTablePage);
        li.cascadeUpdates = r.u8(off + lie::cascadeUpdates);
        li.cascadeDeletes = r.u8(off + lie::cascadeDeletes);
        li.type = r.u8(off + lie::type);
        // Checked here so the public view below can index realIndexes directly.
        if (li.realIndex >= realCount)
            corrupt(context + ": logical index refers to physical index " + std::to_string(li.realIndex) +
                    " of " + std::to_string(realCount));
        off += lie::size;
    }
    for (auto& li : t.logicalIndexes)
        li.name = readName(r, off);
    // Long value columns' page maps, up to a 0xFFFF terminator (older files may end without one).
    while (off + 2 <= stream.size()) {
        const std::uint16_t col = r.u16(off);
        // A list cut off before a full 10-byte entry ends without error.
        if (col == 0xFFFF || off + 10 > stream.size())
            break;
        t.longValueMaps.push_back(
            {col, RowPointer::decode(r.u32(off + 2)), RowPointer::decode(r.u32(off + 6))});
        off += 10;
        // More than 4096 entries is treated as corruption.
        if (t.longValueMaps.size() > 4096)
            corrupt(context + ": runaway long value map list");
    }

    // The public view of the indexes.
    for (const auto& li : t.logicalIndexes) {
        const RealIndex& ri = t.realIndexes[li.realIndex];
        IndexDefinition d;
        d.name = li.name;
        d.primaryKey = li.type == lie::primaryKey;
        d.unique = (ri.flags & rie::unique) != 0;
        d.ignoreNulls = (ri.flags & rie::ignoreNulls) != 0;
        d.required = (ri.flags & rie::required) != 0;
        for (const auto& col : ri.columns) {
            // Index columns are stored by number; columnByNumber gives the sorted position, whose
            // name goes into the public definition.
            const int pos = t.columnByNumber(col.number);
            if (pos < 0)
                corrupt(context + ": index " + li.name + " names column number " +
                        std::to_string(col.number) + " that the table does not have");
            d.columns.push_back({t.def.columns[std::size_t(pos)].name, col.ascending});
        }
        t.def.indexes.push_back(std::move(d));
    }
    return t;
}

// Rebuilds the stream in the order parseTableDefinition reads it, starting from a zeroed header of
// kHeaderEnd bytes. Kept header bytes are copied in when they have the full kKeptHeader size, then
// the known fields are overwritten. Otherwise the rest of the header stays zero and the auto
// number flag is set. The length field is filled last.
ByteVec buildTableDefinition(const TableState& t) {
    namespace ce = column_entry;
    namespace rie = real_index_entry;
    namespace lie = logical_index_entry;
    ByteVec out(kHeaderEnd, 0);
    if (t.headerBytes.size() == kKeptHeader)
        std::copy(t.headerBytes.begin(), t.headerBytes.end(), out.begin() + tdef::length);
    setPageType(out, PageType::TableDefinition);
    put32(&out[tdef::magic], kTableMagic);
    put32(&out[tdef::rowCount], t.rowCount);
    put32(&out[tdef::autoNumber], t.autoNumber);
    if (t.headerBytes.size() != kKeptHeader)
        out[tdef::autoNumberFlag] = 0x01;
    out[tdef::tableType] = t.system ? tdef::systemTable : tdef::userTable;
    put16(&out[tdef::maxColumns], t.maxColumns);
    put16(&out[tdef::variableColumns], t.variableColumns);
    put16(&out[tdef::columnCount], std::uint32_t(t.def.columns.size()));
    put32(&out[tdef::logicalIndexCount], std::uint32_t(t.logicalIndexes.size()));
    put32(&out[tdef::realIndexCount], std::uint32_t(t.realIndexes.size()));
    put32(&out[tdef::usedPages], t.usedPages.encode());
    put32(&out[tdef::freePages], t.freePages.encode());
    // Each count entry is written as zero, entryCount, zero; the parser reads back only
    // entryCount.
    for (const auto& ri : t.realIndexes) {
        append32(out, 0);
        append32(out, ri.entryCount);
        append32(out, 0);
    }
    // Without a matching descriptorOrder, as for a table not read from a stream, columns are
    // written in their current order.
    std::vector<std::size_t> order = t.descriptorOrder;
    if (order.size() != t.def.columns.size()) {
        order.resize(t.def.columns.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
    }
    for (std::size_t pos : order) {
        const ColumnDefinition& c = t.def.columns[pos];
        std::uint8_t e[ce::size] = {};
        e[ce::type] = std::uint8_t(c.type);
        put32(e + ce::magic, kTableMagic);
        put16(e + ce::number, c.number);
        put16(e + ce::variableIndex, c.variableIndex);
        // The column index repeats the column number.
        put16(e + ce::columnIndex, c.number);
        if (c.type == ColumnType::Decimal) {
            e[ce::precision] = c.precision;
            e[ce::scale] = c.scale;
        } else {
            // Non-Decimal columns carry the general sort order instead of precision and scale.
            put16(e + ce::sortOrder, ce::generalSortOrder);
        }
        e[ce::flags] = c.flags;
        // The compression flag is set only for Text and Memo.
        e[ce::compressed] =
            c.compressedUnicode && (c.type == ColumnType::Text || c.type == ColumnType::Memo) ? 0x01 : 0x00;
        put16(e + ce::fixedOffset, c.fixedOffset);
        put16(e + ce::length, c.storedLength);
        out.insert(out.end(), e, e + ce::size);
    }
    for (std::size_t pos : order)
        appendName(out, t.def.columns[pos].name);
    for (const auto& ri : t.realIndexes) {
        std::uint8_t e[rie::size] = {};
        put32(e + rie::magic, ri.magic);
        // Unused slots get noColumn, which the parser skips; index columns beyond rie::columnSlots
        // are not written.
        for (int k = 0; k < rie::columnSlots; ++k) {
            std::uint8_t* slot = e + rie::columns + rie::columnSlot * std::size_t(k);
            if (std::size_t(k) < ri.columns.size()) {
                put16(slot, ri.columns[std::size_t(k)].number);
                slot[2] = ri.columns[std::size_t(k)].ascending ? rie::ascending : 0x00;
            } else {
                put16(slot, rie::noColumn);
            }
        }
        put32(e + rie::usedPages, ri.usedPages.encode());
        put32(e + rie::rootPage, ri.rootPage);
        e[rie::flags] = ri.flags;
        out.insert(out.end(), e, e + rie::size);
    }
    for (const auto& li : t.logicalIndexes) {
        std::uint8_t e[lie::size] = {};
        put32(e + lie::magic, kTableMagic);
        put32(e + lie::number, li.number);
        put32(e + lie::realIndex, li.realIndex);
        e[lie::relatedTableType] = li.relatedTableType;
        put32(e + lie::relatedIndex, li.relatedIndex);
        put32(e + lie::relatedTablePage, li.relatedTablePage);
        e[lie::cascadeUpdates] = li.cascadeUpdates;
        e[lie::cascadeDeletes] = li.cascadeDeletes;
        e[lie::type] = li.type;
        out.insert(out.end(), e, e + lie::size);
    }
    for (const auto& li : t.logicalIndexes)
        appendName(out, li.name);
    for (const auto& m : t.longValueMaps) {
        append16(out, m.column);
        append32(out, m.usedPages.encode());
        append32(out, m.freePages.encode());
    }
    // Ends the map list with the 0xFFFF the parser stops at, then four zero bytes.
    append16(out, 0xFFFF);
    append32(out, 0);
    // The stored length counts the bytes from the length field's offset to the end.
    put32(&out[tdef::length], std::uint32_t(out.size() - tdef::length));
    return out;
}

} // namespace jet::detail
