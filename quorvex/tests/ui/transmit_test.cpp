/*
 * Drives the main window, transmit pane, data list bar, options sheet and file-transfer dialog
 * against pseudo-terminals, checking the exact bytes the far side receives. The fixture builds an
 * EngineFixture with two pseudo-terminals, routes message boxes into a recorder, and gives the
 * context and the language manager one settings file; each test sets its context flags before
 * makeFrame and then opens the port through the window. drain keeps the Qt event loop turning
 * while it reads, because sends, timers and messages from the port's threads only take effect
 * through that loop. The transfer tests skip the window and open the port with a RecordingOwner
 * that records the messages the port posts.
 */
#include "choice_menu.h"
#include "data_list_bar.h"
#include "engine_fixture.h"
#include "hex_edit_view.h"
#include "hex_grid_edit.h"
#include "main_frame.h"
#include "options_dialog.h"
#include "qt_app.h"
#include "quorvex/app_context.h"
#include "quorvex/language_manager.h"
#include "quorvex/send_data.h"
#include "status_pane.h"
#include "suite/message_box.h"
#include "transfer_file_dialog.h"
#include "tx_pane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTest>

#include <gtest/gtest.h>
#include <termios.h>

using namespace std::chrono_literals;

namespace {

// Members are built in declaration order, so boxes exists before useBoxes routes message boxes to
// it, and fx's settings file before the context reads it. frame is declared last and so is
// destroyed first, while the context and the language manager it refers to still exist.
class TransmitTest : public ::testing::Test {
protected:
    TransmitTest() { TestApp(); }

    // 2 gives two pseudo-terminals; fx.pty() is the far side of COM1 and fx.pty(1) that of COM2.
    EngineFixture fx{2};
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService useBoxes{boxes};
    CAppContext context{fx.settings()};
    LanguageManager language{{}, fx.settings()};
    std::unique_ptr<CMainFrame> frame;

    // The window reads the context's flags as it is built, so tests set them before calling this;
    // the fixture's folder is passed as the folder list.
    void makeFrame() {
        frame = std::make_unique<CMainFrame>(context, language,
                                             std::vector<std::filesystem::path>{fx.dir.path()});
        frame->show();
    }
    void openPort() {
        frame->OpenPortCommand();
        ASSERT_TRUE(context.port.IsOpen());
        // The event thread empties the queues as it starts: what the far side sends counts from then on.
        ASSERT_TRUE(WaitUntil([&] { return context.port.ReceiveReady(); }));
        // Delivers what the port posted while starting before the test writes or drains.
        QCoreApplication::processEvents();
    }
    // Everything the far side receives until the line is quiet, while the window keeps handling messages.
    std::string drain(suite::testing::PseudoTerminal& pty, std::chrono::milliseconds quiet = 300ms) {
        std::string out;
        auto lastData = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - lastData < quiet) {
            // Events are handled between reads, because the window's sends, cycle timer and
            // answers run from the event loop.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const std::string got = pty.readAvailable(5ms);
            if (!got.empty()) {
                out += got;
                lastData = std::chrono::steady_clock::now();
            }
        }
        return out;
    }
};

TEST_F(TransmitTest, EnterSendsExactlyTheLineAndClearsThePane) {
    context.SetFlag(sysbit::EnterToSend, true);
    makeFrame();
    openPort();
    QPlainTextEdit* edit = frame->TxPane()->PlainEdit();
    edit->setFocus();
    QTest::keyClicks(edit, "hello");
    // Typing alone sends nothing while EnterToSend is set.
    EXPECT_EQ(drain(fx.pty()), "");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(drain(fx.pty()), "hello");
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    // txCount counts bytes written: five for "hello", with no line end added at the default
    // setting.
    EXPECT_EQ(context.txCount.load(), 5u);
}

TEST_F(TransmitTest, ChosenLineEndGoesWithEnterThePaneAndListItems) {
    context.SetFlag(sysbit::EnterToSend, true);
    makeFrame();
    openPort();
    CDataListBar* bar = frame->DataListBar();
    // ShowList is called again once the items are replaced, so the bar lists the new item before
    // Select uses it.
    bar->ShowList(CDataListBar::Predefined);
    bar->ListData(CDataListBar::Predefined).items = {{"ati", "ATI\n", kPlainText, 0}};
    bar->ShowList(CDataListBar::Predefined);
    QPlainTextEdit* edit = frame->TxPane()->PlainEdit();
    struct Case {
        int setting;
        std::string enter, item;
    };
    // As before: Enter sends the line alone, a list item what it holds.
    const Case cases[] = {
        {0, "AT", "ATI\n"}, {1, "AT\r", "ATI\r"}, {3, "AT\r\n", "ATI\r\n"}, {4, "AT", "ATI"}};
    for (const auto& c : cases) {
        frame->LineEndMenu()->actions()[c.setting]->trigger();
        EXPECT_EQ(context.LineEndOnSend, c.setting);
        edit->setFocus();
        QTest::keyClicks(edit, "AT");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(drain(fx.pty()), c.enter) << c.setting;
        // StepNext sends the selected item and then moves the selection on.
        bar->Select(0);
        bar->StepNext();
        EXPECT_EQ(drain(fx.pty()), c.item) << c.setting;
    }
    // The choice is kept in the settings file.
    CAppContext reread(fx.settings());
    // The last case chose 4, which a fresh context reads back from the settings file.
    EXPECT_EQ(reread.LineEndOnSend, 4);
}

TEST_F(TransmitTest, RealTimeSendsEachNewCharacterOnce) {
    context.SetFlag(sysbit::RealTimeSend, true);
    makeFrame();
    openPort();
    QPlainTextEdit* edit = frame->TxPane()->PlainEdit();
    QTest::keyClick(edit, Qt::Key_A);
    // Each typed character goes out at once, on its own.
    EXPECT_EQ(drain(fx.pty()), "a");
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(drain(fx.pty()), "b");
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Deleting a character sends nothing, so the count stays at the two letters typed.
    EXPECT_EQ(drain(fx.pty()), "");
    EXPECT_EQ(context.txCount.load(), 2u);
}

TEST_F(TransmitTest, HexStringInputSendsItsTokens) {
    context.SelectCharMode = 1;
    makeFrame();
    openPort();
    // With SelectCharMode 1 the hex-string field is the one sent. Tokens are split by spaces:
    // "0x1FF" yields the single byte FF and "ABC" yields AB then 0C.
    frame->TxPane()->HexStringEdit()->setPlainText("0x1FF ABC");
    frame->TxPane()->Send();
    EXPECT_EQ(drain(fx.pty()), std::string("\xFF\xAB\x0C", 3));
    frame->TxPane()->HexStringEdit()->clear();
    frame->TxPane()->Send();
    // Sending from an empty field writes nothing and shows exactly one box.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Please input the data which to be sent!");
}

TEST_F(TransmitTest, CyclicSendNeverQueuesWhileAWriteRuns) {
    context.SetFlag(sysbit::AutoSend, true);
    context.SendCycle = 20;
    makeFrame();
    openPort();
    const std::string block(150000, 'c');
    frame->TxPane()->SetHexEntry(true);
    // The grid holds at most kLimit bytes, so size, read back from the grid, is the real block
    // length.
    frame->TxPane()->Grid()->SetData(block.substr(0, CHexGridEdit::kLimit));
    const std::size_t size = frame->TxPane()->Grid()->Data().size();
    frame->TxPane()->Send();
    EXPECT_TRUE(frame->TxPane()->Cycling());
    EXPECT_EQ(frame->TxPane()->SendButton()->text(), "StopSend");
    // Nobody reads: the first write stalls while the timer keeps ticking.
    WaitUntil([] { return false; }, 400ms);
    frame->TxPane()->Send(); // stops the cycle
    EXPECT_FALSE(frame->TxPane()->Cycling());
    const std::string got = drain(fx.pty(), 400ms);
    // Only whole blocks went out: one tick's write, perhaps one more queued after it finished.
    ASSERT_GT(got.size(), 0u);
    // Twenty ticks each queueing a block would give up to 20 blocks; the test accepts one or two
    // whole blocks only, and txCount must match the bytes that arrived.
    EXPECT_EQ(got.size() % size, 0u);
    EXPECT_LE(got.size() / size, 2u);
    EXPECT_EQ(context.txCount.load(), got.size());
}

TEST_F(TransmitTest, PointingAtStopSendStopsTheCycleButTheMenuHighlightDoesNot) {
    context.SetFlag(sysbit::AutoSend, true);
    context.SendCycle = 1000;
    makeFrame();
    openPort();
    frame->TxPane()->PlainEdit()->setPlainText("x");
    frame->TxPane()->Send();
    ASSERT_TRUE(frame->TxPane()->Cycling());
    // The button's status tip is the same text the menu entry shows, so only where the event lands
    // tells the two apart.
    const QString prompt = frame->TxPane()->SendButton()->statusTip();
    EXPECT_EQ(prompt, "Send input to special port");

    // With SendData marked as the highlighted menu command, the tip arriving at the frame is taken
    // as menu highlighting and the cycle keeps running.
    frame->SetHighlightedCommand(Command::SendData);
    QStatusTipEvent fromMenu(prompt);
    QCoreApplication::sendEvent(frame.get(), &fromMenu);
    EXPECT_TRUE(frame->TxPane()->Cycling());

    frame->SetHighlightedCommand(Command::None);
    // The same tip sent to the button itself with no menu highlight counts as pointing at Stop
    // Send and ends the cycle.
    QStatusTipEvent fromButton(prompt);
    QCoreApplication::sendEvent(frame->TxPane()->SendButton(), &fromButton);
    EXPECT_FALSE(frame->TxPane()->Cycling());
}

TEST_F(TransmitTest, PortSwitchRefusesToCloseWhileCycling) {
    context.SetFlag(sysbit::AutoSend, true);
    makeFrame();
    openPort();
    frame->TxPane()->PlainEdit()->setPlainText("x");
    frame->TxPane()->Send();
    // The port stays open and a box asks to stop the cyclic send first.
    frame->OnPortSwitch();
    EXPECT_TRUE(context.port.IsOpen());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.last().text, "Please stop sending firstly!");
}

TEST_F(TransmitTest, FileGoesOutInBlocksOfTheBufferSize) {
    context.BufferSize = 8192;
    RecordingOwner owner(context);
    // The arguments are port 1, 115200 baud, no parity, 8 data bits, stop-bit setting 0, the
    // events to watch and an 8192-byte buffer; 1 means opened. The test then waits for the first
    // poll message so the event thread is running.
    ASSERT_EQ(context.port.InitPort(&owner, 1, 115200, 'N', 8, 0, EV_RXCHAR, 8192), 1);
    ASSERT_TRUE(owner.waitFor([&] { return !owner.messages(WM_COMM_POLL).empty(); }));
    std::string file;
    for (int i = 0; i < 20000; ++i)
        file += char('0' + i % 10);
    fx.dir.writeFile("send.txt", file);
    context.SendFile = (fx.dir / "send.txt").string();
    CTransferFileDlg dialog(context, language);
    EXPECT_EQ(dialog.FileSize(), 20000u);
    dialog.OnSend();
    std::string got = fx.pty().read(20000, 10s);
    EXPECT_EQ(got, file);
    ASSERT_TRUE(owner.waitFor([&] { return owner.messages(WM_COMM_TXDONE).size() == 3; }));
    std::vector<int> sizes;
    for (const auto& m : owner.messages(WM_COMM_TXDONE))
        sizes.push_back(m.lParam);
    // 20000 bytes at BufferSize 8192 go as 8192 + 8192 + 3616 (20000 - 16384), one TXDONE message
    // per block, with the block size in lParam.
    EXPECT_EQ(sizes, (std::vector<int>{8192, 8192, 3616}));
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Job().Running(); }));
    dialog.UpdateProgress();
    EXPECT_EQ(dialog.PercentText()->text(), "100%");
    // After the job ends, UpdateProgress shows 100% and the pause button turns into the completion
    // button.
    EXPECT_EQ(dialog.PauseButton()->text(), "C&omplete");
}

TEST_F(TransmitTest, CancelEndsAStalledTransferAtOnceAndReceptionGoesOn) {
    context.BufferSize = 8192;
    RecordingOwner owner(context);
    ASSERT_EQ(context.port.InitPort(&owner, 1, 115200, 'N', 8, 0, EV_RXCHAR, 8192), 1);
    ASSERT_TRUE(owner.waitFor([&] { return !owner.messages(WM_COMM_POLL).empty(); }));
    // 5 MiB is more than the pseudo-terminal can buffer with nobody reading, so the writer is sure
    // to stall.
    std::string file(5 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = char('a' + i % 26);
    fx.dir.writeFile("big.bin", file);
    context.SendFile = (fx.dir / "big.bin").string();
    CTransferFileDlg dialog(context, language);
    dialog.OnSend();
    // Nobody reads the far end: the transfer stalls once the pseudo-terminal's buffer is full.
    std::size_t before = 0;
    // The transfer counts as stalled once Written stays the same across a 200 ms sleep.
    do {
        before = dialog.Job().Written();
        QThread::msleep(200);
    } while (dialog.Job().Written() != before);
    ASSERT_TRUE(dialog.Job().Running());
    ASSERT_LT(dialog.Job().Sent(), file.size());

    // A stalled write holds neither the port nor reception.
    fx.pty().write("ping");
    // Reception goes on while the write is blocked: the owner still gets the far side's bytes.
    EXPECT_TRUE(owner.waitFor([&] { return owner.received() == "ping"; }, 2s));

    const auto start = std::chrono::steady_clock::now();
    dialog.OnCancel();
    // Cancel must not wait for the blocked write to finish; it returns within a second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(dialog.Job().Running());
    EXPECT_FALSE(dialog.PauseButton()->isEnabled());
    const QString status = dialog.StatusText()->text();
    ASSERT_TRUE(status.startsWith("Transfer cancelled, bytes not sent: ")) << status.toStdString();
    // The count of unsent bytes is the last space-separated word of the status line.
    const std::size_t notSent = status.section(' ', -1).toULongLong();
    // What the peer finds once it reads again (what the driver had taken) is the start of the file, and
    // with what was dropped makes up the whole.
    const std::string got = fx.pty().readAvailable(300ms);
    EXPECT_EQ(got, file.substr(0, got.size()));
    // Bytes the driver had already taken still arrive; with the unsent count they make up all 5
    // MiB, so nothing is lost or sent twice.
    EXPECT_EQ(got.size() + notSent, file.size());

    // The port writes again afterwards.
    context.port.QueueWrite("after", 5);
    // The writer still works after a cancel: a new queued write reaches the far side.
    EXPECT_EQ(fx.pty().read(5), "after");
}

TEST_F(TransmitTest, TransferNeedsAnOpenPort) {
    makeFrame();
    frame->OnTransferFile();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Please open port first!");
}

TEST_F(TransmitTest, OptionsApplySoftwareFlowToTheOpenPort) {
    makeFrame();
    openPort();
    // runOptionsDialog stands in for showing the sheet modally: it gets the sheet, changes
    // controls and returns what applying gave.
    frame->runOptionsDialog = [](COptionsSheet& sheet) {
        EXPECT_EQ(sheet.PageCount(), 5);
        EXPECT_EQ(sheet.PageTitle(2), "Flow Control");
        auto* select = sheet.Control<QComboBox>(1005);
        select->setCurrentIndex(select->findText("XOFF/XON(Software)"));
        // setCurrentIndex does not emit activated in Qt, so the signal is raised by hand to run
        // the handler a user's choice would.
        emit select->activated(select->currentIndex());
        return sheet.ApplyAll();
    };
    frame->OnConfiguration();
    // The settings are read back from the tty itself: software flow sets IXON and IXOFF, with the
    // usual XON 0x11 and XOFF 0x13 as start and stop characters.
    termios tio{};
    ASSERT_EQ(tcgetattr(context.port.Handle(), &tio), 0);
    EXPECT_TRUE(tio.c_iflag & IXON);
    EXPECT_TRUE(tio.c_iflag & IXOFF);
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
    EXPECT_EQ(context.FlowControl, 3);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TransmitTest, ChangingThePortNumberClosesAndReopens) {
    makeFrame();
    openPort();
    frame->runOptionsDialog = [](COptionsSheet& sheet) {
        // Index 1 in this combo selects port 2; applying closes port 1 and reopens on port 2.
        sheet.Control<QComboBox>(1030)->setCurrentIndex(1);
        const bool ok = sheet.ApplyAll();
        EXPECT_TRUE(sheet.PortClosedForReopen());
        return ok;
    };
    frame->OnConfiguration();
    EXPECT_TRUE(context.port.IsOpen());
    EXPECT_EQ(context.port.PortNumber(), 2);
    EXPECT_EQ(frame->PortStatusText(), "COM2(115200,N,8,1) Opened");
    ASSERT_TRUE(WaitUntil([&] { return context.port.ReceiveReady(); }));
    fx.pty(1).write("two");
    // Bytes written on the second pseudo-terminal reach the hex view, so the reopened port reads
    // from COM2.
    ASSERT_TRUE(WaitUntil([&] { return frame->HexView()->Store().Size() == 3; }));
    // COM1 is free again.
    suite::testing::TempDir otherDir;
    CAppContext other(otherDir / "Quorvex.ini");
    RecordingOwner owner(other);
    // A second context can open port 1, which fails while the first context still holds it.
    EXPECT_EQ(other.port.InitPort(&owner, 1, 9600, 'N', 8, 0, EV_RXCHAR, 8192), 1);
}

TEST_F(TransmitTest, ClosingWhileAWorkerWaitsForTheWindowDoesNotHang) {
    makeFrame();
    openPort();
    // The event thread hands a message (its first poll, then the block read) to the window and waits for
    // it; the window, busy closing the port, must deliver it while it waits for the thread to end.
    fx.pty().write(std::string(2000, 'z'));
    QThread::msleep(100); // not needed for the outcome: lets the thread block on the window first
    frame->ClosePortCommand();
    EXPECT_FALSE(context.port.IsOpen());
    EXPECT_FALSE(context.port.EventThreadRunning());
    EXPECT_FALSE(context.port.WriterRunning());
}

TEST_F(TransmitTest, CustomBaudThatIsNoRateKeepsTheSheetOpen) {
    makeFrame();
    COptionsSheet sheet(context, language);
    sheet.Control<QCheckBox>(1068)->setChecked(true);
    // Each text is rejected: zero is below 1, "fast" is no integer, and 3000000000 is above
    // 2147483647. Each rejection shows one box and ApplyAll returns false, keeping the sheet open.
    for (const char* text : {"0", "fast", "3000000000"}) {
        boxes.clear();
        sheet.Control<QLineEdit>(1069)->setText(text);
        EXPECT_FALSE(sheet.ApplyAll()) << text;
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.last().text, "Please enter an integer between 1 and 2147483647.");
    }
}

TEST_F(TransmitTest, RatesPast256000ReachThePortThroughTheSheet) {
    makeFrame();
    openPort();
    // One from the list and two no list holds; the pseudo-terminal takes any rate as a number.
    for (const auto& [custom, text] :
         std::vector<std::pair<bool, const char*>>{{false, "921600"}, {true, "250000"}, {true, "1234567"}}) {
        // The pair's parts are copied into named captures because a lambda cannot capture
        // structured bindings before C++20.
        frame->runOptionsDialog = [custom = custom, text = text](COptionsSheet& sheet) {
            sheet.Control<QCheckBox>(1068)->setChecked(custom);
            if (custom)
                sheet.Control<QLineEdit>(1069)->setText(text);
            else
                sheet.Control<QComboBox>(1026)->setCurrentText(text);
            return sheet.ApplyAll();
        };
        frame->OnConfiguration();
        // Read back from the tty, not from what the program remembers.
        DeviceControlBlock state;
        context.port.GetState(state);
        // 921600 comes from the list, while 250000 and 1234567 go through the custom field; all
        // three must reach the port and the status text.
        EXPECT_EQ(state.BaudRate, QString(text).toUInt()) << text;
        EXPECT_EQ(frame->PortStatusText(), QString("COM1(%1,N,8,1) Opened").arg(text));
    }
    EXPECT_TRUE(boxes.empty()) << boxes.last().text;
}

TEST_F(TransmitTest, LineStatusBoxesFollowTheLinesAndClearOnClose) {
    makeFrame();
    std::uint32_t lines = MS_CTS_ON | MS_DSR_ON;
    CStatusPane::Source source;
    // The pane polls these functions instead of the port; they capture lines by reference, so
    // changing lines later changes what the pane sees next.
    source.modem = [&](int, std::uint32_t& modem) {
        modem = lines;
        return 0;
    };
    source.status = [&](int, const DeviceControlBlock& line, CommStatus& status) {
        // HoldFlags derives the held state from the lines and the port settings, so dropping CTS
        // under RTS/CTS flow marks output as held.
        status.flags = HoldFlags(lines, line);
        status.inQueue = 3;
        return 0;
    };
    frame->StatusPane()->SetSource(source);
    context.FlowControl = 1; // RTS/CTS
    openPort();
    EXPECT_TRUE(frame->StatusPane()->isVisible());
    EXPECT_TRUE(frame->StatusPane()->Checked(1004));
    EXPECT_TRUE(frame->StatusPane()->Checked(1005));
    EXPECT_FALSE(frame->StatusPane()->Checked(1006));
    EXPECT_FALSE(frame->StatusPane()->Checked(1067));
    // The counter shows inQueue, which the stub always reports as 3.
    EXPECT_EQ(frame->StatusPane()->Counter(1075), 3u);

    lines = MS_RLSD_ON; // CTS drops: with RTS/CTS flow the output is held
    // The pane polls on a timer, so the test waits for the change to show rather than checking at
    // once.
    ASSERT_TRUE(WaitUntil([&] { return frame->StatusPane()->Checked(1067); }, 2s));
    EXPECT_FALSE(frame->StatusPane()->Checked(1004));
    EXPECT_TRUE(frame->StatusPane()->Checked(1007));
    frame->TxPane()->PlainEdit()->setPlainText("held");
    frame->TxPane()->Send();
    // While output is held the send is refused with one box and no bytes reach the far side.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Tx waiting for CTS signal.\r\n");
    EXPECT_EQ(drain(fx.pty()), "");

    frame->ClosePortCommand();
    // Closing hides the pane and resets its boxes and counter, whatever the stub still reports.
    EXPECT_FALSE(frame->StatusPane()->isVisible());
    EXPECT_FALSE(frame->StatusPane()->Checked(1007));
    EXPECT_FALSE(frame->StatusPane()->Checked(1067));
    EXPECT_EQ(frame->StatusPane()->Counter(1075), 0u);
}

TEST_F(TransmitTest, PredefinedItemsAreSentAndStepNextWraps) {
    makeFrame();
    openPort();
    CDataListBar* bar = frame->DataListBar();
    bar->ShowList(CDataListBar::Predefined);
    // Each item is converted by its type: the hex string gives six bytes, "1.5 -2" gives two
    // 4-byte floats low byte first (1.5f is 3FC00000, so 00 00 C0 3F), and plain text is sent as
    // it stands.
    bar->ListData(CDataListBar::Predefined).items = {{"modbus", "01 03 00 00 00 0A", kHexString, 0},
                                                     {"float", "1.5 -2", kFloatType, 0},
                                                     {"text", "Hi", kPlainText, 0}};
    bar->ShowList(CDataListBar::Predefined);
    bar->Select(0);
    bar->StepNext();
    EXPECT_EQ(drain(fx.pty()), std::string("\x01\x03\x00\x00\x00\x0A", 6));
    EXPECT_EQ(bar->SelectedRow(), 1);
    bar->StepNext();
    EXPECT_EQ(drain(fx.pty()), std::string("\x00\x00\xC0\x3F\x00\x00\x00\xC0", 8));
    bar->StepNext();
    EXPECT_EQ(drain(fx.pty()), "Hi");
    // StepNext after the last row wraps the selection back to row 0.
    EXPECT_EQ(bar->SelectedRow(), 0);
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->Action(Command::StepNext)->isEnabled());
}

TEST_F(TransmitTest, AutoAckAnswersOnlyExactBlocksUntilAnEmptyId) {
    makeFrame();
    openPort();
    // Each line holds a tab-separated id, a number and an answer. An entry whose id is empty ends
    // the list in force, so "late", which follows it, is never answered.
    fx.dir.writeFile("AutoAckData.txt", "AA 55\t65537\t06\r\nPing\t0\tPong\r\n\t0\tnever\r\nlate\t0\tno\r\n");
    CDataListBar* bar = frame->DataListBar();
    bar->ShowList(CDataListBar::AutoAck);
    ASSERT_TRUE(bar->LoadFrom(QString::fromStdString((fx.dir / "AutoAckData.txt").string())));
    const auto& items = bar->ListData(CDataListBar::AutoAck).items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1], (DataItem{"Ping", "Pong", 0, 0}));
    // The entry with an empty id is still loaded; it only stops matching.
    EXPECT_TRUE(items[2].id.empty());
    fx.pty().write("\xAA\x55");
    EXPECT_EQ(drain(fx.pty()), "\x06");
    // AA 55 followed by 0D is not the exact block, so it gets no answer.
    fx.pty().write(std::string("\xAA\x55\x0D", 3));
    EXPECT_EQ(drain(fx.pty()), "");
    fx.pty().write("Ping");
    EXPECT_EQ(drain(fx.pty()), "Pong");
    fx.pty().write("late");
    EXPECT_EQ(drain(fx.pty()), "");
    // Loading the file stores its path in the context.
    EXPECT_EQ(context.AutoAckDataFile, (fx.dir / "AutoAckData.txt").string());
}

} // namespace

namespace {

// F10 in the edit sends its text just as the Send command does, with no line end added at the
// default setting.
TEST_F(TransmitTest, F10SendsFromTheTransmitPane) {
    makeFrame();
    openPort();
    QPlainTextEdit* edit = frame->TxPane()->PlainEdit();
    edit->setFocus();
    QTest::keyClicks(edit, "key");
    QTest::keyClick(edit, Qt::Key_F10);
    EXPECT_EQ(drain(fx.pty()), "key");
}

} // namespace
