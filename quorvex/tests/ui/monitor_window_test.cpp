// The monitor mode of the main window end to end: picocom on the monitored COMn (a pseudo-terminal
// standing in for the device), the capture helper tevo between them, the list, the log file.

#include "helper_fixture.h"
#include "main_frame.h"
#include "monitor_log_dialog.h"
#include "monitor_mode.h"
#include "qt_app.h"
#include "quorvex/app_context.h"
#include "quorvex/language_manager.h"
#include "quorvex/system_description.h"
#include "serial_monitor_view.h"
#include "suite/message_box.h"

#include <csignal>
#include <fstream>
#include <regex>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTabBar>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace std::chrono_literals;
using monitor::testing::HelperProcess;
using monitor::testing::MonitorSandbox;
using monitor::testing::TerminalProgram;

namespace {

// Pads or cuts text to exactly width characters with spaces, as the log's fixed columns need:
// "IRP_MJ_READ" at 32 becomes the name followed by 21 spaces.
std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// Builds the main window in monitor mode on a sandbox that provides COM5's device, port link and
// helper socket. Members are built in declaration order, from the sandbox and its device path to
// the language, before the constructor body makes the frame, so the frame sees all of them.
class MonitorWindowTest : public ::testing::Test {
protected:
    MonitorWindowTest() {
        TestApp();
        // Monitor support and the monitor flags are set before the frame is built; the list starts
        // with data shown as text, not hex.
        context.MonitorSupport = 1;
        context.SetFlag(sysbit::MonitorAutoScroll, true);
        context.SetFlag(sysbit::MonitorShowHex, false);
        language.Select("English");
        frame = std::make_unique<CMainFrame>(context, language, std::vector<std::filesystem::path>{});
        // The session is given its helper program before any start.
        frame->Monitor()->Session().SetHelperProgram(TEVO_PROGRAM);
        frame->show();
    }

    QString Cell(int row, int column) const {
        const auto& model = frame->Monitor()->Model();
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    }
    int Rows() const { return frame->Monitor()->Model().rowCount(); }
    // False on an empty list rather than reading row -1.
    bool LastRowIs(const char* function) const {
        return Rows() > 0 && Cell(Rows() - 1, CMonitorListModel::Function) == function;
    }
    // Port menu entries read "COMn:\t<device>", so matching the name with its colon keeps COM5
    // from matching COM50.
    QAction* PortItem(const std::string& name) const {
        for (QAction* item : frame->Monitor()->PortsMenu()->actions())
            if (item->text().startsWith(QString::fromStdString(name + ":")))
                return item;
        return nullptr;
    }
    // The port must be chosen from the menu before Start; if the start fails, the assert shows the
    // last box.
    void StartOnCom5() {
        QAction* item = PortItem("COM5");
        ASSERT_TRUE(item);
        item->trigger();
        frame->Action(Command::StartMonitor)->trigger();
        ASSERT_TRUE(frame->Monitor()->Session().Monitoring()) << (boxes.empty() ? "" : boxes.last().text);
    }

    MonitorSandbox sandbox;
    std::string device = sandbox.device().slavePath();
    suite::testing::TempDir folder;
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService useBoxes{boxes};
    CAppContext context{folder / "Quorvex.ini"};
    LanguageManager language{{}, folder / "Quorvex.ini"};
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MonitorWindowTest, PicocomSessionIsListedAndLoggedByteForByte) {
    ASSERT_TRUE(frame->WorkModeTabs());
    QAction* item = PortItem("COM5");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text().toStdString(), "COM5:\t" + device);
    // Calling StartMonitor directly with no port chosen gives the one box checked below.
    frame->Action(Command::StopMonitor)->trigger(); // disabled: nothing happens
    frame->Monitor()->StartMonitor();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Please select COM port first!");
    boxes.clear();

    StartOnCom5();
    EXPECT_EQ(frame->windowTitle().toStdString(), "Quorvex - Monitor COM5 started");
    // Starting switches the work-mode tabs to the monitor tab, index 1, and sets the monitor-mode
    // flag.
    EXPECT_EQ(frame->WorkModeTabs()->currentIndex(), 1);
    EXPECT_TRUE(context.Flag(sysbit::MonitorMode));
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->Action(Command::StartMonitor)->isEnabled());
    EXPECT_TRUE(frame->Action(Command::StopMonitor)->isEnabled());

    // picocom runs on the port link, so its open, settings, writes and reads pass through the
    // helper and are listed.
    TerminalProgram picocom(
        {"picocom", "-q", "-b", "9600", "-d", "7", "-y", "e", "-p", "2", sandbox.portLink().string()});
    // The open and the first settings give at least four rows before anything is typed.
    ASSERT_TRUE(WaitUntil([&] { return Rows() >= 4; }));
    picocom.type("hello");
    // Typed text reaches the device side unchanged, and bytes written there come back to picocom's
    // screen.
    EXPECT_EQ(sandbox.device().read(5), "hello");
    sandbox.device().write(std::string("ok\0\r\n", 5));
    ASSERT_TRUE(picocom.waitForScreen("ok"));
    picocom.type("\x01\x02");
    ASSERT_TRUE(picocom.waitForScreen("baud: "));
    picocom.type("115200\r");
    picocom.type("\x01\x0a"); // one stop bit
    ASSERT_TRUE(picocom.waitForScreen("stopbits: 1"));
    picocom.type("\x01\x18");
    ASSERT_TRUE(picocom.waitForExit(5s));
    // The close is the last record, so waiting for it makes the row count final.
    ASSERT_TRUE(WaitUntil([&] { return LastRowIs("IRP_MJ_CLOSE"); }));

    // What the list shows, flushes left out.
    std::vector<std::string> shown;
    // Flush rows are left out of the comparison, but the number column is checked on every row,
    // flushes included.
    for (int row = 0; row < Rows(); ++row) {
        EXPECT_EQ(Cell(row, CMonitorListModel::Number).toInt(), row + 1);
        if (Cell(row, CMonitorListModel::Function) != "Flush")
            shown.push_back(Cell(row, CMonitorListModel::Function).toStdString() + " | " +
                            Cell(row, CMonitorListModel::Data).toStdString());
    }
    // The read shows the NUL as a dot and CR LF as received; lengths are zero-padded to four
    // digits.
    const std::vector<std::string> expected = {
        "IRP_MJ_CREATE | Port Opened - picocom",
        "IOCTL_SERIAL_SET_BAUD_RATE | Baud Rate: 9600",
        "IOCTL_SERIAL_SET_LINE_CONTROL | StopBits: 2, Parity: No, DataBits: 8",
        "IRP_MJ_WRITE | Length: 0005, Data: hello",
        "IRP_MJ_READ | Length: 0005, Data: ok.\r\n",
        "IOCTL_SERIAL_SET_BAUD_RATE | Baud Rate: 115200",
        "IOCTL_SERIAL_SET_LINE_CONTROL | StopBits: 1, Parity: No, DataBits: 8",
        "IOCTL_SERIAL_SET_BAUD_RATE | Baud Rate: 38400",
        "IRP_MJ_CLOSE | Port Closed",
    };
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(frame->Monitor()->Store().PortOpened(5)) << "closed again";

    // The log, checked against one built here from the records: header line, then every row with the
    // whole data in hex.
    frame->Action(Command::ShowHex)->trigger();
    EXPECT_EQ(frame->Monitor()->Model().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Data ( Hex )");
    const auto file = folder / "monitor.log";
    frame->chooseSaveFile = [&](const QString&, const QString&) {
        return QString::fromStdString(file.string());
    };
    bool dialogShown = false;
    // The hook waits until the dialog accepts itself, then returns 1 only if writing succeeded.
    frame->Monitor()->runLogDialog = [&](QDialog& dialog) {
        dialogShown = true;
        auto& log = static_cast<CMonitorLogDlg&>(dialog);
        EXPECT_EQ(dialog.windowTitle(), "Save Log File");
        EXPECT_TRUE(WaitUntil([&] { return dialog.result() == QDialog::Accepted; }));
        return log.Succeeded() ? 1 : 0;
    };
    frame->Action(Command::FileSave)->trigger();
    ASSERT_TRUE(dialogShown);

    // The expected body: the column header line and an empty line, then for each row the number
    // padded to 8, the time padded to 12, the function padded to 32 and the data.
    std::string built = "#       Time        Function                        Data ( Hex )\t\r\n\r\n";
    const auto& store = frame->Monitor()->Store();
    for (std::size_t row = 0; row < store.RowCount(); ++row) {
        const auto record = *store.Row(row);
        char time[16];
        // The time is zero-padded to eight digits in brackets: 1234 gives "[00001234]".
        std::snprintf(time, sizeof time, "[%08d]", std::abs(record.header.time));
        built += Padded(std::to_string(row + 1), 8) + Padded(time, 12) +
                 Padded(Cell(static_cast<int>(row), CMonitorListModel::Function).toStdString(), 32);
        // Record kinds 1 and 2 carry data bytes and are logged as Length and hex; every other kind
        // is logged with the text the list shows.
        if (record.header.kind == 1 || record.header.kind == 2) {
            // Length is zero-padded to four digits, 5 bytes giving "0005"; each byte is two
            // upper-case hex digits and a space, so "ok\0\r\n" becomes "6F 6B 00 0D 0A ".
            built += "Length: " + std::string(4 - std::to_string(record.data.size()).size(), '0') +
                     std::to_string(record.data.size()) + ", Data: ";
            for (std::uint8_t byte : record.data) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X ", byte);
                built += hex;
            }
        } else {
            built += Cell(static_cast<int>(row), CMonitorListModel::Data).toStdString();
        }
        built += "\r\n";
    }
    std::ifstream in(file, std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), {}};
    // "Enable insert log header" is on by default: the header comes first.
    const std::size_t body = saved.find("#       Time");
    ASSERT_NE(body, std::string::npos);
    const std::string header = saved.substr(0, body);
    // The creation time is checked by its shape only; the computer name and system description are
    // compared with ComputerName and SystemDescription.
    const std::regex layout("Zerv ORVANTA LOG FILE - Monitor mode\r\n\r\nMonitor: COM5\r\nCreate Time: "
                            "\\d{4}-\\d\\d-\\d\\d, \\d\\d:\\d\\d:\\d\\d\r\nComputer Name: ");
    EXPECT_TRUE(std::regex_search(header, layout, std::regex_constants::match_continuous)) << header;
    EXPECT_TRUE(header.ends_with("\r\nComputer Name: " + ComputerName() +
                                 "\r\nSystem version: " + SystemDescription() + "\r\n\r\n"))
        << header;
    EXPECT_EQ(saved.substr(body), built);
    EXPECT_NE(saved.find("IRP_MJ_READ                     Length: 0005, Data: 6F 6B 00 0D 0A \r\n"),
              std::string::npos);

    // Stopping points the port link back at the device it pointed at before monitoring.
    frame->Action(Command::StopMonitor)->trigger();
    EXPECT_EQ(frame->windowTitle().toStdString(), "Quorvex - Monitor COM5 stoped");
    EXPECT_EQ(sandbox.linkTarget(), device);
    EXPECT_TRUE(boxes.empty());
}

// The test's own helper is killed with SIGKILL, so it cannot point the port link back; the link
// keeps its redirected target until the next start.
TEST_F(MonitorWindowTest, KilledHelperEndsQuietlyAndTheNextStartHasThePortBack) {
    HelperProcess helper;
    // Start waits until the helper accepts connections on the sandbox socket.
    ASSERT_TRUE(monitor::testing::connectWhenReady(sandbox.socket()));
    StartOnCom5();
    const std::string pty = sandbox.linkTarget();
    helper.kill(SIGKILL);
    ASSERT_TRUE(helper.waitForExit(5s));
    // The end of the capture is noticed on its own, and the Stop after it must add no box.
    ASSERT_TRUE(WaitUntil([&] { return !frame->Monitor()->Session().Capture()->Running(); }));
    EXPECT_EQ(sandbox.linkTarget(), pty) << "the killed helper could not give it back";
    frame->Action(Command::StopMonitor)->trigger();
    EXPECT_TRUE(boxes.empty()) << "nothing extra is reported";

    frame->Action(Command::StartMonitor)->trigger(); // a new helper restores the name, then redirects it
    ASSERT_TRUE(frame->Monitor()->Session().Monitoring());
    // Closing the window stops monitoring and points the link back at the device.
    frame->close(); // monitoring stops with the window
    EXPECT_FALSE(frame->Monitor()->Session().Monitoring());
    EXPECT_EQ(sandbox.linkTarget(), device);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MonitorWindowTest, DeviceThatGoesAwayStopsTheMonitorAndSaysSoOnce) {
    // A program opening the port link gives the one open row; hanging up the device then stops the
    // monitor with exactly one box, and a later Stop adds none.
    StartOnCom5();
    const int program = ::open(sandbox.portLink().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1; }));
    sandbox.device().hangUp();
    ASSERT_TRUE(WaitUntil([&] { return !frame->Monitor()->Session().Monitoring(); }));
    WaitUntil([] { return false; }, 300ms); // anything said late would show now
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "The device of COM5 has gone: monitoring stopped.");
    EXPECT_EQ(frame->windowTitle().toStdString(), "Quorvex - Monitor COM5 stoped");
    EXPECT_TRUE(frame->Action(Command::StartMonitor)->isEnabled());
    EXPECT_FALSE(frame->Action(Command::StopMonitor)->isEnabled());
    // Stopping again has nothing more to say.
    frame->Action(Command::StopMonitor)->trigger();
    EXPECT_EQ(boxes.shown().size(), 1u);
    ::close(program);
}

TEST_F(MonitorWindowTest, CaptureEventsOffKeepsTheListAndAPortInUseIsRefused) {
    StartOnCom5();
    const int program = ::open(sandbox.portLink().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1; }));
    // With capture events off the helper's records are still read, at least two for the write, but
    // no row is added beyond the open.
    frame->Action(Command::CaptureEvents)->trigger();
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->Action(Command::CaptureEvents)->isChecked());
    ASSERT_EQ(::write(program, "quiet", 5), 5);
    EXPECT_EQ(sandbox.device().read(5), "quiet");
    ASSERT_TRUE(WaitUntil([&] { return frame->Monitor()->Session().Capture()->RecordsRead() >= 2; }));
    // Queued events are handled first, so a row added late would show before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(), 1) << "records are read but not listed";

    // Start again while the port is busy: nothing happens.
    frame->Monitor()->StartMonitor();
    EXPECT_TRUE(boxes.empty());
    ::close(program);
    frame->Action(Command::StopMonitor)->trigger();

    frame->Action(Command::CaptureEvents)->trigger();
    frame->Action(Command::ClearAll)->trigger();
    EXPECT_EQ(Rows(), 0);
    // A program that holds the device keeps the monitor out.
    const int holder = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    frame->Action(Command::StartMonitor)->trigger();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Cannot start monitor for COM5. Port maybe already opened");
    ::close(holder);
}

// 40000 bytes written through the port link arrive split across rows after the open row; the wait
// sums the data of rows 1 onward until all 40000 are in, then Select All and Copy cut the log
// lines at 32768 characters with one box.
TEST_F(MonitorWindowTest, CopyTakesTheSelectedRowsAsLogLinesUpTo32K) {
    StartOnCom5();
    const int program = ::open(sandbox.portLink().c_str(), O_RDWR | O_NOCTTY);
    const std::string block(40000, 'x');
    ASSERT_EQ(::write(program, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    EXPECT_EQ(sandbox.device().read(block.size()).size(), block.size());
    ASSERT_TRUE(WaitUntil([&] {
        std::size_t bytes = 0;
        for (int row = 1; row < Rows(); ++row)
            bytes += frame->Monitor()->Store().Row(static_cast<std::size_t>(row))->data.size();
        return bytes == block.size();
    }));
    frame->UpdateCommandStates();
    ASSERT_TRUE(frame->Action(Command::EditSelectAll)->isEnabled());
    frame->Action(Command::EditSelectAll)->trigger();
    frame->Action(Command::EditCopy)->trigger();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.size(), 32768);
    // Copied rows use the log line layout: the number padded to 8, then the bracketed time.
    EXPECT_TRUE(copied.startsWith("1       ["));
    EXPECT_TRUE(copied.contains("IRP_MJ_CREATE                   Port Opened - "));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text,
              "Max buffer size of clipboard is 32K bytes, redundant data will be discarded.");
    ::close(program);
}

} // namespace
