#pragma once

#include "quorvex/line_starts.h"
#include "quorvex/receive_store.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// How received lines are stamped: not at all, with the local time of day, or with the time since the
// first line of the capture. The numbers are the values kept in the settings file.
enum class TimestampMode { Off = 0, TimeOfDay = 1, Relative = 2 };

TimestampMode TimestampModeFromSetting(int value);
// "HH:MM:SS.mmm" in local time, or "+HH:MM:SS.mmm" since `firstMs`.
std::string FormatLineTime(TimestampMode mode, std::int64_t ms, std::int64_t firstMs);
// What goes before a stamped line: "[time] ".
std::string LineTimePrefix(TimestampMode mode, std::int64_t ms, std::int64_t firstMs);

// Copies a byte stream given in blocks, putting a prefix before every line; `prefix(i)` gives the text for
// the line starting at index i of the current block.
class LineStamper {
public:
    void Stamp(const char* data, std::size_t length, const std::function<std::string(std::size_t)>& prefix,
               std::string& out);
    void Reset() { starts_.Reset(); }

private:
    LineStarts starts_;
};

// Writes the store as text with each line's time before it, through the same all-or-nothing file as the
// plain save. False with the reason in `error` when it cannot be written.
bool SaveStampedStoreToFile(const ReceiveStore& store, TimestampMode mode, const std::filesystem::path& file,
                            std::string* error = nullptr);
