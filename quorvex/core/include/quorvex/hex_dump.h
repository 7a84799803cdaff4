#pragma once

#include "quorvex/receive_store.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// The most a copy puts on the clipboard.
constexpr std::size_t kClipboardLimit = 0x8000;

struct HexDumpOptions {
    std::uint32_t start = 0; // offset of the first exported line
    std::uint32_t end = 0;   // offset of the last exported line, included
    int bytesPerLine = 16;
    bool address = true;
    bool characters = true;
};

// True when both offsets are multiples of the bytes per line.
bool HexDumpOffsetsValid(const HexDumpOptions& options);
// The export text: one line per `bytesPerLine` bytes from `start` to `end` inclusive, "\r\n" after each.
// With `maxBytes` it stops once the text is at least that long (a clipboard takes no more).
std::string BuildHexDump(const ReceiveStore& store, const HexDumpOptions& options,
                         std::size_t maxBytes = std::size_t(-1));
// The same text handed on in pieces of about 64 KB, so a capture of any size exports without building it
// whole. `sink` takes each piece and returns false to stop; `progress(linesDone, linesTotal)` is asked
// after each piece and returns false to cancel. True when every line went out.
using HexDumpSink = std::function<bool(std::string_view piece)>;
using HexDumpProgress = std::function<bool(std::size_t done, std::size_t total)>;
bool StreamHexDump(const ReceiveStore& store, const HexDumpOptions& options, const HexDumpSink& sink,
                   const HexDumpProgress& progress = {});
// How the export shows a byte in its character column.
char HexDumpCharacter(std::uint8_t byte);

// How the hex view shows a byte in its character column: "." for 0x00-0x1F and 0x7F-0x9F.
char HexViewCharacter(std::uint8_t byte);
// One line of the hex view: "%08X:  " then "XX " per byte, two blanks and the characters.
std::string HexViewLine(const ReceiveStore& store, std::size_t lineOffset);

// Writes the store exactly as received into a new file that replaces `file` only once it is complete.
// False, with the old file untouched and the reason in `error`, when it cannot be written.
bool SaveStoreToFile(const ReceiveStore& store, const std::filesystem::path& file,
                     std::string* error = nullptr);
