// The capture helper against real programs: picocom on the monitored COMn, a pseudo-terminal standing in
// for the serial device.

#include "helper_fixture.h"
#include "quorvex/monitor/protocol.h"

#include <csignal>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace monitor;
using namespace monitor::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Short text for one record, used to compare whole sessions: the baud rate as a 32-bit
// little-endian value, the line settings as their three raw bytes in order, and a kind outside the
// enum as its number.
std::string describe(const CapturedRecord& r) {
    switch (r.kind()) {
    case RecordKind::Open:
        return "open";
    case RecordKind::Close:
        return "close";
    case RecordKind::Flush:
        return "flush";
    case RecordKind::Read:
        return "read " + r.text();
    case RecordKind::Write:
        return "write " + r.text();
    case RecordKind::SetBaudRate:
        return "baud " + std::to_string(get32(r.data.data()));
    case RecordKind::SetLineControl:
        return "line " + std::to_string(r.data[0]) + " " + std::to_string(r.data[1]) + " " +
               std::to_string(r.data[2]);
    }
    return "kind " + std::to_string(r.header.kind);
}

// The records without flushes, merged where one transfer arrived in several pieces.
std::vector<std::string> story(const std::vector<CapturedRecord>& records) {
    std::vector<std::string> out;
    RecordKind last = RecordKind::Flush;
    for (const auto& r : records) {
        if (r.kind() == RecordKind::Flush)
            continue;
        if ((r.kind() == RecordKind::Read || r.kind() == RecordKind::Write) && r.kind() == last)
            out.back() += r.text();
        else
            out.push_back(describe(r));
        last = r.kind();
    }
    return out;
}

bool hasStory(const std::vector<CapturedRecord>& records, const std::string& entry) {
    const auto s = story(records);
    return std::find(s.begin(), s.end(), entry) != s.end();
}

// Members are built in declaration order: the sandbox, then device from its slave path, then the
// helper process. startMonitoring starts monitoring sandbox.comNumber() over the control
// connection, keeps the returned id, and opens a separate RecordCollector connection that gathers
// that monitor's records.
class TevoTest : public ::testing::Test {
protected:
    void startMonitoring() {
        control = connectWhenReady(sandbox.socket());
        ASSERT_TRUE(control);
        ASSERT_EQ(startMonitor(*control, sandbox.comNumber(), device, id), 0u);
        collector = std::make_unique<RecordCollector>(sandbox.socket(), id);
    }

    MonitorSandbox sandbox;
    std::string device = sandbox.device().slavePath();
    HelperProcess helper;
    std::unique_ptr<HelperConnection> control;
    std::uint32_t id = 0;
    std::unique_ptr<RecordCollector> collector;
};

// A terminal program opens the COMn link with its baud and line settings, data passes both ways,
// the settings change mid-session, binary bytes come back, and the program leaves; the merged
// story must match entry for entry, in order.
TEST_F(TevoTest, PicocomSessionIsRecordedInOrderAndPassedThroughByteForByte) {
    startMonitoring();
    ASSERT_NE(sandbox.linkTarget(), device) << "COMn points at the interposer while monitoring";

    TerminalProgram picocom(
        {"picocom", "-q", "-b", "9600", "-d", "7", "-y", "e", "-p", "2", sandbox.portLink().string()});
    // Waiting for the first line-control record makes sure the program has finished setting up the
    // port before anything is typed.
    ASSERT_TRUE(collector->waitFor([](auto& r) { return hasStory(r, "line 2 0 8"); }));
    picocom.type("hello");
    // Typed bytes must reach the device unchanged, and device bytes must reach the program's
    // screen.
    EXPECT_EQ(sandbox.device().read(5), "hello");
    sandbox.device().write("world\r\n");
    ASSERT_TRUE(picocom.waitForScreen("world"));

    // 115200 8N1 from the running session: baud (C-a C-b), data bits (C-a C-i), parity odd then none
    // (C-a C-y twice), stop bits (C-a C-j).
    picocom.type("\x01\x02");
    ASSERT_TRUE(picocom.waitForScreen("baud: "));
    picocom.type("115200\r");
    ASSERT_TRUE(collector->waitFor([](auto& r) { return hasStory(r, "baud 115200"); }));
    for (const char* keys : {"\x01\x09", "\x01\x19", "\x01\x19", "\x01\x0a"}) {
        const std::size_t before = collector->records().size();
        picocom.type(keys);
        // Each key sequence waits up to a second for any new record; whether one came is not
        // checked here, the final story is.
        collector->waitFor([&](auto& r) { return r.size() > before; }, 1s);
    }
    picocom.type("again");
    EXPECT_EQ(sandbox.device().read(5), "again");
    // Five bytes including a zero and 0xFF check that reads pass binary data unchanged.
    sandbox.device().write(std::string("bin\0\xff", 5));
    ASSERT_TRUE(collector->waitFor([](auto& r) { return hasStory(r, std::string("read bin\0\xff", 10)); }));
    picocom.type("\x01\x18"); // C-a C-x: leave
    ASSERT_TRUE(picocom.waitForExit(5s));
    ASSERT_TRUE(
        collector->waitFor([](auto& r) { return !r.empty() && r.back().kind() == RecordKind::Close; }));

    const auto records = collector->records();
    // picocom puts the port back as it found it (38400, the interposer's starting speed) when it leaves.
    const std::vector<std::string> expected = {"open",
                                               "baud 9600",
                                               "line 2 0 8",
                                               "write hello",
                                               "read world\r\n",
                                               "baud 115200",
                                               "line 2 1 8",
                                               "line 2 0 8",
                                               "line 0 0 8",
                                               "write again",
                                               std::string("read bin\0\xff", 10),
                                               "baud 38400",
                                               "close"};
    EXPECT_EQ(story(records), expected);
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](auto& r) {
        return r.kind() == RecordKind::Flush;
    })) << "picocom flushes the port with every settings change";

    // The open record's data is the opening program's pid as four bytes.
    ASSERT_EQ(records.front().data.size(), 4u);
    EXPECT_EQ(get32(records.front().data.data()), static_cast<std::uint32_t>(picocom.pid()));
    // Reserved bytes 0 to 3 count records from 1, bytes 4 to 7 hold the id returned by the start,
    // and dataOffset is 0 in every record.
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(get32(records[i].header.reserved.data()), i + 1) << "sequence numbers count the records";
        EXPECT_EQ(get32(records[i].header.reserved.data() + 4), id);
        EXPECT_EQ(records[i].header.dataOffset, 0u);
        EXPECT_EQ(records[i].header.dataLength, records[i].data.size());
        if (i > 0) {
            EXPECT_GE(records[i].header.time, records[i - 1].header.time) << "times never run backwards";
        }
    }
}

// 20000 bytes of a repeating A to Z pattern written in one call must reach the device intact and
// show up, merged, as one write; every record, header included, stays within kMaxRecordSize.
TEST_F(TevoTest, LargeTransfersArriveWholeInRecordsOfAtMost8192Bytes) {
    startMonitoring();
    const int program = ::open(sandbox.portLink().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(program, 0);
    ASSERT_TRUE(collector->waitFor([](auto& r) { return !r.empty(); }));

    std::string block(20000, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>('A' + i % 26);
    ASSERT_EQ(::write(program, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    EXPECT_EQ(sandbox.device().read(block.size()), block);
    ASSERT_TRUE(collector->waitFor([&](auto& r) { return hasStory(r, "write " + block); }));
    for (const auto& r : collector->records())
        EXPECT_LE(kHeaderSize + r.data.size(), kMaxRecordSize);
    ::close(program);
    // Closing the program's descriptor produces the last record, a close.
    EXPECT_TRUE(collector->waitFor([](auto& r) { return r.back().kind() == RecordKind::Close; }));
}

// Refusals come back as errno values in the reply status: COM 0 gives EINVAL, an oversized input
// EMSGSIZE, a locked device or an already monitored port EBUSY, an unknown id ENOENT. IdleQuery
// answers 1 with nothing monitored and 0 once a start succeeded.
TEST_F(TevoTest, RequestsTheHelperRefuses) {
    control = connectWhenReady(sandbox.socket());
    ASSERT_TRUE(control);
    std::uint32_t idle = 0;
    ASSERT_TRUE(control->requestWord(ControlCode::IdleQuery, {}, idle));
    EXPECT_EQ(idle, 1u);

    std::uint32_t unused = 0;
    EXPECT_EQ(startMonitor(*control, 0, device, unused), static_cast<std::uint32_t>(EINVAL));
    {
        // A request longer than any message is refused whole, not cut to size and served.
        std::vector<std::uint8_t> oversized = encodeStart({std::uint32_t(sandbox.comNumber()), device});
        oversized.resize(kMaxMessageSize + 16);
        HelperConnection::Reply reply;
        ASSERT_EQ(control->request(ControlCode::StartMonitor, oversized, reply),
                  HelperConnection::Outcome::Replied);
        EXPECT_EQ(reply.status, static_cast<std::uint32_t>(EMSGSIZE));
        EXPECT_EQ(sandbox.linkTarget(), device);
    }
    {
        // A program that already holds the device: the port cannot be monitored.
        const int holder = ::open(device.c_str(), O_RDWR | O_NOCTTY);
        // LOCK_NB makes the lock attempt return at once instead of blocking if the lock is already
        // taken.
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(startMonitor(*control, sandbox.comNumber(), device, unused),
                  static_cast<std::uint32_t>(EBUSY));
        ::close(holder);
        EXPECT_EQ(sandbox.linkTarget(), device) << "a refused start leaves COMn alone";
    }
    ASSERT_EQ(startMonitor(*control, sandbox.comNumber(), device, id), 0u);
    EXPECT_EQ(startMonitor(*control, sandbox.comNumber(), device, unused), static_cast<std::uint32_t>(EBUSY))
        << "a port is monitored once";
    ASSERT_TRUE(control->requestWord(ControlCode::IdleQuery, {}, idle));
    EXPECT_EQ(idle, 0u);

    // id + 1 differs from the only running monitor's id, so each of the three requests must fail
    // to find it.
    const auto wrongId = encodeWord(id + 1);
    for (ControlCode code : {ControlCode::StopMonitor, ControlCode::WaitRecord, ControlCode::ReadRecord}) {
        HelperConnection::Reply reply;
        ASSERT_EQ(control->request(code, wrongId, reply), HelperConnection::Outcome::Replied);
        EXPECT_EQ(reply.status, static_cast<std::uint32_t>(ENOENT))
            << std::hex << static_cast<unsigned>(code);
    }
    std::uint32_t stopped = 1;
    ASSERT_TRUE(control->requestWord(ControlCode::StopMonitor, encodeWord(id), stopped));
    EXPECT_EQ(stopped, 0u);
    EXPECT_EQ(sandbox.linkTarget(), device) << "stopping gives COMn back";
}

// Dropping the control connection must restore the COMn link within a second, end the collector's
// wait with a nonzero status, and let the now unused helper exit.
TEST_F(TevoTest, ClosedControlConnectionGivesThePortBackAtOnce) {
    startMonitoring();
    ASSERT_NE(sandbox.linkTarget(), device);
    const auto closedAt = std::chrono::steady_clock::now();
    control.reset(); // as when Quorvex is killed
    ASSERT_TRUE(waitUntil([&] { return sandbox.linkTarget() == device; }, 1s));
    EXPECT_LT(std::chrono::steady_clock::now() - closedAt, 1s);
    EXPECT_TRUE(waitUntil([&] { return collector->endStatus() != 0; }, 1s)) << "the capture wait ends";
    EXPECT_TRUE(helper.waitForExit(5s)) << "an unused helper ends by itself";
}

// SIGKILL gives the helper no chance to restore the link, so it still points away from the device;
// a new helper puts it back by itself, and the port can then be monitored again.
TEST_F(TevoTest, KilledHelperIsCleanedUpByTheNextOne) {
    startMonitoring();
    const std::string pty = sandbox.linkTarget();
    helper.kill(SIGKILL);
    ASSERT_TRUE(helper.waitForExit(5s));
    collector.reset();
    control.reset();
    EXPECT_EQ(sandbox.linkTarget(), pty) << "nobody was left to restore it";

    HelperProcess next;
    ASSERT_TRUE(waitUntil([&] { return sandbox.linkTarget() == device; }));
    auto connection = connectWhenReady(sandbox.socket());
    ASSERT_TRUE(connection);
    EXPECT_EQ(startMonitor(*connection, sandbox.comNumber(), device, id), 0u)
        << "and the port can be monitored";
}

// Unlike SIGKILL, SIGTERM lets the helper restore the link before it exits.
TEST_F(TevoTest, TerminatedHelperRestoresBeforeItEnds) {
    startMonitoring();
    helper.kill(SIGTERM);
    ASSERT_TRUE(helper.waitForExit(5s));
    EXPECT_EQ(sandbox.linkTarget(), device);
}

// A hang-up on the device side makes the program's reads return end of file or an error, ends the
// capture with ENODEV, leaves only an open and a close in the records, and restores the link.
TEST_F(TevoTest, LostDeviceHangsUpOnTheProgramAndEndsTheCapture) {
    startMonitoring();
    const int program = ::open(sandbox.portLink().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(program, 0);
    ASSERT_TRUE(collector->waitFor([](auto& r) { return !r.empty(); }));
    sandbox.device().hangUp();

    char byte;
    EXPECT_TRUE(waitUntil([&] { return ::read(program, &byte, 1) <= 0; }));
    EXPECT_TRUE(waitUntil([&] { return collector->endStatus() == static_cast<std::uint32_t>(ENODEV); }));
    EXPECT_EQ(story(collector->records()), (std::vector<std::string>{"open", "close"}));
    EXPECT_TRUE(waitUntil([&] { return sandbox.linkTarget() == device; }));
    ::close(program);
}

// With no COMn link at the start, the helper creates one only while monitoring and removes it when
// the control connection closes; symlink_status makes even a dangling link count as still there.
TEST_F(TevoTest, PortWithoutLinkGetsOneWhileMonitoredOnly) {
    fs::remove(sandbox.portLink());
    control = connectWhenReady(sandbox.socket());
    ASSERT_EQ(startMonitor(*control, sandbox.comNumber(), device, id), 0u);
    EXPECT_TRUE(fs::is_symlink(sandbox.portLink()));
    control.reset();
    EXPECT_TRUE(waitUntil([&] { return !fs::exists(fs::symlink_status(sandbox.portLink())); }));
}

} // namespace
