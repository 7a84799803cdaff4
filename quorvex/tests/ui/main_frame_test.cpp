/*
 * End-to-end tests of the main window over a pseudo-terminal on COM1: opening and closing the
 * port, open failures for a busy port and a refused permission, the port list of the options
 * sheet, hang-up, receiving and saving, display off and on, echo with added CR LF, the 32 KB
 * clipboard limit, hexdump export and a language switch. Each test sets any flags it needs on the
 * context, then builds the frame with makeFrame, and calls openPort when it wants data from the
 * pty. Message boxes are recorded, so a test checks what the user was told by counting and reading
 * them. Dialogs and file choosers are replaced by lambdas assigned to the frame's hooks before the
 * command that runs them.
 */
#include "frame_fixture.h"
#include "hex_edit_view.h"
#include "main_frame.h"
#include "options_dialog.h"
#include "qt_app.h"
#include "quorvex/app_context.h"
#include "quorvex/language_manager.h"
#include "quorvex/string_table.h"
#include "suite/icons.h"
#include "suite/message_box.h"
#include "suite/profile.h"
#include "suite/testing/fake_serial_devices.h"
#include "suite/testing/permission_refusal.h"
#include "tamsel_view.h"

#include <cerrno>
#include <filesystem>
#include <thread>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace std::chrono_literals;

namespace {

// Adds two readers over the frame's views: the text the text view shows, and the store the hex
// view keeps received bytes in.
class MainFrameTest : public FrameTest {
protected:
    std::string shownText() const { return frame->TextView()->ShownText().toStdString(); }
    const ReceiveStore& store() const { return frame->HexView()->Store(); }
};

// The title and the status pane read the port back as COM1(baud,parity,data bits,stop bits), with
// the word for the port state last.
TEST_F(MainFrameTest, OpeningShowsTheSettingsInTitleAndStatusAndClosingSaysClosed) {
    makeFrame();
    EXPECT_EQ(frame->windowTitle(), " Quorvex - COM1(115200,N,8,1) Closed");
    openPort();
    EXPECT_EQ(frame->windowTitle(), " Quorvex - COM1(115200,N,8,1) Opened");
    EXPECT_EQ(frame->PortStatusText(), "COM1(115200,N,8,1) Opened");
    // Command check states are refreshed only on demand, so they are updated before the switch
    // action is read.
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->Action(Command::PortSwitch)->isChecked());
    // With the port open, the switch closes it; the action's check state and the status pane
    // follow, and neither step raises a box.
    frame->OnPortSwitch();
    EXPECT_FALSE(context.port.IsOpen());
    EXPECT_EQ(frame->PortStatusText(), "COM1(115200,N,8,1) Closed");
    EXPECT_FALSE(frame->Action(Command::PortSwitch)->isChecked());
    EXPECT_TRUE(boxes.empty());
}

// Every icon named in the command table must exist in the icon set, then every non-separator
// toolbar action must carry a non-null icon. The count of at least 20 keeps the loop from passing
// on toolbars built empty.
TEST_F(MainFrameTest, EveryToolbarButtonShowsAPictureOfTheIconSet) {
    for (const CommandInfo& info : CommandTable()) {
        if (info.icon) {
            EXPECT_TRUE(suite::hasIcon(info.icon)) << info.icon;
        }
    }
    makeFrame();
    int buttons = 0;
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        for (QAction* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            ++buttons;
            EXPECT_FALSE(action->icon().isNull()) << bar->objectName().toStdString() << " "
                                                  << action->property("english").toString().toStdString();
        }
    EXPECT_GE(buttons, 20);
}

// A second context opens COM1 first with its own owner, so the frame finds the device busy;
// InitPort must return 1 for that first open to have taken.
TEST_F(MainFrameTest, PortInUseIsReportedInTitleAndMessage) {
    suite::testing::TempDir otherDir;
    CAppContext other(otherDir / "Quorvex.ini");
    RecordingOwner owner(other);
    ASSERT_EQ(other.port.InitPort(&owner, 1, 9600, 'N', 8, 0, EV_RXCHAR, 8192), 1);
    makeFrame();
    frame->OpenPortCommand();
    EXPECT_EQ(frame->windowTitle(), " Quorvex - COM1 Not found or it has been used!");
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The message names the port, the canonical pty path it maps to and the EBUSY text with the
    // reason added.
    EXPECT_EQ(boxes.last().text, "Not found or it has been used!\nCOM1 (" +
                                     std::filesystem::canonical(fx.pty().slavePath()).string() +
                                     "): Device or resource busy \u2014 another program is using the port.");
}

// PermissionRefusal denies the pty device until its block ends; the folders are set to 0755 first,
// so the refused user still reaches the port's entry and the failure is EACCES on the device
// itself.
TEST_F(MainFrameTest, PermissionRefusedShowsTheReasonAndTheGroupToJoin) {
    makeFrame();
    // The refused user still finds the port folder.
    for (const auto& folder : {fx.dir.path(), fx.dir.path() / "ports"})
        std::filesystem::permissions(folder, std::filesystem::perms(0755));
    bool asRoot = false;
    {
        suite::testing::PermissionRefusal refusal(fx.pty().slavePath());
        asRoot = refusal.asRoot();
        frame->OpenPortCommand();
    }
    EXPECT_FALSE(context.port.IsOpen());
    EXPECT_EQ(context.port.OpenError(), EACCES);
    EXPECT_EQ(frame->windowTitle(), " Quorvex - COM1 Not found or it has been used!");
    ASSERT_EQ(boxes.shown().size(), 1u);
    // Three lines: the general failure, the port with its device path and reason, and a hint line.
    const QStringList lines = QString::fromStdString(boxes.last().text).split('\n');
    ASSERT_EQ(lines.size(), 3) << boxes.last().text;
    EXPECT_EQ(lines[0], "Not found or it has been used!");
    EXPECT_EQ(lines[1],
              "COM1 (" + QString::fromStdString(std::filesystem::canonical(fx.pty().slavePath()).string()) +
                  "): Permission denied.");
    // The hint about joining the group is checked only when the refusal was set up as root.
    if (asRoot) {
        EXPECT_TRUE(lines[2].startsWith("The device belongs to the group \"dialout\"") &&
                    lines[2].endsWith("and log in again."))
            << lines[2].toStdString();
    }
}

TEST_F(MainFrameTest, OptionsOnAPortThatCannotOpenShowOnlyTheOpenFailure) {
    makeFrame();
    for (const auto& folder : {fx.dir.path(), fx.dir.path() / "ports"})
        std::filesystem::permissions(folder, std::filesystem::perms(0755));
    // The dialog hook applies every page at once without showing the sheet, so OnConfiguration
    // reopens the port with the sheet's settings.
    frame->runOptionsDialog = [](COptionsSheet& sheet) { return sheet.ApplyAll(); };
    {
        suite::testing::PermissionRefusal refusal(fx.pty().slavePath());
        frame->OnConfiguration();
    }
    EXPECT_FALSE(context.port.IsOpen());
    // The refusal runs the test as another user, who also cannot save the settings; that box is the
    // sheet's. Of the port there is one box: the open failure, with no step errors after it.
    std::vector<std::string> portBoxes;
    // Boxes starting with "Cannot save" come from the sheet and are left out; what is left must be
    // the open failure alone.
    for (const auto& box : boxes.shown())
        if (!box.text.starts_with("Cannot save"))
            portBoxes.push_back(box.text);
    ASSERT_EQ(portBoxes.size(), 1u) << portBoxes.back();
    EXPECT_TRUE(portBoxes[0].starts_with("Not found or it has been used!")) << portBoxes[0];
    EXPECT_NE(portBoxes[0].find("Permission denied"), std::string::npos) << portBoxes[0];
    // Once the port can be opened the settings go in without a word.
    boxes.clear();
    // Outside the refusal block the device is open to the test again, so the same command opens
    // the port.
    frame->OnConfiguration();
    EXPECT_TRUE(context.port.IsOpen());
    EXPECT_TRUE(boxes.empty());
}

// The process's peak resident memory so far, in MB.
long PeakMegabytes() {
    // ru_maxrss is a high-water mark in kilobytes on Linux, so dividing by 1024 gives MB; it never
    // drops, so a later reading minus an earlier one is how much the peak grew.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

TEST_F(MainFrameTest, CopyAndHexDumpExportOfALargeCaptureKeepMemoryFlat) {
    // Set before makeFrame, so the frame starts in hex display.
    context.SetFlag(sysbit::HexDisplay, true);
    makeFrame();
    // A 1 MB block of bytes cycling through 0..250 (i % 251) is appended 64 times, giving a 64 MB
    // capture.
    std::string block(std::size_t{1024} * 1024, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = char(i % 251);
    for (int i = 0; i < 64; ++i)
        frame->HexView()->Append(block.data(), block.size());
    frame->HexView()->ShowEnd();
    // The peak is read once the capture is in place, so only what copy and export add is measured.
    const long before = PeakMegabytes();

    frame->UpdateCommandStates();
    frame->Action(Command::EditSelectAll)->trigger();
    frame->UpdateCommandStates();
    frame->Action(Command::EditCopy)->trigger();
    // Copy stops at 32768 characters and shows one box about the limit; growth under 16 MB shows
    // it read about what it copied, not the whole 64 MB.
    EXPECT_EQ(QApplication::clipboard()->text().size(), 32768);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_LT(PeakMegabytes() - before, 16) << "a copy of 32 KB read the whole capture";
    boxes.clear();

    const auto file = fx.dir / "dump.txt";
    // Start 0 with an end far beyond 64 MB asks for the whole capture.
    frame->runExportDialog = [](HexDumpExportValues& values) {
        values.copyMode = 0;
        values.options.start = 0;
        values.options.end = 0xFFFFFFF0;
        return true;
    };
    frame->chooseSaveFile = [&](const QString&, const QString&) {
        return QString::fromStdString(file.string());
    };
    // Cancel as soon as the progress window is there: nothing is written.
    QTimer canceller;
    bool progressSeen = false;
    // While ExportHexDump runs, the timer fires every 20 ms and cancels only once the progress
    // dialog exists and has moved past 0, so the cancel reaches an export already under way.
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        if (auto* progress = frame->findChild<QProgressDialog*>(); progress && progress->value() > 0) {
            progressSeen = true;
            progress->cancel();
        }
    });
    canceller.start(20);
    frame->ExportHexDump();
    canceller.stop();
    EXPECT_TRUE(progressSeen);
    // A cancelled export leaves no file and shows no box.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(boxes.empty());

    frame->ExportHexDump();
    ASSERT_TRUE(std::filesystem::exists(file));
    // 64 MB at 16 bytes per line is 4,194,304 lines; at 77 bytes per line the file is 322,961,408
    // bytes, about 308 MB, so growth under 32 MB means the dump was written as it was built.
    const std::size_t lines = 64 * 1024 * 1024 / 16;
    EXPECT_EQ(std::filesystem::file_size(file), lines * 77);
    EXPECT_LT(PeakMegabytes() - before, 32) << "the export was built whole";
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Hexdump saved.");
}

// FakeSerialDevices builds the device and sysfs folders that the port list reads through
// COMPORTS_DEV and COMPORTS_SYS; the USB device is plugged with a vendor and product name for the
// list to show.
TEST_F(MainFrameTest, PortComboListsTheExistingPortsAgainEachTimeItOpens) {
    suite::testing::FakeSerialDevices devices;
    suite::testing::ScopedEnv dev("COMPORTS_DEV", devices.dev().string());
    suite::testing::ScopedEnv sys("COMPORTS_SYS", devices.folders().sys.string());
    devices.plug("ttyUSB0", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FTDI", "FT232R USB UART");
    makeFrame();
    // substr(5) drops the leading "/dev/" of the canonical pty path, which is how the list names
    // devices.
    const QString pts =
        QString::fromStdString(std::filesystem::canonical(fx.pty().slavePath()).string().substr(5));
    auto items = [](QComboBox* combo) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    };
    {
        COptionsSheet sheet(context, *language);
        auto* combo = sheet.Control<QComboBox>(1030);
        // Ports are numbered in the order found: the pty is COM1 and the USB device COM2, shown
        // with vendor and product before its device name.
        EXPECT_EQ(items(combo),
                  QStringList({"COM1 (" + pts + ")", "COM2 \u2014 FTDI FT232R USB UART (ttyUSB0)"}));
        EXPECT_EQ(combo->currentText(), "COM1 (" + pts + ")");

        // Plugged in while the sheet is up: there when the list is opened.
        devices.plug("ttyACM0");
        sheet.show();
        // Clicking opens the list, which rescans the ports, so the ttyACM0 plugged after the sheet
        // was built appears as COM3; the popup is closed again at once.
        QTest::mouseClick(combo, Qt::LeftButton);
        combo->hidePopup();
        EXPECT_EQ(items(combo),
                  QStringList({"COM1 (" + pts + ")", "COM2 \u2014 FTDI FT232R USB UART (ttyUSB0)",
                               "COM3 (ttyACM0)"}));
        // Choosing the third entry and applying stores port number 3.
        combo->setCurrentIndex(2);
        ASSERT_TRUE(sheet.ApplyAll());
        EXPECT_EQ(context.SerialPort, 3);
    }
    // A port set but gone is shown as such, not replaced by another one.
    devices.unplug("ttyACM0");
    // After the device is removed, a new sheet still lists COM3 as not present and keeps it
    // selected, so applying leaves the setting at 3.
    COptionsSheet sheet(context, *language);
    auto* combo = sheet.Control<QComboBox>(1030);
    EXPECT_EQ(items(combo), QStringList({"COM1 (" + pts + ")", "COM2 \u2014 FTDI FT232R USB UART (ttyUSB0)",
                                         "COM3 (not present)"}));
    EXPECT_EQ(combo->currentIndex(), 2);
    ASSERT_TRUE(sheet.ApplyAll());
    EXPECT_EQ(context.SerialPort, 3);
}

TEST_F(MainFrameTest, HangUpShowsConnectionFailureOnceAndThePortReadsClosed) {
    makeFrame();
    openPort();
    // Hanging up the pty makes the port close itself, with one failure box.
    fx.pty().hangUp();
    ASSERT_TRUE(WaitUntil([&] { return !boxes.empty() && !context.port.IsOpen(); }));
    // Both the event thread and the writer must have stopped before the box count is trusted.
    ASSERT_TRUE(
        WaitUntil([&] { return !context.port.EventThreadRunning() && !context.port.WriterRunning(); }));
    // A 700 ms wait that never ends early gives a second box time to appear, if any would.
    WaitUntil([] { return false; }, 700ms);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Error, connection failure!");
    EXPECT_EQ(frame->PortStatusText(), "COM1(115200,N,8,1) Closed");
}

TEST_F(MainFrameTest, ReceivedBytesAreShownCountedAndSavedUnchanged) {
    makeFrame();
    openPort();
    // A NUL between two letters: the text view shows it as a dot, while the store, the counter and
    // the saved file keep all three bytes.
    fx.pty().write(std::string("a\0b", 3));
    ASSERT_TRUE(WaitUntil([&] { return store().Size() == 3; }));
    EXPECT_TRUE(WaitUntil([&] { return shownText() == "a.b"; }));
    EXPECT_EQ(context.rxCount.load(), 3u);
    frame->UpdateCounters();
    EXPECT_EQ(frame->CounterText(ids::kRxCountPane), "Rx 3");

    QString file = QString::fromStdString((fx.dir / "received.xls").string());
    QString proposed;
    // The hook records the name proposed to the user and answers with a file in the test folder.
    frame->chooseSaveFile = [&](const QString& p, const QString&) {
        proposed = p;
        return file;
    };
    ASSERT_TRUE(frame->Document().OnFileSave());
    EXPECT_EQ(proposed, "untitle");
    EXPECT_EQ(fx.dir.readFile("received.xls"), std::string("a\0b", 3));

    // ResetCounter sets the receive count shown in its pane back to 0.
    frame->ResetCounter();
    EXPECT_EQ(frame->CounterText(ids::kRxCountPane), "Rx 0");
}

// With display off, received bytes go only to the store: 8 bytes after "two," and 13 after
// "three", while the view still shows "one,". Turning display on shows all of it at once in the
// order received.
TEST_F(MainFrameTest, DisplayOffStoresQuietlyAndOnShowsEverythingInOrder) {
    makeFrame();
    openPort();
    fx.pty().write("one,");
    ASSERT_TRUE(WaitUntil([&] { return shownText() == "one,"; }));
    frame->SetDisplayData(false);
    fx.pty().write("two,");
    ASSERT_TRUE(WaitUntil([&] { return store().Size() == 8; }));
    fx.pty().write("three");
    ASSERT_TRUE(WaitUntil([&] { return store().Size() == 13; }));
    EXPECT_EQ(shownText(), "one,");
    frame->UpdateCommandStates();
    // Hex format cannot be switched while display is off.
    EXPECT_FALSE(frame->Action(Command::HexFormat)->isEnabled());
    frame->SetDisplayData(true);
    EXPECT_EQ(shownText(), "one,two,three");
}

// With AddCrLf each block is stored followed by CR LF, and with Echo the written "pong" is stored
// once: "ping" plus CR LF is 6 bytes, "pong" plus CR LF brings the store to 12. The counters count
// payload only, 4 sent and 4 received, and the text view shows each CR LF as one line break.
TEST_F(MainFrameTest, AddCrLfFollowsEveryBlockAndEchoesAreStoredOnce) {
    context.SetFlag(sysbit::AddCrLf, true);
    context.SetFlag(sysbit::Echo, true);
    makeFrame();
    openPort();
    fx.pty().write("ping");
    ASSERT_TRUE(WaitUntil([&] { return store().Size() == 6; }));
    EXPECT_EQ(store().Copy(0, 6), "ping\r\n");

    static const char reply[] = "pong";
    context.port.QueueWrite(reply, 4);
    EXPECT_EQ(fx.pty().read(4), "pong");
    ASSERT_TRUE(WaitUntil([&] { return store().Size() == 12; }));
    EXPECT_EQ(store().Copy(0, 12), "ping\r\npong\r\n");
    EXPECT_EQ(context.txCount.load(), 4u);
    EXPECT_EQ(context.rxCount.load(), 4u);
    EXPECT_TRUE(WaitUntil([&] { return shownText() == "ping\npong\n"; }));
}

// Marks at 32767 and 32768 show where copying stops: the last copied character is the L at index
// 32767, so the X and everything after it are discarded.
TEST_F(MainFrameTest, CopyTakesAtMost32KAndSaysSo) {
    makeFrame();
    std::string bytes(40000, 'c');
    bytes[32767] = 'L';
    bytes[32768] = 'X';
    frame->AppendReceived(bytes.data(), bytes.size());
    frame->SetHexDisplay(true);
    frame->SelectAll();
    frame->CopySelection();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text,
              "Max buffer size of clipboard is 32K bytes, redundant data will be discarded.");
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.size(), 32768);
    EXPECT_EQ(copied.back(), QChar('L'));

    boxes.clear();
    // Copying from the text view's own selection is cut at the same limit and says so again.
    frame->SetHexDisplay(false);
    frame->TextView()->SelectAll();
    frame->CopySelection();
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(QApplication::clipboard()->text().size(), 32768);

    // The text view copies what it shows, UTF-8, cut before a character rather than inside one.
    frame->ClearInput();
    std::string euros;
    for (int i = 0; i < 15000; ++i)
        euros += "\xE2\x82\xAC";
    frame->AppendReceived(euros.data(), euros.size());
    ASSERT_TRUE(WaitUntil([&] { return frame->TextView()->ShownLength() == euros.size(); }));
    frame->TextView()->SelectAll();
    frame->CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QString(32768 / 3, QChar(0x20AC)));
}

TEST_F(MainFrameTest, HexDumpExportChecksOffsetsAndWritesTheFile) {
    makeFrame();
    const std::string bytes = "0123456789ABCDEFghij";
    frame->AppendReceived(bytes.data(), bytes.size());
    HexDumpExportValues proposed;
    HexDumpExportValues answer;
    // The hook records what the frame proposes (offsets 0 and 0x10 for the 20-byte capture) and
    // answers with the test's choice.
    frame->runExportDialog = [&](HexDumpExportValues& v) {
        proposed = v;
        v = answer;
        return true;
    };
    // Start 0x10 and end 0x18 at 16 bytes per line: 0x18 is not a multiple of 16, so the export is
    // refused with a box captioned for the export.
    answer.options = {0x10, 0x18, 16, true, true};
    frame->ExportHexDump();
    EXPECT_EQ(proposed.options.start, 0u);
    EXPECT_EQ(proposed.options.end, 0x10u);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Offsets must be multiples of the number of bytes per line.");
    EXPECT_EQ(boxes.last().caption, "Export hexdump");

    boxes.clear();
    // Start and end both 0x10 export the line at 0x10: 'g','h','i','j' give "67 68 69 6A" padded
    // with 36 spaces and ended by CR LF, with both flags off. The chooser answers only when the
    // proposed name is "hexdump.txt".
    answer.options = {0x10, 0x10, 16, false, false};
    const QString file = QString::fromStdString((fx.dir / "hexdump.txt").string());
    frame->chooseSaveFile = [&](const QString& p, const QString&) {
        return p == "hexdump.txt" ? file : QString();
    };
    frame->ExportHexDump();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Hexdump saved.");
    EXPECT_EQ(fx.dir.readFile("hexdump.txt"), "67 68 69 6A" + std::string(36, ' ') + "\r\n");
    // The dialog's choices are kept in the settings file.
    EXPECT_FALSE(context.Flag(sysbit::ExportAddress));
    // A new context on the same settings file shows the choices were written to the file, not only
    // held in memory.
    CAppContext reloaded(fx.settings());
    EXPECT_FALSE(reloaded.Flag(sysbit::ExportChars));
}

TEST_F(MainFrameTest, LanguageSwitchTranslatesThePortStatusAndTitleAtOnce) {
    std::filesystem::create_directories(fx.dir / "Language");
    // The German file translates "Opened", the Tx counter format and the File menu, while
    // English.ini has no strings; both files appear in the language menu, and the switch is stored
    // under [Setting] Language.
    fx.dir.writeFile("Language/German.ini", "[Info]\r\nLanguage=Deutsch\r\n[String]\r\nOpened=Offen\r\n"
                                            "Tx %d=Gesendet %d\r\n&File=&Datei\r\n");
    fx.dir.writeFile("Language/English.ini", "[Info]\r\nLanguage=English\r\n");
    makeFrame();
    openPort();
    EXPECT_EQ(frame->PortStatusText(), "COM1(115200,N,8,1) Opened");
    ASSERT_NE(frame->LanguageMenu(), nullptr);
    EXPECT_EQ(frame->LanguageMenu()->actions().size(), 2);
    frame->SwitchLanguage("Deutsch");
    // At once: the title and the port pane follow the switch.
    EXPECT_EQ(frame->PortStatusText(), "COM1(115200,N,8,1) Offen");
    EXPECT_EQ(frame->windowTitle(), " Quorvex - COM1(115200,N,8,1) Offen");
    EXPECT_EQ(frame->CounterText(ids::kTxCountPane), "Gesendet 0");
    EXPECT_EQ(language->CurrentName(), "Deutsch");
    EXPECT_EQ(suite::Profile(fx.settings()).readString("Setting", "Language"), "Deutsch");
}

} // namespace
