/*
 * Renders received bytes as hex text and saves the raw store atomically. It can stream a dump with
 * optional address and character columns for export, or build single sixteen-byte lines for the
 * on-screen view. StreamHexDump builds lines with AppendDumpLine, hands them to the sink in pieces
 * of about 64 KiB and reports progress after each piece. BuildHexDump collects those pieces into
 * one string.
 */
#include "quorvex/hex_dump.h"

#include "suite/atomic_file.h"
#include "suite/hex.h"

#include <algorithm>
#include <cstdio>

namespace {
void AppendHex(std::string& out, std::uint8_t byte) {
    suite::hex::appendByte(out, byte);
}
} // namespace

// Start and end must fall on line boundaries: with 16 bytes a line, offsets 0x20 and 0x100 pass
// and 0x21 fails.
bool HexDumpOffsetsValid(const HexDumpOptions& o) {
    return o.bytesPerLine > 0 && o.start % std::uint32_t(o.bytesPerLine) == 0 &&
           o.end % std::uint32_t(o.bytesPerLine) == 0;
}

char HexDumpCharacter(std::uint8_t b) {
    // Printable ASCII, 0x91, 0x92 and every byte from 0xA0 up are shown as themselves; all others
    // become a dot.
    if ((b >= 0x20 && b <= 0x7E) || b == 0x91 || b == 0x92 || b >= 0xA0)
        return static_cast<char>(b);
    return '.';
}

namespace {

// line is the offset of the line's first byte; bytes past the store are padded with three blanks
// so the character column stays aligned.
void AppendDumpLine(std::string& out, const ReceiveStore& store, std::size_t line, const HexDumpOptions& o) {
    const std::size_t perLine = std::size_t(o.bytesPerLine);
    if (o.address) {
        char address[16];
        std::snprintf(address, sizeof address, "%08X  ", unsigned(line));
        out += address;
    }
    for (std::size_t i = 0; i < perLine; ++i) {
        const std::size_t at = line + i;
        if (at < store.Size()) {
            AppendHex(out, store.At(at));
            out += ' ';
        } else {
            out += "   ";
        }
    }
    if (o.characters) {
        out += ' ';
        for (std::size_t i = 0; i < perLine; ++i) {
            const std::size_t at = line + i;
            out += at < store.Size() ? HexDumpCharacter(store.At(at)) : ' ';
        }
    } else {
        // Without the character column, the blank after the last hex group is dropped.
        out.pop_back();
    }
    out += "\r\n";
}

constexpr std::size_t kPieceSize = 65536;

} // namespace

bool StreamHexDump(const ReceiveStore& store, const HexDumpOptions& o, const HexDumpSink& sink,
                   const HexDumpProgress& progress) {
    // Bad options write nothing and still count as success.
    if (o.bytesPerLine <= 0 || o.end < o.start)
        return true;
    const std::size_t perLine = std::size_t(o.bytesPerLine);
    // Lines wholly past the received bytes are left out: an end offset typed far beyond them (up to
    // FFFFFFFF) would otherwise ask for gigabytes of blank lines.
    const std::size_t lastLine = store.Empty() ? 0 : (store.Size() - 1) / perLine * perLine;
    const std::size_t end = std::min<std::size_t>(o.end, lastLine);
    if (end < o.start)
        return true;
    // Example: start 0 and end 32 at 16 a line give three lines.
    const std::size_t total = (end - o.start) / perLine + 1;
    std::size_t done = 0;
    std::string piece;
    piece.reserve(kPieceSize + 2048);
    for (std::size_t line = o.start; line <= end; line += perLine) {
        AppendDumpLine(piece, store, line, o);
        ++done;
        // The second test stops the loop if adding perLine wraps around.
        const bool last = line + perLine > end || line + perLine < line;
        // A piece is flushed once it reaches 64 KiB and again at the last line; either callback
        // returning false aborts with false.
        if (piece.size() >= kPieceSize || last) {
            if (!sink(piece))
                return false;
            piece.clear();
            if (progress && !progress(done, total))
                return false;
        }
        if (last)
            break;
    }
    return true;
}

std::string BuildHexDump(const ReceiveStore& store, const HexDumpOptions& o, std::size_t maxBytes) {
    std::string out;
    // The sink refuses more once the text reaches maxBytes, so the result can exceed it by up to
    // one piece.
    StreamHexDump(store, o, [&](std::string_view piece) {
        out += piece;
        return out.size() < maxBytes;
    });
    return out;
}

char HexViewCharacter(std::uint8_t b) {
    // The view draws the column as Latin-1: control characters (C0, DEL, C1) would show as boxes.
    return b < 0x20 || (b >= 0x7F && b <= 0x9F) ? '.' : static_cast<char>(b);
}

// Always sixteen byte columns; the character column holds only bytes that exist and is not padded.
std::string HexViewLine(const ReceiveStore& store, std::size_t lineOffset) {
    char address[16];
    std::snprintf(address, sizeof address, "%08X:  ", unsigned(lineOffset));
    std::string out = address;
    std::string chars;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::size_t at = lineOffset + i;
        if (at < store.Size()) {
            const std::uint8_t b = store.At(at);
            AppendHex(out, b);
            out += ' ';
            chars += HexViewCharacter(b);
        } else {
            out += "   ";
        }
    }
    return out + "  " + chars;
}

bool SaveStoreToFile(const ReceiveStore& store, const std::filesystem::path& file, std::string* error) {
    suite::AtomicFile out(file);
    bool ok = out.open();
    // After a failed open or write, later pieces are skipped and commit is not attempted; the
    // error text is filled only on failure.
    store.ForEachPiece(0, store.Size(), 2048,
                       [&](const char* p, std::size_t n) { ok = ok && out.write(std::string_view(p, n)); });
    ok = ok && out.commit();
    if (!ok && error)
        *error = out.errorText();
    return ok;
}
