/*
 * Writes received serial data to a log file whose name comes from a pattern with {port}, {date}
 * and {time} placeholders. Start resets the log's state and opens the file. Write then adds bytes
 * to it, stamping each line with the time of day when that content is chosen, and reopens the file
 * in append mode when the pattern holds a date and the local day has changed. Any open or write
 * failure stores a message in error_ and closes the file, so Write returns false until Start is
 * called again.
 */
#include "quorvex/receive_log.h"

#include "suite/tty_port.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Whole seconds are taken by dividing the milliseconds by 1000, and the result is broken down in
// local time.
std::tm LocalTime(std::int64_t ms) {
    const std::time_t t = std::time_t(ms / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    // Each search resumes just past the text that was put in, so a replacement that itself
    // contains the placeholder is not expanded again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}
} // namespace

// Each placeholder is replaced at every place it occurs: {port} 3 becomes COM3, {date} is
// year-month-day with zero padding, and {time} at 09:05:07 becomes 090507.
std::string ExpandLogName(const std::string& pattern, int port, std::int64_t nowMs) {
    const std::tm local = LocalTime(nowMs);
    char date[32];
    char time[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    std::snprintf(time, sizeof time, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
    std::string name = pattern;
    ReplaceAll(name, "{port}", "COM" + std::to_string(port));
    ReplaceAll(name, "{date}", date);
    ReplaceAll(name, "{time}", time);
    return name;
}

std::string ReceiveLog::DayOf(std::int64_t ms) const {
    const std::tm local = LocalTime(ms);
    // The key is used only for comparison, not for display: two moments on the same local day give
    // equal strings, and any other pair of days gives different ones.
    return std::to_string(local.tm_year) + "-" + std::to_string(local.tm_yday);
}

bool ReceiveLog::Start(const LogSettings& settings, int port, std::int64_t nowMs) {
    // Stop comes first, so a second Start closes the earlier descriptor rather than leaking it.
    Stop();
    settings_ = settings;
    port_ = port;
    error_.clear();
    stamper_.Reset();
    // Only the first open follows the append setting; a reopen on a day change always appends.
    return Open(nowMs, settings.append);
}

bool ReceiveLog::Open(std::int64_t nowMs, bool append) {
    file_ = ExpandLogName(settings_.pattern, port_, nowMs);
    day_ = DayOf(nowMs);
    // Without append an existing file is truncated. The 0666 mode is reduced by the process umask.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    fd_ = ::open(file_.c_str(), flags, 0666);
    if (fd_ < 0)
        return Fail(errno);
    return true;
}

bool ReceiveLog::Fail(int error) {
    // The message is kept for the caller and the file is closed. Returning false lets failure
    // paths end with return Fail(errno).
    error_ = "Cannot save " + file_.string() + ": " + suite::systemErrorText(error);
    Stop();
    return false;
}

bool ReceiveLog::Write(const char* data, std::size_t length, std::int64_t nowMs) {
    if (fd_ < 0)
        return false;
    // A name with the date in it begins a new file when the day changes.
    if (settings_.pattern.find("{date}") != std::string::npos && DayOf(nowMs) != day_) {
        ::close(fd_);
        fd_ = -1;
        // The stamper is reset along with the file, just as Start does.
        stamper_.Reset();
        if (!Open(nowMs, true))
            return false;
    }
    const char* out = data;
    std::size_t left = length;
    if (settings_.content == LogContent::Stamped) {
        text_.clear();
        // The prefix is computed once per call, so every line that begins in this chunk gets the
        // same time. The lambda ignores the index it is given.
        std::string prefix = LineTimePrefix(TimestampMode::TimeOfDay, nowMs, nowMs);
        stamper_.Stamp(
            data, length, [&](std::size_t) { return prefix; }, text_);
        out = text_.data();
        left = text_.size();
    }
    // Partial writes are continued, and EINTR is retried. A write that returns 0 is reported as
    // ENOSPC so that Fail gets a nonzero error.
    while (left > 0) {
        const ssize_t n = ::write(fd_, out, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? errno : ENOSPC);
        out += n;
        left -= std::size_t(n);
    }
    return true;
}

void ReceiveLog::Stop() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}
