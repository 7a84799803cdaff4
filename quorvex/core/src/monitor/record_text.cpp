/*
 * Turns monitor records into text. LogLine pads the number to 8 columns, the time to 12 and the
 * function name to 32, then appends a description. In log lines Read and Write records show their
 * length and all their data, while Description shows at most 40 bytes followed by "...". Data
 * appears either as hex pairs or as raw characters with zero bytes shown as dots.
 */
#include "quorvex/monitor/record_text.h"

#include <cstdio>
#include <cstdlib>

namespace monitor {

namespace {

std::string padded(std::string text, std::size_t width) {
    // Resizing gives exactly width characters, padding with spaces or cutting.
    text.resize(width, ' '); // longer fields are cut
    return text;
}

std::string descriptionPrefix(const MonitorRecord& record) {
    char prefix[40];
    // %04u gives at least four digits: a length of 7 prints "0007".
    std::snprintf(prefix, sizeof prefix, "Length: %04u, Data: ", record.header.dataLength);
    return prefix;
}

std::string openedProgram(const MonitorRecord& record) {
    std::string path(record.data.begin(), record.data.end());
    // The text stops at the first zero byte, which Add places after the path.
    path = path.substr(0, path.find('\0'));
    return ProgramFileName(path);
}

} // namespace

const char* FunctionName(std::uint8_t kind) {
    switch (static_cast<RecordKind>(kind)) {
    case RecordKind::Open:
        return "IRP_MJ_CREATE";
    case RecordKind::Read:
        return "IRP_MJ_READ";
    case RecordKind::Write:
        return "IRP_MJ_WRITE";
    case RecordKind::Close:
        return "IRP_MJ_CLOSE";
    case RecordKind::Flush:
        return "Flush";
    case RecordKind::SetBaudRate:
        return "IOCTL_SERIAL_SET_BAUD_RATE";
    case RecordKind::SetLineControl:
        return "IOCTL_SERIAL_SET_LINE_CONTROL";
    }
    // Any kind not listed gets this fixed text.
    return "Unknow Action";
}

std::string TimeText(std::int32_t time) {
    char text[24];
    // Precision 8 gives at least eight digits and llabs drops the sign, so -1234 prints
    // "[00001234]".
    std::snprintf(text, sizeof text, "[%2.8lld]", std::llabs(static_cast<long long>(time)));
    return text;
}

std::string ProgramFileName(const std::string& path) {
    // With no slash, npos + 1 wraps to 0 and the whole path is kept.
    std::string name = path.substr(path.find_last_of('/') + 1);
    // Keeps ".ex" and one more character, so "tool.exe.bak" becomes "tool.exe".
    if (const auto ex = name.find(".ex"); ex != std::string::npos)
        name = name.substr(0, ex + 4);
    return name;
}

std::string DataText(const std::vector<std::uint8_t>& data, std::size_t count, bool hex) {
    std::string text;
    count = std::min(count, data.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (hex) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02X ", data[i]);
            text += byte;
        } else {
            // Bytes are copied as they are; only a zero byte becomes '.'.
            text += data[i] ? static_cast<char>(data[i]) : '.';
        }
    }
    return text;
}

std::string Description(const MonitorRecord& record, bool hex) {
    const auto& data = record.data;
    switch (static_cast<RecordKind>(record.header.kind)) {
    case RecordKind::Open:
        return "Port Opened - " + openedProgram(record);
    case RecordKind::Close:
        return "Port Closed";
    case RecordKind::Read:
    case RecordKind::Write: {
        constexpr std::size_t kShown = 40;
        std::string text = descriptionPrefix(record) + DataText(data, kShown, hex);
        if (data.size() > kShown)
            text += "...";
        return text;
    }
    case RecordKind::SetBaudRate: {
        // Data too short for the value gives an empty description.
        if (data.size() < 4)
            return {};
        return "Baud Rate: " + std::to_string(get32(data.data()));
    }
    case RecordKind::SetLineControl: {
        if (data.size() < 3)
            return {};
        static const char* const stops[] = {"1", "1.5", "2"};
        static const char* const parities[] = {"No", "Odd", "Even", "Mark", "Space"};
        // Codes out of range give an empty stop text or "Strange", e.g. data {0, 2, 8} reads
        // "StopBits: 1, Parity: Even, DataBits: 8".
        const char* stop = data[0] < 3 ? stops[data[0]] : "";
        const char* parity = data[1] < 5 ? parities[data[1]] : "Strange";
        return std::string("StopBits: ") + stop + ", Parity: " + parity +
               ", DataBits: " + std::to_string(data[2]);
    }
    default:
        return {};
    }
}

std::string LogLine(std::uint64_t number, const MonitorRecord& record, bool hex) {
    std::string line = padded(std::to_string(number), 8) + padded(TimeText(record.header.time), 12) +
                       padded(FunctionName(record.header.kind), 32);
    const auto kind = static_cast<RecordKind>(record.header.kind);
    // Unlike Description, log lines print every data byte with no "..." cut.
    if (kind == RecordKind::Read || kind == RecordKind::Write)
        line += descriptionPrefix(record) + DataText(record.data, record.data.size(), hex);
    else
        line += Description(record, hex);
    return line + "\r\n";
}

std::string LogColumnHeader(const std::string& dataTitle) {
    // The data title is followed by a tab, CRLF and a blank line.
    return padded("#", 8) + padded("Time", 12) + padded("Function", 32) + dataTitle + "\t\r\n\r\n";
}

} // namespace monitor
