// The transfer end to end on a real X display: balancesim over TCP/IP and a pseudo-terminal, the trigger
// key library, the keystroke player and xterm as the application in front.
#include "pondra/big_value_dialog.h"
#include "pondra/macro_record_dialog.h"
#include "pondra/main_frame.h"
#include "suite/qt_message_box.h"
#include "transfer_x11_support.h"

#include <optional>

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

using namespace pondra;
using namespace pondra::testing;

namespace {

class TransferX11 : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!OnXcb())
            GTEST_SKIP() << "needs an X display";
        player = CX11KeyPlayer::Open();
        ASSERT_TRUE(player);
        // One window manager for the whole suite: one started again right after another ended does not
        // take over the windows reliably, and the next test then cannot bring the terminal to the front.
        if (!wm)
            wm = std::make_unique<WindowManager>(player->Display());
        sim = std::make_unique<BalanceSim>(std::vector<std::string>{"--values", "12.5"});
        ASSERT_TRUE(sim->Started()) << "BALANCESIM not set or balancesim did not start";
        device = devices.Add({"NV-ZE", "SI", sim->InterfaceString()});
        transfer.balance = "NV-ZE";
        transfer.command = "SI";
        transfer.serial = sim->InterfaceString(); // the interface the user set on the interface page
        dialog = std::make_unique<CTransferDlg>(transfer, devices, player.get());
        dialog->runSheet = [this](CBalanceSheet& sheet) {
            ++sheetRuns;
            sheet.accept();
        };
        ASSERT_TRUE(dialog->Initialise());
        dialog->show();
        terminal = std::make_unique<CatTerminal>(dir / "typed.txt", "Transfer target");
        ASSERT_NE(terminal->Window(), 0u);
    }
    void TearDown() override {
        if (dialog)
            dialog->done(QDialog::Rejected);
        dialog.reset();
        terminal.reset();
        WindowTest::TearDown();
    }

    // Starts a run with the current settings, the terminal in front.
    void start() {
        ASSERT_TRUE(dialog->OnCommand(Command::TransferStart));
        ASSERT_FALSE(dialog->Run().Stopped());
        ASSERT_EQ(dialog->TrayIcon(), 1001);
        ASSERT_TRUE(terminal->Activate());
    }
    // Presses F2 through XTest and waits until its reply has been handed over.
    void pressTrigger() {
        int before = dialog->HandOvers();
        ASSERT_TRUE(Xdotool({"key", "F2"}));
        ASSERT_TRUE(SpinUntil([&] { return dialog->HandOvers() > before; })) << "no reply handed over";
    }
    // Waits until the terminal's file has grown by exactly `text`.
    ::testing::AssertionResult typed(const std::string& before, const std::string& text) {
        std::string expected = before + text;
        SpinUntil(
            [&] { return terminal->Content().size() >= expected.size() && !player->Player().IsBusy(); });
        SpinUntil([] { return false; }, std::chrono::milliseconds(150)); // anything extra would show now
        std::string content = terminal->Content();
        if (content == expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "file holds \"" << content << "\", expected \"" << expected << "\"";
    }

    std::unique_ptr<CX11KeyPlayer> player;
    static void TearDownTestSuite() { wm.reset(); }

    static inline std::unique_ptr<WindowManager> wm;
    std::unique_ptr<BalanceSim> sim;
    CDeviceRegistry::Device device;
    TransferSettings transfer;
    std::unique_ptr<CTransferDlg> dialog;
    std::unique_ptr<CatTerminal> terminal;
    int sheetRuns = 0;
};

TEST_F(TransferX11, FinderChoosesTheTerminalAndF2TypesEachComposition) {
    ASSERT_TRUE(DragFinderTo(*dialog, terminal->Window()));
    EXPECT_EQ(dialog->TargetTitle(), "Transfer target");
    Screenshot("transfer_dialog_target.png");

    struct Case {
        const char* name;
        std::function<void(TransferSettings&)> set;
        std::function<std::string()> text; // what the terminal receives
    };
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    const QString todayUs = QDate::currentDate().toString("MM/dd/yyyy");
    const Case cases[] = {
        {"defaults: the value alone", [](TransferSettings&) {}, [] { return std::string("12.50"); }},
        {"decimal comma, tab, unit, enter",
         [](TransferSettings& s) {
             s.decimalFormat = 1;
             s.unit = true;
             s.macro = {true, true, false, false};
             s.macroString = {"{TAB}", "{ENTER}", "", ""};
         },
         [] { return std::string("12,50\tHA\n"); }},
        {"date day first, macro 4 enter",
         [](TransferSettings& s) {
             s.value = false;
             s.date = true;
             s.macro = {false, false, false, true};
             s.macroString = {"", "", "", "{ENTER}"};
         },
         [&] { return today.toStdString() + "\n"; }},
        {"date month first",
         [](TransferSettings& s) {
             s.value = false;
             s.date = true;
             s.dateFormat = 1;
         },
         [&] { return todayUs.toStdString(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferSettings fresh;
        fresh.balance = transfer.balance;
        fresh.command = transfer.command;
        fresh.serial = transfer.serial;
        transfer = fresh;
        c.set(transfer);
        start();
        std::string before = terminal->Content();
        pressTrigger();
        EXPECT_EQ(dialog->LastRefusal(), TransferRefusal::NotRefused);
        EXPECT_TRUE(typed(before, c.text()));
        dialog->OnCommand(Command::TransferStop);
    }

    // Time: 24-hour and 12-hour clock, read when typed.
    for (int format : {0, 1}) {
        transfer = TransferSettings{};
        transfer.balance = "NV-ZE";
        transfer.command = "SI";
        transfer.serial = sim->InterfaceString();
        transfer.value = false;
        transfer.time = true;
        transfer.timeFormat = format;
        transfer.macro = {false, false, false, true};
        transfer.macroString = {"", "", "", "{ENTER}"};
        start();
        std::string before = terminal->Content();
        pressTrigger();
        // The line is complete when its Enter has arrived.
        ASSERT_TRUE(SpinUntil([&] {
            return terminal->Content().size() > before.size() && terminal->Content().back() == '\n';
        }));
        std::string line = terminal->Content().substr(before.size());
        QRegularExpression pattern(format == 0 ? "^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d\n$"
                                               : "^(0\\d|1[0-2]):[0-5]\\d:[0-5]\\d (AM|PM)\n$");
        EXPECT_TRUE(pattern.match(QString::fromStdString(line)).hasMatch()) << line;
        dialog->OnCommand(Command::TransferStop);
    }
    EXPECT_EQ(terminal->Content().find('\x1b'), std::string::npos) << "F2 reached the terminal";
}

TEST_F(TransferX11, NothingTypedWhileAnotherWindowIsInFrontOrThePlayerIsBusy) {
    ASSERT_TRUE(DragFinderTo(*dialog, terminal->Window()));
    start();

    // The transfer dialog in front instead of the terminal.
    ASSERT_TRUE(Xdotool({"windowactivate", "--sync", QString::number(dialog->winId())}));
    std::string before = terminal->Content();
    pressTrigger();
    EXPECT_EQ(dialog->LastRefusal(), TransferRefusal::TargetNotInFront);

    // Back in front, the player still typing a long string: a reply arriving now is dropped, not queued.
    ASSERT_TRUE(terminal->Activate());
    const std::string filler(600, 'x');
    ASSERT_EQ(player->Player().Play(filler), CKeyStringPlayer::Started);
    dialog->HandOver("1 12.50");
    EXPECT_EQ(dialog->LastRefusal(), TransferRefusal::PlayerBusy);
    EXPECT_TRUE(typed(before, filler));

    // A vanished target (and no big display): the trigger key is ignored, nothing is asked or typed.
    dialog->SetTarget(0x7ffffff0);
    int triggers = dialog->TriggerKeys();
    int handOvers = dialog->HandOvers();
    ASSERT_TRUE(Xdotool({"key", "F2"}));
    ASSERT_TRUE(SpinUntil([&] { return dialog->TriggerKeys() > triggers; }));
    EXPECT_EQ(dialog->HandOvers(), handOvers);
    dialog->HandOver("1 12.50"); // even a reply arriving now
    EXPECT_EQ(dialog->LastRefusal(), TransferRefusal::NoTarget);
    EXPECT_TRUE(typed(before, filler));
}

TEST_F(TransferX11, IntervalModeTypesEachSecondAndSwallowsTheTriggerKey) {
    ASSERT_TRUE(DragFinderTo(*dialog, terminal->Window()));
    transfer.triggerMode = TransferSettings::kTriggerByInterval;
    transfer.timerS = 59; // no interval request during the trigger check
    start();
    int triggers = dialog->TriggerKeys();
    ASSERT_TRUE(Xdotool({"key", "F2"}));
    ASSERT_TRUE(SpinUntil([&] { return dialog->TriggerKeys() > triggers; }));
    EXPECT_EQ(dialog->Requests(), 0);
    EXPECT_EQ(terminal->Content(), "");
    dialog->OnCommand(Command::TransferStop);

    transfer.timerS = 1;
    start();
    ASSERT_TRUE(SpinUntil([&] { return terminal->Content().size() >= 15; }, std::chrono::seconds(12)));
    dialog->OnCommand(Command::TransferStop);
    SpinUntil([&] { return !player->Player().IsBusy(); });
    std::string content = terminal->Content();
    EXPECT_EQ(content.substr(0, 15), "12.5012.5012.50");
    EXPECT_GE(dialog->Requests(), 3);
}

// Every character the balance sends, and every character of a macro, arrives as itself, over TCP/IP
// and on the serial line; the value is the whole field a series stores.
TEST_F(TransferX11, EveryCharacterArrivesAsItselfOverTcpIpAndSerial) {
    ASSERT_TRUE(DragFinderTo(*dialog, terminal->Window()));
    const std::string symbols = " \xC2\xB5\xC2\xB0\xC2\xB3\xC2\xB2\xC2\xB1\xE2\x82\xAC "
                                "\xE4\xB8\xAD\xE6\x96\x87 \xC3\x84\xC3\x96\xC3\x9C\xC3\x9F";
    struct Case {
        std::vector<std::string> simArguments;
        bool serial;
        std::string macro; // typed after the value
        std::string typed;
    };
    const Case cases[] = {
        // TCP/IP: six places, the last digit included.
        {{"--values", "131.59,136.77"}, false, "{ENTER}", "131.59\n"},
        {{"--values", "131.59,136.77"},
         false,
         " \xC2\xB0"
         "C \xC2\xB5g{ENTER}",
         "131.59 \xC2\xB0"
         "C \xC2\xB5g\n"},
        {{"--values", "131.59"}, false, symbols + "{TAB}", "131.59" + symbols + "\t"},
        {{"--reply", "1\xC2\xB5\xC2\xB0"}, false, "{TAB}HA{ENTER}", "\xC2\xB5\xC2\xB0\tHA\n"},
        {{"--reply", "1g/cm\xC2\xB3"}, false, "", "g/cm\xC2\xB3"},
        {{"--reply", "1\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97"},
         false,
         "",
         "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97"},
        // Serial: the frame's five places.
        {{"--values", "7.25"}, true, symbols + "{ENTER}", "7.25" + symbols + "\n"},
        {{"--reply", "1\xC2\xB5\xC2\xB0\xC2\xB3"}, true, "", "\xC2\xB5\xC2\xB0\xC2\xB3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::optional<BalanceSim> balance;
        if (c.serial) {
            std::filesystem::remove(dir / "comports" / "COM3");
            balance.emplace(c.simArguments, dir / "comports" / "COM3");
            device->interface = "COM3: baud=9600 parity=N data=8 stop=1";
        } else {
            balance.emplace(c.simArguments);
            device->interface = balance->InterfaceString();
        }
        transfer.serial = device->interface; // the interface page keeps what was set before
        ASSERT_TRUE(balance->Started());
        transfer.macro = {!c.macro.empty(), false, false, false};
        transfer.macroString = {c.macro, "", "", ""};
        start();
        std::string before = terminal->Content();
        pressTrigger();
        EXPECT_TRUE(typed(before, c.typed));
        dialog->OnCommand(Command::TransferStop);
    }
}

// Where a window stands among the screen's top-level windows (its window manager frame), bottom first.
int StackingIndex(_XDisplay* display, x11::WindowId window) {
    Window root = DefaultRootWindow(display);
    Window current = window;
    for (;;) { // up to the root's child: the frame
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, current, &rootReturn, &parent, &children, &count))
            return -1;
        if (children)
            XFree(children);
        if (parent == root)
            break;
        current = parent;
    }
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return -1;
    int index = -1;
    for (unsigned i = 0; i < count; ++i) {
        if (children[i] == current)
            index = static_cast<int>(i);
    }
    if (children)
        XFree(children);
    return index;
}

// A failed connect on Start while another program is in front: the box stands above the dialog (which
// stays on top), has the keyboard, and Enter or Escape closes it.
TEST_F(TransferX11, MessageOfAFailedConnectShowsAboveTheDialogAndTakesTheKeyboard) {
    suite::QtMessageBox realBoxes;
    suite::ScopedMessageBoxService useRealBoxes{realBoxes};
    device->interface = "TCP/IP: 127.0.0.1:1"; // nothing listens there
    transfer.serial = device->interface;
    dialog->SetTarget(terminal->Window());
    for (const char* key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(terminal->Activate());
        ASSERT_TRUE(SpinUntil([&] { return QApplication::activeWindow() == nullptr; }));
        bool seen = false;
        bool above = false;
        bool active = false;
        bool closedByKey = false;
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QMessageBox* box = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* candidate = qobject_cast<QMessageBox*>(window); candidate && candidate->isVisible())
                    box = candidate;
            }
            if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
                return;
            watch.stop();
            seen = true;
            // Give the window manager its moment, then look as the user would.
            SpinUntil([&] { return box->isActiveWindow(); }, std::chrono::seconds(3));
            XSync(player->Display(), False);
            above = StackingIndex(player->Display(), box->winId()) >
                    StackingIndex(player->Display(), dialog->winId());
            active = box->isActiveWindow();
            Screenshot(std::string("transfer_connect_failed_") + key + ".png");
            Xdotool({"key", key});
            closedByKey = SpinUntil([&] { return !box->isVisible(); }, std::chrono::seconds(3));
            if (!closedByKey)
                box->done(QMessageBox::Ok); // keep the test from hanging in the box
        });
        watch.start();
        dialog->OnCommand(Command::TransferStart);
        EXPECT_TRUE(seen);
        EXPECT_TRUE(above) << "the box is under the transfer dialog";
        EXPECT_TRUE(active) << "the box does not have the keyboard";
        EXPECT_TRUE(closedByKey) << key << " did not close the box";
        EXPECT_FALSE(dialog->IsConnected());
    }
}

TEST_F(TransferX11, KeyNotationInAReplyIsTypedLiterally) {
    ASSERT_TRUE(DragFinderTo(*dialog, terminal->Window()));
    // The value field is the characters after the sign; the unit of "NV-ZE" is "HA".
    struct Case {
        const char* reply;
        const char* typed;
    };
    transfer.unit = true;
    for (Case c : {Case{"1%{F4}", "%{F4}HA"}, Case{"1^c~+(", "^c~+(HA"}, Case{"1{ENTE", "{ENTEHA"},
                   Case{"1+%a~)", "+%a~)HA"}}) {
        SCOPED_TRACE(c.reply);
        BalanceSim odd({"--reply", c.reply});
        ASSERT_TRUE(odd.Started());
        device->interface = odd.InterfaceString();
        transfer.serial = device->interface; // the interface page keeps what was set before
        start();
        std::string before = terminal->Content();
        pressTrigger();
        EXPECT_TRUE(typed(before, c.typed));
        dialog->OnCommand(Command::TransferStop);
    }
}

TEST_F(TransferX11, SerialInstrumentOnAPseudoTerminal) {
    BalanceSim serialSim({"--values", "7.25"}, dir / "comports" / "COM3");
    ASSERT_TRUE(serialSim.Started());
    device->interface = "COM3: baud=9600 parity=N data=8 stop=1";
    transfer.serial = device->interface;
    ASSERT_TRUE(DragFinderTo(*dialog, terminal->Window()));
    transfer.macro = {true, false, false, false};
    start();
    EXPECT_TRUE(dialog->IsConnected());
    std::string before = terminal->Content();
    pressTrigger();
    // On the serial line the reply is the sign, five places and CR.
    EXPECT_TRUE(typed(before, "7.25\n"));
}

TEST_F(TransferX11, BigValueWindowShowsTheReading) {
    transfer.bigView = true;
    transfer.decimalFormat = 1;
    ASSERT_TRUE(dialog->OnCommand(Command::TransferStart));
    ASSERT_NE(dialog->BigDisplay(), nullptr);
    EXPECT_FALSE(dialog->Run().Stopped()); // no target, but the big display keeps the run going
    dialog->BigDisplay()->resize(640, 200);
    dialog->BigDisplay()->move(40, 360);
    pressTrigger();
    EXPECT_EQ(dialog->BigDisplay()->ShownText(), "12,5");
    EXPECT_EQ(dialog->BigDisplay()->ShownUnit(), "HA");
    SpinUntil([] { return false; }, std::chrono::milliseconds(300));
    Screenshot("transfer_big_value.png");
    // Closing it without a target ends the run.
    dialog->BigDisplay()->close();
    EXPECT_TRUE(dialog->Run().Stopped());
    EXPECT_FALSE(transfer.bigView);
    EXPECT_EQ(dialog->TrayIcon(), 1002);
}

TEST_F(TransferX11, MacroRecorderOnTheActiveLayout) {
    struct Case {
        QStringList keys; // xdotool key names
        const char* text = nullptr;
        bool full = false;
    };
    QStringList many;
    for (int i = 0; i < 63; ++i)
        many << "a";
    QStringList overflow = many;
    overflow << "b";
    const Case cases[] = {
        {{"shift+1", "shift+comma", "shift+period", "a", "shift+b", "Tab", "Return", "Escape", "BackSpace"},
         "'1;:aB{TAB}{ENTER}{ESC}",
         false},
        {{"ctrl+Home", "Page_Up", "Left", "Down", "bracketleft", "space", "BackSpace"},
         "^{HOME}{PgUp}{LEFT}{DOWN} ",
         false},
        {overflow, nullptr, true},
    };
    for (const Case& c : cases) {
        CMacroRecordDlg recorder(&player->Layout(), dialog.get());
        recorder.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&recorder));
        ASSERT_TRUE(Xdotool({"windowactivate", "--sync", QString::number(recorder.winId())}));
        SpinUntil([&] { return recorder.isActiveWindow(); });
        QStringList arguments{"key", "--delay", "5"};
        arguments << c.keys;
        int boxesBefore = static_cast<int>(boxes.shown().size());
        ASSERT_TRUE(Xdotool(arguments));
        ASSERT_TRUE(SpinUntil([&] {
            return recorder.result() == QDialog::Accepted && !recorder.isVisible();
        })) << recorder.Text().toStdString();
        if (c.full) {
            EXPECT_EQ(recorder.Text().toStdString(), std::string(63, 'a'));
            ASSERT_EQ(static_cast<int>(boxes.shown().size()), boxesBefore + 1);
            EXPECT_EQ(boxes.last().text, LoadString(17104));
        } else {
            EXPECT_EQ(recorder.Text().toStdString(), c.text);
        }
    }
}

} // namespace

namespace {

TEST_F(TransferX11, MainFrameReadsEverySettingAndWritesItBack) {
    dialog->done(QDialog::Rejected); // the frame opens its own
    dialog.reset();
    settings.WriteInt("TimerS", 7);
    settings.WriteString("Makro3String", "{TAB}");
    settings.WriteString("Serial", QString::fromStdString(sim->InterfaceString()));
    CMainFrame frame(devices, settings, CMainFrame::Services{});
    ASSERT_NE(frame.KeyPlayer(), nullptr);
    ASSERT_TRUE(frame.StateOf(Command::Transfer).enabled);
    bool ran = false;
    frame.transferDialogCreated = [&](CTransferDlg& shown) {
        shown.runSheet = [](CBalanceSheet& sheet) {
            if (auto* unit = sheet.Measure().findChild<QCheckBox*>("1041"))
                unit->click();
            sheet.accept();
        };
        QTimer::singleShot(0, &shown, [&ran, &shown] {
            ran = shown.isVisible();
            shown.RunSettings();
            shown.reject();
        });
    };
    ASSERT_TRUE(frame.Dispatch(Command::Transfer));
    EXPECT_TRUE(ran);
    EXPECT_EQ(settings.ReadInt("Unit"), 1);
    EXPECT_EQ(settings.ReadInt("TimerS"), 7);
    EXPECT_EQ(settings.ReadString("Makro3String"), "{TAB}");
    EXPECT_EQ(settings.ReadString("Makro1String"), "{ENTER}");
    EXPECT_EQ(settings.ReadString("Serial").toStdString(), sim->InterfaceString());
    EXPECT_EQ(settings.ReadString("Balance"), "NV-ZE");
    frame.NewSeries();
    EXPECT_FALSE(frame.StateOf(Command::Transfer).enabled);
}

} // namespace

// Over a window that has no icon, over the bare desktop and over the dialog itself the finder leaves no
// target, though the terminal was chosen before.
TEST_F(TransferX11, FinderOverAWindowWithoutIconOrOverItselfLeavesNoTarget) {
    // A window without an icon. The window manager here gives every window it manages an icon of its
    // own, so the window is one it leaves alone (as menus and docks are); on top of every managed window,
    // whatever an earlier test left on the screen.
    Display* display = player->Display();
    XSetWindowAttributes unmanaged{};
    unmanaged.override_redirect = True;
    unmanaged.background_pixel = 0xffffff;
    Window bare = XCreateWindow(display, DefaultRootWindow(display), 700, 560, 240, 160, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &unmanaged);
    XStoreName(display, bare, "Without an icon");
    XMapRaised(display, bare);
    XSync(display, False);
    ASSERT_TRUE(SpinUntil([&] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, bare, &attributes) && attributes.map_state == IsViewable;
    }));
    auto* finder = dialog->findChild<QLabel*>("1003");
    QPoint start = finder->mapToGlobal(finder->rect().center());
    auto press = [&] {
        Xdotool({"mousemove", "--sync", QString::number(start.x()), QString::number(start.y())});
        Xdotool({"mousedown", "1"});
        return SpinUntil([&] { return dialog->FinderActive(); });
    };
    auto release = [&] {
        Xdotool({"mouseup", "1"});
        return SpinUntil([&] { return !dialog->FinderActive(); });
    };
    struct Place {
        const char* name = nullptr;
        QStringList move; // xdotool mousemove arguments
    };
    const Place places[] = {
        {"a window without an icon", {"--sync", "--window", QString::number(bare), "100", "60"}},
        {"the bare desktop", {"--sync", "1260", "1000"}},
        {"the dialog itself", {"--sync", QString::number(start.x() - 20), QString::number(start.y())}},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        ASSERT_TRUE(DragFinderTo(*dialog, terminal->Window()));
        ASSERT_EQ(dialog->TargetTitle(), "Transfer target");
        ASSERT_TRUE(press());
        Xdotool(QStringList{"mousemove"} << place.move);
        EXPECT_TRUE(SpinUntil([&] { return dialog->Target() == 0; })) << "the terminal stayed the target";
        EXPECT_EQ(dialog->TargetTitle(), "");
        ASSERT_TRUE(release());
        EXPECT_EQ(dialog->Target(), 0u);
    }
    XDestroyWindow(display, bare);
    XSync(display, False);
}

// Where the tray icon stands on the screen once a tray has embedded it: Qt keeps the icon window's own
// origin (0,0) as its geometry after the tray has adopted it, so the server is asked.
std::optional<QPoint> EmbeddedTrayIconCentre(_XDisplay* display) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qstrcmp(window->metaObject()->className(), "QSystemTrayIconSys") != 0 || !window->isVisible())
            continue;
        Window root = DefaultRootWindow(display);
        Window parent = 0;
        Window rootReturn = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window->winId(), &rootReturn, &parent, &children, &count))
            return std::nullopt;
        if (children)
            XFree(children);
        if (parent == root)
            return std::nullopt; // not embedded yet
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window->winId(), &attributes);
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window->winId(), root, attributes.width / 2, attributes.height / 2, &x,
                              &y, &child);
        return QPoint(x, y);
    }
    return std::nullopt;
}

// The tray menu, the icon's tip and its double-click while the main frame runs the dialog modally,
// through a real tray on the display.
TEST_F(TransferX11, TrayIconMenuAnswersWhileTheDialogRuns) {
    dialog->done(QDialog::Rejected); // the frame opens its own, modally
    dialog.reset();
    QProcess tray;
    tray.start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "96",
                          "--height", "32", "--SetDockType", "true"});
    if (!tray.waitForStarted(5000))
        GTEST_SKIP() << "needs trayer, a system tray for X";
    ASSERT_TRUE(SpinUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); })) << "no tray came up";
    settings.WriteInt("BigView", 1);
    settings.WriteString("Balance", "NV-ZE");
    settings.WriteString("Command", "SI");
    settings.WriteString("Serial", QString::fromStdString(sim->InterfaceString()));
    CMainFrame frame(devices, settings, CMainFrame::Services{});
    frame.showMaximized();
    bool menuShown = false;
    std::optional<bool> bigDisplayEnabled;
    QString stoppedTip;
    QString runningTip;
    int iconAfterDoubleClick = 0;
    frame.transferDialogCreated = [&](CTransferDlg& shown) {
        shown.runSheet = [](CBalanceSheet& sheet) { sheet.accept(); };
        QTimer::singleShot(0, &shown, [&] {
            // Qt may take the icon out and embed it again as the tray settles: the place must hold.
            std::optional<QPoint> at;
            SpinUntil(
                [&] {
                    std::optional<QPoint> before = EmbeddedTrayIconCentre(player->Display());
                    SpinUntil([] { return false; }, std::chrono::milliseconds(500));
                    at = EmbeddedTrayIconCentre(player->Display());
                    return before && at == before;
                },
                std::chrono::seconds(15));
            if (!at) {
                shown.reject();
                return;
            }
            const QString x = QString::number(at->x());
            const QString y = QString::number(at->y());
            // The pointer comes from elsewhere and rests on the icon, as a hand brings it.
            auto tipShown = [&] {
                QToolTip::hideText();
                Xdotool({"mousemove", "--sync", "600", "600"});
                SpinUntil([] { return false; }, std::chrono::milliseconds(300));
                Xdotool({"mousemove", "--sync", x, QString::number(at->y() - 2)});
                Xdotool({"mousemove", "--sync", x, y});
                SpinUntil([] { return QToolTip::isVisible() && !QToolTip::text().isEmpty(); },
                          std::chrono::seconds(5));
                return QToolTip::isVisible() ? QToolTip::text() : QString();
            };
            stoppedTip = tipShown();
            Xdotool({"click", "3"});
            menuShown = SpinUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); });
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                SpinUntil([] { return false; }, std::chrono::milliseconds(200));
                Screenshot("tray-menu.png");
                for (QAction* action : menu->actions())
                    if (action->data().toInt() == CommandNumber(Command::ShowBigDisplay))
                        bigDisplayEnabled = action->isEnabled();
                menu->close();
            }
            // A double-click runs the menu's first command, start: with the big display on, the run goes
            // and the icon and its tip turn to the running state.
            QToolTip::hideText();
            Xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
            if (SpinUntil([&] { return !shown.Run().Stopped(); }, std::chrono::seconds(5)))
                iconAfterDoubleClick = shown.TrayIcon();
            runningTip = tipShown();
            shown.OnCommand(Command::TransferStop);
            shown.reject();
        });
    };
    ASSERT_TRUE(frame.Dispatch(Command::Transfer));
    EXPECT_TRUE(menuShown) << "right-clicking the tray icon opened no menu";
    EXPECT_EQ(bigDisplayEnabled, false) << "the big display command is greyed while BigView is on";
    EXPECT_EQ(stoppedTip, Resources().String(1002));
    EXPECT_EQ(iconAfterDoubleClick, 1001) << "a double-click did not start the run";
    EXPECT_EQ(runningTip, Resources().String(1001));
    tray.kill();
    tray.waitForFinished();
}
