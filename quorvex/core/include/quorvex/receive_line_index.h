#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ReceiveStore;

// Where the lines of the text view start in the receive store, built as the store grows so the view can
// lay out just the lines it shows. "\r\n", "\r" and "\n" end a line; a line that runs longer than
// kMaxLineBytes without one is cut before the next character, so no line is too long to lay out at once.
// Lines are kept as 16-bit lengths with an absolute start every kCheckpointLines lines: about two bytes a
// line.
class ReceiveLineIndex {
public:
    static constexpr std::size_t kMaxLineBytes = 1024;
    static constexpr std::size_t kCheckpointLines = 256;

    // Indexes the store's bytes up to `end` (a "\r" at the end waits to see whether "\n" follows).
    void Extend(const ReceiveStore& store, std::size_t end);
    void Clear();
    // Bytes looked at so far.
    std::size_t Indexed() const { return scanned_; }
    // Lines, counting the last one, which is open (and empty after a line end).
    std::size_t LineCount() const { return lengths_.size() + 1; }
    std::size_t LineStart(std::size_t line) const;
    // The end of the line including its line end.
    std::size_t LineEnd(std::size_t line) const;
    // The end of the line's text: before its line end.
    std::size_t TextEnd(const ReceiveStore& store, std::size_t line) const;
    // The line holding byte `offset` (the last line for an offset at or past the end).
    std::size_t LineOf(std::size_t offset) const;

private:
    void Close(std::size_t end);

    std::vector<std::uint16_t> lengths_;
    std::vector<std::size_t> checkpoints_{0};
    std::size_t openStart_ = 0;
    std::size_t scanned_ = 0;
    bool crPending_ = false;
};
