/*
 * Checks the receive path from byte storage to what is shown and exported. ReceiveStore keeps
 * appended bytes in chunks whose size follows a bit count, with an optional time per append.
 * BuildHexDump and StreamHexDump turn a store into export text, with the layout pinned byte for
 * byte, and HexViewLine and HexViewCharacter give the hex view's own line format. CTamselView and
 * CHexEditView are fed from a store, by CatchUp or by Append and ShowEnd, and are checked for
 * shown text, selection, times, scrolling and code pages. Every widget test calls TestApp first so
 * a QApplication exists before any widget is built.
 */
#include "hex_edit_view.h"
#include "legacy_text.h"
#include "qt_app.h"
#include "quorvex/hex_dump.h"
#include "quorvex/receive_store.h"
#include "suite/testing/temp_dir.h"
#include "tamsel_view.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds a store from one Append of the whole string; tests pass a small chunk bit count (3 gives
// 8-byte chunks) so that even short inputs cross chunk boundaries. The store is returned by value.
ReceiveStore StoreOf(const std::string& bytes, unsigned chunkBits = ReceiveStore::kChunkBits) {
    ReceiveStore store(chunkBits);
    store.Append(bytes.data(), bytes.size());
    return store;
}

// Runs once with the default chunk size and once with 5 bits, so reads are checked both with many
// small chunks and with the normal layout.
TEST(ReceiveStoreTest, AppendsAcrossChunksKeepOrder) {
    for (const unsigned bits : {ReceiveStore::kChunkBits, 5u}) {
        ReceiveStore store(bits);
        std::string expected;
        const std::size_t piece = bits == 5 ? 7 : 8191; // never aligned with the chunk size
        // Appends until the text runs past two chunks plus 100 bytes. Byte 0 of each block is set
        // to its index, so two blocks with the same fill letter still differ and a block put in
        // the wrong place is caught.
        for (int i = 0; expected.size() < store.ChunkSize() * 2 + 100; ++i) {
            std::string block(piece, char('a' + i % 26));
            block[0] = char(i);
            store.Append(block.data(), block.size());
            expected += block;
        }
        ASSERT_EQ(store.Size(), expected.size()) << bits;
        EXPECT_EQ(store.Copy(0, expected.size()), expected) << bits;
        // across is 3 bytes before the first chunk end, so the 10-byte copy takes 3 bytes from
        // chunk one and 7 from chunk two, and At(across + 4) reads one byte into chunk two.
        const std::size_t across = store.ChunkSize() - 3;
        EXPECT_EQ(store.Copy(across, 10), expected.substr(across, 10)) << bits;
        EXPECT_EQ(store.At(across + 4), std::uint8_t(expected[across + 4])) << bits;
        // Asks for 50 bytes starting 2 before the end and expects just those 2, so Copy stops at
        // the store's end instead of failing.
        EXPECT_EQ(store.Copy(expected.size() - 2, 50), expected.substr(expected.size() - 2)) << bits;
        store.Clear();
        EXPECT_TRUE(store.Empty());
    }
}

// Concatenates text times times; zero or a negative count gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The options are given positionally; the cases below read them as first line offset, last line
// offset (both inclusive), bytes per line, address column and character column.
struct DumpCase {
    const char* name;
    std::string bytes;
    HexDumpOptions options;
    std::string expected;
};

// A full line is the 8-digit address and two blanks, then "XX " per byte with three blanks per
// missing byte, one blank, the characters with one blank per missing byte, and CRLF. Without a
// character column the last byte loses its trailing blank but the padding stays. In the first
// case, bytes 0x91 and 0x92 pass through while the other bytes from 0x7F to 0x9F become dots.
TEST(HexDumpTest, ExportTextMatchesByteForByte) {
    const DumpCase cases[] = {
        {"character rule and padding past the end",
         std::string("AB\0\x1F\x7F\x80\x91\x92\x9F\xA0\xFF", 11),
         {0, 0, 16, true, true},
         "00000000  41 42 00 1F 7F 80 91 92 9F A0 FF " + Repeat("   ", 5) + " AB....\x91\x92.\xA0\xFF" +
             Repeat(" ", 5) + "\r\n"},
        {"no character column drops the last blank",
         "0123",
         {0, 0, 16, true, false},
         "00000000  30 31 32 33" + Repeat("   ", 12) + "\r\n"},
        {"no address column",
         "0123",
         {0, 0, 16, false, true},
         "30 31 32 33 " + Repeat("   ", 12) + " 0123" + Repeat(" ", 12) + "\r\n"},
        {"the last line is padded with blanks, lines wholly past the end are left out",
         std::string(20, 'x'),
         {0, 0xFFFFFFF0, 16, true, true},
         "00000000  " + Repeat("78 ", 16) + " " + Repeat("x", 16) + "\r\n" + //
             "00000010  " + Repeat("78 ", 4) + Repeat("   ", 12) + " xxxx" + Repeat(" ", 12) + "\r\n"},
        {"start in the middle, 20 bytes per line",
         std::string(60, 'z'),
         {40, 40, 20, true, false},
         "00000028  " + Repeat("7A ", 19) + "7A\r\n"},
    };
    // Each case runs twice, the second time with 3-bit chunks, so a dump line that straddles
    // chunks must read the same.
    for (const auto& c : cases) {
        EXPECT_EQ(BuildHexDump(StoreOf(c.bytes), c.options), c.expected) << c.name;
        // Lines that cross chunk boundaries read the same.
        EXPECT_EQ(BuildHexDump(StoreOf(c.bytes, 3), c.options), c.expected) << c.name << ", 8-byte chunks";
    }
}

// Streams a dump of 3 MiB + 5 bytes through a sink and a progress callback. Both return true to
// continue, and progress is counted in lines.
TEST(HexDumpTest, ExportStreamsInBoundedPiecesWithProgressAndStopsOnCancel) {
    std::string bytes(3 * 1024 * 1024 + 5, '\0');
    // char(i * 7) wraps modulo 256, so the bytes keep changing across the whole store.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    const ReceiveStore store = StoreOf(bytes);
    const HexDumpOptions options{0, 0xFFFFFFF0, 16, true, true};
    std::string joined;
    std::size_t largest = 0;
    std::size_t lastDone = 0;
    std::size_t pieces = 0;
    const bool complete = StreamHexDump(
        store, options,
        [&](std::string_view piece) {
            joined += piece;
            largest = std::max(largest, piece.size());
            ++pieces;
            return true;
        },
        [&](std::size_t done, std::size_t total) {
            EXPECT_GT(done, lastDone);
            // 3 MiB / 16 gives 196608 full lines, and the 5 leftover bytes make one more, 196609
            // in all.
            EXPECT_EQ(total, bytes.size() / 16 + 1);
            lastDone = done;
            return true;
        });
    EXPECT_TRUE(complete);
    EXPECT_EQ(lastDone, bytes.size() / 16 + 1);
    // A piece may run past 64 KiB by less than one 77-byte line, so 100 bytes of slack bounds it.
    EXPECT_LE(largest, 65536u + 100u);
    EXPECT_GT(pieces, 100u);
    // The pieces make the same text as the whole, line for line.
    EXPECT_EQ(joined.size(), (bytes.size() / 16 + 1) * (10 + 48 + 1 + 16 + 2));
    EXPECT_EQ(joined.substr(0, 77), BuildHexDump(StoreOf(bytes.substr(0, 16)), options));

    // The progress callback returns false on its third call; the stream must then stop, report
    // false, and not call progress again.
    std::size_t calls = 0;
    EXPECT_FALSE(StreamHexDump(
        store, options, [](std::string_view) { return true; },
        [&](std::size_t, std::size_t) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3u);
    // A clipboard export builds only what it can take.
    EXPECT_LT(BuildHexDump(store, options, 32769).size(), 32769u + 65536u + 100u);
}

// Both offsets must be multiples of the line length: 0x18 and 0x08 are not multiples of 16, while
// 60 and 120 are multiples of 20.
TEST(HexDumpTest, OffsetsMustBeMultiplesOfTheLineLength) {
    EXPECT_FALSE(HexDumpOffsetsValid({0x10, 0x18, 16, true, true}));
    EXPECT_FALSE(HexDumpOffsetsValid({0x08, 0x10, 16, true, true}));
    EXPECT_TRUE(HexDumpOffsetsValid({0x10, 0x20, 16, true, true}));
    EXPECT_TRUE(HexDumpOffsetsValid({60, 120, 20, true, true}));
}

// The hex view line puts a colon and two blanks after the address and bytes in upper case. After
// "XX " per byte it adds two more blanks, then the characters with no trailing padding.
TEST(HexDumpTest, HexViewLineShowsUpperCaseBytesAndControlCharactersAsDots) {
    const ReceiveStore store = StoreOf(std::string("\x00\x0A"
                                                   "a\xAB\xE9\x7F\x80\x9F\xA0",
                                                   9) +
                                       std::string(10, 'q'));
    EXPECT_EQ(HexViewLine(store, 0),
              "00000000:  00 0A 61 AB E9 7F 80 9F A0 71 71 71 71 71 71 71   ..a\xAB\xE9...\xA0qqqqqqq");
    EXPECT_EQ(HexViewLine(store, 16),
              "00000010:  71 71 71 " + std::string(std::size_t(13) * 3, ' ') + "  qqq");
    // All 256 values: only bytes below 0x20 and 0x7F through 0x9F become dots; every other byte
    // maps to itself without any UTF-8 decoding.
    for (int b = 0; b < 256; ++b) {
        const bool control = b < 0x20 || (b >= 0x7F && b <= 0x9F);
        EXPECT_EQ(HexViewCharacter(std::uint8_t(b)), control ? '.' : char(b)) << b;
    }
}

// The old file is 100000 bytes and the store only 5000, so equality after the save shows the file
// was truncated. The i % 256 bytes cover every value, zero included.
TEST(SaveStoreTest, WritesTheBytesUnchangedAndTruncatesAnOlderFile) {
    suite::testing::TempDir dir;
    dir.writeFile("out.xls", std::string(100000, 'o'));
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += char(i % 256);
    const ReceiveStore store = StoreOf(bytes);
    ASSERT_TRUE(SaveStoreToFile(store, dir / "out.xls"));
    EXPECT_EQ(dir.readFile("out.xls"), bytes);
    // A path whose parent folder does not exist must fail rather than create the folder.
    EXPECT_FALSE(SaveStoreToFile(store, dir / "missing" / "out.xls"));
}

// The first CatchUp ends with one byte of an unfinished sequence, which the view holds back. Once
// the other two bytes come, the character shows once. The bytes 00, 01 and FF each show as a dot,
// CRLF shows as a newline, and ShownLength still counts store bytes.
TEST(TextViewTest, ACharacterSplitBetweenTwoBlocksShowsOnceAndCopiesAsUtf8) {
    TestApp();
    CTamselView view;
    ReceiveStore store;
    const std::string euro = "\xE2\x82\xAC";
    store.Append("a\xC3\xA9 ", 4);
    store.Append(euro.data(), 1);
    view.CatchUp(store);
    EXPECT_EQ(view.ShownText(), QString::fromUtf8("a\xC3\xA9 "));
    store.Append(euro.data() + 1, 2);
    store.Append(std::string("\0\x01\xFF\r\nz", 6).data(), 6);
    view.CatchUp(store);
    EXPECT_EQ(view.ShownText(), QString::fromUtf8("a\xC3\xA9 \xE2\x82\xAC...\nz"));
    EXPECT_EQ(view.ShownLength(), store.Size());
    view.SelectAll();
    // The copied bytes keep the store's CRLF even though the view shows only a newline.
    EXPECT_EQ(view.SelectedBytes(), "a\xC3\xA9 \xE2\x82\xAC...\r\nz");

    // After a clear nothing of an unfinished character is left over.
    store.Append("\xE2", 1);
    view.CatchUp(store);
    store.Clear();
    view.CatchUp(store);
    store.Append("ok", 2);
    view.CatchUp(store);
    EXPECT_EQ(view.ShownText(), "ok");
}

// The head has three CRLF lines, and 500 "more\n" lines follow with an empty line after the last
// newline: 3 + 500 + 1 = 504 lines. After CatchUp the bar sits at its maximum.
TEST(TextViewTest, FollowsTheEndAndAMouseDragSelectsTheStoreBytesShownUnderIt) {
    TestApp();
    CTamselView view;
    view.resize(400, 300);
    view.show();
    ReceiveStore store;
    const std::string head = "first line\r\nsecond \xE2\x82\xAC line\xE2\x82\r\nthird\r\n";
    store.Append(head.data(), head.size());
    for (int i = 0; i < 500; ++i)
        store.Append("more\n", 5);
    view.CatchUp(store);
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 400);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(view.LineCount(), 504);

    // Scrolls to the top, then drags in viewport coordinates from the left edge of row one to x =
    // 390 on row two. The press and move carry the left button and the release carries none.
    bar->setValue(0);
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    };
    // line / 2 and line + line / 2 are the middles of rows one and two, for the font height in
    // use.
    const int line = view.fontMetrics().height();
    send(QEvent::MouseButtonPress, QPoint(1, line / 2), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(390, line + line / 2), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(390, line + line / 2), Qt::NoButton);
    ASSERT_TRUE(view.HasSelection());
    EXPECT_EQ(view.SelectionStart(), 0u);
    // The unfinished character before the line end shows, and copies, as one dot per byte.
    EXPECT_EQ(view.SelectedBytes(), "first line\r\nsecond \xE2\x82\xAC line..");

    // ClearView drops both the shown text and the selection.
    view.ClearView();
    EXPECT_FALSE(view.HasSelection());
    EXPECT_EQ(view.ShownText(), "");
}

// TZ is set to UTC and re-read so that time-of-day formatting does not depend on the machine. The
// times passed to Append are milliseconds.
TEST(TextViewTest, LinesShowTheTimeTheyBeganAsTheStoreRecordedIt) {
    TestApp();
    setenv("TZ", "UTC", 1);
    tzset();
    CTamselView view;
    view.resize(400, 300);
    ReceiveStore store;
    const std::int64_t noon = 1'797'249'600'000; // 2026-12-14 12:00:00 UTC
    store.Append("boot\r\nre", 8, noon + 250);
    store.Append("ady\r\n", 5, noon + 1500);
    store.Append(std::string(1030, 'x').data(), 1030, noon + 2000);
    view.CatchUp(store);
    EXPECT_EQ(view.ShownLine(0), "boot");
    view.SetTimestampMode(TimestampMode::TimeOfDay);
    EXPECT_EQ(view.ShownLine(0), "[12:00:00.250] boot");
    // A line keeps the time its first byte came, not the time the rest of it came.
    EXPECT_EQ(view.ShownLine(1), "[12:00:00.250] ready");
    EXPECT_EQ(view.ShownLine(2), "[12:00:02.000] " + QString(1024, 'x'));
    // The rest of a line cut for its length is the same line: no time of its own.
    EXPECT_EQ(view.ShownLine(3), "xxxxxx");
    view.SetTimestampMode(TimestampMode::Relative);
    // Relative times count from the first line's noon + 250, so 2000 - 250 gives 1.750 seconds.
    EXPECT_EQ(view.ShownLine(2), "[+00:00:01.750] " + QString(1024, 'x'));
    // Painting later does not change the times.
    store.Append("\n", 1, noon + 9000);
    view.CatchUp(store);
    EXPECT_EQ(view.ShownLine(1), "[+00:00:00.000] ready");
}

// Runs once with each view; both read the hex view's store, the text view through CatchUp.
TEST(TextViewTest, AViewScrolledUpStaysWhereTheUserPutItWhileDataArrives) {
    TestApp();
    for (const bool hex : {false, true}) {
        SCOPED_TRACE(hex ? "hex view" : "text view");
        CTamselView text;
        CHexEditView hexView;
        QAbstractScrollArea* view = hex ? static_cast<QAbstractScrollArea*>(&hexView) : &text;
        view->resize(400, 300);
        view->show();
        ReceiveStore& store = hexView.Store();
        auto arrive = [&](int lines) {
            for (int i = 0; i < lines; ++i)
                hexView.Append("some data arriving\n", 19);
            if (hex) {
                hexView.ShowEnd();
                QTest::qWait(60); // the hex view follows once per frame
            } else
                text.CatchUp(store);
        };
        // 300 lines put the bar at its bottom first. A view moved to 40 must stay there while 100
        // more lines arrive, and once put back at the bottom it follows again.
        arrive(300);
        QScrollBar* bar = view->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 100);
        EXPECT_EQ(bar->value(), bar->maximum());
        bar->setValue(40);
        arrive(100);
        EXPECT_EQ(bar->value(), 40);
        bar->setValue(bar->maximum());
        arrive(100);
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_GT(bar->maximum(), 300);
    }
}

// 500 lines of 16 bytes give a range wide enough to tell top from bottom. Home and End are tried
// with and without Ctrl.
TEST(HexViewTest, HomeAndEndGoToEitherEndOfTheStore) {
    TestApp();
    CHexEditView view;
    view.resize(400, 300);
    view.show();
    const std::string bytes(std::size_t{16} * 500, 'h');
    view.Append(bytes.data(), bytes.size());
    view.ShowEnd();
    QTest::qWait(60);
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 400);
    for (const auto modifiers : {Qt::NoModifier, Qt::ControlModifier}) {
        QTest::keyClick(&view, Qt::Key_Home, modifiers);
        EXPECT_EQ(bar->value(), 0);
        QTest::keyClick(&view, Qt::Key_End, modifiers);
        EXPECT_EQ(bar->value(), bar->maximum());
    }
}

// CharacterCells gives one cell per input byte. A character goes in its first byte's cell, later
// bytes of the same character get empty cells, and a byte that forms no character gets a dot. A
// valid UTF-8 sequence wins over the chosen code page.
TEST(LegacyTextTest, BytesThatAreNotUtf8ShowAsTheChosenCodePage) {
    struct Case {
        std::string bytes;
        LegacyCodePage page;
        std::vector<std::string> cells; // UTF-8
    };
    const std::string dot = ".";
    const Case cases[] = {
        // UTF-8 stays UTF-8 whatever the code page: the character in its first byte's cell.
        {"Gr\xC3\xBC\xC3\x9F", LegacyCodePage::Windows1252, {"G", "r", "\xC3\xBC", "", "\xC3\x9F", ""}},
        {"21\xB0"
         "C",
         LegacyCodePage::Windows1252,
         {"2", "1", "\xC2\xB0", "C"}},
        {"\x80\x81\x01", LegacyCodePage::Windows1252, {"\xE2\x82\xAC", dot, dot}},
        // A control character in UTF-8 is still a control character.
        {"\xC2\x85", LegacyCodePage::Windows1252, {dot, dot}},
        {"\xC4\xE3\xBA\xC3!", LegacyCodePage::Gb18030, {"\xE4\xBD\xA0", "", "\xE5\xA5\xBD", "", "!"}},
        {"\xA7\x41\xA6\x6E", LegacyCodePage::Big5, {"\xE4\xBD\xA0", "", "\xE5\xA5\xBD", ""}},
        // A lead byte with nothing after it is no character.
        {"a\xC4", LegacyCodePage::Gb18030, {"a", dot}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> cells;
        for (const QString& cell : CharacterCells(c.bytes, c.page))
            cells.push_back(cell.toStdString());
        EXPECT_EQ(cells, c.cells) << ::testing::PrintToString(c.bytes) << " page " << int(c.page);
    }
}

TEST(LegacyTextTest, TheTextViewShowsLegacyCharactersInsteadOfDots) {
    TestApp();
    CTamselView view;
    ReceiveStore store;
    store.Append("21.5\xB0"
                 "C\r\n\xC4\xE3\xBA\xC3\r\n",
                 14);
    view.CatchUp(store);
    EXPECT_EQ(view.ShownLine(0), QString::fromUtf8("21.5\xC2\xB0"
                                                   "C"));
    view.SetCodePage(LegacyCodePage::Gb18030);
    EXPECT_EQ(view.ShownLine(1), QString::fromUtf8("\xE4\xBD\xA0\xE5\xA5\xBD"));
    // The same bytes read otherwise: B0 43 is one GB18030 character.
    EXPECT_EQ(view.ShownLine(0), QString::fromUtf8("21.5\xE7\x99\x88"));
}

} // namespace
