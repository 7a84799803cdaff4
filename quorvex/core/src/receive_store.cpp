#include "quorvex/receive_store.h"

#include <algorithm>
#include <cstring>

void ReceiveStore::Append(const char* data, std::size_t length) {
    while (length > 0) {
        const std::size_t offset = OffsetInChunk(size_);
        if (offset == 0 && (size_ >> chunkBits_) == chunks_.size())
            chunks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(ChunkSize()));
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
}

std::string ReceiveStore::Copy(std::size_t begin, std::size_t length) const {
    std::string out;
    if (begin >= size_)
        return out;
    const std::size_t end = begin + std::min(length, size_ - begin);
    out.reserve(end - begin);
    ForEachPiece(begin, end, ChunkSize(), [&](const char* p, std::size_t n) { out.append(p, n); });
    return out;
}
