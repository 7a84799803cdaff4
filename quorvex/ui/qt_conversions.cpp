/*
 * Converts between the stored colour and font settings and their Qt forms, so a setting read from
 * the settings file can round-trip through Qt.
 */
#include "qt_conversions.h"

#include <algorithm>
#include <cstdlib>

QColor ColorFromRef(std::uint32_t ref) {
    // Low byte is red, then green, then blue; the top byte is dropped: 0x00FF8000 gives (0, 128,
    // 255).
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

std::uint32_t RefFromColor(const QColor& c) {
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

QFont FontFromLogFont(const LogFont& f) {
    QFont font(QString::fromStdString(f.faceName));
    // A negative height is the character height in pixels.
    font.setPixelSize(std::max(1, std::abs(f.height == 0 ? 11 : f.height)));
    font.setWeight(QFont::Weight(std::clamp(f.weight == 0 ? 400 : f.weight, 100, 900)));
    font.setItalic(f.italic != 0);
    font.setUnderline(f.underline != 0);
    font.setStrikeOut(f.strikeOut != 0);
    return font;
}

LogFont LogFontFromFont(const QFont& font, const LogFont& base) {
    LogFont f = base;
    f.faceName = font.family().toStdString();
    // A font sized in points reports pixelSize -1, so points are converted at 96 dpi and rounded:
    // 9 pt gives 12 pixels.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : int(font.pointSizeF() * 96.0 / 72.0 + 0.5);
    f.height = -pixels;
    f.weight = int(font.weight());
    f.italic = font.italic() ? 1 : 0;
    f.underline = font.underline() ? 1 : 0;
    f.strikeOut = font.strikeOut() ? 1 : 0;
    return f;
}
