/*
 * Indexes line boundaries in received bytes held by a ReceiveStore, so a line's byte range is
 * found without rescanning. Extend scans from scanned_ to end piece by piece. It closes a line at
 * LF, CRLF or a lone CR, or when the line reaches kMaxLineBytes. Each closed line keeps only its
 * length, and after every kCheckpointLines lines the next start is saved as a checkpoint.
 * LineStart and LineOf add lengths from the nearest checkpoint. The still-open last line runs from
 * openStart_ to scanned_.
 */
#include "quorvex/receive_line_index.h"

#include "quorvex/receive_store.h"

#include <algorithm>
#include <cstring>

namespace {
// UTF-8 continuation bytes have the form 10xxxxxx.
bool IsContinuation(char b) {
    return (std::uint8_t(b) & 0xC0) == 0x80;
}
} // namespace

void ReceiveLineIndex::Close(std::size_t end) {
    lengths_.push_back(std::uint16_t(end - openStart_));
    openStart_ = end;
    // After line number n*kCheckpointLines closes, the next start is saved. The lookups read
    // checkpoints_[n] as the start of line n*kCheckpointLines.
    if (lengths_.size() % kCheckpointLines == 0)
        checkpoints_.push_back(end);
}

void ReceiveLineIndex::Extend(const ReceiveStore& store, std::size_t end) {
    store.ForEachPiece(scanned_, end, store.ChunkSize(), [&](const char* piece, std::size_t size) {
        const std::size_t base = scanned_;
        std::size_t i = 0;
        while (i < size) {
            // The previous byte was a CR: an LF right after it joins it as one CRLF ending, and
            // any other byte means the line ended just after the CR.
            if (crPending_) {
                crPending_ = false;
                if (piece[i] == '\n') {
                    Close(base + i + 1);
                    ++i;
                    continue;
                }
                Close(base + i);
            }
            // Look for a line end no further than where the line would be cut.
            const std::size_t used = base + i - openStart_;
            // Room is the number of bytes this line may still take before the limit.
            const std::size_t room = used < kMaxLineBytes ? kMaxLineBytes - used : 0;
            const std::size_t window = std::min(size - i, room);
            const char* from = piece + i;
            const char* cr = static_cast<const char*>(std::memchr(from, '\r', window));
            // The LF is looked for only before the CR, so whichever comes first ends the line.
            const char* lf =
                static_cast<const char*>(std::memchr(from, '\n', cr ? std::size_t(cr - from) : window));
            if (lf) {
                i = std::size_t(lf - piece) + 1;
                Close(base + i);
            } else if (cr) {
                i = std::size_t(cr - piece) + 1;
                // The line is closed only once the next byte is seen, which may come in a later
                // piece or call.
                crPending_ = true;
            } else if (window < size - i) {
                // At the length limit: a line end still ends the line here; otherwise cut before a
                // character, or inside a run of continuation bytes too long to be one.
                i += window;
                const char b = piece[i];
                if (b == '\n' || b == '\r') {
                    ++i;
                    if (b == '\n')
                        Close(base + i);
                    crPending_ = b == '\r';
                } else if (!IsContinuation(b) || base + i - openStart_ >= kMaxLineBytes + 3) {
                    Close(base + i);
                } else {
                    ++i;
                }
            } else {
                // No line end in the rest of the piece, so the line stays open.
                i = size;
            }
        }
        // Every position in this piece is taken from base, so scanned_ is moved only once the
        // piece is done.
        scanned_ = base + size;
    });
}

void ReceiveLineIndex::Clear() {
    *this = ReceiveLineIndex();
}

std::size_t ReceiveLineIndex::LineStart(std::size_t line) const {
    line = std::min(line, lengths_.size());
    const std::size_t checkpoint = line / kCheckpointLines;
    std::size_t start = checkpoints_[checkpoint];
    for (std::size_t i = checkpoint * kCheckpointLines; i < line; ++i)
        start += lengths_[i];
    return start;
}

std::size_t ReceiveLineIndex::LineEnd(std::size_t line) const {
    // The open line ends where scanning stopped.
    return line < lengths_.size() ? LineStart(line) + lengths_[line] : scanned_;
}

std::size_t ReceiveLineIndex::TextEnd(const ReceiveStore& store, std::size_t line) const {
    const std::size_t start = LineStart(line);
    std::size_t end = LineEnd(line);
    // At most one LF and then one CR are stripped, so "ab\r\n" gives "ab".
    if (end > start && store.At(end - 1) == '\n')
        --end;
    if (end > start && store.At(end - 1) == '\r')
        --end;
    return end;
}

std::size_t ReceiveLineIndex::LineOf(std::size_t offset) const {
    // Any offset in the open line maps to the line after the last closed one.
    if (offset >= openStart_)
        return lengths_.size();
    // The last checkpoint at or before the offset, then line by line.
    const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), offset);
    // upper_bound minus one is the last checkpoint at or before the offset, and its group begins
    // at that index times kCheckpointLines.
    std::size_t line = std::size_t(after - checkpoints_.begin() - 1) * kCheckpointLines;
    std::size_t start = checkpoints_[line / kCheckpointLines];
    while (line < lengths_.size() && start + lengths_[line] <= offset)
        start += lengths_[line++];
    return line;
}
