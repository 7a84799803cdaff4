/*
 * Keeps every received byte in fixed-size chunks that are allocated on demand, along with a list
 * of line-start offsets and the arrival time of each. Append records the line starts that
 * lineStarts_ finds before it copies the bytes. LineTime searches that list to date any offset,
 * StartsLine and Copy read the bytes back across chunk borders, and Clear drops everything.
 */
#include "quorvex/receive_store.h"

#include <algorithm>
#include <chrono>
#include <cstring>

void ReceiveStore::Append(const char* data, std::size_t length) {
    using namespace std::chrono;
    // This overload stamps the data with wall-clock milliseconds since the epoch.
    Append(data, length, duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

void ReceiveStore::Append(const char* data, std::size_t length, std::int64_t arrivalMs) {
    // base is the size before this block, so index i within the block maps to absolute offset base
    // + i. Because base only grows, the marks stay in rising order for LineTime's binary search.
    const std::size_t base = size_;
    lineStarts_.Scan(data, length, [&](std::size_t i) {
        lineTimes_.push_back({base + i, arrivalMs});
        return false;
    });
    while (length > 0) {
        const std::size_t offset = OffsetInChunk(size_);
        // size_ >> chunkBits_ is the index of the chunk (5000 >> 12 is chunk 1). A chunk is
        // allocated only when writing begins at its first byte and it does not exist yet.
        if (offset == 0 && (size_ >> chunkBits_) == chunks_.size())
            chunks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(ChunkSize()));
        // A block is limited to the room left in the current chunk, so a block that crosses a
        // border is split over several passes.
        const std::size_t n = std::min(length, ChunkSize() - offset);
        std::memcpy(&chunks_[size_ >> chunkBits_][offset], data, n);
        size_ += n;
        data += n;
        length -= n;
    }
}

void ReceiveStore::Clear() {
    chunks_.clear();
    size_ = 0;
    lineTimes_.clear();
    lineStarts_.Reset();
}

// upper_bound finds the first mark past offset, and the mark before it is the line that holds
// offset. An offset before the first mark, or an empty list, gives nullopt.
std::optional<std::int64_t> ReceiveStore::LineTime(std::size_t offset) const {
    const auto after =
        std::upper_bound(lineTimes_.begin(), lineTimes_.end(), offset,
                         [](std::size_t at, const LineTimeMark& mark) { return at < mark.offset; });
    if (after == lineTimes_.begin())
        return std::nullopt;
    return std::prev(after)->ms;
}

bool ReceiveStore::StartsLine(std::size_t offset) const {
    // Offset 0 starts a line only when the store is not empty. Offsets at or past the end never
    // start one.
    if (offset == 0 || offset >= size_)
        return offset == 0 && size_ > 0;
    const std::uint8_t before = At(offset - 1);
    // A CR that is followed by LF does not start a line there, so CRLF counts once. In "a\r\nb",
    // offset 2 gives false and offset 3 gives true.
    return before == '\n' || (before == '\r' && At(offset) != '\n');
}

std::string ReceiveStore::Copy(std::size_t begin, std::size_t length) const {
    std::string out;
    if (begin >= size_)
        return out;
    // The length is clamped to the bytes held; a begin at or past the end returned empty above.
    const std::size_t end = begin + std::min(length, size_ - begin);
    out.reserve(end - begin);
    ForEachPiece(begin, end, ChunkSize(), [&](const char* p, std::size_t n) { out.append(p, n); });
    return out;
}
