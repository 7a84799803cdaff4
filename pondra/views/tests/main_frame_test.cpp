/*
 * Tests the main window, and the application object behind it, through whole user flows. The flows
 * are enabling and disabling commands as child windows open and close, saving and reopening series
 * files, and single-instance locking with waiting on restart. The header-line and interface-test
 * dialogs run against a balance simulator or a pseudo terminal, and the file also checks the
 * toolbar's contents, the recent-file list, CSV export and Save As captions. Each test builds its
 * own frame from the fixture's devices, settings and services, and waits for deferred window
 * deletion with SpinUntil before checking results.
 */
#include "pondra/header_line_dialog.h"
#include "pondra/interface_test_dialog.h"
#include "pondra/main_frame.h"
#include "pondra/resource_ui.h"
#include "pondra/series_document.h"
#include "pondra/series_frame.h"
#include "pondra/series_grid_view.h"
#include "pondra/testing/balance_sim.h"
#include "pondra/text_log_frame.h"
#include "pondra_app.h"
#include "suite/testing/pseudo_terminal.h"
#include "window_test_support.h"

#include <thread>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolBar>

using namespace pondra;
using pondra::testing::BundleDirPath;
using pondra::testing::SpinUntil;

namespace {

class MainFrameTest : public pondra::testing::WindowTest {
protected:
    // The language callback always answers "en-us", so the English menu item shows checked. The
    // switch callback only records the requested code in switchedTo. It captures this, so the
    // returned Services must not outlive the fixture.
    CMainFrame::Services services() {
        CMainFrame::Services s;
        s.language = [] { return std::string("en-us"); };
        s.switchLanguage = [this](const std::string& language) { switchedTo = language; };
        return s;
    }
    // Stays empty until the frame asks the application for a language switch.
    std::string switchedTo;
};

} // namespace

// With no child window, the frame's own commands are enabled. Opening a series makes the series
// window's command set current, which greys header lines and transfer and makes dispatching header
// lines return false.
TEST_F(MainFrameTest, TransferAndHeaderLinesOnlyWithoutChildWindows) {
    CMainFrame frame(devices, settings, services());
    EXPECT_TRUE(frame.StateOf(Command::HeaderLines).enabled);
    EXPECT_TRUE(frame.StateOf(Command::LanguageEnglish).checked);
    EXPECT_FALSE(frame.StateOf(Command::LanguageChinese).checked);
    frame.NewSeries();
    EXPECT_FALSE(frame.StateOf(Command::HeaderLines).enabled);
    EXPECT_FALSE(frame.StateOf(Command::Transfer).enabled);
    EXPECT_FALSE(frame.Dispatch(Command::HeaderLines));
    // The series frame's own language commands reach the application.
    EXPECT_TRUE(frame.Dispatch(Command::SeriesLanguageChinese));
    // The series window's Chinese command arrives at the services as the code "cn".
    EXPECT_EQ(switchedTo, "cn");
    EXPECT_FALSE(frame.ClockText().isEmpty());
    // Action finds Connect only while a series window's menu is in force.
    ASSERT_NE(frame.Action(Command::Connect), nullptr); // the series menu is shown
}

TEST_F(MainFrameTest, SeriesSavedClosedAndReopenedShowsTheSameRows) {
    devices.Add({"NV-ZE", "SI", "TCP/IP: 127.0.0.1:4001"});
    CMainFrame frame(devices, settings, services());
    CChildFrame* series = frame.NewSeries();
    CVoskBCDoc& doc = series->Document();
    doc.Data().firstConnection = TimeStamp::FromCalendar(2026, 12, 13, 8, 0, 0);
    for (const CMeasurePoint& p : {CMeasurePoint{0.5, 12.34, 2, 2}, CMeasurePoint{1.7, 12.5, 2, 3}})
        doc.Data().records.push_back(p);
    auto path = QString::fromStdString((dir / "run.vbc").string());
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // close() only starts the close; the subwindow leaves Children() later, so the test polls
    // until the list is empty before reopening.
    ASSERT_TRUE(frame.Children().front()->close());
    ASSERT_TRUE(SpinUntil([&] { return frame.Children().isEmpty(); }));

    // Reopening from the path makes the new series window the active child, which the cast below
    // relies on.
    ASSERT_TRUE(frame.OpenFile(path));
    auto* reopened = dynamic_cast<CChildFrame*>(frame.ActiveChild());
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->Grid().rowCount(), 2);
    // The two records differ only in their fourth field, and their values show as 12.34 and
    // 12.500.
    EXPECT_EQ(reopened->Grid().RowTexts(0), (QStringList{"00:00:00.5", "12.34", "HA"}));
    EXPECT_EQ(reopened->Grid().RowTexts(1), (QStringList{"00:00:01.7", "12.500", "HA"}));
    // The file keeps no interval: the one the settings hold (written by the first series) is taken.
    EXPECT_EQ(reopened->Document().Interval(), 10u);
    // Opening a file puts its absolute path at the front of the recent files.
    EXPECT_EQ(frame.RecentFiles().front(), QFileInfo(path).absoluteFilePath());
    // Looking at the data of the series just opened changes nothing in it.
    ASSERT_TRUE(reopened->ShowTab(0));
    ASSERT_TRUE(reopened->ShowTab(1));
    EXPECT_FALSE(reopened->Document().IsModified());
    reopened->Document().SetInterval(25);
    auto closeAll = [&] {
        frame.Children().front()->close();
        // Forcing deferred deletion runs the series window's teardown now, and that teardown
        // writes its interval to the settings that the check below reads.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the series writes its interval
        return SpinUntil([&] { return frame.Children().isEmpty(); });
    };
    ASSERT_TRUE(closeAll());
    EXPECT_EQ(settings.SeriesInterval(), 25);
    ASSERT_TRUE(frame.OpenFile(path));
    ASSERT_TRUE(closeAll());
    // Closing the reopened file left the setting at 25, so a fresh series takes 25 from the
    // settings.
    EXPECT_EQ(frame.NewSeries()->Document().Interval(), 25u); // not the 0.1 s of a reopened file

    // A file with the series extension but foreign content makes OpenFile return false and shows a
    // message box instead of a window.
    dir.writeFile("foreign.vbc", "PK\x03\x04 not a series");
    EXPECT_FALSE(frame.OpenFile(QString::fromStdString((dir / "foreign.vbc").string())));
    EXPECT_EQ(boxes.last().text, LoadString(17000));
}

// Instances share a lock in lockFolder. The first holds it until ExitInstance, the second is
// refused with a message, and the third succeeds once the lock is free. The device list saved
// beforehand is what the first instance loads.
TEST_F(MainFrameTest, SecondInstanceIsRefused) {
    auto lockFolder = dir / "locks";
    std::filesystem::create_directories(lockFolder);
    devices.Add({"NV-ZE", "SI", "COM1: baud=9600"});
    ASSERT_TRUE(CDeviceListFile().Save(devices.Snapshot()));
    CPondraApp first(BundleDirPath(), lockFolder);
    ASSERT_TRUE(first.InitInstance({"Pondra"}, false));
    EXPECT_EQ(first.Devices().Size(), 1);
    CPondraApp second(BundleDirPath(), lockFolder);
    EXPECT_FALSE(second.InitInstance({"Pondra"}, false));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.last().text, LoadString(11000));
    first.ExitInstance();
    // The device list is written back in the current folder at the end.
    EXPECT_EQ(CDeviceListFile().Load().size(), 1u);
    CPondraApp third(BundleDirPath(), lockFolder);
    // Succeeds only because the first instance's ExitInstance released the lock.
    EXPECT_TRUE(third.InitInstance({"Pondra"}, false));
}

// The switch asks for confirmation in the target language; a No answer queued beforehand leaves
// the language unchanged.
TEST_F(MainFrameTest, LanguageSwitchAnsweredNoChangesNothing) {
    auto lockFolder = dir / "locks";
    std::filesystem::create_directories(lockFolder);
    CPondraApp app(BundleDirPath(), lockFolder);
    ASSERT_TRUE(app.InitInstance({"Pondra"}, false));
    boxes.answerNext(suite::MessageAnswer::No);
    app.SwitchLanguage("cn");
    EXPECT_EQ(boxes.last().text, "你要将语言设为中文吗？");
    EXPECT_EQ(app.Language(), "en-us");
}

TEST_F(MainFrameTest, HeaderLinesDialogWritesAndReadsThroughTheSimulator) {
    // The simulator gets no extra arguments and serves the port path under dir/comports/COM1; the
    // test stops if it could not be started.
    pondra::testing::BalanceSim sim({}, dir / "comports" / "COM1");
    ASSERT_TRUE(sim.Started()) << "BALANCESIM must name the simulator";
    CHeaderLineDlg dialog;
    // Each of the five lines starts with a numbered default, "1. Zeile" up to "5. Zeile".
    EXPECT_EQ(dialog.Lines()[0], "1. Zeile");
    // Lines are cut to 24 characters, so the kept text ends with the space after "than".
    dialog.SetLine(0, "A line much longer than twenty-four characters");
    EXPECT_EQ(dialog.Lines()[0], "A line much longer than ");
    dialog.OnWrite();
    EXPECT_EQ(boxes.last().text, LoadString(17110));
    dialog.SetLine(0, "changed");
    // Reading replaces the locally changed line with what was written to the simulator, while the
    // untouched fifth line keeps its default.
    dialog.OnRead();
    EXPECT_EQ(boxes.last().text, LoadString(17110));
    EXPECT_EQ(dialog.Lines()[0], "A line much longer than ");
    EXPECT_EQ(dialog.Lines()[4], "5. Zeile");
}

// Each received byte becomes one line of character, decimal and hexadecimal separated by double
// tabs: '1' is 49 and 31, '.' is 46 and 2e.
TEST_F(MainFrameTest, InterfaceTestListsEveryByteOfTheReply) {
    pondra::testing::BalanceSim sim({"--values", "1.5"});
    ASSERT_TRUE(sim.Started());
    CInterfaceTestDlg dialog("SI");
    ASSERT_TRUE(dialog.ConnectTcp(sim.InterfaceString()));
    dialog.OnSend();
    QStringList lines = dialog.ReceivedText().split('\n');
    ASSERT_EQ(lines.size(), 7); // "1  1.50" up to the CR
    EXPECT_EQ(lines[0], "1\t\t49\t\t31");
    EXPECT_EQ(lines[3], "1\t\t49\t\t31");
    EXPECT_EQ(lines[4], ".\t\t46\t\t2e");
    // Shown on screen, each byte keeps its three columns on one line.
    dialog.show();
    // Dialog controls are found by their numeric object names.
    auto* list = dialog.findChild<QPlainTextEdit*>("1080");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->document()->lineCount(), 7);
    QTextBlock first = list->document()->firstBlock();
    ASSERT_NE(first.layout(), nullptr);
    // One layout line in the first block means the three columns fit the list's width without
    // wrapping.
    EXPECT_EQ(first.layout()->lineCount(), 1);
}

TEST_F(MainFrameTest, RestartedInstanceWaitsForTheOldOneToLetGo) {
    auto lockFolder = dir / "locks";
    std::filesystem::create_directories(lockFolder);
    // The old instance is simulated by a lock held in this process and released from a thread
    // after 400 ms.
    suite::SingleInstanceLock old(CPondraApp::kInstanceLock, lockFolder);
    ASSERT_TRUE(old.tryAcquire());
    std::thread closing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        old.release();
    });
    CPondraApp restarted(BundleDirPath(), lockFolder);
    // With the restart argument, InitInstance waits for the lock instead of refusing, so it
    // succeeds and shows no message box.
    EXPECT_TRUE(restarted.InitInstance({"Pondra", CPondraApp::kRestartArgument}, false));
    closing.join();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainFrameTest, FileCloseRemovesTheWindowAndLeavesOnlyFrameCommands) {
    CMainFrame frame(devices, settings, services());
    frame.show();
    frame.NewSeries();
    frame.NewTextLog();
    ASSERT_EQ(frame.Children().size(), 2);
    // FileClose acts on the active child, which is the text log because it opened last.
    ASSERT_TRUE(frame.Dispatch(Command::FileClose)); // of the text log
    ASSERT_TRUE(SpinUntil([&] { return frame.Children().size() == 1; }));
    ASSERT_TRUE(frame.Dispatch(Command::FileClose)); // and of the series
    ASSERT_TRUE(SpinUntil([&] { return frame.Children().isEmpty(); }));
    EXPECT_EQ(frame.ActiveChild(), nullptr);
    // Nothing on the toolbar offers a document's command any more.
    auto* toolBar = frame.findChild<QToolBar*>("128");
    ASSERT_NE(toolBar, nullptr);
    // The predicate never holds, so this just runs the event loop for 300 ms while deferred
    // toolbar updates land.
    SpinUntil([] { return false; }, std::chrono::milliseconds(300));
    int buttons = 0;
    for (QAction* action : toolBar->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        ++buttons;
        // Each toolbar action carries its command number in data().
        auto command = static_cast<Command>(action->data().toInt());
        bool documentCommand = command == Command::FileSave || command == Command::Connect ||
                               command == Command::Disconnect || command == Command::Automatic ||
                               command == Command::SingleRequest;
        // No document command may stay enabled, and every button must agree with the frame's
        // command state.
        EXPECT_FALSE(documentCommand && action->isEnabled()) << CommandNumber(command);
        EXPECT_EQ(action->isEnabled(), frame.StateOf(command).enabled) << CommandNumber(command);
    }
    EXPECT_GT(buttons, 0);
    EXPECT_TRUE(frame.StateOf(Command::HeaderLines).enabled); // the frame's own commands are back
}

// The toolbar's sequence of buttons and separators must stay the same whichever window is active.
// Only the enabled states follow the active window's commands.
TEST_F(MainFrameTest, ToolbarKeepsEveryButtonWhicheverWindowIsActive) {
    CMainFrame frame(devices, settings, services());
    frame.show();
    auto* toolBar = frame.findChild<QToolBar*>("128");
    ASSERT_NE(toolBar, nullptr);
    std::vector<int> expected;
    // An empty entry in ToolbarCommands is a separator and maps to 0, which is how buttons() maps
    // separator actions, so the two vectors compare directly.
    for (const std::optional<Command>& command : ToolbarCommands())
        expected.push_back(command ? CommandNumber(*command) : 0);
    auto buttons = [&] {
        std::vector<int> numbers;
        for (QAction* action : toolBar->actions())
            numbers.push_back(action->isSeparator() ? 0 : action->data().toInt());
        return numbers;
    };
    auto button = [&](Command command) -> QAction* {
        for (QAction* action : toolBar->actions()) {
            if (!action->isSeparator() && action->data().toInt() == CommandNumber(command))
                return action;
        }
        return nullptr;
    };
    EXPECT_EQ(buttons(), expected);
    ASSERT_NE(button(Command::Transfer), nullptr);
    EXPECT_TRUE(button(Command::Transfer)->isEnabled());
    EXPECT_FALSE(button(Command::Connect)->isEnabled()); // shown, but only a document window offers it

    // The series and text log menus have no Transfer item; the toolbar keeps the button, greyed.
    frame.NewSeries();
    EXPECT_EQ(buttons(), expected);
    ASSERT_NE(button(Command::Transfer), nullptr);
    EXPECT_FALSE(button(Command::Transfer)->text().isEmpty());
    // The button keeps its main-menu text even though the series menu has no such item.
    EXPECT_EQ(button(Command::Transfer)->text(), MenuItemText(CMainFrame::kMenuId, Command::Transfer));
    EXPECT_FALSE(button(Command::Transfer)->isEnabled());
    // Connect on the toolbar is the very action of the series menu, not a copy.
    EXPECT_EQ(button(Command::Connect), frame.Action(Command::Connect)); // the series menu's own
    frame.NewTextLog();
    EXPECT_EQ(buttons(), expected);
    EXPECT_FALSE(button(Command::Transfer)->isEnabled());
    // Triggering a disabled QAction does nothing, so no third child appears.
    button(Command::Transfer)->trigger(); // greyed: nothing opens
    EXPECT_EQ(frame.Children().size(), 2);

    ASSERT_TRUE(frame.Dispatch(Command::FileClose));
    ASSERT_TRUE(SpinUntil([&] { return frame.Children().size() == 1; }));
    ASSERT_TRUE(frame.Dispatch(Command::FileClose));
    ASSERT_TRUE(SpinUntil([&] { return frame.Children().isEmpty(); }));
    // The Transfer button is re-enabled after a deferred update, so it is polled.
    ASSERT_TRUE(SpinUntil([&] { return button(Command::Transfer)->isEnabled(); }));
    EXPECT_EQ(buttons(), expected);
}

// A new series window at this frame size must show all three grid columns with no horizontal
// scrolling and be at least 780 wide. A screenshot is saved only when the environment variable
// names a folder.
TEST_F(MainFrameTest, NewSeriesWindowShowsEveryGridColumnWhole) {
    CMainFrame frame(devices, settings, services());
    frame.resize(1280, 1000);
    frame.show();
    CChildFrame* series = frame.NewSeries();
    for (int i = 0; i < 40; ++i) // enough rows for a vertical scroll bar
        series->Document().Data().records.push_back({i * 1.0, 12.5, 2, 2});
    // Records are added behind the grid's back, so the initial update is rerun to fill it.
    series->Grid().OnInitialUpdate();
    ASSERT_TRUE(series->ShowTab(1));
    QApplication::processEvents();
    CVoskBCView& grid = series->Grid();
    int columns = grid.columnWidth(0) + grid.columnWidth(1) + grid.columnWidth(2);
    EXPECT_GE(grid.viewport()->width(), columns);
    // A maximum of 0 means the horizontal scroll bar has nothing to scroll.
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
    EXPECT_GE(series->width(), 780);
    if (const char* shots = std::getenv("PONDRA_SCREENSHOT_DIR")) {
        QDir().mkpath(shots);
        frame.grab().save(QString::fromLocal8Bit(shots) + "/new-series-window.png");
    }
}

// A separate process holds the lock for 16 s. The restarted instance is given that process id and
// must wait the whole time rather than give up after a fixed wait.
TEST_F(MainFrameTest, RestartedInstanceWaitsAsLongAsTheOldProcessLives) {
    // The old instance sits at its save question for longer than any fixed wait: here a process that
    // holds the lock for 16 s.
    auto lockFolder = dir / "locks";
    std::filesystem::create_directories(lockFolder);
    suite::SingleInstanceLock probe(CPondraApp::kInstanceLock, lockFolder);
    QProcess old;
    // flock takes the same lock file the probe uses and keeps it while sleep runs.
    old.start("flock", {"-o", QString::fromStdString(probe.lockFile().string()), "sleep", "16"});
    ASSERT_TRUE(old.waitForStarted());
    // Polls until the probe fails to acquire, which means the process holds the lock; a successful
    // probe releases at once so it does not block that process.
    ASSERT_TRUE(SpinUntil([&] {
        if (!probe.tryAcquire())
            return true;
        probe.release();
        return false;
    }));
    QElapsedTimer waited;
    waited.start();
    CPondraApp restarted(BundleDirPath(), lockFolder);
    QString argument = QStringLiteral("%1=%2").arg(CPondraApp::kRestartArgument).arg(old.processId());
    EXPECT_TRUE(restarted.InitInstance({"Pondra", argument}, false));
    // The process started before the timer, so some of its 16 s have passed; at least 15 s still
    // shows the wait lasted until it let go.
    EXPECT_GE(waited.elapsed(), 15000);
    EXPECT_TRUE(boxes.empty());
    old.waitForFinished();
}

// A pseudo terminal stands in for a serial port, reached through the name COM3 under dir/comports.
TEST_F(MainFrameTest, InterfaceTestOnASerialLineSendsWithoutTerminatorAndListsEveryByte) {
    suite::testing::PseudoTerminal pty;
    std::filesystem::create_symlink(pty.slavePath(), dir / "comports" / "COM3");
    CInterfaceTestDlg dialog("SI");
    ASSERT_TRUE(dialog.OpenSerial("COM3: baud=9600 parity=N data=8 stop=1"));
    dialog.OnSend();
    EXPECT_EQ(pty.read(2), "SI");
    // Nothing after "SI" within 100 ms shows that no terminator was sent.
    EXPECT_EQ(pty.readAvailable(std::chrono::milliseconds(100)), "");
    pty.write("A\r\n");
    // The text ends with "0a" only once the LF, the last byte written, has been listed.
    ASSERT_TRUE(SpinUntil([&] { return dialog.ReceivedText().endsWith("0a"); }));
    // One line per byte; the CR and LF characters themselves show as line breaks.
    EXPECT_EQ(dialog.ReceivedText(), "A\t\t65\t\t41\n\n\t\t13\t\t0d\n\n\t\t10\t\t0a");

    // With an empty interface string, Run opens no dialog and only shows a message box.
    CInterfaceTestDlg::Run(nullptr, "", "SI");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.last().text, LoadString(17100));
}

// The CSV holds the series start, the column heading, then one line per record. In this record,
// time 1.26 shows with one decimal as 1.3, the value with six decimals, and the third field 4 as
// kN.
TEST_F(MainFrameTest, SeriesExportWritesStartTimeHeadingAndRecords) {
    auto* document = new CVoskBCDoc(devices, settings);
    // The unique_ptr owns the document, so it is freed however the test ends.
    std::unique_ptr<CVoskBCDoc> owner(document);
    document->Data().firstConnection = TimeStamp::FromCalendar(2026, 12, 13, 8, 30, 5);
    document->Data().records.push_back({1.26, 12.5, 4, 2});
    ASSERT_TRUE(document->ExportCsv(QString::fromStdString((dir / "series.csv").string())));
    EXPECT_EQ(dir.readFile("series.csv"),
              "Series start 13.12.2026 08:30:05\nTime [s];Value;Unit\n1.3;12.500000;kN\n");
    EXPECT_FALSE(document->ExportCsv(QString::fromStdString((dir / "no" / "such.csv").string())));
    // rfind at position 0 checks that the message starts with the resource text; the failing path
    // follows it.
    EXPECT_EQ(boxes.last().text.rfind(LoadString(17113), 0), 0u) << boxes.last().text;
}

TEST_F(MainFrameTest, SaveAsRenamesTheWindowAndTheCaption) {
    devices.Add({"NV-ZE", "SI", "TCP/IP: 127.0.0.1:4001"});
    CMainFrame frame(devices, settings, services());
    CChildFrame* series = frame.NewSeries();
    // The queued answer is taken by the next file dialog, the one FileSaveAs opens.
    pondra::testing::AnswerNextFileDialog(QString::fromStdString((dir / "first.vbc").string()));
    frame.Dispatch(Command::FileSaveAs);
    EXPECT_EQ(series->windowTitle(), "first.vbc");
    // Saved again under another name while unmodified: no change of the modified mark to carry it.
    pondra::testing::AnswerNextFileDialog(QString::fromStdString((dir / "second.vbc").string()));
    frame.Dispatch(Command::FileSaveAs);
    EXPECT_EQ(series->windowTitle(), "second.vbc");
    // The main caption follows the active child's new file name.
    EXPECT_EQ(frame.windowTitle(), "Pondra - second.vbc");

    CTextChildFrame* log = frame.NewTextLog();
    pondra::testing::AnswerNextFileDialog(QString::fromStdString((dir / "run.txt").string()));
    frame.Dispatch(Command::FileSaveAs);
    EXPECT_EQ(log->windowTitle(), "run.txt");
    EXPECT_EQ(frame.windowTitle(), "Pondra - run.txt");
}

// Five files are opened in turn, so the recent list, newest first and numbered &1 to &4, keeps
// only the last four.
TEST_F(MainFrameTest, RecentFilesAreFourNamedEntriesAndAMissingOneIsSaidAndDropped) {
    devices.Add({"NV-ZE", "SI", "TCP/IP: 127.0.0.1:4001"});
    CMainFrame frame(devices, settings, services());
    std::vector<QString> paths;
    for (const char* name : {"a.vbc", "b.vbc", "c.txt", "d.vbc", "e.vbc"}) {
        paths.push_back(QString::fromStdString((dir / name).string()));
        // The .txt file is written as plain text and opens as a text log, while the others are
        // saved series.
        if (QString(name).endsWith(".txt")) {
            dir.writeFile(name, "1 12.34\n");
        } else {
            CVoskBCDoc doc(devices, settings);
            doc.OnNewDocument();
            ASSERT_TRUE(doc.OnSaveDocument(paths.back()));
        }
        ASSERT_TRUE(frame.OpenFile(paths.back())) << name;
    }
    frame.findChild<QMdiArea*>()->closeAllSubWindows();
    ASSERT_TRUE(SpinUntil([&] { return frame.Children().isEmpty(); }));

    QList<QAction*> entries = frame.RecentActions();
    ASSERT_EQ(entries.size(), 4);
    QStringList texts;
    for (QAction* entry : entries)
        texts << entry->text();
    EXPECT_EQ(texts, (QStringList{"&1 e.vbc", "&2 d.vbc", "&3 c.txt", "&4 b.vbc"}));

    // After c.txt is triggered it moves to the front, giving c, e, d, b, so d.vbc then sits at
    // index 2 as "&3 d.vbc".
    entries[2]->trigger(); // the text log, from its own entry
    ASSERT_EQ(frame.Children().size(), 1);
    EXPECT_NE(dynamic_cast<CTextChildFrame*>(frame.ActiveChild()), nullptr);
    EXPECT_EQ(frame.RecentFiles().front(), QFileInfo(paths[2]).absoluteFilePath());
    frame.findChild<QMdiArea*>()->closeAllSubWindows();
    ASSERT_TRUE(SpinUntil([&] { return frame.Children().isEmpty(); }));

    // d.vbc has gone since: said, and no longer offered.
    std::filesystem::remove(dir / "d.vbc");
    // The count of boxes shown before the trigger lets the test check that exactly one more
    // appears.
    auto shown = boxes.shown().size();
    QAction* gone = frame.RecentActions()[2];
    ASSERT_EQ(gone->text(), "&3 d.vbc");
    // The file is gone, so the trigger shows a message that begins with the resource text and
    // names the file, and opens nothing.
    gone->trigger();
    ASSERT_EQ(boxes.shown().size(), shown + 1);
    EXPECT_EQ(boxes.last().text.rfind(LoadString(17001), 0), 0u) << boxes.last().text;
    EXPECT_NE(boxes.last().text.find("d.vbc"), std::string::npos);
    EXPECT_TRUE(frame.Children().isEmpty());
    SpinUntil([] { return false; }, std::chrono::milliseconds(50)); // the old entries are deleted later
    texts.clear();
    for (QAction* entry : frame.RecentActions())
        texts << entry->text();
    // The missing entry is dropped and the rest are renumbered.
    EXPECT_EQ(texts, (QStringList{"&1 c.txt", "&2 e.vbc", "&3 b.vbc"}));
}
