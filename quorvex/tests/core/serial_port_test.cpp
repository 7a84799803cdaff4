/*
 * Drives the serial port engine against a pseudo-terminal from EngineFixture. It checks data in
 * both directions, read block sizes, idle polls, refusal of a second open, hang-up handling,
 * WriteNow during a queued write, line settings and their termios effects, and error reporting.
 * Each fixture test opens COM1 through InitPort with a RecordingOwner that records the messages
 * the worker threads post. open waits for the first poll, so the event thread has started and
 * emptied its queues before the test writes. A recording message box service replaces the real
 * one, so tests can count and read the error boxes shown.
 */
#include "engine_fixture.h"
#include "quorvex/app_context.h"
#include "quorvex/comm_errors.h"
#include "quorvex/serial_exception.h"
#include "suite/message_box.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <termios.h>

using namespace std::chrono_literals;

namespace {

// CPU time of the whole process, all threads included, in seconds; used to tell a blocked thread
// from a spinning one.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class SerialPortTest : public ::testing::Test {
protected:
    EngineFixture fx;
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService useBoxes{boxes};
    // The context is built from the fixture's settings, so it follows fx; the owner refers to the
    // context, so it comes last.
    CAppContext context{fx.settings()};
    RecordingOwner owner{context};

    // Opens COM1 and waits for the event thread's first poll: the thread empties the queues as it starts.
    int open(std::uint32_t baud = 115200, char parity = 'N', int data = 8, int stop = 0, int queue = 8192) {
        // The arguments are owner, port number, baud, parity letter, data bits, stop-bit code,
        // event mask and queue size. A result of 1 means open and 0 means refused; only on success
        // is there a poll to wait for.
        const int result =
            context.port.InitPort(&owner, 1, baud, parity, data, stop, EV_RXCHAR | EV_CTS, queue);
        if (result == 1)
            owner.waitFor([&] { return !owner.messages(WM_COMM_POLL).empty(); });
        return result;
    }
};

TEST_F(SerialPortTest, DataTravelsBothWaysAndEachWriteIsReported) {
    ASSERT_EQ(open(), 1);
    ASSERT_TRUE(context.port.IsOpen());
    // handleCopy mirrors the port's descriptor while open and returns to -1 on close.
    EXPECT_EQ(context.handleCopy.load(), context.port.Handle());

    fx.pty().write("hello");
    ASSERT_TRUE(owner.waitFor([&] { return owner.received() == "hello"; }));
    for (const auto& m : owner.messages(WM_COMM_RXDATA))
        EXPECT_EQ(m.lParam, 1);

    static const char text[] = "world";
    context.port.QueueWrite(text, 5);
    EXPECT_EQ(fx.pty().read(5), "world");
    ASSERT_TRUE(owner.waitFor([&] { return !owner.messages(WM_COMM_TXDONE).empty(); }));
    // The TXDONE message carries the byte count written, 5.
    EXPECT_EQ(owner.messages(WM_COMM_TXDONE).front().lParam, 5);
    EXPECT_EQ(context.port.WriteBuffer(), text);

    // ClosePort returns only after both worker threads have ended, as the next checks show.
    context.port.ClosePort();
    EXPECT_FALSE(context.port.IsOpen());
    EXPECT_FALSE(context.port.EventThreadRunning());
    EXPECT_FALSE(context.port.WriterRunning());
    EXPECT_EQ(context.handleCopy.load(), -1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SerialPortTest, BurstArrivesInOrderInBlocksOfAtMost8192Bytes) {
    ASSERT_EQ(open(), 1);
    std::string burst;
    for (int i = 0; i < 20000; ++i)
        burst += char('A' + (i * 7 + i / 26) % 26);
    fx.pty().write(burst);
    ASSERT_TRUE(owner.waitFor([&] { return owner.received().size() >= burst.size(); }));
    EXPECT_EQ(owner.received(), burst);
    const auto blocks = owner.messages(WM_COMM_RXDATA);
    // 20000 bytes in blocks of at most 8192 need at least three messages.
    EXPECT_GE(blocks.size(), 3u);
    for (const auto& m : blocks)
        EXPECT_LE(m.data.size(), CSerialPort::kReadBlock);
}

TEST_F(SerialPortTest, IdlePortPollsEveryHalfSecondAtMost) {
    ASSERT_EQ(open(), 1);
    // One at start, then one after each 500 ms without an event; a busy machine may only delay them.
    ASSERT_TRUE(owner.waitFor([&] { return owner.messages(WM_COMM_POLL).size() >= 4; }, 10s));
    const auto polls = owner.messages(WM_COMM_POLL);
    for (std::size_t i = 0; i < polls.size(); ++i) {
        EXPECT_EQ(polls[i].wParam, 0);
        EXPECT_EQ(polls[i].lParam, 3);
        if (i > 0) {
            EXPECT_GE(polls[i].at - polls[i - 1].at, 500ms);
        }
    }
}

TEST_F(SerialPortTest, SecondOpenOfTheSamePortIsRefused) {
    ASSERT_EQ(open(), 1);
    suite::testing::TempDir otherDir;
    // The second context has its own settings file in another folder, so the only thing it shares
    // with the first is the device.
    CAppContext other(otherDir / "Quorvex.ini");
    RecordingOwner otherOwner(other);
    // InitPort returns 0 for a port already held open by the first context.
    EXPECT_EQ(other.port.InitPort(&otherOwner, 1, 9600, 'N', 8, 0, EV_RXCHAR, 8192), 0);
    EXPECT_FALSE(other.port.IsOpen());
    // A missing port is refused the same way.
    EXPECT_EQ(other.port.InitPort(&otherOwner, 7, 9600, 'N', 8, 0, EV_RXCHAR, 8192), 0);
}

TEST_F(SerialPortTest, HangUpReportsOnceEndsBothThreadsAndDoesNotSpin) {
    ASSERT_EQ(open(), 1);
    ASSERT_TRUE(owner.waitFor([&] { return !owner.messages(WM_COMM_POLL).empty(); }));
    fx.pty().hangUp();
    // The connection loss arrives as a message with id 0.
    ASSERT_TRUE(owner.waitFor([&] { return !owner.messages(0).empty(); }));
    ASSERT_TRUE(
        owner.waitFor([&] { return !context.port.EventThreadRunning() && !context.port.WriterRunning(); }));
    EXPECT_FALSE(context.port.IsOpen());
    EXPECT_EQ(context.handleCopy.load(), -1);

    // A spinning thread would burn a full second of CPU here.
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(1000ms);
    // Under 0.2 s of CPU across a second of sleep shows that no thread keeps retrying the dead
    // descriptor.
    EXPECT_LT(ProcessCpuSeconds() - before, 0.2);
    EXPECT_EQ(owner.messages(0).size(), 1u);
    // No write was queued, so no TXDONE follows the loss.
    EXPECT_TRUE(owner.messages(WM_COMM_TXDONE).empty());

    // Writing to the lost port fails quietly and the port opens again afresh.
    auto& replacement = fx.addPort(2);
    EXPECT_EQ(context.port.InitPort(&owner, 2, 9600, 'N', 8, 0, EV_RXCHAR, 8192), 1);
    ASSERT_TRUE(owner.waitFor([&] { return owner.messages(WM_COMM_POLL).size() >= 2; }));
    replacement.write("again");
    ASSERT_TRUE(owner.waitFor([&] { return owner.received() == "again"; }));
}

TEST_F(SerialPortTest, WriteNowDuringAQueuedWriteSendsNothing) {
    ASSERT_EQ(open(), 1);
    // Large enough that the write waits for the far side to read.
    static const std::string big(200000, 'q');
    context.port.QueueWrite(big.data(), big.size());
    // TransmitterIdle turns false once the writer is busy with the block; WriteNow is then called
    // from another thread and must return without writing.
    ASSERT_TRUE(owner.waitFor([&] { return !context.port.TransmitterIdle(); }));
    std::thread transfer([&] { context.port.WriteNow("X", 1); });
    transfer.join();

    // Reading all 200000 bytes, then draining for 300 ms more, shows that no X was sent before,
    // inside or after the block.
    std::string got = fx.pty().read(big.size(), 10s);
    got += fx.pty().readAvailable(300ms);
    EXPECT_EQ(got.size(), big.size());
    EXPECT_EQ(got.find('X'), std::string::npos);
    ASSERT_TRUE(owner.waitFor([&] { return owner.messages(WM_COMM_TXDONE).size() == 1; }));
    // The one TXDONE reports the whole queued block.
    EXPECT_EQ(owner.messages(WM_COMM_TXDONE).front().lParam, int(big.size()));

    // Idle again: WriteNow writes in the caller's thread.
    std::thread later([&] { context.port.WriteNow("Y", 1); });
    later.join();
    EXPECT_EQ(fx.pty().read(1), "Y");
}

TEST_F(SerialPortTest, LongWriteToAnEchoingPeerArrivesWhole) {
    ASSERT_EQ(open(), 1);
    // The peer sends every byte back before it reads more, as a loop-back plug or an echo helper does.
    std::atomic<bool> stop{false};
    // The echo thread sends back what it reads, so the port keeps receiving while it writes; both
    // directions must progress for all 2000000 bytes to come back.
    std::thread echo([&] {
        while (!stop) {
            const std::string got = fx.pty().readAvailable(20ms);
            if (!got.empty())
                fx.pty().write(got);
        }
    });
    static std::string block;
    // A 23-letter cycle, so a misplaced block shows as a shift in the comparison.
    for (int i = 0; i < 2000000; ++i)
        block += char('a' + i % 23);
    context.port.QueueWrite(block.data(), block.size());
    const bool done = owner.waitFor([&] { return owner.received().size() >= block.size(); }, 20s);
    // The echo thread is stopped and joined before the ASSERT, so a failure does not leave it
    // using a fixture that is being destroyed.
    stop = true;
    echo.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(owner.received(), block);
    ASSERT_EQ(owner.messages(WM_COMM_TXDONE).size(), 1u);
    EXPECT_EQ(owner.messages(WM_COMM_TXDONE).front().lParam, int(block.size()));
}

TEST_F(SerialPortTest, SettingsTextReportsTheLineStateOpenAndClosed) {
    // Parity 'e' is given in lower case, with 7 data bits and stop-bit code 2.
    ASSERT_EQ(open(9600, 'e', 7, 2), 1);
    // The settings text reports the values requested at open, with parity in upper case; after
    // close it stays the same.
    EXPECT_EQ(context.port.GetSettingsText(), "9600,E,7,2");
    // A pseudo-terminal always carries 8 data bits without parity; baud rate and stop bits it keeps.
    DeviceControlBlock dcb;
    context.port.GetState(dcb);
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.StopBits, 2);
    termios tio{};
    ASSERT_EQ(tcgetattr(context.port.Handle(), &tio), 0);
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
    context.port.ClosePort();
    EXPECT_EQ(context.port.GetSettingsText(), "9600,E,7,2");
    // On a closed port, GetState throws CSerialException.
    EXPECT_THROW(context.port.GetState(dcb), CSerialException);
}

TEST_F(SerialPortTest, OddBaudRatesMarkAndSpaceParityAndOneAndAHalfStopBits) {
    ASSERT_EQ(open(250000, 'M', 5, 1), 1);
    // Stop-bit code 1 is reported as 1.5, and parity 'M' as M.
    EXPECT_EQ(context.port.GetSettingsText(), "250000,M,5,1.5");
    DeviceControlBlock dcb;
    context.port.GetState(dcb);
    EXPECT_EQ(dcb.BaudRate, 250000u);
    // A changed baud rate set through SetState shows both in the text and in a fresh GetState.
    dcb.BaudRate = 31250;
    context.port.SetState(dcb);
    EXPECT_EQ(context.port.GetSettingsText().substr(0, 6), "31250,");
    context.port.GetState(dcb);
    EXPECT_EQ(dcb.BaudRate, 31250u);
    dcb.ByteSize = 9;
    // A byte size of 9 is rejected with an exception.
    EXPECT_THROW(context.port.SetState(dcb), CSerialException);
}

TEST_F(SerialPortTest, SoftwareFlowControlReachesTheDevice) {
    // FlowControl 3 gives XON/XOFF in both directions with 0x11 and 0x13 as start and stop, and no
    // hardware flow control.
    context.FlowControl = 3;
    ASSERT_EQ(open(), 1);
    termios tio{};
    ASSERT_EQ(tcgetattr(context.port.Handle(), &tio), 0);
    EXPECT_TRUE(tio.c_iflag & IXON);
    EXPECT_TRUE(tio.c_iflag & IXOFF);
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
    EXPECT_FALSE(tio.c_cflag & CRTSCTS);
}

TEST_F(SerialPortTest, ApplyLineSettingsPushesFlowControlIntoTheOpenPort) {
    ASSERT_EQ(open(), 1);
    context.lineControl.xonXoffInput = true;
    context.lineControl.xonXoffOutput = true;
    context.lineControl.xonChar = 0x01;
    context.lineControl.eventMask = EV_RXCHAR | EV_RXFLAG;
    // The five timeout values come back unchanged from Timeouts().
    context.lineControl.timeouts = {5, 0, 0, 2, 3};
    context.port.ApplyLineSettings();
    termios tio{};
    ASSERT_EQ(tcgetattr(context.port.Handle(), &tio), 0);
    EXPECT_TRUE(tio.c_iflag & IXON);
    EXPECT_EQ(tio.c_cc[VSTART], 0x01);
    // EvtChar reads 0x0A here, although no flag character was set in lineControl.
    EXPECT_EQ(context.port.LineState().EvtChar, 0x0A);
    EXPECT_EQ(context.port.EventMask(), EV_RXCHAR | EV_RXFLAG);
    EXPECT_EQ(context.port.Timeouts(), (CommTimeouts{5, 0, 0, 2, 3}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SerialPortTest, RefusedQueueSizeStillOpensButLeavesThePortAlone) {
    // Queue size 0 still opens the port with result 1, but portUsable turns false. Settings then
    // change only the stored state: fOutX is set while the device's IXON stays off.
    ASSERT_EQ(open(115200, 'N', 8, 0, 0), 1);
    EXPECT_FALSE(context.portUsable.load());
    context.lineControl.xonXoffOutput = true;
    context.port.ApplyLineSettings();
    EXPECT_TRUE(context.port.LineState().fOutX);
    termios tio{};
    ASSERT_EQ(tcgetattr(context.port.Handle(), &tio), 0);
    EXPECT_FALSE(tio.c_iflag & IXON);
    context.port.ClosePort();
    EXPECT_FALSE(context.port.IsOpen());
}

TEST_F(SerialPortTest, ApplyingToAClosedPortReportsEachStep) {
    // With no port open, each of the three steps fails and shows its own box. The first text
    // equals FormatCommError with EBADF and SetCommState.
    context.port.ApplyLineSettings();
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].text, FormatCommError(EBADF, "SetCommState"));
    EXPECT_NE(boxes.shown()[1].text.find("SetCommTimeouts"), std::string::npos);
    EXPECT_NE(boxes.shown()[2].text.find("SetCommMask()"), std::string::npos);

    boxes.clear();
    // With displayErrors false, the same three failures show no box.
    context.displayErrors = false;
    context.port.ApplyLineSettings();
    EXPECT_TRUE(boxes.empty());
}

TEST(CommErrorTest, TextNamesCodeOperationAndSystemText) {
    // The text is "Error", the code, the operation and a full stop, then LF CR, the system's text
    // and CR LF; an unknown code gets empty system text.
    EXPECT_EQ(FormatCommError(EBADF, "SetCommState"), "Error 9: SetCommState.\n\rBad file descriptor\r\n");
    EXPECT_EQ(FormatCommError(123456, "WriteFile()"), "Error 123456: WriteFile().\n\r\r\n");
    char text[8];
    // The message is cut to fit the buffer, 7 characters plus the NUL, and true is returned; an
    // unknown code returns false with an empty string.
    EXPECT_TRUE(CSerialException(EBADF).GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, "Bad fil");
    EXPECT_FALSE(CSerialException(123456).GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, "");
}

TEST(CommErrorTest, LostDeviceFromTheWindowThreadShowsConnectionFailure) {
    EngineFixture fx;
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService use(boxes);
    CAppContext context(fx.settings());
    RecordingOwner owner(context);
    ASSERT_EQ(context.port.InitPort(&owner, 1, 9600, 'N', 8, 0, EV_RXCHAR, 8192), 1);
    // EIO reported from the test's own thread counts as a lost device: one connection-failure box,
    // the port closed and handleCopy back to -1.
    ReportCommError(context, "SetCommState", EIO);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Error, connection failure!");
    EXPECT_FALSE(context.port.IsOpen());
    EXPECT_EQ(context.handleCopy.load(), -1);
}

// Lets a poll through only once released, the way the window's thread handles a worker's message only
// when it pumps: the worker waits inside the call meanwhile.
class HeldOwner : public CommOwner {
public:
    void OnCommRxData(int, int) override {}
    void OnCommTxDone(int, int) override {}
    void OnConnectionLost() override {}
    // Blocks the calling worker until release, and sets inside_ meanwhile so the test can see that
    // a worker is in the owner.
    void OnCommPoll(int, int) override {
        std::unique_lock lock(mutex_);
        inside_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
        inside_ = false;
    }
    // Gives up after 5 s and returns false if no worker has entered.
    bool waitUntilInside() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return inside_; });
    }
    bool inside() {
        std::lock_guard lock(mutex_);
        return inside_;
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool inside_ = false;
    bool released_ = false;
};

TEST(CommErrorTest, LostDeviceFromTheWindowThreadReturnsOnlyOnceNoWorkerIsInTheOwner) {
    EngineFixture fx;
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService use(boxes);
    // Declared before the port, so it outlives the workers even when they are not ended in time.
    HeldOwner owner;
    CAppContext context(fx.settings());
    // SetWaitPump gives the port a callback; in this test it releases the held poll, which is the
    // only way the event thread can leave OnCommPoll.
    context.port.SetWaitPump([&] { owner.release(); });
    ASSERT_EQ(context.port.InitPort(&owner, 1, 9600, 'N', 8, 0, EV_RXCHAR, 8192), 1);
    // The event thread is now held inside OnCommPoll.
    ASSERT_TRUE(owner.waitUntilInside());

    // ReportCommError must not return while the event thread is still in the owner. Afterwards
    // inside() is false, the port is closed and one box has been shown.
    ReportCommError(context, "SetCommState", EIO);
    EXPECT_FALSE(owner.inside());
    EXPECT_FALSE(context.port.IsOpen());
    EXPECT_EQ(boxes.shown().size(), 1u);
}

} // namespace
