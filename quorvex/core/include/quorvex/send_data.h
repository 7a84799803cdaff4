#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The most the transmit pane's editors hold.
constexpr std::size_t kPaneLimit = 131072;

// A base-16 conversion of a token: an optional "0x" prefix, then digits up to the first non-hex
// character; 0 when there is no digit.
unsigned long HexValue(const std::string& token);

// The bytes of a hex string typed as text: tokens split at blanks, commas and the letters h and H; a token
// shorter than 3 characters or starting with 0x/x gives one byte (its low 8 bits), a longer one is read two
// characters at a time.
std::string HexStringBytes(const std::string& text);

// Data item content types.
enum ItemType { kPlainText = 0, kHexString = 1, kFloatType = 2, kEmptyType = 3 };
// Text to bytes for a data item: plain characters, blank-separated hex bytes, or blank-separated numbers as
// little-endian single-precision floats; nothing for other types.
std::string ItemBytes(const std::string& text, int type);

// What typing into the plain-text edit sends, given the text after the change. Returns the new pane
// data and the part to queue (empty: nothing), and whether the pane is to be cleared.
struct TypingResult {
    std::string paneData;
    std::string toQueue;
    bool clearPane = false;
    bool changed = false; // false: the change sends nothing and the pane data stays
};
TypingResult TypingStep(const std::string& text, std::size_t& sentMark, bool pressEnterToSend,
                        bool realTimeSend);

// True when the hex-string edit's text ends a line ("\r" before the last character, or a last "\n").
bool EndsWithEnter(const std::string& text);
