// The gauge simulator as the gauge program meets it: through libEasyUSB23xx.so, over the socket.

#include "easyusb23xx.h"
#include "gauge_server.h"
#include "sim_process.h"
#include "suite/testing/temp_dir.h"
#include "suite/testing/wait_until.h"

#include <array>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using suite::testing::waitUntil;

// One command exchange the way the gauge program makes it: the command byte out on channel 1, then at
// most 255 bytes into a zeroed 256-byte buffer from channel 2.
struct Reply {
    // Holds the return value of WriteData23xx: 1 when the command byte went out, 0 when nobody
    // listens (see the gone case).
    int written = 0;
    // Holds the return value of ReadData23xx: 255 for a full frame, 64 for a short one, and -1
    // when nothing arrived within the time out.
    int count = -1;
    // Zero-initialised, so bytes the gauge did not send read as 0, and byte 255 always stays 0
    // because at most 255 bytes are requested.
    std::array<std::uint8_t, 256> frame{};

    // The caller keeps offset + length within the 256-byte frame.
    Bytes at(std::size_t offset, std::size_t length) const {
        return {frame.begin() + static_cast<std::ptrdiff_t>(offset),
                frame.begin() + static_cast<std::ptrdiff_t>(offset + length)};
    }
    // Sign byte 2B means negative; five digits in the low nibbles; decimals from byte 14.
    double reading(std::size_t offset) const {
        // The digits form one hexadecimal number from the low nibbles. For bytes 2B 30 30 34 3E 32
        // at offset 121, the nibbles 0,0,4,E,2 give 0x4E2 = 1250. With 2 decimals from byte 14
        // this is 12.50, and the 2B sign byte makes it -12.5.
        std::uint32_t digits = 0;
        for (std::size_t i = 1; i <= 5; ++i)
            digits = (digits << 4) | (frame[offset + i] & 0xF);
        const double value = digits / std::pow(10.0, frame[14] & 0xF);
        return frame[offset] == 0x2B ? -value : value;
    }
};

// Both calls share the timeout, and the read is attempted even if the write failed, so a missing
// listener shows in both fields.
Reply exchange(std::uint8_t command, int timeout = 2000) {
    Reply reply;
    reply.written = WriteData23xx(1, &command, 1, timeout);
    reply.count = ReadData23xx(2, reply.frame.data(), 255, timeout);
    return reply;
}

// Every well-formed frame starts with these five bytes; the wrong-header fault must produce
// something else.
const Bytes header{0x55, 0x00, 0x08, 0x08, 0x00};

// How long a test waits for the simulator to come round.
constexpr milliseconds kPatience{10000};

// The members initialise in declaration order: dir, then path inside it, then EASYUSB23XX pointing
// at "sim:" + path. Each test therefore gets a fresh socket, and the library uses the simulator
// for as long as env lives.
class GaugeSim : public ::testing::Test {
protected:
    suite::testing::TempDir dir;
    std::string path = (dir / "gaugesim.sock").string();
    suite::testing::ScopedEnv env{"EASYUSB23XX", "sim:" + path};
};

TEST_F(GaugeSim, StatusFrameRoundTrip) {
    SimProcess sim(path);
    ASSERT_TRUE(sim.serving());
    const Reply reply = exchange(0x11);
    EXPECT_EQ(reply.written, 1);
    ASSERT_EQ(reply.count, 255);
    EXPECT_EQ(reply.at(0, 5), header);
    EXPECT_EQ(reply.at(7, 3), (Bytes{'G', 'S', '1'}));
    EXPECT_EQ(reply.at(12, 3), (Bytes{0x30, 0x30, 0x32}));                   // N, 2 decimals
    EXPECT_EQ(reply.at(17, 3), (Bytes{0x00, 0x01, 0xF4}));                   // sensor 500
    EXPECT_EQ(reply.at(22, 6), (Bytes{0x30, 0x31, 0x31, 0x39, 0x34, 0x31})); // 450.0
    EXPECT_EQ(reply.at(54, 6), (Bytes{0x30, 0x30, 0x33, 0x3D, 0x34, 0x32})); // 9.80
    // This is the default; the --no-zero case turns this byte into 0x30.
    EXPECT_EQ(reply.frame[118], 0x31);
    EXPECT_EQ(reply.frame[255], 0) << "the 256th byte is never read";
}

TEST_F(GaugeSim, ConfiguredSettingsAppearInTheFrame) {
    struct Case {
        std::vector<std::string> options;
        std::size_t offset;
        Bytes bytes;
    };
    const Case cases[] = {
        {{"--unit", "T"}, 12, {0x31, 0x31}},
        {{"--unit", "KN"}, 12, {0x31, 0x30}},
        {{"--unit-bytes", "32:30"}, 12, {0x32, 0x30}},
        {{"--unit-bytes", "30:34"}, 12, {0x30, 0x34}},
        {{"--profile", "hold", "--amplitude", "-12.5"}, 121, {0x2B, 0x30, 0x30, 0x34, 0x3E, 0x32}},
        {{"--profile", "hold", "--amplitude", "12.5"}, 121, {0x2D, 0x30, 0x30, 0x34, 0x3E, 0x32}},
        {{"--profile", "hold", "--amplitude", "12.5", "--negative"},
         102,
         {0x2B, 0x30, 0x30, 0x34, 0x3E, 0x32}},
        {{"--up-limit", "5"}, 22, {0x30, 0x30, 0x30, 0x30, 0x35, 0x30}},
        {{"--down-limit", "0.5"}, 30, {0x30, 0x30, 0x30, 0x30, 0x35, 0x31}},
        {{"--area", "1048575"}, 94, {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x30}},
        {{"--no-zero"}, 118, {0x30}},
    };
    for (const auto& c : cases) {
        // Labels each case by its first and last option, such as "--profile -12.5".
        SCOPED_TRACE(c.options.front() + " " + c.options.back());
        // Each iteration's simulator is ended by its destructor before the next one is spawned on
        // the same path.
        SimProcess sim(path, c.options);
        ASSERT_TRUE(sim.serving());
        const Reply reply = exchange(0x11);
        ASSERT_EQ(reply.count, 255);
        EXPECT_EQ(reply.at(c.offset, c.bytes.size()), c.bytes);
    }
}

TEST_F(GaugeSim, ParameterBlockWriteChangesLimitsAndUnit) {
    // 98.0665 N held: 98.07 N before, 10.00 kgf after the unit change.
    SimProcess sim(path, {"--profile", "hold", "--amplitude", "98.0665"});
    ASSERT_TRUE(sim.serving());
    Reply before = exchange(0x11);
    ASSERT_EQ(before.count, 255);
    // The held amplitude 98.0665 shows at the 2 decimals set in byte 14.
    EXPECT_DOUBLE_EQ(before.reading(121), 98.07);

    // The block is the first 127 bytes of a live frame, so fields the test does not set keep the
    // gauge's current values.
    Bytes block = before.at(0, 127);
    block[13] = 0x31;
    const Bytes up{0x30, 0x30, 0x30, 0x37, 0x3D, 0x31};   // 12.5
    const Bytes down{0x30, 0x30, 0x30, 0x31, 0x34, 0x31}; // 2
    std::copy(up.begin(), up.end(), block.begin() + 22);
    std::copy(down.begin(), down.end(), block.begin() + 30);

    const std::uint8_t announce = 0x22;
    WriteData23xx(1, &announce, 1, 2000);
    std::uint8_t ack = 0;
    // The gauge acknowledges the announce on channel 0; the block is sent on channel 3 only after
    // that.
    ASSERT_EQ(ReadData23xx(0, &ack, 1, 2000), 1);
    EXPECT_EQ(ack, 0x01);
    // The reply to the block arrives on channel 2 like a poll reply, so it is read directly
    // without a new command.
    EXPECT_EQ(WriteData23xx(3, block.data(), 127, 200), 127);
    Reply after;
    after.count = ReadData23xx(2, after.frame.data(), 255, 2000);
    ASSERT_EQ(after.count, 255);

    // The change must show both in the frame that answers the write and in the next ordinary poll.
    for (const Reply& reply : {after, exchange(0x11)}) {
        EXPECT_EQ(reply.at(0, 5), header);
        EXPECT_EQ(reply.frame[13], 0x31);
        EXPECT_EQ(reply.frame[12], 0x30) << "the prefix is the gauge's own";
        EXPECT_EQ(reply.at(22, 6), up);
        EXPECT_EQ(reply.at(30, 6), down);
        EXPECT_DOUBLE_EQ(reply.reading(121), 10.00);
    }
}

TEST_F(GaugeSim, ZeroClearsReadingAndPeak) {
    SimProcess sim(path, {"--profile", "hold", "--amplitude", "50"});
    ASSERT_TRUE(sim.serving());
    // Offset 102 carries the peak, which has followed the held 50 before zeroing.
    EXPECT_DOUBLE_EQ(exchange(0x11).reading(102), 50);
    // 0x33 is the zero command; its own reply is read so that the next poll starts clean.
    const Reply zeroed = exchange(0x33);
    ASSERT_EQ(zeroed.count, 255) << "the zero command is answered with a frame like any other";
    const Reply next = exchange(0x11);
    EXPECT_DOUBLE_EQ(next.reading(121), 0);
    EXPECT_DOUBLE_EQ(next.reading(102), 0);
}

TEST_F(GaugeSim, LiveReadingsMoveAndThePeakFollows) {
    // With a 2 s period the default pull passes 300 N within the first second.
    SimProcess sim(path, {"--period", "2"});
    ASSERT_TRUE(sim.serving());
    std::set<double> displayed;
    double peak = 0;
    bool answered = true;
    // Polled until the reading has taken several values and the peak has passed 300 N (a 2 s cycle does
    // within its first second); every frame on the way has a peak that never falls and covers the reading.
    const bool moved = waitUntil(
        [&] {
            const Reply reply = exchange(0x11);
            answered = answered && reply.count == 255;
            displayed.insert(reply.reading(121));
            // The peak's magnitude may never fall between frames, and it must never be smaller
            // than the current reading.
            EXPECT_GE(std::fabs(reply.reading(102)), std::fabs(peak));
            EXPECT_GE(std::fabs(reply.reading(102)), std::fabs(reply.reading(121)));
            peak = reply.reading(102);
            // Stopping at the first unanswered exchange keeps a dead simulator from using the
            // whole 10 s.
            return !answered || (displayed.size() > 5 && peak > 300);
        },
        kPatience);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(moved) << displayed.size() << " readings, peak " << peak;
}

TEST_F(GaugeSim, SwitchedOffGaugeIsSilentUntilWoken) {
    SimProcess sim(path, {"--wake-after", "1"});
    ASSERT_TRUE(sim.serving());
    // The 0x44 command still gets a full frame; only later polls go unanswered.
    EXPECT_EQ(exchange(0x44).count, 255);
    const Reply off = exchange(0x11, 300);
    // The socket still accepts the command byte while the gauge is off; only the reply is
    // withheld.
    EXPECT_EQ(off.written, 1);
    EXPECT_EQ(off.count, -1);
    EXPECT_TRUE(waitUntil([] { return exchange(0x11, 300).count == 255; }, kPatience))
        << "awake again after 1 s";

    // A second simulator without --wake-after stays off until it is signalled. It uses its own
    // path, so the first one keeps running.
    SimProcess untimed(path + "2", {});
    // Overrides the fixture's variable for the rest of the test, so the following exchanges go to
    // the second simulator.
    suite::testing::ScopedEnv other("EASYUSB23XX", "sim:" + path + "2");
    exchange(0x44);
    EXPECT_EQ(exchange(0x11, 300).count, -1);
    untimed.signal(SIGUSR1);
    EXPECT_TRUE(waitUntil([] { return exchange(0x11, 300).count == 255; }, kPatience)) << "woken by SIGUSR1";
}

// Each fault runs in its own scope, so that simulator ends before the next one binds the same
// path.
TEST_F(GaugeSim, FaultSwitchesGiveTheFailuresTheProgramChecksFor) {
    const std::uint8_t announce = 0x22;
    std::uint8_t ack = 0;

    {
        SimProcess sim(path, {"--fault", "wrong-header"});
        const Reply reply = exchange(0x11);
        EXPECT_EQ(reply.count, 255);
        EXPECT_NE(reply.at(0, 5), header);
    }
    {
        SimProcess sim(path, {"--fault", "zero-frame"});
        const Reply reply = exchange(0x11);
        EXPECT_EQ(reply.count, 255);
        // Reports a full count while every byte, including the unread 256th, is zero.
        EXPECT_EQ(reply.frame, (std::array<std::uint8_t, 256>{}));
    }
    {
        SimProcess sim(path, {"--fault", "short-frame"});
        const Reply reply = exchange(0x11);
        EXPECT_EQ(reply.count, 64);
        EXPECT_EQ(reply.at(0, 5), header);
        // Only 64 bytes arrive, so offset 121 keeps the buffer's zero.
        EXPECT_EQ(reply.frame[121], 0);
    }
    {
        SimProcess sim(path, {"--fault", "no-answer"});
        const Reply reply = exchange(0x11, 300);
        EXPECT_EQ(reply.written, 1);
        EXPECT_EQ(reply.count, -1);
    }
    {
        SimProcess sim(path, {"--fault", "bad-ack"});
        WriteData23xx(1, &announce, 1, 2000);
        EXPECT_EQ(ReadData23xx(0, &ack, 1, 2000), 1);
        EXPECT_NE(ack, 0x01);
    }
    {
        SimProcess sim(path, {"--fault", "no-ack"});
        WriteData23xx(1, &announce, 1, 2000);
        // Without an acknowledgement, the read gives up with -1 after its 300 ms.
        EXPECT_EQ(ReadData23xx(0, &ack, 1, 300), -1);
    }
    {
        // Late by 600 ms: too late for 300 ms, in time for 2000 ms.
        SimProcess sim(path, {"--fault", "slow", "--reply-delay", "600"});
        EXPECT_EQ(exchange(0x11, 300).count, -1);
        EXPECT_EQ(exchange(0x11, 2000).count, 255);
    }
}

TEST_F(GaugeSim, StoppedOrGoneSimulatorFailsWithinTheTimeOut) {
    SimProcess sim(path);
    ASSERT_EQ(exchange(0x11).count, 255);

    // A stopped process keeps its socket, so the write succeeds and the read waits for the full
    // time out.
    sim.signal(SIGSTOP);
    auto start = Clock::now();
    const Reply stopped = exchange(0x11, 500);
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(stopped.count, -1);
    EXPECT_GE(elapsed, milliseconds{500});
    // This allows 750 ms of scheduling slack above the 500 ms time out.
    EXPECT_LT(elapsed, milliseconds{500 + 750});
    // Resumes the process before it is terminated, although terminate also sends SIGCONT.
    sim.signal(SIGCONT);

    sim.terminate();
    start = Clock::now();
    const Reply gone = exchange(0x11, 2000);
    // With no process listening, the command byte cannot be written at all, and the call returns
    // promptly.
    EXPECT_EQ(gone.written, 0);
    EXPECT_EQ(gone.count, -1);
    EXPECT_LT(Clock::now() - start, milliseconds{2000}) << "nothing to wait for when nobody listens";
}

TEST_F(GaugeSim, RestartedSimulatorIsFoundAgain) {
    auto sim = std::make_unique<SimProcess>(path);
    ASSERT_EQ(exchange(0x11).count, 255);
    // Destroying the object terminates and reaps the simulator.
    sim.reset();
    EXPECT_EQ(exchange(0x11, 300).count, -1);
    // The new process binds the same path, and the library must reach it without any change on the
    // test side.
    sim = std::make_unique<SimProcess>(path);
    ASSERT_TRUE(sim->serving());
    EXPECT_EQ(exchange(0x11).count, 255);
}

TEST_F(GaugeSim, SecondSimulatorOnALiveSocketRefuses) {
    SimProcess first(path);
    ASSERT_TRUE(first.serving());
    SimProcess second(path);
    // The second process exits by itself with code 1 instead of taking over the live socket.
    EXPECT_EQ(second.wait(), 1);
    EXPECT_EQ(exchange(0x11).count, 255) << "the first one still serves";
}

TEST_F(GaugeSim, ServerRunsInProcess) {
    gaugesim::GaugeSettings settings;
    settings.model = "IN1";
    gaugesim::GaugeServer server(gaugesim::Gauge(settings, gaugesim::ForceProfile::hold(1)),
                                 {.socketPath = path});
    std::string error;
    // listen runs before the thread starts, so the socket is bound before the exchange.
    ASSERT_TRUE(server.listen(&error)) << error;
    std::thread thread([&server] { server.run(); });
    const Reply reply = exchange(0x11);
    // stop and join come before the checks, so no server thread outlives the test.
    server.stop();
    thread.join();
    EXPECT_EQ(reply.count, 255);
    // The model set in-process appears at offsets 7 to 9, as "GS1" does for the default process.
    EXPECT_EQ(reply.at(7, 3), (Bytes{'I', 'N', '1'}));
}

} // namespace
