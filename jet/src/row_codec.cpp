/*
 * Converts table rows between the Value form callers use and the byte layout stored on data pages,
 * and checks caller values against column definitions. A stored row begins with a 2-byte column
 * count and the fixed-length slots. Variable data follows, then a table of variable offsets
 * running backward, and the null mask in the last bytes. layoutOf locates these parts, and
 * decodeRow and longValueFields read through it. encodeRow writes the same layout and hands Memo
 * and OLE bytes to a caller-supplied LongValueStore, whose returned field readLongValue and
 * longValueRows later follow.
 */
#include "row_codec.h"

#include "text_codec.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace jet::detail {

namespace {

// Never returns, so coerce can end a case with it without falling into the next case; every
// message names the column.
[[noreturn]] void badValue(const ColumnDefinition& c, const std::string& why) {
    throw Error(ErrorKind::InvalidArgument, "column " + c.name + ": " + why);
}

// Only the integer alternatives and bool count as whole numbers; a bool gives 1 or 0, and
// floating, Decimal, Money and text give nullopt.
std::optional<long long> integerOf(const Value& v) {
    if (auto p = std::get_if<std::uint8_t>(&v))
        return *p;
    if (auto p = std::get_if<std::int16_t>(&v))
        return *p;
    if (auto p = std::get_if<std::int32_t>(&v))
        return *p;
    if (auto p = std::get_if<bool>(&v))
        return *p ? 1 : 0;
    return std::nullopt;
}

// Widens anything integerOf accepts, plus float, double, Decimal and Money, to double; Money holds
// ten-thousandths, so 12345 becomes 1.2345. Text gives nullopt.
std::optional<double> doubleOf(const Value& v) {
    if (auto i = integerOf(v))
        return double(*i);
    if (auto p = std::get_if<float>(&v))
        return *p;
    if (auto p = std::get_if<double>(&v))
        return *p;
    if (auto p = std::get_if<Decimal>(&v))
        return p->toDouble();
    if (auto p = std::get_if<Money>(&v))
        return double(p->tenThousandths) / 10000.0;
    return std::nullopt;
}

// Holds the 96-bit Decimal mantissa (32-bit high word over the 64-bit low part) so coerce can
// divide and count digits without overflow.
__extension__ typedef unsigned __int128 u128;

// Writes 17 bytes: a sign byte that is 0x80 only for a nonzero negative value, then words at
// offsets 1, 5, 9 and 13. The first word is always zero since the mantissa has 96 bits. The scale
// is not written; the reader takes it from the column.
void writeDecimal(std::uint8_t* out, const Decimal& d) {
    out[0] = d.negative && !d.isZero() ? 0x80 : 0x00;
    // Four 32-bit words, most significant first, each little-endian.
    const std::uint32_t words[4] = {0, d.high, std::uint32_t(d.low >> 32), std::uint32_t(d.low)};
    for (std::size_t i = 0; i < 4; ++i)
        put32(out + 1 + 4 * i, words[i]);
}

// Reads the form writeDecimal produces, skipping the word at offset 1; the scale comes from the
// column definition. A zero mantissa clears the sign so a stored negative zero reads as plain
// zero.
Decimal readDecimal(const std::uint8_t* in, std::uint8_t scale) {
    Decimal d;
    d.negative = (in[0] & 0x80) != 0;
    d.high = le32(in + 5);
    d.low = (std::uint64_t(le32(in + 9)) << 32) | le32(in + 13);
    d.scale = scale;
    if (d.isZero())
        d.negative = false;
    return d;
}

// Reads a little-endian fixed-width value at p and returns the Value alternative for the column
// type; p must hold fixedSizeOf(c.type) bytes. Floats are rebuilt from their bit pattern with
// memcpy. Types without a case here, such as Boolean, Text and Binary, give null.
Value decodeFixed(const ColumnDefinition& c, const std::uint8_t* p) {
    switch (c.type) {
    case ColumnType::Byte:
        return p[0];
    case ColumnType::Integer:
        return std::int16_t(le16(p));
    case ColumnType::Long:
        return std::int32_t(le32(p));
    case ColumnType::Money:
        return Money{std::int64_t(le64(p))};
    case ColumnType::Single: {
        float f;
        const std::uint32_t bits = le32(p);
        std::memcpy(&f, &bits, 4);
        return f;
    }
    case ColumnType::Double:
    case ColumnType::DateTime: {
        double d;
        const std::uint64_t bits = le64(p);
        std::memcpy(&d, &bits, 8);
        if (c.type == ColumnType::DateTime)
            return DateTime{d};
        return d;
    }
    case ColumnType::Guid: {
        Guid g;
        std::memcpy(g.bytes.data(), p, 16);
        return g;
    }
    case ColumnType::Decimal:
        return readDecimal(p, c.scale);
    default:
        return std::monostate{};
    }
}

// Mirror of decodeFixed, writing into a slot at p. The value must already hold the alternative
// coerce gives for the column type, or std::get throws. Text and Binary fill exactly storedLength
// bytes; other types write their fixed size.
void encodeFixed(const ColumnDefinition& c, const Value& v, std::uint8_t* p) {
    switch (c.type) {
    case ColumnType::Byte:
        p[0] = std::get<std::uint8_t>(v);
        break;
    case ColumnType::Integer:
        put16(p, std::uint16_t(std::get<std::int16_t>(v)));
        break;
    case ColumnType::Long:
        put32(p, std::uint32_t(std::get<std::int32_t>(v)));
        break;
    case ColumnType::Money:
        put64(p, std::uint64_t(std::get<Money>(v).tenThousandths));
        break;
    case ColumnType::Single: {
        std::uint32_t bits;
        const float f = std::get<float>(v);
        std::memcpy(&bits, &f, 4);
        put32(p, bits);
        break;
    }
    case ColumnType::Double:
    case ColumnType::DateTime: {
        const double d = c.type == ColumnType::Double ? std::get<double>(v) : std::get<DateTime>(v).days;
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        put64(p, bits);
        break;
    }
    case ColumnType::Guid:
        std::memcpy(p, std::get<Guid>(v).bytes.data(), 16);
        break;
    case ColumnType::Decimal:
        writeDecimal(p, std::get<Decimal>(v));
        break;
    case ColumnType::Text: {
        // A fixed-length text column: UCS-2, padded with spaces.
        const ByteVec text = toUcs2le(utf8ToUtf16(std::get<std::string>(v)));
        // Works in 2-byte steps, so an odd storedLength leaves its last byte unwritten, and text
        // longer than the slot is cut. Example: "ab" in 6 bytes gives 61 00 62 00 20 00.
        for (std::size_t i = 0; i + 1 < c.storedLength; i += 2) {
            p[i] = i < text.size() ? text[i] : 0x20;
            p[i + 1] = i + 1 < text.size() ? text[i + 1] : 0x00;
        }
        break;
    }
    case ColumnType::Binary: {
        const Bytes& b = std::get<Bytes>(v);
        // Pads with zero bytes up to storedLength; longer data is truncated.
        for (std::size_t i = 0; i < c.storedLength; ++i)
            p[i] = i < b.size() ? b[i] : 0;
        break;
    }
    default:
        break;
    }
}

// Decodes a column's bytes from the variable part, or a fixed Text or Binary slot that decodeRow
// passes here. Memo and OLE data is a long value header resolved through the page store. The
// context, extended with the column name, only feeds corruption messages.
Value decodeVariable(PageStore& store, const ColumnDefinition& c, std::span<const std::uint8_t> data,
                     const std::string& context) {
    switch (c.type) {
    case ColumnType::Text:
        return utf16ToUtf8(decodeStoredText(data.data(), data.size()));
    case ColumnType::Binary:
        return Bytes(data.begin(), data.end());
    case ColumnType::Memo: {
        const ByteVec raw = readLongValue(store, data, context + ", column " + c.name);
        return utf16ToUtf8(decodeStoredText(raw.data(), raw.size()));
    }
    case ColumnType::Ole:
        return Bytes(readLongValue(store, data, context + ", column " + c.name));
    case ColumnType::Decimal: // Access keeps numeric columns in the variable part
        if (data.size() < 17)
            corrupt(context + ", column " + c.name + ": numeric value of " + std::to_string(data.size()) +
                    " bytes");
        return readDecimal(data.data(), c.scale);
    default:
        // A fixed type found in the variable part is decoded as fixed if its bytes suffice; a
        // shorter run, or any other type, reports the row corrupt.
        if (isFixedType(c.type) && data.size() >= fixedSizeOf(c.type))
            return decodeFixed(c, data.data());
        corrupt(context + ", column " + c.name + ": unexpected variable data for its type");
    }
}

// Offsets into one stored row, counted from the row's first byte, as layoutOf finds them.
struct RowLayout {
    std::uint16_t columnCount;
    // Start of the null mask, which fills the row's last (columnCount + 7) / 8 bytes.
    std::size_t maskOffset;
    bool hasVariable;
    // Read from the 2 bytes just before the mask; entry i of the offset table sits 2*i bytes
    // before varTable.
    std::uint16_t varCount;
    std::size_t varTable; // offset of var entry 0
    // Where variable data ends; the last variable column's data runs up to it.
    std::size_t eod;
};

// Finds the mask and the variable table from the end of the row, so only the column count is read
// from the front. Whether a variable table exists depends on the table having variable columns,
// not on the row. Each step checks the row is long enough for what it reads next.
RowLayout layoutOf(const TableState& t, std::span<const std::uint8_t> b, const std::string& context) {
    if (b.size() < 2)
        corrupt(context + ": row shorter than its column count");
    RowLayout l{};
    l.columnCount = le16(b.data());
    // Example: 10 columns give a 2-byte mask, so maskOffset is the row size minus 2.
    const std::size_t maskLen = (std::size_t(l.columnCount) + 7) / 8;
    if (b.size() < 2 + maskLen)
        corrupt(context + ": row shorter than its null mask");
    l.maskOffset = b.size() - maskLen;
    l.hasVariable = t.variableColumns > 0;
    if (l.hasVariable) {
        if (l.maskOffset < 4)
            corrupt(context + ": row too short for its variable column table");
        l.varCount = le16(b.data() + l.maskOffset - 2);
        // The table holds the count, varCount entries and the end-of-data word; the extra 2 in the
        // check keeps room for the leading column count.
        const std::size_t need = 2 + 2 * std::size_t(l.varCount) + 2;
        if (l.maskOffset < need + 2)
            corrupt(context + ": variable column table larger than the row");
        l.varTable = l.maskOffset - 4;
        // The end-of-data word lies just before the entries, so with 3 variable columns it sits 10
        // bytes before the mask.
        l.eod = le16(b.data() + l.maskOffset - 4 - 2 * std::size_t(l.varCount));
        if (l.eod > l.maskOffset)
            corrupt(context + ": variable data ends beyond the row");
    }
    return l;
}

// A column numbered at or past the row's stored count reads as unset, which decodeRow treats as
// null, or as false for Boolean.
bool maskBit(std::span<const std::uint8_t> b, const RowLayout& l, std::uint16_t number) {
    if (number >= l.columnCount)
        return false;
    // Bit number%8 of byte number/8; column 9 is bit 1 of the mask's second byte.
    return (b[l.maskOffset + number / 8] & (1u << (number % 8))) != 0;
}

// Gives nullopt when the row has no variable table or the index is past its count, and decodeRow
// reads that as null. A column's data ends where the next entry's starts, the last at eod; equal
// offsets give an empty span.
std::optional<std::span<const std::uint8_t>> variableData(std::span<const std::uint8_t> b, const RowLayout& l,
                                                          std::uint16_t index, const std::string& context) {
    if (!l.hasVariable || index >= l.varCount)
        return std::nullopt;
    const std::size_t start = le16(b.data() + l.varTable - 2 * std::size_t(index));
    const std::size_t end =
        index + 1 < l.varCount ? le16(b.data() + l.varTable - 2 * std::size_t(index + 1)) : l.eod;
    // Offsets must rise and stay within eod, which keeps the subspan inside the row.
    if (start > end || end > l.eod)
        corrupt(context + ": variable column " + std::to_string(index) + " has offsets out of order");
    return b.subspan(start, end - start);
}

} // namespace

// Null passes through for any column type. Every case either returns the column's alternative or
// throws InvalidArgument through badValue, so no case falls through.
Value coerce(const ColumnDefinition& c, const Value& v) {
    if (isNull(v))
        return v;
    switch (c.type) {
    // Any integer or bool is accepted; nonzero means yes.
    case ColumnType::Boolean:
        if (auto i = integerOf(v))
            return *i != 0;
        badValue(c, "expects a yes/no value");
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long: {
        auto i = integerOf(v);
        if (!i) {
            // A floating, Money or Decimal value is accepted only when whole and smaller than 3e9
            // in magnitude. So 7.0 becomes 7 while 7.5 is rejected; the range checks below then
            // apply as for integers.
            if (auto d = doubleOf(v); d && std::floor(*d) == *d && std::fabs(*d) < 3e9)
                i = (long long)*d;
        }
        if (!i)
            badValue(c, "expects a whole number");
        // Ranges are checked on the widened value before narrowing, so 300 is rejected for a Byte
        // rather than wrapped.
        if (c.type == ColumnType::Byte && (*i < 0 || *i > 255))
            badValue(c, std::to_string(*i) + " does not fit a Byte");
        if (c.type == ColumnType::Integer && (*i < -32768 || *i > 32767))
            badValue(c, std::to_string(*i) + " does not fit an Integer");
        if (c.type == ColumnType::Long &&
            (*i < std::numeric_limits<std::int32_t>::min() || *i > std::numeric_limits<std::int32_t>::max()))
            badValue(c, std::to_string(*i) + " does not fit a Long");
        if (c.type == ColumnType::Byte)
            return std::uint8_t(*i);
        if (c.type == ColumnType::Integer)
            return std::int16_t(*i);
        return std::int32_t(*i);
    }
    case ColumnType::Money:
        if (auto p = std::get_if<Money>(&v))
            return *p;
        // Rounds to the nearest ten-thousandth: 1.23456 gives llround(12345.6) = 12346.
        if (auto d = doubleOf(v))
            return Money{std::llround(*d * 10000.0)};
        badValue(c, "expects a currency value");
    case ColumnType::Single:
        if (auto d = doubleOf(v))
            return float(*d);
        badValue(c, "expects a number");
    case ColumnType::Double:
        if (auto d = doubleOf(v))
            return *d;
        badValue(c, "expects a number");
    case ColumnType::DateTime:
        if (auto p = std::get_if<DateTime>(&v))
            return *p;
        // A double is taken directly as a day count; text must be accepted by DateTime::parseIso.
        if (auto p = std::get_if<double>(&v))
            return DateTime{*p};
        if (auto p = std::get_if<std::string>(&v))
            if (auto d = DateTime::parseIso(*p))
                return *d;
        badValue(c, "expects a date and time");
    case ColumnType::Text: {
        const auto* s = std::get_if<std::string>(&v);
        if (!s)
            badValue(c, "expects text");
        // The limit counts UTF-16 code units, so a character outside the basic plane counts as
        // two; a column with no stated length allows 255.
        const std::size_t limit = c.maxLength ? c.maxLength : 255;
        if (utf8ToUtf16(*s).size() > limit)
            badValue(c, "text longer than " + std::to_string(limit) + " characters");
        return *s;
    }
    case ColumnType::Memo:
        if (auto s = std::get_if<std::string>(&v)) {
            utf8ToUtf16(*s); // validates
            return *s;
        }
        badValue(c, "expects text");
    case ColumnType::Binary:
    case ColumnType::Ole:
        if (auto b = std::get_if<Bytes>(&v)) {
            // Only Binary columns have a size limit, 255 bytes when none is stated; OLE takes any
            // size.
            if (c.type == ColumnType::Binary && b->size() > (c.maxLength ? c.maxLength : 255u))
                badValue(c, "binary value longer than the column");
            return *b;
        }
        // Text is taken as its raw UTF-8 bytes.
        if (auto s = std::get_if<std::string>(&v))
            return Bytes(s->begin(), s->end());
        badValue(c, "expects binary data");
    case ColumnType::Guid:
        if (auto g = std::get_if<Guid>(&v))
            return *g;
        badValue(c, "expects a GUID");
    // Any input becomes a Decimal first: text and integers go through Decimal::parse, other
    // numbers through fromDouble at the column's scale. The result is then brought to the column's
    // scale and checked against its precision.
    case ColumnType::Decimal: {
        std::optional<Decimal> d;
        if (auto p = std::get_if<Decimal>(&v))
            d = *p;
        else if (auto s = std::get_if<std::string>(&v))
            d = Decimal::parse(*s);
        else if (auto i = integerOf(v))
            d = Decimal::parse(std::to_string(*i));
        else if (auto f = doubleOf(v))
            d = Decimal::fromDouble(*f, c.scale);
        if (!d)
            badValue(c, "expects a decimal number");
        std::optional<Decimal> r = d->rescaled(c.scale);
        // Rounding applies only when rescaled fails and the value has more fraction digits than
        // the column. Example: mantissa 12345 at scale 3 (12.345) into scale 2 gives div = 10 and
        // q = 1234. The remainder 5 doubled is 10, not below div, so q becomes 1235, i.e. 12.35.
        if (!r && d->scale > c.scale) {
            // More digits after the point than the column keeps: round half away from zero.
            u128 div = 1;
            for (int k = c.scale; k < d->scale; ++k)
                div *= 10;
            const u128 m = (u128(d->high) << 64) | d->low;
            u128 q = m / div;
            if ((m % div) * 2 >= div)
                ++q;
            r = *d;
            r->high = std::uint32_t(q >> 64);
            r->low = std::uint64_t(q);
            r->scale = c.scale;
            if (r->isZero())
                r->negative = false;
        }
        // Reaching here with no result means rescaled failed and rounding did not apply, for
        // example a scale increase that does not fit.
        if (!r)
            badValue(c, d->toString() + " does not fit");
        // Precision: digits before the point (none for a value below 1).
        u128 whole = (u128(r->high) << 64) | r->low;
        // Dropping the scale's digits leaves the whole part: 1235 at scale 2 leaves 12, which has
        // 2 digits.
        for (int k = 0; k < r->scale; ++k)
            whole /= 10;
        std::size_t intDigits = 0;
        for (; whole != 0; whole /= 10)
            ++intDigits;
        // Digits before the point may not exceed precision minus scale; with precision 4 and scale
        // 2, 12.35 passes and 123.45 fails.
        if (int(intDigits) > int(c.precision) - int(c.scale))
            badValue(c, d->toString() + " has more digits than precision " + std::to_string(c.precision) +
                            ", scale " + std::to_string(c.scale) + " allow");
        return *r;
    }
    }
    badValue(c, "unknown column type");
}

// The value must already be coerced: text for Memo, Bytes for OLE. Memo text is converted to
// UTF-16 and encoded as stored text, compressed only when the column allows it and the text has at
// most 1024 code units.
ByteVec longValueBytes(const ColumnDefinition& c, const Value& v) {
    if (c.type == ColumnType::Memo) {
        const std::u16string text = utf8ToUtf16(std::get<std::string>(v));
        // The engine compresses memo text only up to 1024 characters.
        return encodeStoredText(text, c.compressedUnicode && text.size() <= 1024);
    }
    const Bytes& b = std::get<Bytes>(v);
    return ByteVec(b.begin(), b.end());
}

// The 12-byte header starts with a 32-bit word: its low 30 bits give the length and its top two
// bits the kind. A row pointer follows at offset 4. Kind 0x80 keeps the data inline after the
// header, 0x40 in one row of a long value page, and 0x00 in a chain of such rows; other kinds are
// corrupt.
ByteVec readLongValue(PageStore& store, std::span<const std::uint8_t> field, const std::string& context) {
    if (field.size() < 12)
        corrupt(context + ": long value header of " + std::to_string(field.size()) + " bytes");
    const std::uint32_t word = le32(field.data());
    const std::uint32_t length = word & 0x3FFFFFFF;
    const std::uint8_t kind = std::uint8_t(field[3] & 0xC0);
    if (kind == 0x80) {
        if (field.size() < 12 + std::size_t(length))
            corrupt(context + ": inline long value longer than its field");
        return ByteVec(field.begin() + 12, field.begin() + 12 + length);
    }
    RowPointer at = RowPointer::decode(le32(field.data() + 4));
    ByteVec out;
    if (kind == 0x40) {
        const Page& p = store.page(at.page);
        if (!isPageType(p, PageType::Data) || le32(p.data() + data_page::owner) != data_page::lvalMarker)
            corrupt(context + ": long value points to page " + std::to_string(at.page) +
                    " which is not a long value page");
        const RowSlot s = rowSlot(p, at.page, at.row);
        // A single-row value takes the first length bytes of its row; any further bytes are
        // ignored.
        if (s.bytes.size() < length)
            corrupt(context + ": long value row shorter than the value");
        return ByteVec(s.bytes.begin(), s.bytes.begin() + length);
    }
    if (kind != 0x00)
        corrupt(context + ": long value of unknown kind");
    // Pointers already visited; a chain that comes back to one is reported corrupt instead of
    // being read forever.
    std::set<std::uint32_t> seen;
    // Long values run to megabytes (stored curves): one allocation, no regrowth. The length is the file's
    // word, so it is believed only as far as the file's pages could hold it.
    out.reserve(std::min<std::size_t>(length, std::size_t(store.pageCount()) * kPageSize));
    // Each chain row starts with a 4-byte pointer to the next row, then data, and the loop gathers
    // data until length bytes are read. A null pointer before that is corrupt, and surplus bytes
    // in the last row are ignored.
    while (out.size() < length) {
        if (at.null())
            corrupt(context + ": long value chain ends after " + std::to_string(out.size()) + " of " +
                    std::to_string(length) + " bytes");
        if (!seen.insert(at.encode()).second)
            corrupt(context + ": long value chain loops back to page " + std::to_string(at.page));
        const Page& p = store.page(at.page);
        if (!isPageType(p, PageType::Data) || le32(p.data() + data_page::owner) != data_page::lvalMarker)
            corrupt(context + ": long value chain reaches page " + std::to_string(at.page) +
                    " which is not a long value page");
        const RowSlot s = rowSlot(p, at.page, at.row);
        if (s.bytes.size() < 4)
            corrupt(context + ": long value chain row too short");
        // Example: length 5000 with rows of 4004 bytes takes 4000 from the first row and 1000 from
        // the second.
        const std::size_t take = std::min<std::size_t>(s.bytes.size() - 4, length - out.size());
        out.insert(out.end(), s.bytes.begin() + 4, s.bytes.begin() + 4 + std::ptrdiff_t(take));
        at = RowPointer::decode(le32(s.bytes.data()));
    }
    return out;
}

// Lists the rows holding a long value so a caller can free or check them. A short field or inline
// data gives none and kind 0x40 its single row. Otherwise the result is every row of the chain in
// order, followed until a null pointer without using the length.
std::vector<RowPointer> longValueRows(PageStore& store, std::span<const std::uint8_t> field,
                                      const std::string& context) {
    std::vector<RowPointer> rows;
    if (field.size() < 12)
        return rows;
    const std::uint8_t kind = std::uint8_t(field[3] & 0xC0);
    RowPointer at = RowPointer::decode(le32(field.data() + 4));
    if (kind == 0x80)
        return rows;
    if (kind == 0x40) {
        rows.push_back(at);
        return rows;
    }
    // The same cycle guard as readLongValue, so a looping chain throws instead of growing the
    // list.
    std::set<std::uint32_t> seen;
    while (!at.null()) {
        if (!seen.insert(at.encode()).second)
            corrupt(context + ": long value chain loops");
        rows.push_back(at);
        const Page& p = store.page(at.page);
        const RowSlot s = rowSlot(p, at.page, at.row);
        if (s.bytes.size() < 4)
            corrupt(context + ": long value chain row too short");
        at = RowPointer::decode(le32(s.bytes.data()));
    }
    return rows;
}

// Returns one Value per column in t.def.columns order; columns excluded by only, or past its size,
// stay null. For Boolean the mask bit is the value. For other columns a clear bit means null, and
// a set bit leads to the fixed slot or the variable data.
Row decodeRow(PageStore& store, const TableState& t, std::span<const std::uint8_t> b,
              const std::string& context, const std::vector<bool>* only) {
    const RowLayout l = layoutOf(t, b, context);
    Row row(t.def.columns.size());
    for (std::size_t i = 0; i < t.def.columns.size(); ++i) {
        if (only && (i >= only->size() || !(*only)[i]))
            continue;
        const ColumnDefinition& c = t.def.columns[i];
        const bool bit = maskBit(b, l, c.number);
        if (c.type == ColumnType::Boolean) {
            row[i] = bit;
            continue;
        }
        if (!bit)
            continue;
        if (c.fixedLength) {
            // A fixed slot starts fixedOffset bytes after the 2-byte column count and spans
            // storedLength, or the type size when that is zero; it must end before the mask.
            const std::size_t size = c.storedLength ? c.storedLength : fixedSizeOf(c.type);
            const std::size_t end = l.maskOffset;
            if (2 + std::size_t(c.fixedOffset) + size > end)
                corrupt(context + ", column " + c.name + ": fixed value beyond the row");
            // Fixed Text and Binary slots are decoded like variable data, as a span of their
            // stored length.
            if (c.type == ColumnType::Text || c.type == ColumnType::Binary)
                row[i] = decodeVariable(store, c, b.subspan(2 + c.fixedOffset, size), context);
            else
                row[i] = decodeFixed(c, b.data() + 2 + c.fixedOffset);
        } else {
            auto data = variableData(b, l, c.variableIndex, context);
            // A set mask bit with no variable entry in this row is read as null.
            if (!data)
                continue;
            row[i] = decodeVariable(store, c, *data, context);
        }
    }
    return row;
}

// Collects raw long value fields so a caller can reach their pages without decoding the row, for
// example through longValueRows. Only non-fixed Memo and OLE columns with their mask bit set give
// a field. Errors carry the context "row".
std::vector<ByteVec> longValueFields(const TableState& t, std::span<const std::uint8_t> b) {
    std::vector<ByteVec> out(t.def.columns.size());
    const RowLayout l = layoutOf(t, b, "row");
    for (std::size_t i = 0; i < t.def.columns.size(); ++i) {
        const ColumnDefinition& c = t.def.columns[i];
        if ((c.type != ColumnType::Memo && c.type != ColumnType::Ole) || c.fixedLength ||
            !maskBit(b, l, c.number))
            continue;
        if (auto data = variableData(b, l, c.variableIndex, "row"))
            out[i].assign(data->begin(), data->end());
    }
    return out;
}

// Values must be coerced and listed in t.def.columns order. Layout: column count, zeroed fixed
// area, variable data in index order, end-of-data word, offsets from the last index down to 0, the
// count, then the mask. Short variable values are built first so their sizes count against the
// inline budget for Memo and OLE.
ByteVec encodeRow(const TableState& t, const Row& values, const LongValueStore& storeLong) {
    // The stored count is the larger of the table's maxColumns and the highest column number plus
    // one, so every column has a mask bit.
    std::uint16_t columnCount = t.maxColumns;
    int varCount = 0;
    for (const auto& c : t.def.columns) {
        columnCount = std::max<std::uint16_t>(columnCount, std::uint16_t(c.number + 1));
        if (!c.fixedLength)
            varCount = std::max(varCount, int(c.variableIndex) + 1);
    }
    // The variable table is written when either the table's variable column count or the column
    // list shows variable columns.
    const bool hasVariable = t.variableColumns > 0 || varCount > 0;
    const std::size_t fixedSize = t.fixedSize();
    // Fixed slots left unwritten stay zero, which is what a null fixed column holds.
    ByteVec row(2 + fixedSize, 0);
    put16(row.data(), columnCount);
    std::vector<std::uint8_t> mask((columnCount + 7) / 8, 0);
    std::vector<std::size_t> varStart(std::size_t(varCount), 0), varEnd(std::size_t(varCount), 0);
    std::vector<std::pair<std::size_t, ByteVec>> varData; // by variable index
    // Short variable values first; long values get what room is left for inline storage.
    std::size_t budget = 2 + fixedSize + 2 * std::size_t(varCount) + 4 + mask.size();
    for (std::size_t i = 0; i < t.def.columns.size(); ++i) {
        const ColumnDefinition& c = t.def.columns[i];
        const Value& v = values[i];
        // Booleans live only in the mask: a set bit means true, and null is stored like false.
        if (c.type == ColumnType::Boolean) {
            if (!isNull(v) && std::get<bool>(v))
                mask[c.number / 8] |= std::uint8_t(1u << (c.number % 8));
            continue;
        }
        if (isNull(v))
            continue;
        mask[c.number / 8] |= std::uint8_t(1u << (c.number % 8));
        if (c.fixedLength) {
            encodeFixed(c, v, row.data() + 2 + c.fixedOffset);
        } else if (c.type == ColumnType::Text) {
            ByteVec bytes = encodeStoredText(utf8ToUtf16(std::get<std::string>(v)), c.compressedUnicode);
            budget += bytes.size();
            varData.emplace_back(c.variableIndex, std::move(bytes));
        } else if (c.type == ColumnType::Binary) {
            const Bytes& b = std::get<Bytes>(v);
            budget += b.size();
            varData.emplace_back(c.variableIndex, ByteVec(b.begin(), b.end()));
        } else if (c.type == ColumnType::Decimal) {
            ByteVec bytes(17);
            writeDecimal(bytes.data(), std::get<Decimal>(v));
            budget += 17;
            varData.emplace_back(c.variableIndex, std::move(bytes));
        }
    }
    // Long values go to storeLong in column order, and each returned field adds to the budget. So
    // earlier Memo or OLE columns can use room that later ones then lack for inline storage.
    for (std::size_t i = 0; i < t.def.columns.size(); ++i) {
        const ColumnDefinition& c = t.def.columns[i];
        if ((c.type != ColumnType::Memo && c.type != ColumnType::Ole) || isNull(values[i]))
            continue;
        const ByteVec data = longValueBytes(c, values[i]);
        // Inline only while the row stays well inside a page.
        const bool mayInline = budget + 12 + data.size() <= 2000;
        ByteVec field = storeLong(i, data, mayInline);
        budget += field.size();
        varData.emplace_back(c.variableIndex, std::move(field));
    }
    // An index with no data gets a start equal to the next index's start, so its run is empty; its
    // mask bit is clear.
    if (hasVariable) {
        std::sort(varData.begin(), varData.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::size_t next = 0;
        for (int vi = 0; vi < varCount; ++vi) {
            varStart[std::size_t(vi)] = row.size();
            while (next < varData.size() && varData[next].first == std::size_t(vi)) {
                row.insert(row.end(), varData[next].second.begin(), varData[next].second.end());
                ++next;
            }
        }
        const std::size_t eod = row.size();
        // Written after the data so layoutOf finds it just before the offset entries.
        append16(row, std::uint32_t(eod));
        // Written from the highest index down, so entry 0 ends up next to the count, where
        // layoutOf's varTable expects it.
        for (int vi = varCount - 1; vi >= 0; --vi)
            append16(row, std::uint32_t(varStart[std::size_t(vi)]));
        append16(row, std::uint32_t(varCount));
    }
    row.insert(row.end(), mask.begin(), mask.end());
    // The limit leaves room for data_page::rowOffsets plus two more bytes within a page; a larger
    // row is rejected only after encoding.
    if (row.size() > kPageSize - data_page::rowOffsets - 2)
        throw Error(ErrorKind::InvalidArgument, "row of table " + t.name + " is larger than a page");
    return row;
}

} // namespace jet::detail
