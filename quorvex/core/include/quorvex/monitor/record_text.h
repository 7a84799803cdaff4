#pragma once

#include "quorvex/monitor/record.h"

#include <cstdint>
#include <string>
#include <vector>

namespace monitor {

// A record as the monitor list keeps it. The data of an open record is the opening program's path,
// NUL-terminated, once it has been looked up.
struct MonitorRecord {
    RecordHeader header;
    std::vector<std::uint8_t> data;
};

// Texts of the monitor list's columns and of the monitor log.
const char* FunctionName(std::uint8_t kind);
// "[%2.8d]" of the time value's absolute value.
std::string TimeText(std::int32_t time);
// The program's file name from its path, cut after ".ex" and one more character.
std::string ProgramFileName(const std::string& path);
// The data column: what happened, with at most the first 40 bytes of read and write data.
std::string Description(const MonitorRecord& record, bool hex);
// Every data byte, as "%02X " each in hex mode or as the character (NUL as ".") in text mode.
std::string DataText(const std::vector<std::uint8_t>& data, std::size_t count, bool hex);

// A line of the monitor log body (and of a copy): number, time and function in padded columns, then the
// description; read and write rows show their whole data. Ends in "\r\n".
std::string LogLine(std::uint64_t number, const MonitorRecord& record, bool hex);
// "#", "Time" and "Function" padded like the rows, the data column's title, a tab, "\r\n\r\n".
std::string LogColumnHeader(const std::string& dataTitle);

} // namespace monitor
