/*
 * Drives GaugeExchange against a scripted USB library instead of hardware. Each write and read is
 * recorded with its channel, count, timeout and written bytes. Writes succeed with their full
 * count unless a result is queued, and reads take queued results and bytes in order. The tests
 * check the exact call sequence of a command: one byte out, then a 255-byte frame back as 512 hex
 * digits. They also check a parameter block write: command, one-byte acknowledgement, block,
 * pause, then the frame after it. Each failure is checked against the result it maps to.
 */
#include "fenmark/gauge_exchange.h"
#include "suite/hex.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include <gtest/gtest.h>

using namespace fenmark;

namespace {

struct Call {
    char kind; // 'w' or 'r'
    int channel;
    int count;
    int timeout;
    std::vector<unsigned char> bytes; // what was written
};

// Records every library call and answers reads from a queue of (result, bytes).
struct ScriptedLibrary {
    std::vector<Call> calls;
    std::deque<int> writeResults;
    std::deque<std::pair<int, std::vector<unsigned char>>> reads;
    std::vector<std::chrono::milliseconds> sleeps;

    UsbTransfer transfer() {
        UsbTransfer t;
        t.write = [this](int channel, const unsigned char* bytes, int count, int timeout) {
            calls.push_back({'w', channel, count, timeout, {bytes, bytes + count}});
            // Each queued write result is used once. With none queued, the write reports every
            // byte as sent.
            int r = writeResults.empty() ? count : writeResults.front();
            if (!writeResults.empty())
                writeResults.pop_front();
            return r;
        };
        t.read = [this](int channel, unsigned char* buffer, int max, int timeout) {
            calls.push_back({'r', channel, max, timeout, {}});
            // An empty queue makes every further read fail with -1.
            if (reads.empty())
                return -1;
            auto [result, bytes] = reads.front();
            reads.pop_front();
            // At most max bytes are copied, but the queued result is returned as given. A test can
            // thus report a count that differs from the bytes supplied.
            std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), std::size_t(max)), buffer);
            return result;
        };
        t.sleep = [this](std::chrono::milliseconds d) { sleeps.push_back(d); };
        return t;
    }
};

// A 255-byte status frame: the five header bytes, then 0x41 filler.
std::vector<unsigned char> statusBytes(std::size_t n = 255) {
    std::vector<unsigned char> b(n, 0x41);
    const unsigned char header[] = {0x55, 0x00, 0x08, 0x08, 0x00};
    std::memcpy(b.data(), header, sizeof header);
    return b;
}

} // namespace

TEST(Sendorder, SendsOneCommandByteAndReturnsAllFrameBytesAsHex) {
    ScriptedLibrary lib;
    lib.reads.push_back({255, statusBytes()});
    GaugeExchange gauge(lib.transfer());
    std::string reply;
    ASSERT_TRUE(gauge.sendorder("11", reply));

    ASSERT_EQ(lib.calls.size(), 2u);
    EXPECT_EQ(lib.calls[0].kind, 'w');
    EXPECT_EQ(lib.calls[0].channel, 1);
    EXPECT_EQ(lib.calls[0].count, 1);
    EXPECT_EQ(lib.calls[0].timeout, 2000);
    // The command's two hex digits become the single byte 0x11.
    EXPECT_EQ(lib.calls[0].bytes, std::vector<unsigned char>{0x11});
    EXPECT_EQ(lib.calls[1].channel, 2);
    EXPECT_EQ(lib.calls[1].count, 255);
    EXPECT_EQ(lib.calls[1].timeout, 2000);
    // 256 bytes as hex: the 255 read, plus a final byte left zero.
    ASSERT_EQ(reply.size(), 512u);
    EXPECT_EQ(reply.substr(0, 12), "550008080041");
    // The library asked for 255 bytes; the last byte of the buffer stays zero.
    EXPECT_EQ(reply.substr(508), "4100");
}

TEST(Sendorder, ShortOrEmptyReadIsSuccessWithZeroFilledReply) {
    ScriptedLibrary lib;
    lib.reads.push_back({0, {}});
    GaugeExchange gauge(lib.transfer());
    std::string reply;
    ASSERT_TRUE(gauge.sendorder("33", reply));
    // A read of 0 bytes still succeeds, and the whole 512-digit reply is zeros.
    EXPECT_EQ(reply, std::string(512, '0'));
    EXPECT_EQ(lib.calls[0].bytes, std::vector<unsigned char>{0x33});
}

TEST(Sendorder, FailuresLeaveOnlyTheFailureText) {
    // A write that reports 0, 2 or -1 bytes for the one-byte command counts as failed.
    for (int writeResult : {0, 2, -1}) {
        ScriptedLibrary lib;
        lib.writeResults.push_back(writeResult);
        GaugeExchange gauge(lib.transfer());
        std::string reply = "leftover";
        EXPECT_FALSE(gauge.sendorder("11", reply)) << writeResult;
        // Any earlier text in reply is replaced by the failure text.
        EXPECT_EQ(reply, kSendFailedText);
        EXPECT_EQ(lib.calls.size(), 1u) << "no read after a failed write";
    }
    ScriptedLibrary lib;
    lib.reads.push_back({-1, statusBytes()});
    GaugeExchange gauge(lib.transfer());
    std::string reply;
    EXPECT_FALSE(gauge.sendorder("44", reply));
    EXPECT_EQ(reply, kReceiveFailedText);
}

TEST(ParameterBlockWrite, LimitsWriteFollowsTheAcknowledgementProtocol) {
    ScriptedLibrary lib;
    lib.reads.push_back({1, {0x01}});
    lib.reads.push_back({255, statusBytes()});
    GaugeExchange gauge(lib.transfer());
    std::string edited;
    for (int i = 0; i < 256; ++i)
        edited += suite::hex::digit(i), edited += suite::hex::digit(i / 16);
    std::string after;
    // The 0x01 acknowledgement and the status frame read after the pause lead to Confirmed, and
    // that frame fills after.
    EXPECT_EQ(gauge.writeParameterBlock(edited, BlockWriteKind::Limits, &after), BlockWriteResult::Confirmed);
    EXPECT_TRUE(after.starts_with("55000808"));

    // Four calls in order: command 0x22 on channel 1, acknowledgement read on channel 0, block on
    // channel 3 with a 200 ms timeout, then the frame read on channel 2.
    ASSERT_EQ(lib.calls.size(), 4u);
    EXPECT_EQ(lib.calls[0].bytes, std::vector<unsigned char>{0x22});
    EXPECT_EQ(lib.calls[0].channel, 1);
    EXPECT_EQ(lib.calls[1].kind, 'r');
    EXPECT_EQ(lib.calls[1].channel, 0);
    EXPECT_EQ(lib.calls[1].count, 1);
    EXPECT_EQ(lib.calls[2].channel, 3);
    EXPECT_EQ(lib.calls[2].count, 127);
    EXPECT_EQ(lib.calls[2].timeout, 200);
    ASSERT_EQ(lib.calls[2].bytes.size(), 127u);
    EXPECT_EQ(lib.calls[2].bytes[0], 0x00);
    EXPECT_EQ(lib.calls[2].bytes[1], 0x10);
    EXPECT_EQ(lib.calls[2].bytes[126], 0xE7);
    EXPECT_EQ(lib.calls[3].channel, 2);
    ASSERT_EQ(lib.sleeps.size(), 1u);
    // The pause between block and frame equals the limits write's 200 ms timeout.
    EXPECT_EQ(lib.sleeps[0], std::chrono::milliseconds{200});
}

TEST(ParameterBlockWrite, AcknowledgementFailuresStopBeforeTheBlock) {
    struct Case {
        int result;
        unsigned char byte;
        BlockWriteResult expected;
    } cases[] = {{-1, 0x01, BlockWriteResult::AckReadFailed},
                 {0, 0x01, BlockWriteResult::AckReadFailed},
                 {1, 0x00, BlockWriteResult::AckRefused},
                 {1, 0x02, BlockWriteResult::AckRefused}};
    // A failed or empty acknowledgement read, or any byte other than 0x01, stops after two calls,
    // with no block and no pause.
    for (const Case& c : cases) {
        ScriptedLibrary lib;
        lib.reads.push_back({c.result, {c.byte}});
        GaugeExchange gauge(lib.transfer());
        EXPECT_EQ(gauge.writeParameterBlock(std::string(512, '3'), BlockWriteKind::Area), c.expected);
        EXPECT_EQ(lib.calls.size(), 2u) << "nothing after the acknowledgement";
        EXPECT_TRUE(lib.sleeps.empty());
    }
}

TEST(ParameterBlockWrite, AreaWriteUsesLongerPauseAndIgnoresTheFrameAfter) {
    ScriptedLibrary lib;
    lib.reads.push_back({1, {0x01}});
    lib.reads.push_back({-1, {}});
    GaugeExchange gauge(lib.transfer());
    // A failed read after an area write still counts as Confirmed.
    EXPECT_EQ(gauge.writeParameterBlock(std::string(512, '3'), BlockWriteKind::Area),
              BlockWriteResult::Confirmed);
    // Area writes use 500 ms both for the block timeout and for the pause.
    EXPECT_EQ(lib.calls[2].timeout, 500);
    EXPECT_EQ(lib.sleeps.at(0), std::chrono::milliseconds{500});

    ScriptedLibrary limits;
    limits.reads.push_back({1, {0x01}});
    limits.reads.push_back({0, {}});
    GaugeExchange gauge2(limits.transfer());
    // For a limits write, the same kind of empty read afterwards gives Unconfirmed.
    EXPECT_EQ(gauge2.writeParameterBlock(std::string(512, '3'), BlockWriteKind::Limits),
              BlockWriteResult::Unconfirmed);
}
