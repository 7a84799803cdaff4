/*
 * Gives bytes that are not UTF-8 a character from the chosen legacy code page, and builds the hex
 * view's character column from that. CharacterCells walks a line of bytes. Control bytes become
 * the invisible marker, and UTF-8 units, as ShownUnitAt reports them, take their text or dots. The
 * rest is tried with LegacyCharacterAt, which checks each code page's byte ranges itself and lets
 * Qt's decoder produce the text of the multi-byte characters.
 */
#include "legacy_text.h"

#include "quorvex/receive_text_decoder.h"

#include <cstdint>

#include <QStringDecoder>

namespace {

// Windows-1252 from 0x80 to 0x9F; 0 where the code page has no character. From 0xA0 it is Latin-1.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Inclusive at both ends.
bool Between(std::uint8_t b, int low, int high) {
    return b >= low && b <= high;
}

// Decodes exactly `length` bytes as one character of the code page; empty when they are not one.
QString DecodeOne(const char* name, const char* data, std::size_t length) {
    // A stateless decoder carries no partial character from one call into the next.
    QStringDecoder decoder(name, QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return {};
    QString text = decoder.decode(QByteArrayView(data, qsizetype(length)));
    // Anything but exactly one character is refused: a decoding error, a replacement character,
    // more than two UTF-16 units, or two units that are not a surrogate pair.
    if (decoder.hasError() || text.isEmpty() || text.contains(QChar::ReplacementCharacter) ||
        text.size() > 2 || (text.size() == 2 && !text.at(0).isHighSurrogate()))
        return {};
    return text;
}

} // namespace

LegacyCodePage LegacyCodePageFromSetting(int value) {
    switch (value) {
    case 1:
        return LegacyCodePage::Gb18030;
    case 2:
        return LegacyCodePage::Big5;
    default:
        return LegacyCodePage::Windows1252;
    }
}

// Needs at < size; each byte past the first is read only after checking how many bytes are left.
LegacyCharacter LegacyCharacterAt(LegacyCodePage page, const char* data, std::size_t size, std::size_t at) {
    const auto byte = [&](std::size_t i) { return std::uint8_t(data[at + i]); };
    const std::size_t left = size - at;
    const std::uint8_t lead = byte(0);
    // ASCII bytes are not legacy characters; the caller shows them.
    if (lead < 0x80)
        return {};
    switch (page) {
    case LegacyCodePage::Windows1252:
        // From 0xA0 the byte's value is its Unicode code point. Below that the table is used, and
        // a zero entry means the code page has no character there.
        if (lead >= 0xA0)
            return {1, QString(QChar(char16_t(lead)))};
        if (const char16_t c = kWindows1252High[lead - 0x80])
            return {1, QString(QChar(c))};
        return {};
    case LegacyCodePage::Gb18030:
        if (!Between(lead, 0x81, 0xFE) || left < 2)
            return {};
        // A second byte from 0x30 to 0x39 starts the four-byte form, which needs all four bytes in
        // range. Otherwise it is the two-byte form, with a trail byte from 0x40 to 0x7E or from
        // 0x80 to 0xFE.
        if (Between(byte(1), 0x30, 0x39)) {
            if (left < 4 || !Between(byte(2), 0x81, 0xFE) || !Between(byte(3), 0x30, 0x39))
                return {};
            if (QString text = DecodeOne("GB18030", data + at, 4); !text.isEmpty())
                return {4, text};
            return {};
        }
        if (Between(byte(1), 0x40, 0x7E) || Between(byte(1), 0x80, 0xFE))
            if (QString text = DecodeOne("GB18030", data + at, 2); !text.isEmpty())
                return {2, text};
        return {};
    case LegacyCodePage::Big5:
        if (!Between(lead, 0x81, 0xFE) || left < 2 ||
            !(Between(byte(1), 0x40, 0x7E) || Between(byte(1), 0xA1, 0xFE)))
            return {};
        if (QString text = DecodeOne("Big5", data + at, 2); !text.isEmpty())
            return {2, text};
        return {};
    }
    return {};
}

std::vector<QString> CharacterCells(const std::string& bytes, LegacyCodePage page) {
    // Cells that are never written stay empty; these are the later bytes of a multi-byte
    // character.
    std::vector<QString> cells(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t b = std::uint8_t(bytes[i]);
        if (b < 0x20 || b == 0x7F) {
            cells[i++] = QString(QChar(kShownForInvisible));
            continue;
        }
        const ShownUnit unit = ShownUnitAt(bytes.data(), bytes.size(), i);
        if (unit.dot && unit.length > 1) {
            // A control character written in UTF-8 (C1): dots, as for any control character.
            for (std::size_t k = 0; k < unit.length; ++k)
                cells[i++] = QString(QChar(kShownForInvisible));
            continue;
        }
        // A UTF-8 character goes whole into the cell of its first byte: a three-byte one at i
        // fills cells[i] and leaves i+1 and i+2 empty.
        if (unit.length > 0 && !unit.dot) {
            cells[i] = QString::fromUtf8(bytes.data() + i, qsizetype(unit.length));
            i += unit.length;
            continue;
        }
        if (const LegacyCharacter legacy = LegacyCharacterAt(page, bytes.data(), bytes.size(), i);
            legacy.length > 0) {
            cells[i] = legacy.text;
            i += legacy.length;
            continue;
        }
        // A byte that is neither UTF-8 nor a legacy character shows the marker, and the walk moves
        // on by one byte.
        cells[i++] = QString(QChar(kShownForInvisible));
    }
    return cells;
}
