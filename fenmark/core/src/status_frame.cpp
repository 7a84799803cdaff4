/*
 * Decodes a gauge status frame held as hex text into parameters and live readings. Byte offsets
 * from frame are doubled to index the text. Every field read goes through byteAt, so a short frame
 * or a non-hex pair decodes that byte as 0 instead of failing. Numeric fields are five digit bytes
 * whose low nibbles form an integer, and parameter fields add a decimals byte after them.
 * fixedText writes each value with exactly its decimals, while the double beside it is computed
 * separately.
 */
#include "fenmark/status_frame.h"

#include "suite/hex.h"

#include <cmath>

namespace fenmark {
namespace {

std::uint8_t byteAt(std::string_view hex, std::size_t offset) {
    return frameByte(hex, offset).value_or(0);
}

// Five digits taken from the low nibbles of the bytes at offset .. offset+4.
std::uint32_t lowNibbleDigits(std::string_view hex, std::size_t offset) {
    // The nibbles are weighted by 16, the base encodevalue writes in: bytes 30 30 30 37 3D give
    // 0x7D = 125.
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < 5; ++i)
        n = n * 16 + (byteAt(hex, offset + i) & 0x0F);
    return n;
}

// n / 10^decimals written with exactly that many decimals, without going through floating point.
std::string fixedText(std::uint32_t n, int decimals, char separator) {
    // Pads with zeros so at least one digit stands before the separator: n = 5 with 3 decimals
    // gives "0005" and then "0.005", and n = 125 with 1 gives "12.5".
    std::string digits = std::to_string(n);
    if (decimals <= 0)
        return digits;
    const auto d = static_cast<std::size_t>(decimals);
    if (digits.size() <= d)
        digits.insert(0, d + 1 - digits.size(), '0');
    digits.insert(digits.size() - d, 1, separator);
    return digits;
}

std::string hexPair(std::uint8_t b) {
    std::string pair;
    suite::hex::appendByte(pair, b);
    return pair;
}

} // namespace

std::optional<std::uint8_t> frameByte(std::string_view hex, std::size_t offset) {
    // The byte needs both hex characters 2*offset and 2*offset+1. Either one out of range or not a
    // hex digit gives nullopt.
    if (hex.size() < 2 * offset + 2)
        return std::nullopt;
    const int hi = suite::hex::digitValue(hex[2 * offset]);
    const int lo = suite::hex::digitValue(hex[2 * offset + 1]);
    if (hi < 0 || lo < 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(hi * 16 + lo);
}

bool hasStatusHeader(std::string_view hex) {
    return hex.substr(0, kFrameHeader.size()) == kFrameHeader;
}

NumericValue decodeNumericField(std::string_view hex, std::size_t offset, char decimalSeparator) {
    const std::uint32_t n = lowNibbleDigits(hex, offset);
    // The low nibble of the sixth byte is the decimal count, and 10 to 15 count as 0.
    int decimals = byteAt(hex, offset + 5) & 0x0F;
    if (decimals > 9)
        decimals = 0;
    return {fixedText(n, decimals, decimalSeparator), n / std::pow(10.0, decimals)};
}

LiveValue decodeLiveField(std::string_view hex, std::size_t offset, int decimals, char decimalSeparator) {
    // Out-of-range decimals count as none.
    if (decimals < 0 || decimals > 9)
        decimals = 0;
    // The gauge marks a negative reading with 0x2B ('+'), not with '-'.
    const bool negative = byteAt(hex, offset) == frame::negativeSign;
    // The sign takes the field's first byte, so the five digits start one byte later.
    const std::uint32_t n = lowNibbleDigits(hex, offset + 1);
    const double magnitude = n / std::pow(10.0, decimals);
    return {negative ? "-" : "", fixedText(n, decimals, decimalSeparator), negative ? -magnitude : magnitude};
}

UnitInfo decodeUnit(std::uint8_t prefixByte, std::uint8_t unitByte) {
    UnitInfo unit;
    // The kilo prefix byte becomes "K", 0x30 means no prefix, and any other byte is shown as its
    // own hex pair.
    if (prefixByte == frame::kiloPrefix)
        unit.prefix = "K";
    else if (prefixByte != 0x30)
        unit.prefix = hexPair(prefixByte);
    const std::string& p = unit.prefix;
    switch (unitByte) {
    case 0x30:
        unit.text = p + "N";
        break;
    case 0x31:
        // With the K prefix this unit is shown as "T", matching unitCode's pairing of KGF with T.
        unit.text = p == "K" ? "T" : p + "kgf";
        break;
    case 0x32:
        unit.text = p + "Lbf";
        break;
    case 0x33:
        unit.text = p + "ozf";
        break;
    default:
        // An unknown unit byte is shown as its hex pair, without the prefix.
        unit.text = hexPair(unitByte);
        break;
    }
    // With K the choices are KN, T, KLbf and Kozf, and without a prefix they are N, kgf, Lbf and
    // ozf, so each of these maps back through unitCode.
    unit.choices = {p + "N", p == "K" ? "T" : "kgf", p + "Lbf", p + "ozf"};
    return unit;
}

GaugeParameters decodeParameters(std::string_view hex, char decimalSeparator) {
    GaugeParameters g;
    // The model name is three bytes taken as characters.
    for (std::size_t i = frame::model; i < frame::model + 3; ++i)
        g.modelName.push_back(static_cast<char>(byteAt(hex, i)));
    g.unit = decodeUnit(byteAt(hex, frame::unitPrefix), byteAt(hex, frame::unitCode));
    g.kilo = g.unit.prefix == "K";
    const int nibble = byteAt(hex, frame::decimals) & 0x0F;
    // A decimals nibble that is no decimal digit counts as no decimals.
    g.decimalCount = nibble <= 9 ? nibble : 0;
    g.decimals = std::to_string(g.decimalCount);
    // The sensor number is three bytes, most significant first: 01 02 03 gives 66051 and a model
    // text of the model name followed by "-66051".
    g.sensorNumber = (std::uint32_t{byteAt(hex, frame::sensor)} << 16) |
                     (std::uint32_t{byteAt(hex, frame::sensor + 1)} << 8) | byteAt(hex, frame::sensor + 2);
    g.modelText = g.modelName + "-" + std::to_string(g.sensorNumber);

    g.upLimit = decodeNumericField(hex, frame::upLimit, decimalSeparator);
    g.downLimit = decodeNumericField(hex, frame::downLimit, decimalSeparator);
    g.gyz = decodeNumericField(hex, frame::gyz, decimalSeparator);
    g.bjz = decodeNumericField(hex, frame::bjz, decimalSeparator);
    g.gravity = decodeNumericField(hex, frame::gravity, decimalSeparator);
    g.cjsj = decodeNumericField(hex, frame::cjsj, decimalSeparator);
    g.zdgjsj = decodeNumericField(hex, frame::zdgjsj, decimalSeparator);
    g.jkms = decodeNumericField(hex, frame::jkms, decimalSeparator);
    // clqd is "YES" only for the clqdYes byte, and any other byte reads "NO".
    g.clqd = byteAt(hex, frame::clqdFlag) == frame::clqdYes ? "YES" : "NO";
    g.area = decodeNumericField(hex, frame::area, decimalSeparator);
    return g;
}

LiveReadings decodeReadings(std::string_view hex, int decimals, char decimalSeparator) {
    LiveReadings r;
    r.peak = decodeLiveField(hex, frame::peak, decimals, decimalSeparator);
    r.sample = decodeLiveField(hex, frame::sample, decimals, decimalSeparator);
    r.display = decodeLiveField(hex, frame::display, decimals, decimalSeparator);
    r.zeroPermitted = byteAt(hex, frame::zeroPermitted) == frame::zeroAllowed;
    return r;
}

} // namespace fenmark
