#pragma once

#include "quorvex/line_starts.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Everything received since the last clear, in order. Bytes live in fixed-size chunks, so an append never
// moves what is already stored: its cost stays the same whether the store holds a kilobyte or gigabytes.
// The store also keeps when its lines began, taken as the bytes arrive: one time per appended block that
// starts a line, which every line beginning in that block shares.
class ReceiveStore {
public:
    static constexpr unsigned kChunkBits = 20;
    static constexpr std::size_t kChunkSize = std::size_t(1) << kChunkBits;

    // Chunks of 2^chunkBits bytes; smaller chunks are for tests that want many chunk boundaries.
    explicit ReceiveStore(unsigned chunkBits = kChunkBits) : chunkBits_(chunkBits) {}

    // Appends bytes that arrived now, or at `arrivalMs` (milliseconds since the epoch).
    void Append(const char* data, std::size_t length);
    void Append(const char* data, std::size_t length, std::int64_t arrivalMs);
    void Clear();
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    std::size_t ChunkSize() const { return std::size_t(1) << chunkBits_; }
    std::uint8_t At(std::size_t index) const { return *Byte(index); }
    // When the line holding byte `offset` began (milliseconds since the epoch); none for an empty store.
    std::optional<std::int64_t> LineTime(std::size_t offset) const;
    // True when byte `offset` is the first of a line: the first byte, or one after a line end.
    bool StartsLine(std::size_t offset) const;
    // Bytes [begin, begin + length), cut at the end of the store.
    std::string Copy(std::size_t begin, std::size_t length) const;
    // Calls `sink(pointer, length)` for consecutive pieces of at most `piece` bytes covering [begin, end).
    template <typename Sink>
    void ForEachPiece(std::size_t begin, std::size_t end, std::size_t piece, Sink&& sink) const {
        end = end < size_ ? end : size_;
        while (begin < end) {
            const std::size_t inChunk = ChunkSize() - OffsetInChunk(begin);
            std::size_t n = end - begin;
            n = n < inChunk ? n : inChunk;
            n = n < piece ? n : piece;
            sink(reinterpret_cast<const char*>(Byte(begin)), n);
            begin += n;
        }
    }

private:
    std::size_t OffsetInChunk(std::size_t index) const { return index & (ChunkSize() - 1); }
    const std::uint8_t* Byte(std::size_t index) const {
        return &chunks_[index >> chunkBits_][OffsetInChunk(index)];
    }

    struct LineTimeMark {
        std::size_t offset; // the first line start of a block
        std::int64_t ms;
    };

    unsigned chunkBits_;
    std::vector<LineTimeMark> lineTimes_;
    LineStarts lineStarts_;
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::size_t size_ = 0;
};
