/*
 * Tests for the text-log window, each opening a CTextChildFrame over a CTextFileDoc bound to one
 * device, then driving it only through OnCommand with Connect, SingleRequest, Automatic and
 * Disconnect. Replies come from a balance simulator over TCP/IP or a serial link, or from a pseudo
 * terminal that a COMn link under dir/comports points to. Results are read from the document's
 * insertText signal, the view's plain text, the fixture's recorded message boxes and its settings.
 * Later tests cover saving, loading, semicolon export, the settings written on close and the
 * save-before-close question.
 */
#include "pondra/series_document.h"
#include "pondra/testing/balance_sim.h"
#include "pondra/text_document.h"
#include "pondra/text_log_frame.h"
#include "suite/testing/pseudo_terminal.h"
#include "suite/tty_port.h"
#include "window_test_support.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTextEdit>

using namespace pondra;
using pondra::testing::SpinUntil;

namespace {

// Fixture that adds a way to open a text log on top of WindowTest's devices, settings, dir and
// boxes.
class TextLogWindow : public pondra::testing::WindowTest {
protected:
    std::unique_ptr<CTextChildFrame> OpenTextLog(const std::string& interfaceString) {
        // The device's command "SI" is what the serial tests later read back from the pseudo
        // terminal after a request.
        devices.Add({"NV-ZE", "SI", interfaceString});
        auto* document = new CTextFileDoc(devices, settings);
        document->OnNewDocument();
        document->SetTitle("Text1");
        auto frame = std::make_unique<CTextChildFrame>(document, devices);
        frame->show();
        return frame;
    }
};

} // namespace

// The simulator's reply must arrive as one insertText call, unchanged, and it marks the document
// modified.
TEST_F(TextLogWindow, TcpReplyIsInsertedExactlyAsReceived) {
    pondra::testing::BalanceSim sim({"--values", "12.34"});
    ASSERT_TRUE(sim.Started()) << "BALANCESIM must name the simulator";
    auto frame = OpenTextLog(sim.InterfaceString());
    CTextFileDoc& doc = frame->Document();
    QSignalSpy inserted(&doc, &CTextFileDoc::insertText);
    frame->OnCommand(Command::Connect);
    ASSERT_TRUE(doc.IsConnected());
    // The interface list, found by the object name "1008", is locked while connected and unlocked
    // again on Disconnect.
    auto* interfaceList = frame->View().Form().Root()->findChild<QComboBox*>("1008");
    EXPECT_FALSE(interfaceList->isEnabled());
    frame->OnCommand(Command::SingleRequest);
    // No spin here: over TCP/IP the reply must already be inserted when OnCommand returns.
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][0].toString(), "1 12.34\r\n");
    EXPECT_TRUE(frame->View().PlainText().startsWith("1 12.34"));
    EXPECT_TRUE(doc.IsModified());
    frame->OnCommand(Command::Disconnect);
    EXPECT_TRUE(interfaceList->isEnabled());
}

TEST_F(TextLogWindow, SerialLinesEndAtCarriageReturnWithoutLineFeedsAndNuls) {
    suite::testing::PseudoTerminal pty;
    // The link makes the port name COM2 resolve to the pseudo terminal's slave device.
    std::filesystem::create_symlink(pty.slavePath(), dir / "comports" / "COM2");
    auto frame = OpenTextLog("COM2: baud=9600 parity=N data=8 stop=1");
    CTextFileDoc& doc = frame->Document();
    EXPECT_EQ(doc.ConnectionKind(), 2);
    QSignalSpy inserted(&doc, &CTextFileDoc::insertText);
    frame->OnCommand(Command::Connect);
    ASSERT_TRUE(doc.IsConnected());
    frame->OnCommand(Command::SingleRequest);
    EXPECT_EQ(pty.read(2), "SI");
    // Eight bytes with a NUL inside, so the string is built with an explicit length; a plain
    // literal would stop at the NUL.
    pty.write(std::string("ab\r\n\0cd\r", 8));
    ASSERT_TRUE(SpinUntil([&] { return inserted.size() == 2; }));
    // Each carriage return ends a line and is inserted as "\r\n", while the stray line feed and
    // the NUL are dropped.
    EXPECT_EQ(inserted[0][0].toString(), "ab\r\n");
    EXPECT_EQ(inserted[1][0].toString(), "cd\r\n");
    EXPECT_EQ(frame->View().PlainText(), "ab\ncd\n");
}

// A port held by another program, then a port with no link at all, must each give exactly one box
// that names the cause.
TEST_F(TextLogWindow, ConnectionRefusedSaysWhy) {
    suite::testing::PseudoTerminal pty;
    std::filesystem::create_symlink(pty.slavePath(), dir / "comports" / "COM2");
    // Holding the slave open in another TtyPort makes the window's own open fail as busy.
    suite::TtyPort otherProgram;
    ASSERT_EQ(otherProgram.open(pty.slavePath()), 0);
    auto frame = OpenTextLog("COM2: baud=9600 parity=N data=8 stop=1");
    frame->OnCommand(Command::Connect);
    EXPECT_FALSE(frame->Document().IsConnected());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, LoadString(17100) + "\nCOM2 (" +
                                     std::filesystem::canonical(pty.slavePath()).string() +
                                     "): Device or resource busy \u2014 another program is using the port.");

    // Gone altogether: the link leads nowhere.
    otherProgram.close();
    // With the link gone, the message must name both places searched: the comports link and
    // dir/dev/ttyS1.
    std::filesystem::remove(dir / "comports" / "COM2");
    frame->OnCommand(Command::Connect);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.last().text, LoadString(17100) + "\nCOM2 does not exist: no link in " +
                                     (dir / "comports").string() + " and no " +
                                     (dir / "dev" / "ttyS1").string() + ".");
}

TEST_F(TextLogWindow, BalanceOverASerialLineFillsTheLogLineByLine) {
    pondra::testing::BalanceSim sim({"--values", "7.5,-12.25"}, dir / "comports" / "COM1");
    ASSERT_TRUE(sim.Started());
    auto frame = OpenTextLog("COM1: baud=9600 parity=N data=8 stop=1");
    CTextFileDoc& doc = frame->Document();
    frame->OnCommand(Command::Connect);
    ASSERT_TRUE(doc.IsConnected());
    frame->OnCommand(Command::SingleRequest);
    ASSERT_TRUE(SpinUntil([&] { return frame->View().PlainText().count('\n') >= 1; }));
    frame->OnCommand(Command::SingleRequest);
    ASSERT_TRUE(SpinUntil([&] { return frame->View().PlainText().count('\n') >= 2; }));
    EXPECT_EQ(frame->View().PlainText(), "1 7.50\n012.25\n");
    frame->OnCommand(Command::Disconnect);
    // A normal run ending in Disconnect must show no box at all.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TextLogWindow, SerialInstrumentLostDuringAutomaticRequestsIsReportedOnce) {
    suite::testing::PseudoTerminal pty;
    std::filesystem::create_symlink(pty.slavePath(), dir / "comports" / "COM2");
    auto frame = OpenTextLog("COM2: baud=9600 parity=N data=8 stop=1");
    CTextFileDoc& doc = frame->Document();
    frame->OnCommand(Command::Connect);
    ASSERT_TRUE(doc.IsConnected());
    // Automatic mode sends requests on its own, so the test collects what arrives until "SI"
    // appears.
    frame->OnCommand(Command::Automatic);
    std::string asked;
    ASSERT_TRUE(SpinUntil([&] {
        asked += pty.readAvailable(std::chrono::milliseconds(5));
        return asked.find("SI") != std::string::npos;
    }));
    pty.write("112.34\r");
    ASSERT_TRUE(SpinUntil([&] { return frame->View().PlainText() == "112.34\n"; }));

    // Releasing the slave and hanging up makes the instrument vanish while requests are still
    // timed.
    pty.releaseSlave();
    pty.hangUp();
    ASSERT_TRUE(SpinUntil([&] { return !doc.IsConnected(); }));
    // The predicate never holds, so this only waits 2.5 seconds to let later requests fire; the
    // box count must stay one.
    SpinUntil([] { return false; }, std::chrono::milliseconds(2500)); // two request intervals
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(frame->View().PlainText(), "112.34\n");
    auto* interfaceList = frame->View().Form().Root()->findChild<QComboBox*>("1008");
    EXPECT_TRUE(interfaceList->isEnabled());
}

// Tab-separated text must be exported with semicolons, so "1\t2\nx\ty\tz\n" becomes
// "1;2\nx;y;z\n".
TEST_F(TextLogWindow, SavesLoadsAndExportsWithSemicolons) {
    auto frame = OpenTextLog("TCP/IP: 127.0.0.1:4001");
    frame->View().TextArea()->setPlainText("1\t2\nx\ty\tz\n");
    auto path = QString::fromStdString((dir / "log.txt").string());
    ASSERT_TRUE(frame->Save(path));
    EXPECT_FALSE(frame->Document().IsModified());
    auto csv = QString::fromStdString((dir / "log.csv").string());
    ASSERT_TRUE(frame->Export(csv));
    EXPECT_EQ(dir.readFile("log.csv"), "1;2\nx;y;z\n");

    auto again = OpenTextLog("TCP/IP: 127.0.0.1:4001");
    ASSERT_TRUE(again->Load(path));
    EXPECT_EQ(again->View().PlainText(), "1\t2\nx\ty\tz\n");

    // Exporting into a folder that does not exist fails with a box starting with string 17113,
    // naming the file, with OK and Cancel.
    EXPECT_FALSE(frame->Export(QString::fromStdString((dir / "missing" / "x.csv").string())));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.last().text.rfind(LoadString(17113), 0), 0u) << boxes.last().text;
    EXPECT_NE(boxes.last().text.find("x.csv"), std::string::npos);
    EXPECT_EQ(boxes.last().buttons, suite::MessageButtons::OkCancel);
}

TEST_F(TextLogWindow, ClosingResetsTheIntervalSettingsToOneSecond) {
    settings.WriteInt("TimerH", 2);
    settings.WriteInt("TimerS", 30);
    // The frame is destroyed at once, so only closing writes these settings: 0 h, 0 min, 1 s and
    // the device name.
    OpenTextLog("TCP/IP: 127.0.0.1:4001").reset();
    EXPECT_EQ(settings.ReadInt("TimerH"), 0);
    EXPECT_EQ(settings.ReadInt("TimerM"), 0);
    EXPECT_EQ(settings.ReadInt("TimerS"), 1);
    EXPECT_EQ(settings.ReadString("Balance"), "NV-ZE");
}

TEST_F(TextLogWindow, AnsweringYesClosesOnlyWhenTheLogReallyReachedItsFile) {
    auto frame = OpenTextLog("TCP/IP: 127.0.0.1:4001");
    frame->View().TextArea()->setPlainText("1 12.34\n");
    frame->Document().SetModified(true);

    // The file dialog is cancelled: nothing was saved, so the window and its text stay.
    pondra::testing::AnswerNextFileDialog(QString());
    // Yes to the save question, then the empty answer cancels the file dialog, so close must
    // return false.
    boxes.answerNext(suite::MessageAnswer::Yes);
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->Document().IsModified());

    // The log's file sits in a folder that has gone: the save fails and is said, the window stays.
    std::filesystem::create_directories(dir / "gone");
    auto path = QString::fromStdString((dir / "gone" / "log.txt").string());
    dir.writeFile("gone/log.txt", "old\n");
    // Loading gives the log a file path, so the next save goes there without a file dialog.
    ASSERT_TRUE(frame->Load(path));
    frame->View().TextArea()->setPlainText("1 12.34\n");
    frame->Document().SetModified(true);
    // Removing the folder after loading makes that save fail.
    std::filesystem::remove_all(dir / "gone");
    auto shownBefore = boxes.shown().size();
    boxes.answerNext(suite::MessageAnswer::Yes);
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    // The question box and the failure box, the last one starting with string 17020.
    ASSERT_EQ(boxes.shown().size(), shownBefore + 2); // the question and the failure
    EXPECT_EQ(boxes.last().text.rfind(LoadString(17020), 0), 0u) << boxes.last().text;

    // Saved for real: the window closes and the file holds the log.
    std::filesystem::create_directories(dir / "gone");
    // With the folder back the save succeeds, close returns true and the file holds the edited
    // text.
    boxes.answerNext(suite::MessageAnswer::Yes);
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(dir.readFile("gone/log.txt"), "1 12.34\n");
}
