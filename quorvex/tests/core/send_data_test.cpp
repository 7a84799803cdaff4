/*
 * Checks the pure functions behind sending. These turn hex strings and typed content into bytes,
 * decide what typing in the edit pane queues, read and write the tab-separated data list file with
 * its escape mark, and rewrite line ends. They also parse the command line, look up
 * auto-acknowledge replies and step through a list. The last test runs the file transfer job,
 * which writes a buffer in blocks on a worker thread. Only the list file and transfer tests touch
 * a temporary folder or a thread.
 */
#include "quorvex/data_list.h"
#include "quorvex/file_transfer.h"
#include "quorvex/send_data.h"
#include "quorvex/send_line_end.h"
#include "quorvex/start_options.h"
#include "suite/testing/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(HexStringTest, TokensBecomeBytes) {
    // Tokens are split at blanks and commas, and 0x, x and a trailing h are accepted. "0x1FF"
    // keeps only its low byte, "ABC" pairs digits from the left so C alone becomes 0C, and a token
    // with no hex digits gives a zero byte.
    const std::pair<const char*, std::string> cases[] = {
        {"41 42,0x43 4445h", "\x41\x42\x43\x44\x45"},
        {"0x1FF", "\xFF"},
        {"ABC", std::string("\xAB\x0C", 2)},
        {"x41 X7e", "\x41\x7E"},
        {"zz 1", std::string("\x00\x01", 2)},
        {"", ""},
        {"  ,, ", ""},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(HexStringBytes(text), bytes) << text;
}

TEST(ItemBytesTest, ContentTypesConvertAsListed) {
    EXPECT_EQ(ItemBytes("01 03 00 00 00 0A", kHexString), std::string("\x01\x03\x00\x00\x00\x0A", 6));
    EXPECT_EQ(ItemBytes("0x1FF", kHexString), "\xFF");
    // Each number becomes four bytes, so "1.5 -2" gives eight.
    EXPECT_EQ(ItemBytes("1.5 -2", kFloatType), std::string("\x00\x00\xC0\x3F\x00\x00\x00\xC0", 8));
    EXPECT_EQ(ItemBytes("a b", kPlainText), "a b");
    // The empty type sends nothing, whatever the text.
    EXPECT_EQ(ItemBytes("anything", kEmptyType), "");
}

TEST(TypingTest, EnterSendsTheLineOnceAndRealTimeSendsEachNewCharacter) {
    // mark holds how many characters of the pane have already been handled; TypingStep reads and
    // updates it between calls.
    std::size_t mark = 0;
    // Press Enter to send on, real-time off: typing queues nothing until the line end.
    EXPECT_FALSE(TypingStep("hell", mark, true, false).changed);
    // With Enter on, the line end sends the text before it, without CR LF, and asks for the pane
    // to be cleared.
    auto r = TypingStep("hello\r\n", mark, true, false);
    EXPECT_EQ(r.toQueue, "hello");
    EXPECT_TRUE(r.clearPane);

    mark = 0;
    EXPECT_EQ(TypingStep("a", mark, false, true).toQueue, "a");
    EXPECT_EQ(TypingStep("ab", mark, false, true).toQueue, "b");
    // Deleting back to "a" queues nothing but pulls mark back to 1, so typing "c" next queues only
    // "c".
    r = TypingStep("a", mark, false, true);
    EXPECT_TRUE(r.toQueue.empty()); // deleting sends nothing
    EXPECT_EQ(mark, 1u);
    EXPECT_EQ(TypingStep("ac", mark, false, true).toQueue, "c");
}

TEST(DataListFileTest, LinesAreReadByTheListRules) {
    // The fields are ID, type number and content, separated by tabs; the trailing CR LF is
    // dropped.
    auto item = ParseDataListLine("Ping\t0\tPong\r\n", false);
    ASSERT_TRUE(item);
    EXPECT_EQ(*item, (DataItem{"Ping", "Pong", 0, 0}));
    // Blanks inside the ID or the content stay, so a saved list loads back unchanged.
    item = ParseDataListLine("\t1\t01 02", false);
    ASSERT_TRUE(item);
    EXPECT_EQ(*item, (DataItem{"", "01 02", 1, 0}));
    // Empty content, spaces instead of tabs and a type that is not a number all give no item.
    EXPECT_FALSE(ParseDataListLine("Ping\t0\t", false));
    EXPECT_FALSE(ParseDataListLine("Ping 0 Pong", false));
    EXPECT_FALSE(ParseDataListLine("Ping\tx\tPong", false));
    // With the auto-ack flag, 65537 = 65536 + 1 splits into content type 1 and idType 1.
    item = ParseDataListLine("AA 55\t65537\t06", true);
    ASSERT_TRUE(item);
    EXPECT_EQ(*item, (DataItem{"AA 55", "06", 1, 1}));
    suite::testing::TempDir dir;
    const std::vector<DataItem> items = {
        {"Q1", "hello world", 0, 0}, {"AA 55", "01 02", 1, 1}, {"F", "1.5", 2, 0}, {"CR", "ATZ\r", 0, 0}};
    // Content holding a CR is written as backslash-r, followed by a tab and the mark esc, so the
    // file still has one line per item.
    ASSERT_TRUE(WriteDataListFile(dir / "AutoAckData.txt", items, true));
    EXPECT_EQ(dir.readFile("AutoAckData.txt"),
              "Q1\t0\thello world\r\nAA 55\t65537\t01 02\r\nF\t2\t1.5\r\nCR\t0\tATZ\\r\tesc\r\n");
    EXPECT_EQ(ReadDataListFile(dir / "AutoAckData.txt", true), items);
    // A missing file gives an empty optional, not an empty list.
    EXPECT_FALSE(ReadDataListFile(dir / "none.txt", false));
}

TEST(DataListFileTest, ContentWithLineEndsAndTabsComesBackByteForByte) {
    suite::testing::TempDir dir;
    const std::vector<DataItem> items = {{"ATI", "ATI\n", 0, 0},
                                         {"crlf", "AT\r\nAT\r\n", 0, 0},
                                         {"tab", "a\tb", 0, 0},
                                         {"slash", "C:\\n\\", 0, 0},
                                         {"multi\nid", "x", 0, 0},
                                         {"lead", "\nstart", 0, 0},
                                         {"plain", "no escapes \\n", 0, 0},
                                         {"hex", "01\n02", 1, 2}};
    for (bool autoAck : {false, true}) {
        ASSERT_TRUE(WriteDataListFile(dir / "list.txt", items, autoAck));
        const std::string text = dir.readFile("list.txt");
        // One line an item, whatever the content holds.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::ptrdiff_t(items.size()));
        auto loaded = ReadDataListFile(dir / "list.txt", autoAck);
        ASSERT_TRUE(loaded);
        std::vector<DataItem> expected = items;
        // Without auto-ack the type number carries no idType, so the last item's 2 comes back as
        // 0.
        if (!autoAck)
            expected.back().idType = 0;
        EXPECT_EQ(*loaded, expected);
    }
    // A line without the mark is taken as older versions wrote it: backslashes are plain characters.
    dir.writeFile("old.txt", "P\t0\tC:\\new\\tab\r\nCR\t0\tATZ\r\r\n");
    EXPECT_EQ(ReadDataListFile(dir / "old.txt", false),
              (std::vector<DataItem>{{"P", "C:\\new\\tab", 0, 0}, {"CR", "ATZ\r", 0, 0}}));
}

TEST(SendLineEndTest, EachLineEndBecomesTheChosenOne) {
    struct Case {
        SendLineEnd end;
        const char* expected;
    };
    // AsBefore puts the given text "<>" in place of each line end; the trailing lone CR is data in
    // every case.
    const Case cases[] = {{SendLineEnd::AsBefore, "a<>b<>c\r"},
                          {SendLineEnd::Cr, "a\rb\rc\r"},
                          {SendLineEnd::Lf, "a\nb\nc\r"},
                          {SendLineEnd::CrLf, "a\r\nb\r\nc\r"},
                          {SendLineEnd::None, "abc\r"}};
    // CR LF and a lone LF are line ends; a lone CR is data.
    for (const auto& c : cases)
        EXPECT_EQ(WithLineEnds("a\r\nb\nc\r", c.end, "<>"), c.expected) << int(c.end);
    EXPECT_EQ(SendLineEndFromSetting(7), SendLineEnd::AsBefore);
    EXPECT_EQ(SendLineEndFromSetting(3), SendLineEnd::CrLf);
}

TEST(StartOptionsTest, PortAndBaudFromTheCommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<int> port;
        std::optional<std::uint32_t> baud;
        bool error;
        std::optional<std::string> log = {};
        std::optional<int> monitor = {};
    };
    // Both "--opt value" and "--opt=value" are read, and a port name may be lower case. COM256,
    // COM0, a device path, baud 0, a non-numeric baud, a missing value, an unknown option and an
    // empty --log= are errors.
    const Case cases[] = {
        {{"Quorvex"}, {}, {}, false},
        {{"Quorvex", "--port", "COM3"}, 3, {}, false},
        {{"Quorvex", "--port=COM7", "--baud=921600"}, 7, 921600u, false},
        {{"Quorvex", "--baud", "1234567", "--port", "com12"}, 12, 1234567u, false},
        {{"Quorvex", "--port", "COM256"}, {}, {}, true},
        {{"Quorvex", "--port", "/dev/ttyUSB0"}, {}, {}, true},
        {{"Quorvex", "--baud", "fast"}, {}, {}, true},
        {{"Quorvex", "--baud", "0"}, {}, {}, true},
        {{"Quorvex", "--port"}, {}, {}, true},
        {{"Quorvex", "--verbose"}, {}, {}, true},
        {{"Quorvex", "--port", "COM2", "--log", "/tmp/{port}_{date}.log"},
         2,
         {},
         false,
         "/tmp/{port}_{date}.log"},
        {{"Quorvex", "--monitor=COM4"}, {}, {}, false, {}, 4},
        {{"Quorvex", "--monitor", "COM0"}, {}, {}, true},
        {{"Quorvex", "--log="}, {}, {}, true},
    };
    for (const auto& c : cases) {
        const StartOptions options = ParseStartOptions(c.arguments);
        const std::string name = c.arguments.size() > 1 ? c.arguments[1] : "none";
        // Only whether an error exists is compared; the other fields are checked just for valid
        // cases.
        EXPECT_EQ(!options.error.empty(), c.error) << name << ": " << options.error;
        if (!c.error) {
            EXPECT_EQ(options.port, c.port) << name;
            EXPECT_EQ(options.baud, c.baud) << name;
            EXPECT_EQ(options.log, c.log) << name;
            EXPECT_EQ(options.monitor, c.monitor) << name;
        }
    }
    // The message names the first unknown option in quotes, and stops there.
    EXPECT_EQ(ParseStartOptions({"Quorvex", "--verbose", "x"}).error, "Unknown option \"--verbose\".");
}

TEST(AutoAckTest, OnlyAnExactBlockMatchesAndAnEmptyIdEndsTheSearch) {
    const std::vector<DataItem> items = {
        {"AA 55", "06", 1, 1}, {"ping", "pong", 0, 0}, {"", "x", 0, 0}, {"late", "no", 0, 0}};
    // A block matches only when it equals the item's ID exactly; the hex ID with idType 1 is
    // compared as two bytes, so a longer or shorter block misses.
    ASSERT_NE(FindAutoAck(items, "\xAA\x55"), nullptr);
    EXPECT_EQ(FindAutoAck(items, "\xAA\x55")->content, "06");
    EXPECT_EQ(FindAutoAck(items, "\xAA\x55\x0D"), nullptr);
    EXPECT_EQ(FindAutoAck(items, "\xAA"), nullptr);
    EXPECT_EQ(FindAutoAck(items, "ping")->content, "pong");
    // The empty ID at index 2 ends the search, so "late" after it is never found, and an empty
    // first item blocks every match.
    EXPECT_EQ(FindAutoAck(items, "late"), nullptr);
    const std::vector<DataItem> blocked = {{"", "x", 0, 0}, {"ping", "pong", 0, 0}};
    EXPECT_EQ(FindAutoAck(blocked, "ping"), nullptr);
}

TEST(StepNextTest, WrapsToTheFirstItem) {
    // The next index is i+1, wrapping to 0 after the last, so a one-item list stays at 0.
    EXPECT_EQ(StepNextIndex(0, 3), 1u);
    EXPECT_EQ(StepNextIndex(2, 3), 0u);
    EXPECT_EQ(StepNextIndex(0, 1), 0u);
}

TEST(FileTransferJobTest, SendsWholeBlocksThenTheRestAndStopsOnCancel) {
    const std::string data(20000, 'f');
    std::mutex m;
    std::vector<std::size_t> blocks;
    FileTransferJob job;
    // The writer returns how many bytes it took; returning n accepts each block whole.
    job.Start(&data, 8192, [&](const char*, std::size_t n) {
        std::lock_guard lock(m);
        blocks.push_back(n);
        return n;
    });
    job.Wait();
    // 20000 bytes in 8192-byte blocks: two full blocks, 16384, and a rest of 3616.
    EXPECT_EQ(blocks, (std::vector<std::size_t>{8192, 8192, 3616}));
    EXPECT_EQ(job.Percent(), 100);

    blocks.clear();
    std::condition_variable written;
    // The same job is started again after Wait, now with 1000-byte blocks.
    job.Start(&data, 1000, [&](const char*, std::size_t n) {
        std::lock_guard lock(m);
        blocks.push_back(n);
        if (blocks.size() == 3)
            job.Pause();
        written.notify_all();
        return n;
    });
    {
        // The third block pauses the job from inside the writer; the worker then waits before the fourth.
        std::unique_lock lock(m);
        // The wait locks the writer's mutex, so blocks is read under the same lock the worker
        // holds while appending.
        ASSERT_TRUE(written.wait_for(lock, std::chrono::seconds(10), [&] { return blocks.size() >= 3; }));
    }
    EXPECT_TRUE(job.Paused());
    // Three 1000-byte blocks were written before the pause, so Sent reports 3000.
    EXPECT_EQ(job.Sent(), 3000u);
    // Cancel while paused ends the job without writing a fourth block.
    job.Cancel();
    job.Wait();
    std::lock_guard lock(m);
    EXPECT_EQ(blocks.size(), 3u);
}

} // namespace
