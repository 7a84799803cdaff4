#include "table_state.h"
#include "text_codec.h"

#include <algorithm>

namespace jet::detail {

namespace {

constexpr std::uint32_t kTableMagic = 1625;
constexpr std::size_t kColumnEntry = 25;
constexpr std::size_t kRealIndexEntry = 52;
constexpr std::size_t kLogicalIndexEntry = 28;

std::string readName(const Reader& r, std::size_t& off) {
    const std::uint16_t len = r.u16(off);
    const auto* p = r.at(off + 2, len);
    off += 2 + std::size_t(len);
    return utf16ToUtf8(ucs2le(p, len));
}

void appendName(ByteVec& out, const std::string& name) {
    const ByteVec ucs = toUcs2le(utf8ToUtf16(name));
    append16(out, std::uint32_t(ucs.size()));
    out.insert(out.end(), ucs.begin(), ucs.end());
}

} // namespace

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

TableState parseTableDefinition(const ByteVec& stream, const std::string& context) {
    Reader r(stream.data(), stream.size(), context);
    if (r.u8(0) != 0x02)
        corrupt(context + ": not a table definition page");
    TableState t;
    t.headerBytes.assign(stream.begin() + 8,
                         stream.begin() + 63 > stream.end() ? stream.end() : stream.begin() + 63);
    r.need(0, 63);
    t.rowCount = r.u32(16);
    t.autoNumber = r.u32(20);
    t.system = r.u8(40) == 0x53;
    t.maxColumns = r.u16(41);
    t.variableColumns = r.u16(43);
    const std::uint16_t columnCount = r.u16(45);
    const std::uint32_t logicalCount = r.u32(47);
    const std::uint32_t realCount = r.u32(51);
    t.usedPages = RowPointer::decode(r.u32(55));
    t.freePages = RowPointer::decode(r.u32(59));
    if (logicalCount > 1000 || realCount > 1000 || realCount > logicalCount + 1000)
        corrupt(context + ": implausible index counts");
    std::size_t off = 63;
    t.realIndexes.resize(realCount);
    for (auto& ri : t.realIndexes) {
        ri.entryCount = r.u32(off + 4);
        off += 12;
    }
    r.need(off, std::size_t(columnCount) * kColumnEntry);
    t.def.columns.resize(columnCount);
    for (auto& c : t.def.columns) {
        c.type = ColumnType(r.u8(off));
        c.number = r.u16(off + 5);
        c.variableIndex = r.u16(off + 7);
        const std::uint8_t misc0 = r.u8(off + 11), misc1 = r.u8(off + 12);
        c.flags = r.u8(off + 15);
        c.compressedUnicode = (r.u8(off + 16) & 0x01) != 0;
        c.fixedOffset = r.u16(off + 21);
        c.storedLength = r.u16(off + 23);
        c.fixedLength = (c.flags & 0x01) != 0;
        c.autoNumber = (c.flags & 0x04) != 0;
        c.required = false;
        if (c.type == ColumnType::Decimal) {
            c.precision = misc0;
            c.scale = misc1;
        }
        if (c.type == ColumnType::Text)
            c.maxLength = std::uint16_t(c.storedLength / 2);
        else if (c.type == ColumnType::Binary)
            c.maxLength = c.storedLength;
        if (c.fixedLength && c.type != ColumnType::Boolean && c.storedLength == 0 && fixedSizeOf(c.type) != 0)
            c.storedLength = fixedSizeOf(c.type);
        off += kColumnEntry;
    }
    for (auto& c : t.def.columns)
        c.name = readName(r, off);
    // Rows and callers see the columns in column number order.
    std::vector<std::size_t> order(columnCount);
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return t.def.columns[a].number < t.def.columns[b].number;
    });
    {
        std::vector<ColumnDefinition> sorted;
        for (std::size_t i : order)
            sorted.push_back(t.def.columns[i]);
        t.descriptorOrder.assign(columnCount, 0);
        for (std::size_t pos = 0; pos < order.size(); ++pos)
            t.descriptorOrder[order[pos]] = pos;
        t.def.columns = std::move(sorted);
    }
    for (auto& ri : t.realIndexes) {
        r.need(off, kRealIndexEntry);
        ri.magic = r.u32(off);
        for (int k = 0; k < 10; ++k) {
            const std::uint16_t col = r.u16(off + 4 + 3 * std::size_t(k));
            if (col != 0xFFFF)
                ri.columns.push_back({col, (r.u8(off + 6 + 3 * std::size_t(k)) & 0x01) != 0});
        }
        ri.usedPages = RowPointer::decode(r.u32(off + 34));
        ri.rootPage = r.u32(off + 38);
        ri.flags = r.u8(off + 46);
        off += kRealIndexEntry;
    }
    t.logicalIndexes.resize(logicalCount);
    for (auto& li : t.logicalIndexes) {
        r.need(off, kLogicalIndexEntry);
        li.number = r.u32(off + 4);
        li.realIndex = r.u32(off + 8);
        li.relatedTableType = r.u8(off + 12);
        li.relatedIndex = r.u32(off + 13);
        li.relatedTablePage = r.u32(off + 17);
        li.cascadeUpdates = r.u8(off + 21);
        li.cascadeDeletes = r.u8(off + 22);
        li.type = r.u8(off + 23);
        if (li.realIndex >= realCount)
            corrupt(context + ": logical index refers to physical index " + std::to_string(li.realIndex) +
                    " of " + std::to_string(realCount));
        off += kLogicalIndexEntry;
    }
    for (auto& li : t.logicalIndexes)
        li.name = readName(r, off);
    // Long value columns' page maps, up to a 0xFFFF terminator (older files may end without one).
    while (off + 2 <= stream.size()) {
        const std::uint16_t col = r.u16(off);
        if (col == 0xFFFF || off + 10 > stream.size())
            break;
        t.longValueMaps.push_back(
            {col, RowPointer::decode(r.u32(off + 2)), RowPointer::decode(r.u32(off + 6))});
        off += 10;
        if (t.longValueMaps.size() > 4096)
            corrupt(context + ": runaway long value map list");
    }

    // The public view of the indexes.
    for (const auto& li : t.logicalIndexes) {
        const RealIndex& ri = t.realIndexes[li.realIndex];
        IndexDefinition d;
        d.name = li.name;
        d.primaryKey = li.type == 1;
        d.unique = (ri.flags & 0x01) != 0;
        d.ignoreNulls = (ri.flags & 0x02) != 0;
        d.required = (ri.flags & 0x08) != 0;
        for (const auto& col : ri.columns) {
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

ByteVec buildTableDefinition(const TableState& t) {
    ByteVec out(63, 0);
    if (t.headerBytes.size() == 55)
        std::copy(t.headerBytes.begin(), t.headerBytes.end(), out.begin() + 8);
    out[0] = 0x02;
    out[1] = 0x01;
    put32(&out[12], kTableMagic);
    put32(&out[16], t.rowCount);
    put32(&out[20], t.autoNumber);
    if (t.headerBytes.size() != 55)
        out[24] = 0x01;
    out[40] = t.system ? 0x53 : 0x4E;
    put16(&out[41], t.maxColumns);
    put16(&out[43], t.variableColumns);
    put16(&out[45], std::uint32_t(t.def.columns.size()));
    put32(&out[47], std::uint32_t(t.logicalIndexes.size()));
    put32(&out[51], std::uint32_t(t.realIndexes.size()));
    put32(&out[55], t.usedPages.encode());
    put32(&out[59], t.freePages.encode());
    for (const auto& ri : t.realIndexes) {
        append32(out, 0);
        append32(out, ri.entryCount);
        append32(out, 0);
    }
    std::vector<std::size_t> order = t.descriptorOrder;
    if (order.size() != t.def.columns.size()) {
        order.resize(t.def.columns.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
    }
    for (std::size_t pos : order) {
        const ColumnDefinition& c = t.def.columns[pos];
        std::uint8_t e[kColumnEntry] = {};
        e[0] = std::uint8_t(c.type);
        put32(e + 1, kTableMagic);
        put16(e + 5, c.number);
        put16(e + 7, c.variableIndex);
        put16(e + 9, c.number);
        if (c.type == ColumnType::Decimal) {
            e[11] = c.precision;
            e[12] = c.scale;
        } else {
            put16(e + 11, 0x0409); // General sort order
        }
        e[15] = c.flags;
        e[16] =
            c.compressedUnicode && (c.type == ColumnType::Text || c.type == ColumnType::Memo) ? 0x01 : 0x00;
        put16(e + 21, c.fixedOffset);
        put16(e + 23, c.storedLength);
        out.insert(out.end(), e, e + kColumnEntry);
    }
    for (std::size_t pos : order)
        appendName(out, t.def.columns[pos].name);
    for (const auto& ri : t.realIndexes) {
        std::uint8_t e[kRealIndexEntry] = {};
        put32(e, ri.magic);
        for (int k = 0; k < 10; ++k) {
            std::uint8_t* slot = e + 4 + 3 * k;
            if (std::size_t(k) < ri.columns.size()) {
                put16(slot, ri.columns[std::size_t(k)].number);
                slot[2] = ri.columns[std::size_t(k)].ascending ? 0x01 : 0x00;
            } else {
                put16(slot, 0xFFFF);
            }
        }
        put32(e + 34, ri.usedPages.encode());
        put32(e + 38, ri.rootPage);
        e[46] = ri.flags;
        out.insert(out.end(), e, e + kRealIndexEntry);
    }
    for (const auto& li : t.logicalIndexes) {
        std::uint8_t e[kLogicalIndexEntry] = {};
        put32(e, kTableMagic);
        put32(e + 4, li.number);
        put32(e + 8, li.realIndex);
        e[12] = li.relatedTableType;
        put32(e + 13, li.relatedIndex);
        put32(e + 17, li.relatedTablePage);
        e[21] = li.cascadeUpdates;
        e[22] = li.cascadeDeletes;
        e[23] = li.type;
        out.insert(out.end(), e, e + kLogicalIndexEntry);
    }
    for (const auto& li : t.logicalIndexes)
        appendName(out, li.name);
    for (const auto& m : t.longValueMaps) {
        append16(out, m.column);
        append32(out, m.usedPages.encode());
        append32(out, m.freePages.encode());
    }
    append16(out, 0xFFFF);
    append32(out, 0);
    put32(&out[8], std::uint32_t(out.size() - 8));
    return out;
}

} // namespace jet::detail
