/*
 * Drives whole series windows, each a CChildFrame on a CVoskBCDoc, against a balance simulator, a
 * pseudo-terminal or addresses nothing answers. It checks what the grid, big view, chart, tabs,
 * settings form and recorded message boxes show. OpenSeries registers the device and writes it as
 * the "Balance" setting before it creates the document, then hands the document to the frame as a
 * raw pointer that the tests never delete. Connect is offered only on the data tab, so every
 * collecting test calls ShowTab(1) first. The fixture's boxes record each message and can script
 * the next answer.
 */
#include "pondra/balance_sheet.h"
#include "pondra/big_view.h"
#include "pondra/device_form.h"
#include "pondra/real_time_chart.h"
#include "pondra/resource_ui.h"
#include "pondra/series_document.h"
#include "pondra/series_form_view.h"
#include "pondra/series_frame.h"
#include "pondra/series_grid_view.h"
#include "pondra/testing/balance_sim.h"
#include "suite/testing/fake_serial_devices.h"
#include "suite/testing/pseudo_terminal.h"
#include "transfer_settings.h"
#include "window_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace pondra;
using pondra::testing::SpinUntil;

namespace {

class SeriesWindow : public pondra::testing::WindowTest {
protected:
    // A series window whose device reaches the simulator.
    std::unique_ptr<CChildFrame> OpenSeries(const std::string& interfaceString,
                                            const std::string& name = "NV-ZE") {
        // The device must be registered, and the setting written, before the document is
        // constructed, so both are in place when OnNewDocument runs.
        devices.Add({name, "SI", interfaceString});
        settings.WriteString("Balance", QString::fromStdString(name));
        // This is a raw new: the pointer goes to the frame, and nothing in this helper deletes it.
        auto* document = new CVoskBCDoc(devices, settings);
        document->OnNewDocument();
        document->SetTitle("Series1");
        auto frame = std::make_unique<CChildFrame>(document, devices);
        // The frame is shown so that its child views get real geometry, as the chart and
        // screenshot checks need.
        frame->show();
        return frame;
    }
};

} // namespace

TEST_F(SeriesWindow, CollectsReadingsOverTcpIntoGridAndBigView) {
    pondra::testing::BalanceSim sim({"--values", "12.34,12.5,-3.25"});
    ASSERT_TRUE(sim.Started()) << "BALANCESIM must name the simulator";
    auto frame = OpenSeries(sim.InterfaceString());
    CVoskBCDoc& doc = frame->Document();
    // A TCP/IP interface string gives kind 1; the serial test below expects 2 for a COM interface.
    EXPECT_EQ(doc.ConnectionKind(), 1);
    EXPECT_EQ(doc.Interval(), 10u); // TimerS 1 by default: one request a second

    CommandState state;
    frame->OnUpdateCommand(Command::Connect, state);
    EXPECT_FALSE(state.enabled); // connect is offered on the data tab only
    ASSERT_TRUE(frame->ShowTab(1));
    frame->OnUpdateCommand(Command::Connect, state);
    EXPECT_TRUE(state.enabled);

    frame->OnCommand(Command::Connect);
    // ASSERT, not EXPECT: every later step needs a live connection.
    ASSERT_TRUE(doc.IsConnected());
    // While connected, the settings tab is disabled, so the device cannot be changed under a
    // running series.
    EXPECT_FALSE(frame->Tabs().isTabEnabled(0));
    EXPECT_FALSE(doc.Data().firstConnection.IsNull());
    frame->OnCommand(Command::Automatic);
    EXPECT_TRUE(doc.IsAutomatic());
    // Waits up to 10 s for the simulator to answer three automatic requests. SpinUntil's result
    // decides whether the grid filled in time.
    ASSERT_TRUE(SpinUntil([&] { return frame->Grid().rowCount() >= 3; }, std::chrono::seconds(10)));
    // mid(1) drops the first column, whose time text varies from run to run, and compares only
    // value and unit.
    EXPECT_EQ(frame->Grid().RowTexts(0).mid(1), (QStringList{"12.34", "HA"}));
    EXPECT_EQ(frame->Grid().RowTexts(1).mid(1), (QStringList{"12.50", "HA"}));
    EXPECT_EQ(frame->Grid().RowTexts(2).mid(1), (QStringList{"-3.25", "HA"}));
    EXPECT_EQ(frame->BigView().ShownText(), "-3.25");
    EXPECT_EQ(frame->BigView().ShownUnit(), "HA");
    EXPECT_TRUE(doc.IsModified());
    // Readings a second apart: the time column counts up.
    EXPECT_LT(doc.Data().records[0].time, doc.Data().records[2].time);

    // Screenshots are taken only when the environment variable names a folder.
    if (const char* shots = std::getenv("PONDRA_SCREENSHOT_DIR")) {
        QDir().mkpath(shots);
        frame->resize(700, 520);
        frame->grab().save(QString::fromLocal8Bit(shots) + "/series-window-collecting.png");
    }

    // A single request stops automatic requests and still gives a reading.
    int rows = frame->Grid().rowCount();
    frame->OnCommand(Command::SingleRequest);
    EXPECT_FALSE(doc.IsAutomatic());
    // The single request's row is there as soon as OnCommand returns.
    EXPECT_EQ(frame->Grid().rowCount(), rows + 1);
    // Waiting 1.3 s, longer than the 1 s interval, shows that no automatic request is still
    // running.
    SpinUntil([] { return false; }, std::chrono::milliseconds(1300));
    EXPECT_EQ(frame->Grid().rowCount(), rows + 1);

    // A connected series cannot be closed.
    EXPECT_FALSE(frame->close());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.last().text, LoadString(17002));
    frame->OnCommand(Command::Disconnect);
    EXPECT_FALSE(doc.IsConnected());
    EXPECT_TRUE(frame->Tabs().isTabEnabled(0));
}

TEST_F(SeriesWindow, CollectsReadingsOverASerialLine) {
    pondra::testing::BalanceSim sim({"--values", "7.5"}, dir / "comports" / "COM1");
    ASSERT_TRUE(sim.Started());
    // The simulator listens on the comports/COM1 path under the fixture folder, which is how COM1
    // reaches it here.
    auto frame = OpenSeries("COM1:  baud=9600 parity=N data=8 stop=1");
    CVoskBCDoc& doc = frame->Document();
    EXPECT_EQ(doc.ConnectionKind(), 2);
    ASSERT_TRUE(frame->ShowTab(1));
    frame->OnCommand(Command::Connect);
    ASSERT_TRUE(doc.IsConnected());
    frame->OnCommand(Command::Automatic);
    ASSERT_TRUE(SpinUntil([&] { return frame->Grid().rowCount() >= 2; }, std::chrono::seconds(10)));
    // The serial frame "1 7.50" CR: shown with the two decimals the balance sent.
    EXPECT_EQ(frame->Grid().RowTexts(1).mid(1), (QStringList{"7.50", "HA"}));
    frame->OnCommand(Command::Disconnect);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SeriesWindow, SerialInstrumentLostDuringAutomaticRequestsIsReportedOnceAndCanBeReconnected) {
    auto pty = std::make_unique<suite::testing::PseudoTerminal>();
    auto link = dir / "comports" / "COM4";
    std::filesystem::create_symlink(pty->slavePath(), link);
    auto frame = OpenSeries("COM4: baud=9600 parity=N data=8 stop=1");
    CVoskBCDoc& doc = frame->Document();
    ASSERT_TRUE(frame->ShowTab(1)); // stores the form's interval
    doc.SetInterval(2);             // a request every 200 ms
    frame->OnCommand(Command::Connect);
    ASSERT_TRUE(doc.IsConnected());
    frame->OnCommand(Command::Automatic);
    // Reads from the line in 5 ms slices until the request text "SI" has arrived, then sends one
    // reply and waits until the document holds `records` readings. It returns false if either wait
    // ends without success.
    auto answer = [&](suite::testing::PseudoTerminal& line, std::size_t records) {
        std::string asked;
        if (!SpinUntil([&] {
                asked += line.readAvailable(std::chrono::milliseconds(5));
                return asked.find("SI") != std::string::npos;
            }))
            return false;
        line.write("112.34\r");
        return SpinUntil([&] { return doc.Data().records.size() >= records; });
    };
    for (std::size_t i = 1; i <= 3; ++i)
        ASSERT_TRUE(answer(*pty, i));

    // The adapter is pulled in the middle of the collection.
    pty->releaseSlave();
    pty->hangUp();
    ASSERT_TRUE(SpinUntil([&] { return !doc.IsConnected(); }));
    // 1.5 s covers several 200 ms intervals, so the single box proves the loss is reported once,
    // not once per request.
    SpinUntil([] { return false; }, std::chrono::milliseconds(1500)); // several request intervals
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.last().text.find("WaitCommEvent()"), std::string::npos);
    EXPECT_FALSE(doc.IsConnected());
    // The lost connection also ends automatic requests. The three readings stay in both the
    // document and the grid.
    EXPECT_FALSE(doc.IsAutomatic());
    EXPECT_EQ(doc.Data().records.size(), 3u);
    EXPECT_EQ(frame->Grid().rowCount(), 3);
    EXPECT_TRUE(frame->Tabs().isTabEnabled(0));
    CommandState state;
    // After the loss, the commands are those of a disconnected series: Disconnect is off and
    // Connect is on.
    frame->OnUpdateCommand(Command::Disconnect, state);
    EXPECT_FALSE(state.enabled);
    frame->OnUpdateCommand(Command::Connect, state);
    EXPECT_TRUE(state.enabled);

    // Plugged in again: the same series connects and goes on collecting.
    pty = std::make_unique<suite::testing::PseudoTerminal>();
    std::filesystem::remove(link);
    std::filesystem::create_symlink(pty->slavePath(), link);
    frame->OnCommand(Command::Connect);
    ASSERT_TRUE(doc.IsConnected());
    frame->OnCommand(Command::Automatic);
    ASSERT_TRUE(answer(*pty, 4));
    // Four points: the three from before the loss plus the new one. The series goes on rather than
    // starting again.
    EXPECT_EQ(frame->Chart().State().curves.at(0).points.size(), 4u);
    frame->OnCommand(Command::Disconnect);
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(SeriesWindow, ChartFollowsARampFromTheSimulator) {
    pondra::testing::BalanceSim sim({"--ramp", "1:0.75"});
    ASSERT_TRUE(sim.Started());
    auto frame = OpenSeries(sim.InterfaceString());
    CVoskBCDoc& doc = frame->Document();
    frame->resize(900, 600);
    ASSERT_TRUE(frame->ShowTab(1));
    doc.SetInterval(1); // a request every 100 ms
    frame->OnCommand(Command::Connect);
    frame->OnCommand(Command::Automatic);
    // At 100 ms per request, 12 readings should take about 1.2 s; the 15 s limit only guards
    // against a stalled simulator.
    ASSERT_TRUE(SpinUntil([&] { return doc.Data().records.size() >= 12; }, std::chrono::seconds(15)));
    frame->OnCommand(Command::Disconnect);
    const CRealTime& chart = frame->Chart();
    const auto& points = chart.State().curves.at(0).points;
    // The chart holds exactly one point per stored record.
    ASSERT_EQ(points.size(), doc.Data().records.size());
    // NV-ZE readings are HA: the series takes that unit and plots the ramp as it came.
    EXPECT_EQ(doc.Data().seriesUnit, 2);
    EXPECT_EQ(chart.ValueAxis().State().title, Resources().String(17004) + " / HA");
    EXPECT_DOUBLE_EQ(points.begin()->second, 1);
    // The value range's top lies above the last plotted value of the ramp.
    EXPECT_GT(chart.State().valueMaximum, points.rbegin()->second);
    EXPECT_FALSE(chart.TimeAxis().State().startText.isEmpty());
    if (const char* shots = std::getenv("PONDRA_SCREENSHOT_DIR")) {
        QDir().mkpath(shots);
        frame->grab().save(QString::fromLocal8Bit(shots) + "/series-chart-ramp.png");
    }
}

TEST_F(SeriesWindow, TwentyFourHoursAfterTheFirstConnectionRepliesAreRefused) {
    pondra::testing::BalanceSim sim({"--values", "1.5"});
    ASSERT_TRUE(sim.Started());
    auto frame = OpenSeries(sim.InterfaceString());
    CVoskBCDoc& doc = frame->Document();
    ASSERT_TRUE(frame->ShowTab(1));

    // 23 h 59 min ago: one more connection is accepted.
    auto minutesAgo = [](int minutes) {
        // The timestamp is built by subtracting whole minutes, in ticks, from the present, so the
        // age is exact at the moment of the call.
        TimeStamp now = TimeStamp::Now();
        return TimeStamp(TimeStatus::Valid,
                         now.Count() - std::int64_t{minutes} * 60 * TimeStamp::kTicksPerSecond);
    };
    // At 23 h 59 min since the first connection, connecting still succeeds.
    doc.Data().firstConnection = minutesAgo(23 * 60 + 59);
    frame->OnCommand(Command::Connect);
    ASSERT_TRUE(doc.IsConnected());

    // Moving the first connection to a full 24 h ago makes the next request fail with message
    // 11001. It also ends the connection, stores no reading and enables the settings tab again.
    doc.Data().firstConnection = minutesAgo(24 * 60);
    frame->OnCommand(Command::SingleRequest);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.last().text, LoadString(11001));
    EXPECT_FALSE(doc.IsConnected());
    EXPECT_TRUE(doc.Data().records.empty());
    EXPECT_TRUE(frame->Tabs().isTabEnabled(0));

    boxes.clear();
    // Later connects are refused with the same single message, so the limit holds for the series
    // from then on.
    frame->OnCommand(Command::Connect);
    EXPECT_FALSE(doc.IsConnected());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, LoadString(11001));
}

TEST_F(SeriesWindow, FailedConnectShows17100) {
    // Port 1 on the local host has no listener, so the connect fails. Exactly one box, 17100,
    // reports it.
    auto frame = OpenSeries("TCP/IP: 127.0.0.1:1");
    ASSERT_TRUE(frame->ShowTab(1));
    frame->OnCommand(Command::Connect);
    EXPECT_FALSE(frame->Document().IsConnected());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, LoadString(17100));
}

TEST_F(SeriesWindow, HoursOutOfRangeKeepTheSettingsTab) {
    auto frame = OpenSeries("TCP/IP: 127.0.0.1:4001");
    // Form fields are found by their numeric object names. 1005 holds the hours, and the value 25
    // is out of range.
    auto* hours = frame->SettingsView().Root()->findChild<QLineEdit*>("1005");
    ASSERT_NE(hours, nullptr);
    hours->setText("25");
    // The failed check keeps the settings tab current (index 0), and the message names the range 0
    // to 24.
    EXPECT_FALSE(frame->ShowTab(1));
    EXPECT_EQ(frame->Tabs().currentIndex(), 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.last().text.find("0 and 24"), std::string::npos);

    // 1 h 2 min 3.4 s is kept as 37234 tenths.
    hours->setText("1");
    frame->SettingsView().Root()->findChild<QLineEdit*>("1006")->setText("2");
    frame->SettingsView().Root()->findChild<QLineEdit*>("1007")->setText("3");
    frame->SettingsView().Root()->findChild<QLineEdit*>("1013")->setText("4");
    frame->SettingsView().Root()->findChild<QCheckBox*>("1011")->setChecked(true);
    EXPECT_TRUE(frame->ShowTab(1));
    // The interval is 1 * 36000 + 2 * 600 + 3 * 10 + 4 = 37234 tenths of a second.
    EXPECT_EQ(frame->Document().Interval(), 37234u);
    EXPECT_TRUE(frame->Document().Beep());
}

TEST_F(SeriesWindow, FormLimitsGiveTheStandardMessages) {
    auto frame = OpenSeries("TCP/IP: 127.0.0.1:4001");
    QWidget* form = frame->SettingsView().Root();
    // The command field accepts at most 10 characters.
    EXPECT_EQ(form->findChild<QLineEdit*>("1009")->maxLength(), 10);
    auto* port = form->findChild<QLineEdit*>("1058");
    ASSERT_NE(port, nullptr);
    struct Case {
        const char* port;
        bool accepted;
    };
    // Ports 0, 65537 and "x" are refused with message 17223, filled with the limits 1 and 65536.
    // 65536 and 1 are accepted without a box.
    for (Case c :
         {Case{"0", false}, Case{"65537", false}, Case{"x", false}, Case{"65536", true}, Case{"1", true}}) {
        // Each case starts from tab 0, so switching to tab 1 checks the form again.
        ASSERT_TRUE(frame->ShowTab(0));
        auto shown = boxes.shown().size();
        port->setText(c.port);
        EXPECT_EQ(frame->ShowTab(1), c.accepted) << c.port;
        if (c.accepted) {
            EXPECT_EQ(boxes.shown().size(), shown) << c.port;
        } else {
            ASSERT_EQ(boxes.shown().size(), shown + 1) << c.port;
            EXPECT_EQ(boxes.last().text, Resources().String(17223).arg(1).arg(65536).toStdString());
        }
    }

    // A device name longer than the transfer settings keep is said, not cut.
    TransferSettings transfer;
    CDeviceRegistry names;
    // The name has 31 characters against a limit of 30. Store fails, the message carries 30, and
    // the transfer settings keep an empty balance.
    std::string longName(31, 'N');
    names.Add({longName, "SI", "TCP/IP: 127.0.0.1:4001"});
    CTransferPage page(transfer, names, longName);
    page.Devices().Fill();
    auto shown = boxes.shown().size();
    EXPECT_FALSE(page.Store());
    ASSERT_EQ(boxes.shown().size(), shown + 1);
    EXPECT_EQ(boxes.last().text, Resources().String(kTextLengthMessage).arg(30).toStdString());
    EXPECT_EQ(transfer.balance, "");
}

TEST_F(SeriesWindow, BaudRateChangedOnOneFormChangesTheDeviceEverywhere) {
    auto first = OpenSeries("COM1: baud=9600 parity=N data=8 stop=1");
    auto* document = new CVoskBCDoc(devices, settings);
    document->OnNewDocument();
    CChildFrame second(document, devices);

    auto* baud = first->SettingsView().Root()->findChild<QComboBox*>("1000");
    ASSERT_NE(baud, nullptr);
    // setCurrentIndex alone does not emit QComboBox::activated, which Qt sends only for user
    // choices. So the test emits it by hand, as a user pick would.
    baud->setCurrentIndex(7);
    emit baud->activated(7);
    // Index 7 gives 19200 baud. The device's interface string is rewritten with two spaces after
    // the port name.
    EXPECT_EQ(devices.Devices().front()->interface, "COM1:  baud=19200 parity=N data=8 stop=1");
    // The second frame's form shows the new baud rate because the device it reads from is shared.
    EXPECT_EQ(second.SettingsView().Root()->findChild<QComboBox*>("1000")->currentIndex(), 7);

    // A command typed on one form is the device's command on every form.
    auto* command = first->SettingsView().Root()->findChild<QLineEdit*>("1009");
    command->setText("P{ESC}");
    // QLineEdit::textEdited comes only from user typing, so the test emits it after setText.
    emit command->textEdited("P{ESC}");
    EXPECT_EQ(devices.Devices().front()->command, "P{ESC}");
    EXPECT_EQ(second.SettingsView().Root()->findChild<QLineEdit*>("1009")->text(), "P{ESC}");
}

TEST_F(SeriesWindow, InterfaceListOffersTheSerialPortsThatExist) {
    suite::testing::FakeSerialDevices fake;
    // The environment variables point the port scan at the fake device and sysfs folders instead
    // of the system's.
    suite::testing::ScopedEnv dev("COMPORTS_DEV", fake.dev().string());
    suite::testing::ScopedEnv sys("COMPORTS_SYS", fake.folders().sys.string());
    suite::testing::PseudoTerminal own;
    std::filesystem::create_symlink(own.slavePath(), dir / "comports" / "COM2");
    // The four fake devices and the pseudo-terminal linked as COM2 are what the list below is
    // built from.
    fake.plug("ttyUSB0", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FTDI", "FT232R USB UART"); // COM1
    fake.plug("ttyUSB1");                                                                            // COM3
    fake.plug("ttyACM0");                                                                            // COM4
    fake.plug("ttyUSB2"); // COM5: beyond what an interface string names
    auto frame = OpenSeries("COM4: baud=9600 parity=N data=8 stop=1");
    auto* list = frame->SettingsView().Root()->findChild<QComboBox*>("1008");
    ASSERT_NE(list, nullptr);
    const QString pts =
        QString::fromStdString(std::filesystem::canonical(own.slavePath()).string().substr(5));
    auto items = [list] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    };
    EXPECT_EQ(items(), QStringList({"TCP/IP", "COM1 \u2014 FTDI FT232R USB UART (ttyUSB0)",
                                    "COM2 (" + pts + ")", "COM3 (ttyUSB1)", "COM4 (ttyUSB2)"}));
    // Index 4 is the COM4 entry, matching the device's interface string.
    EXPECT_EQ(list->currentIndex(), 4);

    list->setCurrentIndex(2);
    emit list->activated(2);
    // Picking COM2 changes only the port; the serial settings stay, and the baud combo remains
    // enabled.
    EXPECT_EQ(devices.Devices().front()->interface, "COM2:  baud=9600 parity=N data=8 stop=1");
    EXPECT_TRUE(frame->SettingsView().Root()->findChild<QComboBox*>("1000")->isEnabled());

    // The device's port, gone now, stays its port and is shown as missing; TCP/IP is still offered.
    std::filesystem::remove(dir / "comports" / "COM2");
    // Opening the popup rebuilds the list, as the changed entries show; hidePopup closes it again.
    QTest::mouseClick(list, Qt::LeftButton);
    list->hidePopup();
    EXPECT_EQ(items(), QStringList({"TCP/IP", "COM1 \u2014 FTDI FT232R USB UART (ttyUSB0)",
                                    "COM2 (not present)", "COM3 (ttyUSB1)", "COM4 (ttyUSB2)"}));
    // The removed COM2 stays selected and is shown as not present, so the device keeps its port.
    EXPECT_EQ(list->currentIndex(), 2);
    list->setCurrentIndex(0);
    emit list->activated(0);
    // Choosing TCP/IP gives the same default address and port an empty device list shows.
    EXPECT_EQ(devices.Devices().front()->interface, "TCP/IP: 192.168.1.1:8000");
}

TEST_F(SeriesWindow, EmptyDeviceListShowsTcpDefaults) {
    auto* document = new CVoskBCDoc(devices, settings);
    document->OnNewDocument();
    CChildFrame frame(document, devices);
    QWidget* root = frame.SettingsView().Root();
    EXPECT_EQ(root->findChild<QLineEdit*>("1057")->text(), "192.168.1.1");
    EXPECT_EQ(root->findChild<QLineEdit*>("1058")->text(), "8000");
    EXPECT_EQ(root->findChild<QLineEdit*>("1009")->text(), "");
    // With no device, the form shows the TCP/IP defaults, so the baud rate combo is disabled.
    EXPECT_FALSE(root->findChild<QComboBox*>("1000")->isEnabled());
}

TEST_F(SeriesWindow, ClosingWritesDeviceAndIntervalToTheSettings) {
    {
        auto frame = OpenSeries("TCP/IP: 127.0.0.1:4001", "QT-6000");
        // 36615 tenths splits into 1 h (36000), 1 min (600), 1 s (10) and 5 tenths, the four
        // values read back below.
        frame->Document().SetInterval(36000 + 600 + 10 + 5);
    }
    EXPECT_EQ(settings.ReadString("Balance"), "QT-6000");
    EXPECT_EQ(settings.ReadInt("TimerH"), 1);
    EXPECT_EQ(settings.ReadInt("TimerM"), 1);
    EXPECT_EQ(settings.ReadInt("TimerS"), 1);
    EXPECT_EQ(settings.ReadInt("TimerT"), 5);
}

TEST_F(SeriesWindow, DeviceMenuAddsChangesAndDeletesDevices) {
    auto frame = OpenSeries("TCP/IP: 127.0.0.1:4001");
    CDeviceForm& form = frame->SettingsView().Form();
    auto* combo = form.Root()->findChild<QComboBox*>("1010");
    auto* command = form.Root()->findChild<QLineEdit*>("1009");

    // Adding a device selects it in the combo and in the document, and loads its command into the
    // command field.
    form.AddDevice("QT-6000", "P");
    ASSERT_EQ(devices.Size(), 2);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), "QT-6000");
    EXPECT_EQ(frame->Document().Data().deviceName, "QT-6000");
    EXPECT_EQ(command->text(), "P");

    form.ChangeCommand("P{ESC}");
    EXPECT_EQ(devices.Devices()[1]->command, "P{ESC}");

    // Answering No keeps both devices. Only the Yes answer deletes, after the question 17200 with
    // caption 17201.
    boxes.answerNext(suite::MessageAnswer::No);
    form.DeleteDevice();
    EXPECT_EQ(devices.Size(), 2);
    boxes.answerNext(suite::MessageAnswer::Yes);
    form.DeleteDevice();
    EXPECT_EQ(boxes.last().text, LoadString(17200));
    EXPECT_EQ(boxes.last().caption, LoadString(17201));
    ASSERT_EQ(devices.Size(), 1);
    // After the deletion, the remaining device becomes the selection in the form and in the
    // document.
    EXPECT_EQ(combo->currentText(), "NV-ZE");
    EXPECT_EQ(frame->Document().Data().deviceName, "NV-ZE");

    // The new-device dialog wants a name; its key menu appends {ESC}.
    CDeviceDialog dialog(140);
    dialog.SetCommand("S");
    dialog.AppendEscape();
    EXPECT_EQ(dialog.Command(), "S{ESC}");
    // Accepting without a name shows message 17101, and the dialog's result stays Rejected.
    dialog.accept();
    EXPECT_EQ(boxes.last().text, LoadString(17101));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}
