#pragma once

#include "quorvex/log_font.h"

#include <cstdint>
#include <string>

#include <QColor>
#include <QFont>
#include <QString>

// Colours are stored as the settings file writes them: 0x00BBGGRR.
QColor ColorFromRef(std::uint32_t ref);
std::uint32_t RefFromColor(const QColor& color);

QFont FontFromLogFont(const LogFont& font);
LogFont LogFontFromFont(const QFont& font, const LogFont& base);

// Received bytes shown one character per byte.
inline QString BytesToText(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}
inline QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
