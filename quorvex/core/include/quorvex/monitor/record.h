#pragma once

// One captured event of a monitored port, exactly as the capture helper delivers it and as Quorvex keeps
// it in its index and data files. All numbers are little-endian.
//
//   offset size  field
//        0   12  reserved for the helper: record sequence number (4), monitor id (4), COM number (4);
//                kept unchanged by Quorvex
//       12    4  data offset: 0 from the helper; Quorvex sets it to the data's position in its data file
//       16    4  data length in bytes
//       20    1  kind (RecordKind)
//       21    3  reserved, zero
//       24    4  time value: milliseconds since the monitoring run started, signed
//       28    4  upper 32 bits of that millisecond count
//       32    n  data
//
// Data by kind: open: the opening program's 32-bit process id (Quorvex replaces it by the program's
// path, NUL-terminated); read and write: the bytes; set baud rate: 32-bit baud rate; set line control:
// stop-bits code (0 = 1, 1 = 1.5, 2 = 2), parity code (0 none, 1 odd, 2 even, 3 mark, 4 space), data
// bits; close and flush: none. A whole record never exceeds kMaxRecordSize bytes.

#include "suite/little_endian.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace monitor {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kMaxRecordSize = 8192;
constexpr std::size_t kMaxDataSize = kMaxRecordSize - kHeaderSize;

enum class RecordKind : std::uint8_t {
    Open = 0,
    Read = 1,
    Write = 2,
    Close = 3,
    Flush = 4,
    SetBaudRate = 5,
    SetLineControl = 6,
};

struct RecordHeader {
    std::array<std::uint8_t, 12> reserved{};
    std::uint32_t dataOffset = 0;
    std::uint32_t dataLength = 0;
    std::uint8_t kind = 0; // a RecordKind, or an unknown value kept as it came
    std::int32_t time = 0;
    std::int32_t timeHigh = 0;

    bool operator==(const RecordHeader&) const = default;
};

namespace field {
constexpr std::size_t Reserved = 0;
constexpr std::size_t DataOffset = 12;
constexpr std::size_t DataLength = 16;
constexpr std::size_t Kind = 20;
constexpr std::size_t Time = 24;
constexpr std::size_t TimeHigh = 28;
} // namespace field

using suite::le::get32;
using suite::le::put32;

inline void encodeHeader(const RecordHeader& header, std::uint8_t* out) {
    for (std::size_t i = 0; i < header.reserved.size(); ++i)
        out[field::Reserved + i] = header.reserved[i];
    put32(out + field::DataOffset, header.dataOffset);
    put32(out + field::DataLength, header.dataLength);
    out[field::Kind] = header.kind;
    out[field::Kind + 1] = out[field::Kind + 2] = out[field::Kind + 3] = 0;
    put32(out + field::Time, static_cast<std::uint32_t>(header.time));
    put32(out + field::TimeHigh, static_cast<std::uint32_t>(header.timeHigh));
}

inline RecordHeader decodeHeader(const std::uint8_t* in) {
    RecordHeader header;
    for (std::size_t i = 0; i < header.reserved.size(); ++i)
        header.reserved[i] = in[field::Reserved + i];
    header.dataOffset = get32(in + field::DataOffset);
    header.dataLength = get32(in + field::DataLength);
    header.kind = in[field::Kind];
    header.time = static_cast<std::int32_t>(get32(in + field::Time));
    header.timeHigh = static_cast<std::int32_t>(get32(in + field::TimeHigh));
    return header;
}

// Data of a set-line-control record.
struct LineControl {
    std::uint8_t stopBits = 0; // 0 = 1, 1 = 1.5, 2 = 2
    std::uint8_t parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t dataBits = 8;

    bool operator==(const LineControl&) const = default;
};

} // namespace monitor
