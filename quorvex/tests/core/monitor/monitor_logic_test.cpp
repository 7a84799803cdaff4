// Quorvex's side of the monitor without windows: texts, the record store with its files, the log, and
// the session against the real helper.

#include "helper_fixture.h"
#include "quorvex/monitor/monitor_log.h"
#include "quorvex/monitor/monitor_session.h"
#include "quorvex/monitor/record_store.h"
#include "quorvex/monitor/record_text.h"

#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace monitor;
using namespace monitor::testing;
using namespace std::chrono_literals;

namespace {

// Builds a record as raw bytes, the form Add takes: the encoded header in the first kHeaderSize
// bytes, then the data. The port goes into reserved bytes 8 to 11, where the store reads it, so
// the open record for port 7 below sets PortOpened(7) and leaves port 5 closed.
std::vector<std::uint8_t> makeRecord(RecordKind kind, std::vector<std::uint8_t> data, std::int32_t time = 0,
                                     std::uint32_t port = 5) {
    RecordHeader header;
    put32(header.reserved.data() + 8, port);
    header.kind = static_cast<std::uint8_t>(kind);
    header.dataLength = static_cast<std::uint32_t>(data.size());
    header.time = time;
    std::vector<std::uint8_t> bytes(kHeaderSize + data.size());
    encodeHeader(header, bytes.data());
    std::copy(data.begin(), data.end(), bytes.begin() + kHeaderSize);
    return bytes;
}

// Builds an in-memory record without encoding. A rawKind of 0xFF keeps the kind's own value; any
// other value is stored as the kind byte instead, which is how the cases below reach kinds 9 and
// 200 that show as an unknown action.
MonitorRecord record(RecordKind kind, std::vector<std::uint8_t> data, std::uint8_t rawKind = 0xFF) {
    MonitorRecord r;
    r.header.kind = rawKind == 0xFF ? static_cast<std::uint8_t>(kind) : rawKind;
    r.header.dataLength = static_cast<std::uint32_t>(data.size());
    r.data = std::move(data);
    return r;
}

// Embedded zero bytes survive only when the string was built with an explicit length, as
// std::string("ab\0c", 4) is below.
std::vector<std::uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Binary mode, so the log's \r\n line ends are compared exactly as written.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(MonitorRecordText, DescriptionsByKind) {
    // hundred holds 0 to 99 and first40Hex the expected "%02X " dump of its first 40 bytes: a hex
    // description shows no more than that and then "...", while the length is printed as four
    // decimal digits, 0100.
    std::vector<std::uint8_t> hundred(100);
    for (int i = 0; i < 100; ++i)
        hundred[i] = static_cast<std::uint8_t>(i);
    std::string first40Hex;
    for (int i = 0; i < 40; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X ", i);
        first40Hex += b;
    }
    struct Case {
        MonitorRecord record;
        bool hex;
        const char* function;
        std::string description;
    } cases[] = {
        {record(RecordKind::Read, hundred), true, "IRP_MJ_READ", "Length: 0100, Data: " + first40Hex + "..."},
        {record(RecordKind::Write, bytes(std::string("ab\0c", 4))), false, "IRP_MJ_WRITE",
         "Length: 0004, Data: ab.c"},
        {record(RecordKind::Write, bytes("hi")), true, "IRP_MJ_WRITE", "Length: 0002, Data: 68 69 "},
        {record(RecordKind::SetLineControl, {2, 2, 7}), false, "IOCTL_SERIAL_SET_LINE_CONTROL",
         "StopBits: 2, Parity: Even, DataBits: 7"},
        {record(RecordKind::SetLineControl, {1, 9, 5}), false, "IOCTL_SERIAL_SET_LINE_CONTROL",
         "StopBits: 1.5, Parity: Strange, DataBits: 5"},
        {record(RecordKind::SetLineControl, {0, 4, 8}), false, "IOCTL_SERIAL_SET_LINE_CONTROL",
         "StopBits: 1, Parity: Space, DataBits: 8"},
        {record(RecordKind::SetBaudRate, {0x00, 0xC2, 0x01, 0x00}), false, "IOCTL_SERIAL_SET_BAUD_RATE",
         "Baud Rate: 115200"},
        {record(RecordKind::Open, bytes(std::string("/usr/bin/picocom\0", 17))), false, "IRP_MJ_CREATE",
         "Port Opened - picocom"},
        {record(RecordKind::Open, bytes(std::string("/opt/w/setup.exe.old\0", 21))), false, "IRP_MJ_CREATE",
         "Port Opened - setup.exe"},
        {record(RecordKind::Open, bytes(std::string("\0", 1))), false, "IRP_MJ_CREATE", "Port Opened - "},
        {record(RecordKind::Close, {}), false, "IRP_MJ_CLOSE", "Port Closed"},
        {record(RecordKind::Flush, {}), false, "Flush", ""},
        {record(RecordKind::Flush, bytes("xyz"), 9), false, "Unknow Action", ""},
    };
    // Reading the cases: a text description shows a zero byte as '.'. Line control data is stop
    // bits, parity, data bits, with stop bits 0, 1, 2 shown as 1, 1.5, 2, and parity 2 as Even, 4
    // as Space and the out-of-range 9 as Strange. The baud rate is little-endian, so 00 C2 01 00
    // is 0x0001C200, 115200. An open shows the last path part with its final extension cut, so
    // setup.exe.old gives setup.exe. Kind 9 describes as nothing even with data.
    for (const auto& c : cases) {
        EXPECT_STREQ(FunctionName(c.record.header.kind), c.function);
        EXPECT_EQ(Description(c.record, c.hex), c.description);
    }
    // A negative time is shown by its magnitude, zero-padded to eight digits; a value wider than
    // eight digits is shown in full.
    EXPECT_EQ(TimeText(-1234), "[00001234]");
    EXPECT_EQ(TimeText(123456789), "[123456789]");
}

// A log line is the row number left-aligned in eight columns and cut to eight characters
// (123456789 gives 12345678), the bracketed time, two spaces, the function name padded to 32
// columns, the description and \r\n; all 50 text bytes appear.
TEST(MonitorRecordText, LogLinesPadTheColumnsAndShowWholeData) {
    std::vector<std::uint8_t> fifty(50, 'x');
    EXPECT_EQ(LogLine(7, record(RecordKind::Write, fifty), false),
              "7       [00000000]  IRP_MJ_WRITE                    Length: 0050, Data: " +
                  std::string(50, 'x') + "\r\n");
    EXPECT_EQ(LogLine(123456789, record(RecordKind::Flush, {}, 200), false),
              "12345678[00000000]  Unknow Action                   \r\n");
    EXPECT_EQ(LogColumnHeader("Data ( Hex )"),
              "#       Time        Function                        Data ( Hex )\t\r\n\r\n");
}

// folder is declared first because members are built in declaration order and the store needs its
// path for the index and data files.
class RecordStoreTest : public ::testing::Test {
protected:
    suite::testing::TempDir folder;
    CMonitorRecordStore store{folder.path()};
};

// Each row gets time i and data "r" + i, so every row can be checked against its number; rows
// 99/100 and 199/200 sit on both sides of each batch of 100 moved to the files.
TEST_F(RecordStoreTest, KeepsTheNewest100InMemoryAndOlderOnesInItsFiles) {
    for (int i = 0; i < 250; ++i) {
        const auto r = makeRecord(RecordKind::Read, bytes("r" + std::to_string(i)), i);
        store.Add(r.data(), r.size());
    }
    ASSERT_EQ(store.RowCount(), 250u);
    // Two batches of 100 went to the files; the index holds their headers, the data file their bytes.
    EXPECT_EQ(std::filesystem::file_size(store.IndexFile()), 200 * kHeaderSize);
    for (std::size_t row : {0u, 99u, 100u, 199u, 200u, 249u}) {
        auto r = store.Row(row);
        ASSERT_TRUE(r) << row;
        EXPECT_EQ(std::string(r->data.begin(), r->data.end()), "r" + std::to_string(row));
        EXPECT_EQ(r->header.time, static_cast<std::int32_t>(row));
        // RowNumber is 1-based and equals row + 1 while nothing has been discarded.
        EXPECT_EQ(store.RowNumber(row), row + 1);
    }
    EXPECT_FALSE(store.Row(250));
    EXPECT_TRUE(std::filesystem::path(store.IndexFile()).filename().string().starts_with("Mon"));
    EXPECT_TRUE(std::filesystem::path(store.DataFile()).filename().string().starts_with("Dat"));

    // Clear leaves both files in place but empty, since std::filesystem::file_size would throw on
    // a missing file.
    store.Clear();
    EXPECT_EQ(store.RowCount(), 0u);
    EXPECT_EQ(std::filesystem::file_size(store.IndexFile()), 0u);
    EXPECT_EQ(std::filesystem::file_size(store.DataFile()), 0u);
}

// Trace: each block is 8000 bytes, so the 1 MB limit (1048576 bytes) holds 131 blocks. After 300
// adds the data file holds 200 blocks, 1600000 bytes, with nothing dropped; the 301st add moves
// another batch, finds the files over the limit and starts them over, dropping those 200 rows.
// That leaves 101 rows, the first being the 201st ever added, and only the new batch of 100 blocks
// in the data file.
TEST_F(RecordStoreTest, StartsOverAtMaxLogSizeAndRowNumbersGoOn) {
    store.SetMaxLogSizeMB(1);
    const std::vector<std::uint8_t> block(8000, 'd');
    const auto rec = makeRecord(RecordKind::Write, block);
    // 1 MB of data is 131.07 blocks: the third move to the files (at 300 records) finds 200 blocks there.
    for (int i = 0; i < 300; ++i)
        store.Add(rec.data(), rec.size());
    EXPECT_EQ(store.RowCount(), 300u);
    EXPECT_EQ(store.Discarded(), 0u);
    store.Add(rec.data(), rec.size());
    EXPECT_EQ(store.Discarded(), 200u) << "the 200 rows in the files were dropped";
    EXPECT_EQ(store.RowCount(), 101u);
    EXPECT_EQ(store.RowNumber(0), 201u);
    EXPECT_EQ(std::filesystem::file_size(store.DataFile()), 100 * block.size());
    EXPECT_EQ(store.Row(0)->data, block);
}

// The open record's data is a little-endian pid, 42; the store swaps it for the looked-up path
// plus a closing zero, 16 + 1 = 17 bytes, and sets dataLength to match. The close record on the
// same port clears the flag again.
TEST_F(RecordStoreTest, OpenRecordsCarryTheProgramPathAndSetThePortFlag) {
    store.SetProgramLookup(
        [](std::uint32_t pid) { return pid == 42 ? std::string("/usr/bin/picocom") : ""; });
    const auto open = makeRecord(RecordKind::Open, {42, 0, 0, 0}, 3, 7);
    store.Add(open.data(), open.size());
    EXPECT_TRUE(store.PortOpened(7));
    EXPECT_FALSE(store.PortOpened(5));
    const auto r = store.Row(0);
    EXPECT_EQ(std::string(r->data.begin(), r->data.end()), std::string("/usr/bin/picocom\0", 17));
    EXPECT_EQ(r->header.dataLength, 17u);
    const auto close = makeRecord(RecordKind::Close, {}, 4, 7);
    store.Add(close.data(), close.size());
    EXPECT_FALSE(store.PortOpened(7));
    EXPECT_EQ(ProgramPath(static_cast<std::uint32_t>(::getpid())),
              std::filesystem::read_symlink("/proc/self/exe"));
}

// Rows alternate between a 5-byte write and a baud record whose bytes 80 25 00 00 read
// little-endian as 0x2580, 9600.
TEST_F(RecordStoreTest, LogHasHeaderColumnsAndEveryRowAndStopsWhenCancelled) {
    const auto write = makeRecord(RecordKind::Write, bytes("hello"), 12);
    const auto baud = makeRecord(RecordKind::SetBaudRate, {0x80, 0x25, 0, 0}, 15);
    for (int i = 0; i < 150; ++i)
        store.Add((i % 2 ? baud : write).data(), (i % 2 ? baud : write).size());

    MonitorLogOptions options;
    options.withHeader = true;
    // 5 becomes the COM5 line and 0 the create time; the expected text formats time 0 with the
    // same local-time conversion, so the check holds in any time zone.
    options.header = {5, 0, "bench", "Linux 6.1"};
    options.dataTitle = "Data ( String )";
    std::atomic<bool> cancel = false;
    std::vector<int> progress;
    ASSERT_TRUE(WriteMonitorLog(
        store, folder / "log.txt", options, [&](int p) { progress.push_back(p); }, cancel));

    char created[64];
    std::time_t zero = 0;
    std::tm local{};
    ::localtime_r(&zero, &local);
    std::strftime(created, sizeof created, "%Y-%m-%d, %H:%M:%S", &local);
    std::string expected =
        std::string("Zerv ORVANTA LOG FILE - Monitor mode\r\n\r\nMonitor: COM5\r\nCreate Time: ") + created +
        "\r\nComputer Name: bench\r\nSystem version: Linux 6.1\r\n\r\n" +
        "#       Time        Function                        Data ( String )\t\r\n\r\n";
    for (int i = 0; i < 150; ++i) {
        char number[9];
        std::snprintf(number, sizeof number, "%-8d", i + 1);
        expected += number;
        expected += i % 2 ? "[00000015]  IOCTL_SERIAL_SET_BAUD_RATE      Baud Rate: 9600\r\n"
                          : "[00000012]  IRP_MJ_WRITE                    Length: 0005, Data: hello\r\n";
    }
    EXPECT_EQ(readFile(folder / "log.txt"), expected);
    // Progress comes once per row as row * 100 / count, so the last call gets 149 * 100 / 150 = 99
    // after integer division.
    ASSERT_EQ(progress.size(), 150u);
    EXPECT_EQ(progress.back(), 149 * 100 / 150);

    // With cancel already set, the writer still writes the column header and the first row, then
    // stops and reports success.
    cancel = true;
    options.withHeader = false;
    ASSERT_TRUE(WriteMonitorLog(store, folder / "cut.txt", options, {}, cancel));
    EXPECT_EQ(readFile(folder / "cut.txt"),
              "#       Time        Function                        Data ( String )\t\r\n\r\n"
              "1       [00000012]  IRP_MJ_WRITE                    Length: 0005, Data: hello\r\n");
    // A target inside folders that don't exist makes the write return false.
    EXPECT_FALSE(WriteMonitorLog(store, folder / "no" / "such" / "log.txt", options, {}, cancel));
}

// Each test gets a sandbox with the helper socket and a pseudo-terminal device, and a session
// running TEVO_PROGRAM on that socket; the only listed port is COM5, mapped to the device's slave
// path.
class MonitorSessionTest : public ::testing::Test {
protected:
    MonitorSandbox sandbox;
    CMonitorSession session{TEVO_PROGRAM, sandbox.socket()};
    std::vector<MonitorPort> ports{{"COM5", sandbox.device().slavePath()}};
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> handed;

    // Records arrive while the test polls handedCount, so both the handler's copy and the size
    // read take the mutex.
    RecordHandler handler() {
        return [this](const std::uint8_t* r, std::size_t n) {
            std::lock_guard lock(mutex);
            handed.emplace_back(r, r + n);
        };
    }
    std::size_t handedCount() {
        std::lock_guard lock(mutex);
        return handed.size();
    }
};

TEST_F(MonitorSessionTest, StartsTheHelperMonitorsAndStops) {
    using R = CMonitorSession::StartResult;
    EXPECT_EQ(session.Start(0, ports, handler()), R::NoPortChosen);
    EXPECT_EQ(session.Start(6, ports, handler()), R::NotListed) << "loads the helper, then finds no COM6";
    EXPECT_TRUE(session.HelperLoaded());
    ASSERT_EQ(session.Start(5, ports, handler()), R::Started);
    EXPECT_TRUE(session.Busy(5));
    EXPECT_EQ(session.Start(5, ports, handler()), R::AlreadyBusy) << "a second start does nothing";
    // While monitored, the COM5 link points away from the device; after Stop it points at the
    // device again.
    EXPECT_NE(sandbox.linkTarget(), sandbox.device().slavePath());

    // Opening the link and writing give two records, the open and the write.
    const int program = ::open(sandbox.portLink().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(::write(program, "ping", 4), 4);
    EXPECT_TRUE(waitUntil([&] { return handedCount() >= 2; })) << "open and write";

    // Capture events off: records are still read from the helper, but nobody gets them.
    session.captureEvents = false;
    // RecordsRead keeps counting records taken from the helper even while none are handed on, so
    // the test waits on it instead of on handed.
    const std::uint64_t readBefore = session.Capture()->RecordsRead();
    const std::size_t handedBefore = handedCount();
    ASSERT_EQ(::write(program, "pong", 4), 4);
    EXPECT_TRUE(waitUntil([&] { return session.Capture()->RecordsRead() > readBefore; }));
    EXPECT_EQ(handedCount(), handedBefore);
    EXPECT_EQ(session.Capture()->SpareBuffers(), 1u) << "the dropped record's buffer is kept for reuse";
    ::close(program);

    // Stop ends monitoring, frees port 5 and restores the link, while HelperUsed stays true.
    session.Stop();
    EXPECT_FALSE(session.Monitoring());
    EXPECT_FALSE(session.Busy(5));
    EXPECT_TRUE(session.HelperUsed());
    EXPECT_EQ(sandbox.linkTarget(), sandbox.device().slavePath());
}

// After the kill the capture stops running by itself and Stop has nothing to report; the next
// Start brings up a fresh helper.
TEST_F(MonitorSessionTest, KilledHelperEndsTheCaptureQuietlyAndTheNextStartRestoresThePort) {
    HelperProcess helper; // started here, so the session connects to it and the test can kill it
    ASSERT_TRUE(connectWhenReady(sandbox.socket()));
    ASSERT_EQ(session.Start(5, ports, handler()), CMonitorSession::StartResult::Started);
    helper.kill(SIGKILL);
    ASSERT_TRUE(helper.waitForExit(5s));
    EXPECT_TRUE(waitUntil([&] { return !session.Capture()->Running(); }));
    session.Stop(); // the user stops: nothing to report
    EXPECT_FALSE(session.Monitoring());

    EXPECT_EQ(session.Start(5, ports, handler()), CMonitorSession::StartResult::Started)
        << "a fresh helper puts the port back first, then monitors it again";
    session.Stop();
    EXPECT_EQ(sandbox.linkTarget(), sandbox.device().slavePath());
}

} // namespace
