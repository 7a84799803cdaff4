#include "app_context.h"
#include "engine_fixture.h"
#include "line_input_decoder.h"
#include "suite/message_box.h"

#include <thread>

#include <gtest/gtest.h>
#include <termios.h>

using namespace std::chrono_literals;

namespace {

struct Decoded {
    std::string data;
    bool breakCondition = false;
    bool lineError = false;
};

// Feeds `marked` to a fresh decoder in two pieces split at `split`.
Decoded DecodeSplit(const std::string& marked, std::size_t split) {
    LineInputDecoder decoder;
    LineInputDecoder::Seen seen;
    Decoded result;
    for (const std::string& piece : {marked.substr(0, split), marked.substr(split)}) {
        std::string out(piece.size() + 1, '?');
        out.resize(decoder.Decode(piece.data(), piece.size(), out.data(), seen));
        result.data += out;
    }
    result.breakCondition = seen.breakCondition;
    result.lineError = seen.lineError;
    return result;
}

TEST(LineInputDecoderTest, MarksDecodeToTheLineBytesWhereverABlockEnds) {
    using namespace std::string_literals;
    struct Case {
        std::string marked;
        std::string data;
        bool breakCondition;
        bool lineError;
    };
    const Case cases[] = {
        {"plain\r\n"s, "plain\r\n"s, false, false},
        {"a\0b"s, "a\0b"s, false, false},
        {"\xFF\xFF"s, "\xFF"s, false, false},
        {"x\xFF\xFF\xFF\xFFy"s, "x\xFF\xFFy"s, false, false},
        {"ab\xFF\0\0cd"s, "abcd"s, true, false},
        {"ab\xFF\0Qcd"s, "abQcd"s, false, true},
        {"\xFF\0\xFF"s, "\xFF"s, false, true},
        {"\xFF\0\0\xFF\0\x41\xFF\xFF"s, "\x41\xFF"s, true, true},
        // Not a mark the tty writes: nothing is dropped.
        {"\xFF\x41"s, "\xFF\x41"s, false, false},
    };
    for (const Case& c : cases) {
        for (std::size_t split = 0; split <= c.marked.size(); ++split) {
            const Decoded got = DecodeSplit(c.marked, split);
            SCOPED_TRACE(testing::PrintToString(c.marked) + " split at " + std::to_string(split));
            EXPECT_EQ(got.data, c.data);
            EXPECT_EQ(got.breakCondition, c.breakCondition);
            EXPECT_EQ(got.lineError, c.lineError);
        }
    }
}

TEST(LineInputDecoderTest, AMarkHeldAtTheEndOfABlockIsPending) {
    LineInputDecoder decoder;
    LineInputDecoder::Seen seen;
    char out[4];
    EXPECT_EQ(decoder.Decode("a\xFF", 2, out, seen), 1u);
    EXPECT_TRUE(decoder.Pending());
    EXPECT_EQ(decoder.Decode("\xFF", 1, out, seen), 1u);
    EXPECT_EQ(out[0], '\xFF');
    EXPECT_FALSE(decoder.Pending());
}

class SerialEventTest : public ::testing::Test {
protected:
    EngineFixture fx;
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService useBoxes{boxes};
    CAppContext context{fx.settings()};
    RecordingOwner owner{context};

    void open(std::uint32_t mask) {
        ASSERT_EQ(context.port.InitPort(&owner, 1, 115200, 'N', 8, 0, mask, 8192), 1);
        ASSERT_TRUE(owner.waitFor([&] { return !owner.messages(WM_COMM_POLL).empty(); }));
    }
    void apply(std::uint32_t mask) {
        context.lineControl.eventMask = mask;
        context.port.ApplyLineSettings();
    }

    // Repeats `step` every 200 ms for 1.6 s and counts the idle polls from 600 ms after the first step to
    // the end: each communication event postpones the poll by a whole interval.
    std::size_t pollsWhileRepeating(const std::function<void()>& step) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 8; ++i) {
            step();
            std::this_thread::sleep_for(200ms);
        }
        const auto end = std::chrono::steady_clock::now();
        std::size_t count = 0;
        for (const auto& m : owner.messages(WM_COMM_POLL))
            if (m.at > start + 600ms && m.at <= end)
                ++count;
        return count;
    }
};

TEST_F(SerialEventTest, MarkedBytesArriveExactlyInBlocksOfAtMost8192) {
    open(EV_RXCHAR | EV_CTS);
    termios tio{};
    ASSERT_EQ(tcgetattr(context.port.Handle(), &tio), 0);
    EXPECT_TRUE(tio.c_iflag & PARMRK);
    EXPECT_FALSE(tio.c_iflag & (IGNPAR | IGNBRK | BRKINT));

    // Every 0xFF reaches the reader doubled; odd runs put a mark across the edges of the read blocks.
    std::string burst;
    for (int i = 0; i < 20000; ++i)
        burst += (i % 3 == 0 || i % 7 == 0) ? '\xFF' : (i % 5 == 0 ? '\0' : char('a' + i % 26));
    fx.pty().write(burst);
    ASSERT_TRUE(owner.waitFor([&] { return owner.received().size() >= burst.size(); }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(owner.received(), burst);
    for (const auto& m : owner.messages(WM_COMM_RXDATA))
        EXPECT_LE(m.data.size(), CSerialPort::kReadBlock);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SerialEventTest, FlagCharacterIsAnEventWhileReceptionIsOffAndTheDataIsKept) {
    open(EV_RXCHAR);
    context.lineControl.flagChar = '#';
    apply(EV_RXFLAG);
    ASSERT_EQ(context.port.LineState().EvtChar, '#');

    std::string sent;
    auto send = [&](const std::string& text) {
        fx.pty().write(text);
        sent += text;
    };
    EXPECT_EQ(pollsWhileRepeating([&] { send("ab\xFF#"); }), 0u);
    EXPECT_GE(pollsWhileRepeating([&] { send("no flag\n"); }), 2u);
    EXPECT_TRUE(owner.messages(WM_COMM_RXDATA).empty());

    // Character reception on again: what was held arrives first, whole and in order.
    apply(EV_RXCHAR | EV_RXFLAG);
    send("end");
    ASSERT_TRUE(owner.waitFor([&] { return owner.received().size() >= sent.size(); }));
    EXPECT_EQ(owner.received(), sent);
}

TEST_F(SerialEventTest, MarksInTheDataAreNeitherBreaksNorErrors) {
    // A data byte 0xFF and a NUL come through the tty as marks; only a real break or error is an event.
    open(EV_BREAK | EV_ERR);
    EXPECT_GE(pollsWhileRepeating([&] { fx.pty().write(std::string("\xFF\0\xFF", 3)); }), 2u);
    apply(EV_RXCHAR);
    fx.pty().write("!");
    ASSERT_TRUE(owner.waitFor([&] { return owner.received().size() >= 25; }));
    std::string expected;
    for (int i = 0; i < 8; ++i)
        expected += std::string("\xFF\0\xFF", 3);
    EXPECT_EQ(owner.received(), expected + "!");
}

TEST_F(SerialEventTest, TransmitEmptyFollowsEveryFinishedWrite) {
    static const char text[] = "ping";
    open(EV_TXEMPTY);
    EXPECT_EQ(pollsWhileRepeating([&] { context.port.QueueWrite(text, 4); }), 0u);
    apply(EV_RXCHAR);
    EXPECT_GE(pollsWhileRepeating([&] { context.port.QueueWrite(text, 4); }), 2u);
    EXPECT_EQ(owner.messages(WM_COMM_TXDONE).size(), 16u);
    EXPECT_EQ(fx.pty().readAvailable().size(), 64u);
}

TEST(SerialEventLossTest, HangUpEndsThePortWhateverTheMask) {
    // Without character reception the event thread still reads to watch for the flag character, or reads
    // nothing at all; either way a closed far end is a connection loss, reported once.
    for (const std::uint32_t mask : {std::uint32_t(EV_RXFLAG), std::uint32_t(EV_TXEMPTY), std::uint32_t(0)}) {
        SCOPED_TRACE(mask);
        EngineFixture fx;
        suite::RecordingMessageBox boxes;
        suite::ScopedMessageBoxService use(boxes);
        CAppContext context(fx.settings());
        RecordingOwner owner(context);
        ASSERT_EQ(context.port.InitPort(&owner, 1, 9600, 'N', 8, 0, mask, 8192), 1);
        ASSERT_TRUE(owner.waitFor([&] { return !owner.messages(WM_COMM_POLL).empty(); }));
        fx.pty().write("x#");
        fx.pty().hangUp();
        ASSERT_TRUE(owner.waitFor([&] { return !owner.messages(0).empty(); }));
        ASSERT_TRUE(owner.waitFor(
            [&] { return !context.port.EventThreadRunning() && !context.port.WriterRunning(); }));
        EXPECT_FALSE(context.port.IsOpen());
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(owner.messages(0).size(), 1u);
    }
}

} // namespace
