#pragma once

#include "quorvex/line_time.h"

#include <cstdint>
#include <filesystem>
#include <string>

// What a live log holds: the bytes exactly as received, or text with the time before every line.
enum class LogContent { Raw = 0, Stamped = 1 };

struct LogSettings {
    // The file name; "{port}", "{date}" and "{time}" in it become the port ("COM3"), the date
    // ("2026-12-14") and the time ("205530") the file was begun. With "{date}" a new file begins each day.
    std::string pattern;
    LogContent content = LogContent::Raw;
    // Append to a file of that name, or begin it anew.
    bool append = true;
};

std::string ExpandLogName(const std::string& pattern, int port, std::int64_t nowMs);

// A log of received data written as it arrives: every block goes to the file with one write, nothing is
// held back in the program, so a crash loses nothing the program had been given. A failed write ends the
// log and keeps the reason, worded as a failed save words it.
class ReceiveLog {
public:
    ReceiveLog() = default;
    ~ReceiveLog() { Stop(); }
    ReceiveLog(const ReceiveLog&) = delete;
    ReceiveLog& operator=(const ReceiveLog&) = delete;

    bool Start(const LogSettings& settings, int port, std::int64_t nowMs);
    // Writes a block that arrived at `nowMs`; false (and the log stopped) when the file refuses it.
    bool Write(const char* data, std::size_t length, std::int64_t nowMs);
    void Stop();

    bool Active() const { return fd_ >= 0; }
    const std::filesystem::path& File() const { return file_; }
    const std::string& Error() const { return error_; }

private:
    bool Open(std::int64_t nowMs, bool append);
    bool Fail(int error);
    std::string DayOf(std::int64_t ms) const;

    LogSettings settings_;
    int port_ = 0;
    int fd_ = -1;
    std::filesystem::path file_;
    std::string day_;
    std::string error_;
    LineStamper stamper_;
    std::string text_;
};
