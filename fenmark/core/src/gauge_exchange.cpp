/*
 * Runs the two exchanges with the gauge over one UsbTransfer. sendorder sends a single command
 * byte and returns the status frame it provokes as hex text. writeParameterBlock turns an edited
 * frame text back into bytes and writes it after an announce byte and an acknowledgement. Commands
 * go out on the command channel, frames come back on the frame channel, acknowledgements arrive on
 * the ack channel and parameter blocks go out on the block channel.
 */
#include "fenmark/gauge_exchange.h"

#include "status_frame_layout.h"
#include "suite/hex.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace fenmark {
namespace {

// Channels of the transfer library.
constexpr int kChannelAck = 0;
constexpr int kChannelCommand = 1;
constexpr int kChannelFrame = 2;
constexpr int kChannelBlock = 3;

constexpr int kBufferSize = 256;
// One less than the buffer size, so the last byte of a zeroed read buffer stays 0 and the frame
// text always ends in "00".
constexpr int kFrameReadLimit = 255;
constexpr int kExchangeTimeoutMs = 2000;
constexpr int kBlockLength = static_cast<int>(easyusb23xx::frame::writeBackSize);
constexpr unsigned char kAnnounceBlock = 0x22;

// Anything that is no hex digit counts as 0.
int hexValue(char c) {
    return std::max(0, suite::hex::digitValue(c));
}

} // namespace

std::string toHex(const unsigned char* bytes, std::size_t count) {
    return suite::hex::text({bytes, count});
}

GaugeExchange::GaugeExchange(UsbTransfer transfer) : transfer_(std::move(transfer)) {}

bool GaugeExchange::sendorder(std::string_view command, std::string& reply) {
    unsigned char code = 0;
    // Folds the hex text into one byte, and non-hex characters count as 0. The cast keeps only the
    // last two digits, so "1A" gives 0x1A and "21A" also gives 0x1A.
    for (char c : command)
        code = static_cast<unsigned char>(code * 16 + hexValue(c));

    std::array<unsigned char, kBufferSize> out;
    out.fill(code);
    // Only the first byte of the filled buffer is sent, and anything other than exactly one byte
    // written fails with kSendFailedText.
    if (transfer_.write(kChannelCommand, out.data(), 1, kExchangeTimeoutMs) != 1) {
        reply = kSendFailedText;
        return false;
    }
    std::array<unsigned char, kBufferSize> in{};
    // Only -1 counts as failure, so a read of fewer bytes still succeeds.
    if (transfer_.read(kChannelFrame, in.data(), kFrameReadLimit, kExchangeTimeoutMs) == -1) {
        reply = kReceiveFailedText;
        return false;
    }
    // A short read still yields the whole buffer: unfilled bytes read as "00".
    reply += toHex(in.data(), in.size());
    // On success the frame hex is appended to reply, not assigned, so whatever reply held before
    // stays in front of it. Failures overwrite reply with the failure text instead.
    return true;
}

BlockWriteResult GaugeExchange::writeParameterBlock(std::string_view editedFrame, BlockWriteKind kind,
                                                    std::string* frameAfter) {
    std::array<unsigned char, 128> block{};
    // Pairs of hex characters become block bytes. Bytes past the end of the text stay 0 and an odd
    // last character is ignored, so "1F3" gives block[0] = 0x1F and zeros after it.
    for (std::size_t i = 0; i < block.size() && 2 * i + 1 < editedFrame.size(); ++i)
        block[i] =
            static_cast<unsigned char>(hexValue(editedFrame[2 * i]) * 16 + hexValue(editedFrame[2 * i + 1]));

    const unsigned char announce = kAnnounceBlock;
    transfer_.write(kChannelCommand, &announce, 1, kExchangeTimeoutMs);

    unsigned char ack = 0;
    // The gauge must answer the announce with exactly one byte of value 0x01 before the block is
    // sent; otherwise nothing more is written.
    if (transfer_.read(kChannelAck, &ack, 1, kExchangeTimeoutMs) != 1)
        return BlockWriteResult::AckReadFailed;
    if (ack != 0x01)
        return BlockWriteResult::AckRefused;

    // Limits writes wait 200 ms and other kinds 500 ms, and the same figure is the block write's
    // timeout.
    const int pauseMs = kind == BlockWriteKind::Limits ? 200 : 500;
    if (transfer_.sleep)
        transfer_.sleep(std::chrono::milliseconds{pauseMs});
    transfer_.write(kChannelBlock, block.data(), kBlockLength, pauseMs);

    std::array<unsigned char, kBufferSize> in{};
    transfer_.read(kChannelFrame, in.data(), kFrameReadLimit, kExchangeTimeoutMs);
    if (kind == BlockWriteKind::Area)
        return BlockWriteResult::Confirmed; // the area write does not look at this frame
    // Non-area writes count as confirmed only when the frame read back starts with kReplyPrefix.
    // The caller gets that frame text through frameAfter when it passes one.
    const std::string after = toHex(in.data(), in.size());
    if (frameAfter)
        *frameAfter = after;
    return after.starts_with(kReplyPrefix) ? BlockWriteResult::Confirmed : BlockWriteResult::Unconfirmed;
}

} // namespace fenmark
