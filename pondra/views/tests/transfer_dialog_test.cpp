#include "pondra/balance_sheet.h"
#include "pondra/big_value_dialog.h"
#include "pondra/testing/balance_sim.h"
#include "pondra/transfer_dialog.h"
#include "session_bus_support.h"
#include "suite/testing/pseudo_terminal.h"
#include "window_test_support.h"

#include <memory>
#include <tuple>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSystemTrayIcon>

using namespace pondra;
using pondra::testing::PrivateSessionBus;
using pondra::testing::RunTriggerCommand;
using pondra::testing::SpinUntil;

namespace {

// The dialog's rules without a display: no filter, no player; the connection is real (balancesim).
class TransferDialogTest : public pondra::testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        sim = std::make_unique<pondra::testing::BalanceSim>(std::vector<std::string>{"--values", "12.5"});
        ASSERT_TRUE(sim->Started()) << "BALANCESIM not set or balancesim did not start";
        devices.Add({"NV-ZE", "SI", sim->InterfaceString()});
        transfer.balance = "NV-ZE";
        transfer.command = "SI";
        transfer.serial = sim->InterfaceString(); // the interface the user set on the interface page
        dialog = std::make_unique<CTransferDlg>(transfer, devices, nullptr);
        dialog->runSheet = [this](CBalanceSheet& sheet) {
            ++sheetRuns;
            sheet.accept();
        };
        // An X11 session, though no player types here.
        dialog->sessionFacts = [] { return SessionFacts{false, true, false, false, ""}; };
    }

    std::unique_ptr<pondra::testing::BalanceSim> sim;
    TransferSettings transfer;
    std::unique_ptr<CTransferDlg> dialog;
    int sheetRuns = 0;
};

template <class T>
T* control(QWidget& page, int id) {
    return page.findChild<T*>(QString::number(id));
}

} // namespace

TEST_F(TransferDialogTest, TrayMenuStatesAndDoubleClick) {
    EXPECT_EQ(dialog->TrayIcon(), 1002);
    for (bool bigView : {false, true}) {
        transfer.bigView = bigView;
        std::unique_ptr<QMenu> menu(dialog->TrayMenu());
        ASSERT_EQ(menu->actions().size(), 3);
        EXPECT_EQ(menu->defaultAction(), menu->actions().front());
        for (QAction* action : menu->actions()) {
            bool isBigDisplay = action->data().toInt() == CommandNumber(Command::ShowBigDisplay);
            EXPECT_EQ(action->isEnabled(), !(isBigDisplay && bigView)) << action->text().toStdString();
        }
    }
    // Double-click runs the first item, start: the sheet runs; with neither a target nor the big display
    // the dialog stays stopped.
    transfer.bigView = false;
    dialog->OnTrayActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(sheetRuns, 1);
    EXPECT_TRUE(dialog->Run().Stopped());
    EXPECT_EQ(dialog->TrayIcon(), 1002);
    EXPECT_FALSE(dialog->IsConnected());
}

TEST_F(TransferDialogTest, BigDisplayOnAndOffRules) {
    // Asked for while the dialog is visible: only switched on, it opens with the next run.
    dialog->show();
    ASSERT_TRUE(dialog->OnCommand(Command::ShowBigDisplay));
    EXPECT_TRUE(transfer.bigView);
    EXPECT_EQ(dialog->BigDisplay(), nullptr);

    ASSERT_TRUE(dialog->OnCommand(Command::TransferStart));
    ASSERT_NE(dialog->BigDisplay(), nullptr);
    EXPECT_FALSE(dialog->Run().Stopped());
    EXPECT_EQ(dialog->TrayIcon(), 1001);
    // It opens beside the dialog, not over it.
    const QRect screen = dialog->screen()->availableGeometry();
    EXPECT_FALSE(dialog->BigDisplay()->frameGeometry().intersects(dialog->frameGeometry()));
    EXPECT_TRUE(screen.contains(dialog->BigDisplay()->frameGeometry()));
    dialog->HandOver("1 12.50");
    EXPECT_EQ(dialog->BigDisplay()->ShownText(), "12.5");

    // With a target the run outlives the display.
    dialog->SetTarget(0x1234);
    dialog->BigDisplay()->close();
    EXPECT_EQ(dialog->BigDisplay(), nullptr);
    EXPECT_FALSE(transfer.bigView);
    EXPECT_FALSE(dialog->Run().Stopped());

    // Without one, closing the display ends the run.
    dialog->SetTarget(0);
    transfer.bigView = true;
    ASSERT_TRUE(dialog->OnCommand(Command::TransferStart));
    ASSERT_NE(dialog->BigDisplay(), nullptr);
    dialog->BigDisplay()->close();
    EXPECT_TRUE(dialog->Run().Stopped());
    EXPECT_EQ(dialog->TrayIcon(), 1002);

    // Hidden dialog (minimised to the tray): the display opens at once, with the decimal comma.
    dialog->hide();
    transfer.decimalFormat = 1;
    ASSERT_TRUE(dialog->OnCommand(Command::ShowBigDisplay));
    ASSERT_NE(dialog->BigDisplay(), nullptr);
    dialog->BigDisplay()->SetValue(12.0);
    EXPECT_EQ(dialog->BigDisplay()->ShownText(), "12,");
    // Stop destroys it without touching the setting.
    dialog->OnCommand(Command::TransferStop);
    EXPECT_EQ(dialog->BigDisplay(), nullptr);
    EXPECT_TRUE(transfer.bigView);
}

TEST_F(TransferDialogTest, SerialInstrumentLostDuringARunStopsItWithOneReport) {
    suite::testing::PseudoTerminal pty;
    std::filesystem::create_symlink(pty.slavePath(), dir / "comports" / "COM2");
    // The user picks COM2 on the interface page: the row that carries port number 2, whatever its place
    // in a list that holds only the ports present.
    dialog->runSheet = [](CBalanceSheet& sheet) {
        auto* list = sheet.Interface().findChild<QComboBox*>("1008");
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->findData(2), 0) << "COM2 is not offered";
        list->setCurrentIndex(list->findData(2));
        sheet.accept();
    };
    dialog->SetTarget(0x1234);
    ASSERT_TRUE(dialog->OnCommand(Command::TransferStart));
    ASSERT_TRUE(dialog->IsConnected());
    ASSERT_FALSE(dialog->Run().Stopped());

    pty.releaseSlave();
    pty.hangUp();
    ASSERT_TRUE(SpinUntil([&] { return !dialog->IsConnected(); }));
    EXPECT_TRUE(dialog->Run().Stopped());
    EXPECT_EQ(dialog->TrayIcon(), 1002);
    SpinUntil([] { return false; }, std::chrono::milliseconds(1500)); // no second box follows
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(TransferDialogTest, SerialPortThatFailsToOpenFallsBackToTcpIpUntilTheInterfacePageStoresAgain) {
    const auto com3 = dir / "comports" / "COM3";
    std::filesystem::create_symlink(dir / "unplugged", com3);
    devices.Find("NV-ZE")->interface = "COM3: baud=9600 parity=N data=8 stop=1";
    transfer.serial = devices.Find("NV-ZE")->interface;
    dialog->SetTarget(0x1234);
    auto startOnce = [&](std::size_t boxesAfter) {
        ASSERT_TRUE(dialog->OnCommand(Command::TransferStart));
        ASSERT_EQ(boxes.shown().size(), boxesAfter);
        if (boxesAfter > 0) {
            // The serial port says why it could not be opened; the TCP/IP fallback has no such line.
            const std::string reason =
                "\nCOM3 points to " + (dir / "unplugged").string() + ", which does not exist.";
            EXPECT_EQ(boxes.last().text, LoadString(17100) + (boxesAfter == 1 ? reason : std::string()));
        }
    };
    startOnce(1);
    EXPECT_EQ(dialog->InterfaceIndex(), 0);
    EXPECT_TRUE(dialog->Run().Stopped());
    EXPECT_EQ(dialog->TrayIcon(), 1002);

    // The adapter is back, but the sheet is cancelled: the stored interface is still TCP/IP, which a
    // serial interface string cannot reach.
    suite::testing::PseudoTerminal pty;
    std::filesystem::remove(com3);
    std::filesystem::create_symlink(pty.slavePath(), com3);
    dialog->runSheet = [](CBalanceSheet& sheet) { sheet.reject(); };
    startOnce(2);
    EXPECT_EQ(dialog->InterfaceIndex(), 0);
    EXPECT_FALSE(dialog->IsConnected());

    // OK stores the interface page again: COM3, and the run starts.
    dialog->runSheet = [](CBalanceSheet& sheet) { sheet.accept(); };
    startOnce(2);
    EXPECT_EQ(dialog->InterfaceIndex(), 3);
    EXPECT_TRUE(dialog->IsConnected());
    EXPECT_FALSE(dialog->Run().Stopped());
    EXPECT_EQ(dialog->TrayIcon(), 1001);
}

TEST_F(TransferDialogTest, InterfaceSetByTheUserSurvivesTheSheetAndStartUsesIt) {
    // The device's own interface is a serial port nobody listens on; the user set TCP/IP to the balance.
    suite::testing::PseudoTerminal silentPort;
    std::filesystem::create_symlink(silentPort.slavePath(), dir / "comports" / "COM2");
    devices.Find("NV-ZE")->interface = "COM2: baud=9600 parity=N data=8 stop=1";
    transfer.serial = sim->InterfaceString();
    {
        CBalanceSheet sheet(transfer, devices, "NV-ZE", nullptr);
        EXPECT_EQ(sheet.Interface().BuiltInterface(), sim->InterfaceString());
    }
    transfer.bigView = true;
    ASSERT_TRUE(dialog->OnCommand(Command::TransferStart));
    EXPECT_EQ(transfer.serial, sim->InterfaceString());
    EXPECT_EQ(dialog->InterfaceIndex(), 0);
    ASSERT_TRUE(dialog->IsConnected());
    ASSERT_NE(dialog->BigDisplay(), nullptr);
    dialog->OnTriggerKey();
    EXPECT_EQ(dialog->BigDisplay()->ShownText(), "12.5"); // the balance over TCP/IP answered
    dialog->OnCommand(Command::TransferStop);

    // Choosing another device on the transfer page does bring that device's interface along.
    devices.Add({"RV-100K", "SIR", "COM2: baud=19200 parity=E data=7 stop=2"});
    CBalanceSheet sheet(transfer, devices, "NV-ZE", nullptr);
    auto* deviceList = control<QComboBox>(sheet.Transfer(), 1010);
    ASSERT_NE(deviceList, nullptr);
    deviceList->setCurrentIndex(1);
    emit deviceList->activated(1);
    EXPECT_EQ(sheet.Interface().BuiltInterface(), "COM2:  baud=19200 parity=E data=7 stop=2");
    EXPECT_TRUE(sheet.ApplyButton().isEnabled());
}

TEST_F(TransferDialogTest, BigDisplayShowsTheWholeTcpIpValue) {
    sim =
        std::make_unique<pondra::testing::BalanceSim>(std::vector<std::string>{"--values", "131.59,136.77"});
    ASSERT_TRUE(sim->Started());
    devices.Find("NV-ZE")->interface = sim->InterfaceString();
    transfer.serial = sim->InterfaceString();
    transfer.bigView = true;
    ASSERT_TRUE(dialog->OnCommand(Command::TransferStart));
    ASSERT_TRUE(dialog->IsConnected());
    ASSERT_NE(dialog->BigDisplay(), nullptr);
    for (const char* shown : {"131.59", "136.77"}) {
        dialog->OnTriggerKey();
        EXPECT_EQ(dialog->BigDisplay()->ShownText(), shown);
    }
}

TEST_F(TransferDialogTest, StartSaysWhenValuesCannotReachTheWindowsAndShowsTheTypingMode) {
    auto label = [&] { return dialog->findChild<QLabel*>("typingMode")->text().toStdString(); };
    ASSERT_NE(dialog->findChild<QLabel*>("typingMode"), nullptr);
    dialog->SetTarget(0x1234);
    ASSERT_TRUE(dialog->OnCommand(Command::TransferStart)); // the fixture's X11 session
    EXPECT_EQ(label(), "Typing: X11");
    EXPECT_FALSE(dialog->findChild<QLabel*>("triggerCommand")->isVisibleTo(dialog.get()));
    dialog->OnCommand(Command::TransferStop);
    dialog->SetTarget(0);

    // A Wayland session with neither an X server nor a way into its windows: told why at Start, no run.
    dialog->sessionFacts = [] { return SessionFacts{true, false, false, false, "GNOME"}; };
    ASSERT_TRUE(dialog->OnCommand(Command::TransferStart));
    EXPECT_EQ(dialog->CurrentTypingMode(), TypingMode::None);
    EXPECT_EQ(label(), "Typing: none");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, LoadString(17156));
    EXPECT_TRUE(dialog->Run().Stopped());
    EXPECT_FALSE(dialog->IsConnected());
    // With the big display on, the run serves the display, after the same word.
    transfer.bigView = true;
    ASSERT_TRUE(dialog->OnCommand(Command::TransferStart));
    EXPECT_EQ(boxes.shown().size(), 1u); // no target could be chosen: typing was not asked for
    EXPECT_FALSE(dialog->Run().Stopped());
    dialog->OnCommand(Command::TransferStop);
    transfer.bigView = false;

    // Through XWayland: it types into X11 programs only, and says so once.
    dialog->sessionFacts = [] { return SessionFacts{true, true, false, false, "sway"}; };
    dialog->SetTarget(0x1234);
    for (int start = 0; start < 2; ++start) {
        ASSERT_TRUE(dialog->OnCommand(Command::TransferStart));
        EXPECT_FALSE(dialog->Run().Stopped());
        dialog->OnCommand(Command::TransferStop);
    }
    EXPECT_EQ(label(), "Typing: X11 through XWayland (X11 programs only)");
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.last().text, LoadString(17157));
}

TEST_F(TransferDialogTest, TriggerCommandMakesTheOpenDialogTransferNow) {
    ASSERT_FALSE(qgetenv("PONDRA_BINARY").isEmpty()) << "PONDRA_BINARY not set";
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.Running()) << "dbus-daemon did not start";
    // No dialog listens yet: the command says so and fails.
    auto [code, said] = RunTriggerCommand();
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.find("no Pondra has its transfer dialog open"), std::string::npos) << said;

    ASSERT_TRUE(dialog->ListenForTriggerCommand());
    transfer.bigView = true;
    ASSERT_TRUE(dialog->OnCommand(Command::TransferStart));
    ASSERT_NE(dialog->BigDisplay(), nullptr);
    const int handOvers = dialog->HandOvers();
    std::tie(code, said) = RunTriggerCommand();
    EXPECT_EQ(code, 0) << said;
    ASSERT_TRUE(SpinUntil([&] { return dialog->HandOvers() > handOvers; }));
    EXPECT_EQ(dialog->TriggerKeys(), 1);
    EXPECT_EQ(dialog->BigDisplay()->ShownText(), "12.5");

    // Closed, the dialog no longer answers.
    dialog->done(QDialog::Rejected);
    std::tie(code, said) = RunTriggerCommand();
    EXPECT_EQ(code, 1) << said;
}

TEST_F(TransferDialogTest, SettingsStepsRunEvenWhenTheSheetIsCancelled) {
    transfer.timerM = 1;
    transfer.timerS = 5;
    dialog->runSheet = [](CBalanceSheet& sheet) { sheet.reject(); };
    transfer.balance = "RV-100K"; // as read from the store
    dialog->RunSettings();
    EXPECT_EQ(dialog->DeviceType(), "RV-100K");
}

TEST_F(TransferDialogTest, SheetPagesEnableRulesValidationAndApply) {
    devices.Add({"RV-100K", "SIR", "COM2: baud=19200 parity=E data=7 stop=2"});
    transfer.balance = "RV-100K";
    CBalanceSheet sheet(transfer, devices, "RV-100K", nullptr);
    EXPECT_EQ(sheet.windowTitle(), Resources().String(15000));
    ASSERT_EQ(sheet.Tabs().count(), 3);
    EXPECT_EQ(sheet.Tabs().widget(0), &sheet.Measure());
    EXPECT_EQ(sheet.Tabs().widget(1), &sheet.Transfer());
    EXPECT_EQ(sheet.Tabs().widget(2), &sheet.Interface());
    EXPECT_FALSE(sheet.ApplyButton().isEnabled());

    // What is typed: each switch enables its controls; typing a macro does not enable Apply.
    QWidget& measure = sheet.Measure();
    EXPECT_TRUE(control<QRadioButton>(measure, 1046)->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(measure, 1044)->isEnabled());
    control<QLineEdit>(measure, 1048)->setText("{TAB}");
    EXPECT_FALSE(sheet.ApplyButton().isEnabled());
    control<QCheckBox>(measure, 1036)->click();
    EXPECT_TRUE(control<QLineEdit>(measure, 1044)->isEnabled());
    EXPECT_TRUE(control<QPushButton>(measure, 1045)->isEnabled());
    EXPECT_TRUE(sheet.ApplyButton().isEnabled());
    control<QCheckBox>(measure, 1040)->click();
    EXPECT_FALSE(control<QRadioButton>(measure, 1047)->isEnabled());
    sheet.Measure().recordMacro = [](QString& text) {
        text = "{ENTER}{ENTER}";
        return true;
    };
    control<QPushButton>(measure, 1045)->click();
    EXPECT_EQ(control<QLineEdit>(measure, 1044)->text(), "{ENTER}{ENTER}");

    // Transfer page: the device type is selected and applied; the interface page keeps the stored one.
    QWidget& page = sheet.Transfer();
    EXPECT_EQ(control<QComboBox>(page, 1010)->currentText(), "RV-100K");
    EXPECT_EQ(control<QLineEdit>(page, 1009)->text(), "SIR");
    EXPECT_EQ(sheet.Interface().BuiltInterface(), sim->InterfaceString());
    EXPECT_TRUE(control<QComboBox>(page, 1015)->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(page, 1007)->isEnabled());
    control<QRadioButton>(page, 1014)->click();
    EXPECT_FALSE(control<QComboBox>(page, 1015)->isEnabled());
    EXPECT_TRUE(control<QLineEdit>(page, 1007)->isEnabled());

    // Interval mode without an interval: 17103, nothing stored, the sheet stays open.
    for (int id : {1005, 1006, 1007})
        control<QLineEdit>(page, id)->setText("0");
    sheet.show();
    sheet.accept();
    EXPECT_EQ(boxes.last().text, LoadString(17103));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.Tabs().currentWidget(), &sheet.Transfer());
    EXPECT_EQ(transfer.triggerMode, 0);
    // Hours beyond 100: the range message.
    control<QLineEdit>(page, 1005)->setText("101");
    sheet.accept();
    EXPECT_EQ(boxes.last().text, "Please enter an integer between 0 and 100.");

    control<QLineEdit>(page, 1005)->setText("2");
    control<QLineEdit>(page, 1009)->setText("S{ESC}");
    sheet.accept();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(transfer.triggerMode, 1);
    EXPECT_EQ(transfer.timerH, 2);
    EXPECT_EQ(transfer.IntervalSeconds(), 7200);
    EXPECT_EQ(transfer.command, "S{ESC}");
    EXPECT_EQ(devices.Find("RV-100K")->command, "SIR"); // the page's command is its own
    EXPECT_EQ(transfer.balance, "RV-100K");
    EXPECT_EQ(transfer.serial, sim->InterfaceString());
    EXPECT_TRUE(transfer.macro[0]);
    EXPECT_EQ(transfer.macroString[0], "{ENTER}{ENTER}");
    EXPECT_EQ(transfer.macroString[1], "{TAB}");
    EXPECT_FALSE(transfer.value);
}
