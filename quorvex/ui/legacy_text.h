#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <QString>

// The code page that gives bytes which are not UTF-8 a character (an instrument's "°" sent as 0xB0):
// the numbers are the values kept in the settings file.
enum class LegacyCodePage { Windows1252 = 0, Gb18030 = 1, Big5 = 2 };

LegacyCodePage LegacyCodePageFromSetting(int value);

// A character of the legacy code page at `at`: how many bytes it takes and its text; a length of 0 when
// the bytes there are no character of that code page.
struct LegacyCharacter {
    std::size_t length = 0;
    QString text;
};
LegacyCharacter LegacyCharacterAt(LegacyCodePage page, const char* data, std::size_t size, std::size_t at);

// The hex view's character column for a line of bytes: one cell per byte. UTF-8 and legacy characters
// show in the cell of their first byte with the cells of their other bytes empty; control characters and
// bytes that are no character show as ".".
std::vector<QString> CharacterCells(const std::string& bytes, LegacyCodePage page);
