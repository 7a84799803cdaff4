#include "engine_fixture.h"
#include "quorvex/app_context.h"
#include "quorvex/line_input_decoder.h"
#include "suite/message_box.h"

#include <algorithm>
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

    struct Repeated {
        std::size_t polls = 0; // idle polls that came although a step had been made shortly before
        int steps = 0;
    };
    // Repeats `step` every 100 ms and counts the idle polls that came although a step was made between
    // 500 and 300 ms before them. A step that is a communication event postpones the poll by a whole
    // interval, so then there are none (300 ms give the event thread ample time to see the step); a
    // busy machine that delays the steps only removes polls from the count. Makes 16 steps, or, with
    // `untilPolls`, steps until that many such polls came (giving up after 10 s).
    Repeated repeat(const std::function<void()>& step, std::size_t untilPolls = 0) {
        using Clock = std::chrono::steady_clock;
        std::vector<Clock::time_point> steps;
        auto count = [&] {
            std::size_t n = 0;
            for (const auto& m : owner.messages(WM_COMM_POLL))
                n += std::any_of(steps.begin(), steps.end(),
                                 [&](Clock::time_point s) { return s > m.at - 500ms && s < m.at - 300ms; });
            return n;
        };
        const auto giveUp = Clock::now() + 10s;
        for (;;) {
            steps.push_back(Clock::now());
            step();
            std::this_thread::sleep_for(100ms);
            if (untilPolls == 0 ? steps.size() >= 16 : (count() >= untilPolls || Clock::now() > giveUp))
                break;
        }
        // A poll due to the last steps comes within the interval after them.
        if (untilPolls == 0)
            std::this_thread::sleep_for(600ms);
        return {count(), static_cast<int>(steps.size())};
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
    EXPECT_EQ(repeat([&] { send("ab\xFF#"); }).polls, 0u);
    EXPECT_GE(repeat([&] { send("no flag\n"); }, 2).polls, 2u);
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
    const Repeated marks = repeat([&] { fx.pty().write(std::string("\xFF\0\xFF", 3)); }, 2);
    EXPECT_GE(marks.polls, 2u);
    apply(EV_RXCHAR);
    fx.pty().write("!");
    const std::size_t total = 3 * std::size_t(marks.steps) + 1;
    ASSERT_TRUE(owner.waitFor([&] { return owner.received().size() >= total; }));
    std::string expected;
    for (int i = 0; i < marks.steps; ++i)
        expected += std::string("\xFF\0\xFF", 3);
    EXPECT_EQ(owner.received(), expected + "!");
}

TEST_F(SerialEventTest, TransmitEmptyFollowsEveryFinishedWrite) {
    static const char text[] = "ping";
    open(EV_TXEMPTY);
    const Repeated empty = repeat([&] { context.port.QueueWrite(text, 4); });
    EXPECT_EQ(empty.polls, 0u);
    apply(EV_RXCHAR);
    const Repeated idle = repeat([&] { context.port.QueueWrite(text, 4); }, 2);
    EXPECT_GE(idle.polls, 2u);
    const std::size_t writes = std::size_t(empty.steps + idle.steps);
    ASSERT_TRUE(owner.waitFor([&] { return owner.messages(WM_COMM_TXDONE).size() >= writes; }));
    EXPECT_EQ(owner.messages(WM_COMM_TXDONE).size(), writes);
    EXPECT_EQ(fx.pty().read(4 * writes).size(), 4 * writes);
    EXPECT_TRUE(fx.pty().readAvailable().empty());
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
