#pragma once

#include "fenmark/usb_transfer.h"

#include <string>
#include <string_view>

namespace fenmark {

inline constexpr char kCommandReadStatus[] = "11";
inline constexpr char kCommandZero[] = "33";
inline constexpr char kCommandSwitchOff[] = "44";

inline constexpr char kSendFailedText[] = "The communicate 1 sending data error.";
inline constexpr char kReceiveFailedText[] = "The communicate 2 reciving data error.";

// The reply of a good exchange starts with this; the parameter write counts a frame read after the block
// as confirmation when it does.
inline constexpr std::string_view kReplyPrefix = "55000808";

enum class BlockWriteKind {
    Limits, // unit and limits: 200 ms pause and write time-out, confirmation read
    Area,   // sectional area: 500 ms pause and write time-out, the frame afterwards is ignored
};

enum class BlockWriteResult {
    Confirmed,     // the frame after the block began with the status header
    Unconfirmed,   // block sent, but the frame after it did not
    AckReadFailed, // the acknowledgement read did not return exactly one byte
    AckRefused,    // the acknowledgement byte was not 0x01
};

// Every exchange with the gauge: one command byte out and a 256-byte status frame back as 512 hex
// digits, and the parameter block write. Each call blocks for the exchange.
class GaugeExchange {
public:
    explicit GaugeExchange(UsbTransfer transfer);

    // Sends the command (two hex digits) and appends the frame's hex text to `reply`. On failure `reply`
    // holds one of the two failure texts instead, never a partial frame.
    bool sendorder(std::string_view command, std::string& reply);

    // Sends the first 127 of the 128 bytes in hex characters 1-256 of `editedFrame`. `frameAfter`, when
    // given, receives the hex text of the frame read after a limits write.
    BlockWriteResult writeParameterBlock(std::string_view editedFrame, BlockWriteKind kind,
                                         std::string* frameAfter = nullptr);
    // The transfer library's reason for the last failure (an errno value), 0 when it gave none.
    int lastError() const { return transfer_.lastError ? transfer_.lastError() : 0; }

private:
    UsbTransfer transfer_;
};

// Upper-case hex of the bytes, two digits each.
std::string toHex(const unsigned char* bytes, std::size_t count);

} // namespace fenmark
