/*
 * Drives the main window through Qt Test and GoogleTest, against a gauge simulator or scripted USB
 * transfer callbacks. The tests check its captions, menus, parameter inspector, polling, parameter
 * writes, settings file and file dialogs. Each test opens a window through the fixture, optionally
 * after starting a simulated gauge. It then reads back widget texts, inspector items and the
 * message boxes recorded in boxes_, which can also script the next answer. Settings live in
 * system.ini in the fixture's folder: tests write it before opening a window, or read it after
 * closing one.
 */
#include "led_display.h"
#include "parameter_inspector.h"
#include "suite/message_box.h"
#include "suite/testing/file_dialog_answer.h"
#include "suite/testing/save_faults.h"
#include "suite/testing/temp_dir.h"
#include "tfrm_about.h"
#include "tfrm_main.h"
#include "window_fixture.h"

#include <cerrno>
#include <chrono>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

// An empty subclass only gives the fixture the suite name MainWindow that each TEST_F below uses.
class MainWindow : public MainWindowFixture {};

TEST_F(MainWindow, StartsOfflineWithItsFrame) {
    openWindow();
    EXPECT_EQ(window_->windowTitle(), "Graphic force gauge softwere");
    EXPECT_FALSE(window_->linked());
    EXPECT_EQ(text("status1"), "State:Offline");
    EXPECT_EQ(text("status_pl"), "Reading data frequency currently:100ms");
    EXPECT_EQ(text("status_testdb"),
              "Test document currently:" + QString::fromStdString((dir_ / "data.rmd").string()));
    EXPECT_EQ(text("status2"), "Instruments");
    EXPECT_TRUE(text("status_version").startsWith("Program Version:"));
    EXPECT_EQ(text("RzLabel1"), "Offline");
    EXPECT_EQ(act("act_link")->text(), "Online");
    EXPECT_EQ(window_->inspector()->shownText("v_sd"), "1in/s");

    QStringList menus;
    for (QAction* m : window_->menuBar()->actions())
        menus << m->text();
    // Top-level menu captions are compared in order, mnemonics included.
    EXPECT_EQ(menus, QStringList({"File(&F)", "Set(&S)", "Test(&T)", "Chart(&C)", "View(&V)", "Help(&H)"}));
    QStringList file;
    // Separators and hidden actions are dropped, so the expected list holds only what a user sees
    // in the File menu.
    for (QAction* a : child<QMenu>("mnu_file")->actions()) {
        if (!a->isSeparator() && a->isVisible())
            file << a->text();
    }
    EXPECT_EQ(file,
              QStringList({"New test library", "Open test library", "Save test library", "Export test data",
                           "Print out the test data", "Print format definition", "Parallel file", "Exit"}));
    QStringList test;
    // The Test menu is compared with every action, without filtering.
    for (QAction* a : child<QMenu>("mnu_test")->actions())
        test << a->text();
    EXPECT_EQ(test, QStringList({"New test", "Start test", "Stop test", "Save test"}));
    QStringList tools;
    for (QAction* a : child<QToolBar>("tlb_main")->actions())
        tools << (a->isSeparator() ? "|" : a->text());
    EXPECT_EQ(tools, QStringList({"OPen", "Save As", "|", "Online", "|", "New", "Run", "Stop", "Save", "|",
                                  "Print chart", "Save chart", "|", "Exit"}));

    ParameterInspector* inspector = window_->inspector();
    EXPECT_EQ(inspector->group()->text(0), "Instrument parameter");
    // Only these seven items are visible offline; the nine listed next stay hidden.
    for (const char* visible : {"v_xh", "v_dw", "v_sxz", "v_xxz", "v_zljsd", "v_cljmj", "v_sd"})
        EXPECT_FALSE(inspector->isItemHidden(visible)) << visible;
    for (const char* hidden :
         {"v_kj", "v_xsws", "v_cgqxh", "v_gyz", "v_bjz", "v_cjsj", "v_zdgjsj", "v_jkms", "v_clqd"})
        EXPECT_TRUE(inspector->isItemHidden(hidden)) << hidden;
    // fromUtf8 is needed because the suffix holds a non-ASCII character.
    EXPECT_EQ(inspector->suffix("v_cljmj"), QString::fromUtf8("m㎡"));

    QWidget* top = child("pnl_lefttop");
    // Collapsing and expanding the inspector's group resizes the top-left panel, 130 pixels
    // collapsed and 287 expanded, so any layout change in the inspector moves these numbers.
    inspector->group()->setExpanded(false);
    EXPECT_EQ(top->height(), 130);
    inspector->group()->setExpanded(true);
    EXPECT_EQ(top->height(), 287);

    // A click toggles the LED's digit height and a second click restores it; the changed height
    // only has to differ, not reach a set size.
    auto* led = child<LedDisplay>("v_value");
    const int before = led->digitHeight();
    QTest::mouseClick(led, Qt::LeftButton);
    EXPECT_NE(led->digitHeight(), before);
    QTest::mouseClick(led, Qt::LeftButton);
    EXPECT_EQ(led->digitHeight(), before);
    // A plain start must raise no message box.
    EXPECT_TRUE(boxes_.empty());
}

// Shift+F1 and a click: every toolbar button and menu item explains itself, also those whose caption
// differs from the command's (the toolbar's "OPen", the File menu's "Open test library").
TEST_F(MainWindow, EveryToolbarButtonAndMenuItemHasAnExplanation) {
    // Toolbar actions are checked through the widget each one creates, since that button is what a
    // Shift+F1 click hits; menu actions are checked on the action itself.
    openWindow();
    for (auto* bar : window_->findChildren<QToolBar*>()) {
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->isVisible())
                EXPECT_FALSE(bar->widgetForAction(a)->whatsThis().isEmpty()) << a->text().toStdString();
    }
    // findChildren searches recursively, so nested menus are covered; entries that open a submenu
    // are skipped.
    for (auto* menu : window_->menuBar()->findChildren<QMenu*>()) {
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible() && !a->menu())
                EXPECT_FALSE(a->whatsThis().isEmpty()) << a->text().toStdString();
    }
}

TEST_F(MainWindow, GoesOnlineAndShowsTheGaugeParametersAndReadings) {
    // The simulator holds a fixed reading, model, sensor, unit and limits, so every inspector item
    // and window accessor below can be compared as an exact string.
    startSim({"--profile", "hold", "--amplitude", "12.5", "--model", "AB1", "--sensor", "500", "--unit", "KN",
              "--up-limit", "30", "--down-limit", "10"});
    openWindow();
    goOnline();
    EXPECT_EQ(text("status1"), "State:Online");
    EXPECT_EQ(text("RzLabel1"), "Peak");
    EXPECT_EQ(act("act_link")->text(), "Offline");
    // The model shown joins --model and --sensor with a hyphen: AB1 and 500 give AB1-500.
    EXPECT_EQ(item("v_xh"), "AB1-500");
    EXPECT_EQ(item("v_dw"), "KN");
    EXPECT_EQ(window_->inspector()->choices("v_dw"), QStringList({"KN", "T", "KLbf", "Kozf"}));
    // v_kj reads true online; the failed-poll test below expects it back at false once offline.
    EXPECT_EQ(item("v_kj"), "true");
    EXPECT_EQ(item("v_sxz"), "30");
    EXPECT_EQ(item("v_xxz"), "10");
    EXPECT_EQ(window_->unittext(), "KN");
    EXPECT_EQ(window_->modeltext(), "AB1-500");
    EXPECT_DOUBLE_EQ(window_->uplimit(), 30);
    EXPECT_FALSE(text("v_value").isEmpty());
    // The reading carries the unit after a space, so KN from the simulator ends v_value with "
    // KN".
    EXPECT_TRUE(text("v_value").endsWith(" KN")) << text("v_value").toStdString();
    EXPECT_TRUE(text("v_fz").endsWith(" KN"));
    for (const char* name : {"btn_zl", "btn_gj", "btn_cs"})
        EXPECT_TRUE(child<QPushButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(act("act_new")->isEnabled());
    // Going online starts the poll timer.
    EXPECT_TRUE(window_->pollActive());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(MainWindow, OnlineFailsWithoutAGaugeAndStaysOffline) {
    // EASYUSB23XX points the transport at a socket nobody listens on, so connecting fails without
    // any gauge process.
    ScopedEnv env("EASYUSB23XX", "sim:" + (dir_ / "nobody.sock").string());
    openWindow();
    act("act_link")->trigger();
    EXPECT_FALSE(window_->linked());
    // Exactly one error box is raised and the window stays offline.
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.last().text,
              "Connecting failed.Please confirm the instrument is connecting with PC rightly or not!");
    EXPECT_EQ(boxes_.last().caption, "Error");
    EXPECT_EQ(boxes_.last().icon, MessageIcon::Error);
}

// A gauge the user may not open (no udev rule for its ids): the library fails with EACCES. The USB gauge
// cannot be plugged in here, so the transfer calls fail as the library then does.
TEST_F(MainWindow, OnlineRefusedByPermissionsNamesTheFix) {
    // Writes report success, but reads fail and lastError gives EACCES, so the window has to tell
    // a permission failure apart from a missing gauge.
    UsbTransfer refused;
    refused.write = [](int, const unsigned char*, int, int) { return 0; };
    refused.read = [](int, unsigned char*, int, int) { return -1; };
    // sleep returns at once, keeping any waits between transfer attempts out of the test's run
    // time.
    refused.sleep = [](std::chrono::milliseconds) {};
    refused.lastError = [] { return EACCES; };
    // The window is built directly with these callbacks instead of through openWindow, with the
    // fixture folder for its files.
    Tfrm_main window(MainWindowSetup{refused, dir_.path(), {}});
    window.show();
    window.findChild<QAction*>("act_link")->trigger();
    EXPECT_FALSE(window.linked());
    ASSERT_EQ(boxes_.shown().size(), 1u);
    const std::string& text = boxes_.last().text;
    // The message keeps the usual prefix and adds the cause, the udev rules folder and the reload
    // command.
    EXPECT_TRUE(text.starts_with("Connecting failed.")) << text;
    EXPECT_NE(text.find("permission denied"), std::string::npos) << text;
    EXPECT_NE(text.find("/etc/udev/rules.d/"), std::string::npos) << text;
    EXPECT_NE(text.find("udevadm control --reload"), std::string::npos) << text;
}

TEST_F(MainWindow, UnchangedFramesUpdateOnlyTheDisplaysAndWrongHeadersNothing) {
    startSim();
    openWindow();
    goOnline();
    // paramcache holds the last parameter block, 204 characters long, which the later steps
    // compare whole.
    const std::string cache = window_->paramcache();
    ASSERT_EQ(cache.size(), 204u);

    // What the user types stays while the parameter block does not change.
    window_->inspector()->setValue("v_sxz", "77");
    // "stale" marks the LED so the next tick's rewrite is visible.
    child<QLabel>("v_value")->setText("stale");
    // An unchanged block leaves the typed 77 and the cache alone, while the reading is still
    // refreshed.
    window_->pollTick();
    EXPECT_EQ(item("v_sxz"), "77");
    EXPECT_NE(text("v_value"), "stale");
    EXPECT_EQ(window_->paramcache(), cache);

    // This simulator sends frames with a wrong header and an up-limit of 99. After the tick the
    // window is still online, and neither the LED, the typed 77 nor the cache shows any of it,
    // with no box raised.
    GaugeSimProcess wrong(dir_ / "wrong.sock", {"--fault", "wrong-header", "--up-limit", "99"});
    ScopedEnv env("EASYUSB23XX", wrong.target());
    child<QLabel>("v_value")->setText("kept");
    window_->pollTick();
    EXPECT_TRUE(window_->linked());
    EXPECT_EQ(text("v_value"), "kept");
    EXPECT_EQ(item("v_sxz"), "77");
    EXPECT_EQ(window_->paramcache(), cache);
    EXPECT_TRUE(boxes_.empty());
}

namespace {
// Notes whether the window was still online when a message appeared.
struct StateAtMessage final : suite::MessageBoxService {
    // Must be set before any message arrives, since show reads linked() through it.
    const Tfrm_main* window = nullptr;
    // Each message's text paired with linked() at the moment it appeared.
    std::vector<std::pair<std::string, bool>> seen;
    MessageAnswer show(const suite::MessageRequest& r) override {
        seen.emplace_back(r.text, window->linked());
        // Always answers Ok, so no message blocks the test.
        return MessageAnswer::Ok;
    }
};
} // namespace

TEST_F(MainWindow, FailedPollGoesOfflineFirstAndClearsEverything) {
    startSim();
    openWindow();
    goOnline();
    // While scoped lives, messages reach probe, so the order of going offline and showing the
    // message can be checked.
    StateAtMessage probe;
    probe.window = window_.get();
    suite::ScopedMessageBoxService scoped(probe);
    // Stopping the simulator makes the next poll fail.
    sim_->stop();
    window_->pollTick();

    ASSERT_EQ(probe.seen.size(), 1u);
    EXPECT_EQ(probe.seen[0].first, "Failed communicate with software.");
    EXPECT_FALSE(probe.seen[0].second) << "offline before the message";
    EXPECT_FALSE(window_->pollActive());
    EXPECT_EQ(text("status1"), "State:Offline");
    EXPECT_EQ(text("RzLabel1"), "Offline");
    // v_sd and v_kj are left out of the blank check; v_kj is checked as false below.
    for (const QString& name : window_->inspector()->itemNames()) {
        if (name != "v_sd" && name != "v_kj") {
            EXPECT_EQ(item(name.toLatin1()), "") << name.toStdString();
        }
    }
    EXPECT_EQ(item("v_kj"), "false");
    EXPECT_TRUE(text("v_value").isEmpty());
    EXPECT_TRUE(text("v_fz").isEmpty());
    for (const char* name : {"btn_zl", "btn_gj", "btn_cs"})
        EXPECT_FALSE(child<QPushButton>(name)->isEnabled()) << name;
    EXPECT_FALSE(act("act_new")->isEnabled());
    // The cached parameter block is emptied as well.
    EXPECT_TRUE(window_->paramcache().empty());
}

TEST_F(MainWindow, ZeroPollIntervalNeverPolls) {
    startSim();
    // readpl in the [system] section is read as the poll interval in milliseconds, shown here as
    // 0ms.
    std::ofstream(dir_ / "system.ini") << "[system]\nreadpl=0\n";
    openWindow();
    EXPECT_EQ(text("status_pl"), "Reading data frequency currently:0ms");
    goOnline();
    // A zero interval leaves the poll timer stopped even while online.
    EXPECT_FALSE(window_->pollActive());
    sim_->stop(); // a poll would now fail and take the window offline
    QTest::qWait(300);
    // Still linked after the wait, with no box: no tick ran to notice the stopped simulator.
    EXPECT_TRUE(window_->linked());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(MainWindow, PollTimerRunsAtTheStoredInterval) {
    startSim();
    std::ofstream(dir_ / "system.ini") << "[system]\nreadpl=40\n";
    openWindow();
    goOnline();
    // The stored 40ms becomes the timer's interval.
    EXPECT_EQ(window_->pollInterval(), 40);
    sim_->stop();
    // The next tick fails and takes the window offline with its message.
    for (int i = 0; i < 100 && window_->linked(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(window_->linked());
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.last().text, "Failed communicate with software.");
}

TEST_F(MainWindow, ReadFrequencyDialog) {
    openWindow();
    QString asked;
    QString answer;
    // setInputBox replaces the input dialog with this lambda. It records title, prompt and preset
    // joined by "|" and returns whatever answer holds at call time.
    window_->setInputBox([&](const QString& title, const QString& prompt, const QString& preset) {
        asked = title + "|" + prompt + "|" + preset;
        return answer;
    });
    answer = "250";
    act("act_readpl")->trigger();
    // The preset is the current interval, 100 by default.
    EXPECT_EQ(asked, "Read the frequency settings|Please enter the frequency(ms):|100");
    EXPECT_EQ(window_->pollInterval(), 250);
    // fromUtf8 is needed because the colon in this text is a non-ASCII character.
    EXPECT_EQ(text("status_pl"), QString::fromUtf8("Reading data frequency currently：250ms"));
    // The new interval is written to system.ini at once.
    EXPECT_NE(dir_.readFile("system.ini").find("readpl=250"), std::string::npos);

    answer = "";
    act("act_readpl")->trigger();
    EXPECT_EQ(window_->pollInterval(), 250) << "an empty answer keeps the interval";
    EXPECT_TRUE(boxes_.empty());

    // Text, a negative number and a decimal are each refused with the same warning, and the
    // interval stays 250.
    for (const char* bad : {"fast", "-5", "12.5"}) {
        answer = bad;
        act("act_readpl")->trigger();
        EXPECT_EQ(window_->pollInterval(), 250) << bad;
        ASSERT_FALSE(boxes_.empty());
        EXPECT_EQ(boxes_.last().text,
                  "The frequency is error.Please enter inteqerand the revise is invalid.");
        EXPECT_EQ(boxes_.last().caption, "Note");
        EXPECT_EQ(boxes_.last().icon, MessageIcon::Warning);
        // Clearing between answers lets each iteration see only its own box.
        boxes_.clear();
    }
}

// A window manager draws the title in bold beside its buttons and cuts what does not fit.
TEST_F(MainWindow, TheFrequencyBoxIsWideEnoughForItsTitle) {
    openWindow();
    int shownWidth = 0;
    // The dialog is modal, so trigger blocks; this timer ticks in the nested event loop, reads the
    // shown dialog's width and rejects it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            shownWidth = box->width();
            box->reject();
        }
    });
    poll.start(20);
    act("act_readpl")->trigger();
    QFont bold = QApplication::font();
    bold.setBold(true);
    // A pixel allowance for the title bar's buttons beside the bold title.
    constexpr int kTitleBarButtons = 100;
    EXPECT_GE(shownWidth,
              QFontMetrics(bold).horizontalAdvance("Read the frequency settings") + kTitleBarButtons);
    // Rejecting the dialog keeps the interval at 100.
    EXPECT_EQ(window_->pollInterval(), 100) << "cancelled";
}

TEST_F(MainWindow, ApplyWritesUnitAndLimitsAndTheNextFrameShowsThem) {
    startSim({"--unit", "KN", "--up-limit", "30", "--down-limit", "10"});
    openWindow();
    goOnline();
    QPushButton* btn = child<QPushButton>("btn_cs");
    // The first click of btn_cs enters editing: the caption becomes Apply, polling stops and the
    // items become editable.
    btn->click();
    EXPECT_EQ(btn->text(), "Apply");
    EXPECT_FALSE(window_->pollActive()) << "no polling while editing";
    EXPECT_TRUE(window_->inspector()->isEditable("v_sxz"));
    EXPECT_TRUE(window_->inspector()->isEditable("v_dw"));

    window_->inspector()->setValue("v_dw", "T");
    window_->inspector()->setValue("v_sxz", "12.5");
    window_->inspector()->setValue("v_xxz", "2");
    // The second click writes unit and limits to the gauge, restores the Revise caption and
    // restarts polling.
    btn->click();
    EXPECT_EQ(btn->text(), "Revise");
    EXPECT_FALSE(window_->inspector()->isEditable("v_sxz"));
    EXPECT_TRUE(window_->pollActive());
    EXPECT_TRUE(boxes_.empty()) << boxes_.last().text;

    // frameNow returns the simulator's frame as hex text, and the three slices below are compared
    // after the write.
    const std::string frame = frameNow();
    EXPECT_EQ(frame.substr(24, 4), "3131") << "prefix kept, code 0x31";
    EXPECT_EQ(frame.substr(44, 12), "303030373D31");
    EXPECT_EQ(frame.substr(60, 12), "303030313431");

    // A tick reads the written values back into the inspector and the window's limit accessors.
    window_->pollTick();
    EXPECT_EQ(item("v_dw"), "T");
    EXPECT_EQ(item("v_sxz"), "12.5");
    EXPECT_EQ(item("v_xxz"), "2.0") << "an integer comes back with one decimal";
    EXPECT_DOUBLE_EQ(window_->downlimit(), 2);
}

TEST_F(MainWindow, InvalidLimitsAreRefusedWithoutAWrite) {
    startSim({"--up-limit", "30", "--down-limit", "10"});
    openWindow();
    goOnline();
    // The frame before any write, kept to show that refused values send nothing.
    const std::string before = frameNow().substr(0, 204);
    QPushButton* btn = child<QPushButton>("btn_cs");
    // Each value is refused with a warning; each round clicks into editing, types the value and
    // clicks Apply.
    for (const char* bad : {"-3", "1.0000000001", "2000000", "abc", ""}) {
        btn->click();
        window_->inspector()->setValue("v_sxz", bad);
        btn->click();
        ASSERT_EQ(boxes_.shown().size(), 1u) << bad;
        EXPECT_EQ(boxes_.last().caption, "Note");
        EXPECT_EQ(boxes_.last().icon, MessageIcon::Warning);
        EXPECT_NE(boxes_.last().text.find("Failed revise parameter!"), std::string::npos);
        boxes_.clear();
        // A refused value keeps the window online and polling.
        EXPECT_TRUE(window_->linked());
        EXPECT_TRUE(window_->pollActive()) << "the poll goes on";
        EXPECT_EQ(frameNow().substr(0, 204).substr(0, 100), before.substr(0, 100)) << bad;
    }
}

TEST_F(MainWindow, AcknowledgementFailuresShowTheirMessageAndStayOnline) {
    // Each case starts its own simulator with one acknowledgement fault and expects its own
    // warning text.
    struct Case {
        const char* fault;
        const char* text;
    } cases[] = {{"bad-ack", "Instrument communicate 1 answer.Failed revise parameter!"},
                 {"no-ack", "Instrument communicate 1 reciving error.Failed revise parameter!"}};
    for (const Case& c : cases) {
        GaugeSimProcess sim(dir_ / (std::string(c.fault) + ".sock"), {"--fault", c.fault});
        ScopedEnv env("EASYUSB23XX", sim.target());
        openWindow();
        goOnline();
        QPushButton* btn = child<QPushButton>("btn_cs");
        btn->click();
        window_->inspector()->setValue("v_sxz", "12.5");
        btn->click();
        ASSERT_EQ(boxes_.shown().size(), 1u) << c.fault;
        EXPECT_EQ(boxes_.last().text, c.text);
        EXPECT_EQ(boxes_.last().caption, "Note");
        EXPECT_EQ(boxes_.last().icon, MessageIcon::Warning);
        EXPECT_TRUE(window_->linked());
        boxes_.clear();
        // The window is reset at the end of each case, before that case's simulator and
        // environment go out of scope.
        window_.reset();
    }
}

TEST_F(MainWindow, AreaWriteReachesTheGauge) {
    startSim({"--area", "100"});
    openWindow();
    goOnline();
    // setxwjjmj reports success and its value shows in the frame field at offset 188.
    EXPECT_TRUE(window_->setxwjjmj(2));
    EXPECT_EQ(frameNow().substr(188, 12), "303030313431");
    EXPECT_FALSE(window_->setxwjjmj(200000)) << "0.2 m2 does not fit the field";
    ASSERT_EQ(boxes_.shown().size(), 1u);
    // The refused write leaves that field as it was after the accepted write of 2.
    EXPECT_EQ(frameNow().substr(188, 12), "303030313431");
}

TEST_F(MainWindow, CloseSwitchesTheGaugeOffAndZeroIsSent) {
    startSim({"--profile", "hold", "--amplitude", "5"});
    openWindow();
    goOnline();
    // Clicking btn_zl makes the next tick show a reading starting 0.00, although the simulator
    // holds 5.
    child<QPushButton>("btn_zl")->click();
    window_->pollTick();
    EXPECT_TRUE(text("v_value").startsWith("0.00")) << text("v_value").toStdString();
    // btn_gj takes the window offline without a message.
    child<QPushButton>("btn_gj")->click();
    EXPECT_FALSE(window_->linked());
    EXPECT_TRUE(boxes_.empty());
    // The gauge is off now: it no longer answers.
    act("act_link")->trigger();
    EXPECT_FALSE(window_->linked());
}

TEST_F(MainWindow, CloseAsksAndWritesTheSettings) {
    // ResToFile copies the resource named by SRC1 and FILE1 into other.rmd, giving a library file
    // to pass as the first argument.
    ASSERT_TRUE(Tfrm_main::ResToFile("SRC1", "FILE1", dir_ / "other.rmd"));
    openWindow(path("other.rmd"));
    EXPECT_EQ(window_->testfile(), path("other.rmd")) << "the first argument wins over the stored library";
    // Hiding the toolbar here is what showtoolbar=0 records later.
    act("act_view_toolbar")->trigger();
    // Cancel on the sign-out question stops the close, and system.ini is not written yet.
    boxes_.answerNext(MessageAnswer::Cancel);
    EXPECT_FALSE(window_->close());
    EXPECT_EQ(boxes_.last().text, "Are you sure sign out?");
    EXPECT_EQ(boxes_.last().caption, "Note");
    EXPECT_EQ(boxes_.last().icon, MessageIcon::Question);
    EXPECT_EQ(boxes_.last().buttons, suite::MessageButtons::OkCancel);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "system.ini"));

    // The second close is allowed and writes the settings, including the library passed as
    // argument.
    EXPECT_TRUE(window_->close());
    const std::string ini = dir_.readFile("system.ini");
    EXPECT_NE(ini.find("showtoolbar=0"), std::string::npos);
    EXPECT_NE(ini.find("showstatusbar=1"), std::string::npos);
    EXPECT_NE(ini.find("showchartbar=0"), std::string::npos);
    EXPECT_NE(ini.find("testfile=" + (dir_ / "other.rmd").string()), std::string::npos);

    // A fresh window reads the library and the hidden toolbar back from system.ini.
    window_.reset();
    openWindow();
    EXPECT_EQ(window_->testfile(), path("other.rmd"));
    EXPECT_FALSE(child<QToolBar>("tlb_main")->isVisible());
    EXPECT_FALSE(act("act_view_toolbar")->isChecked());
}

TEST_F(MainWindow, UnreadableSettingsAreToldOnceAndNeverSavedOver) {
    // A folder named system.ini makes the settings unreadable.
    std::filesystem::create_directory(dir_ / "system.ini");
    openWindow();
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_NE(boxes_.last().text.find("system.ini"), std::string::npos) << boxes_.last().text;
    EXPECT_NE(boxes_.last().text.find("folder"), std::string::npos) << boxes_.last().text;
    EXPECT_EQ(boxes_.last().icon, MessageIcon::Warning);
    EXPECT_FALSE(child<QToolBar>("tlb_chart")->isVisible()) << "the default bars";

    // Ok allows the close; the settings are not written over the folder and no second warning
    // follows.
    boxes_.answerNext(MessageAnswer::Ok);
    EXPECT_TRUE(window_->close());
    EXPECT_EQ(boxes_.shown().size(), 2u) << "only the close question follows: " << boxes_.last().text;
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "system.ini"));
}

TEST_F(MainWindow, AFailedSettingsSaveIsToldWithItsReason) {
    openWindow();
    {
        // The folder is read-only only inside this block, so the settings write on close fails.
        suite::testing::ScopedReadOnlyFolder readOnly(dir_.path());
        boxes_.answerNext(MessageAnswer::Ok);
        EXPECT_TRUE(window_->close());
    }
    // The failure is told with an Error caption and names the file.
    EXPECT_EQ(boxes_.last().caption, "Error");
    EXPECT_NE(boxes_.last().text.find("system.ini"), std::string::npos) << boxes_.last().text;
}

TEST_F(MainWindow, ZeroFollowsTheGaugeAndTheAboutBoxNamesTheProgram) {
    startSim({"--no-zero"});
    openWindow();
    goOnline();
    EXPECT_FALSE(child<QPushButton>("btn_zl")->isEnabled()) << "the gauge refuses zeroing";
    EXPECT_TRUE(child<QPushButton>("btn_gj")->isEnabled());

    // The About box lists the application name and version set here as its two lines.
    QApplication::setApplicationName("Fenmark");
    QApplication::setApplicationVersion("1.0");
    Tfrm_about about(window_.get());
    EXPECT_EQ(about.windowTitle(), "About");
    auto* list = about.findChild<QListWidget*>("lst_about");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "ProductName:Fenmark");
    EXPECT_EQ(list->item(1)->text(), "FileVersion:1.0");
    EXPECT_NE(about.findChild<QPushButton*>("btn_close"), nullptr);
}

// The program's own file dialogs, answered by a timer: notes the folder each opened in and chooses a
// file in it or cancels.
namespace {
// Each next call arms a fresh 20ms timer before the action that opens a modal dialog. The timer
// waits until a QFileDialog is active, answers it, then removes itself.
struct FileDialogAnswer {
    // Absolute path of the folder that the last answered dialog opened in.
    QString openedIn;
    void next(const QString& choose) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, choose] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // deleteLater takes effect only when control returns to the event loop, so this
            // lambda, owned by the timer, can finish.
            poll->deleteLater();
            poll->stop();
            openedIn = dialog->directory().absolutePath();
            // An empty choice cancels the dialog.
            if (choose.isEmpty()) {
                dialog->reject();
                return;
            }
            suite::testing::chooseInFileDialog(*dialog, choose);
        });
        poll->start(20);
    }
};
} // namespace

TEST_F(MainWindow, FileDialogsOpenWhereTheLastFileOfTheirKindWasChosen) {
    // Separate folders for libraries and pictures, so each dialog's starting folder shows which
    // remembered path it used.
    for (const char* folder : {"libs", "pictures"})
        std::filesystem::create_directories(dir_ / folder);
    ASSERT_TRUE(Tfrm_main::ResToFile("SRC1", "FILE1", dir_ / "libs" / "lab.rmd"));
    const QString libs = path("libs"), pictures = path("pictures"), current = QDir::currentPath();
    // The current folder must differ from libs, or the first check could not tell the default from
    // a remembered folder.
    ASSERT_NE(current, libs);
    // No simulator is started: only file actions run here.
    auto window = std::make_unique<Tfrm_main>(MainWindowSetup{easyUsbTransfer(), dir_.path(), {}});
    window->show();
    const auto trigger = [&](const char* action) { window->findChild<QAction*>(action)->trigger(); };
    FileDialogAnswer dialog;

    // next is armed before trigger, since trigger blocks in the modal dialog until the timer
    // answers it.
    dialog.next(libs + "/lab.rmd");
    trigger("act_open_mdb");
    EXPECT_EQ(dialog.openedIn, current) << "nothing remembered yet";
    EXPECT_EQ(window->testfile(), libs + "/lab.rmd");
    // The chosen library's folder is saved at once under library=.
    EXPECT_NE(dir_.readFile("system.ini").find("library=" + libs.toStdString()), std::string::npos);

    dialog.next({});
    trigger("act_save_mdb");
    // Save As opens where the library was chosen.
    EXPECT_EQ(dialog.openedIn, libs) << "Save As: the library's kind";

    dialog.next(pictures + "/plot.bmp");
    trigger("act_saveas_chart");
    EXPECT_EQ(dialog.openedIn, current) << "the chart picture has its own folder";
    // Choosing plot.bmp in pictures creates the file, and the next chart dialog opens there.
    EXPECT_TRUE(QFile::exists(pictures + "/plot.bmp"));
    dialog.next({});
    trigger("act_saveas_chart");
    EXPECT_EQ(dialog.openedIn, pictures);

    // Kept in system.ini for the next run.
    window.reset();
    // A second window on the same folder reads the remembered library folder from system.ini.
    window = std::make_unique<Tfrm_main>(MainWindowSetup{easyUsbTransfer(), dir_.path(), {}});
    window->show();
    dialog.next({});
    trigger("act_open_mdb");
    EXPECT_EQ(dialog.openedIn, libs);
}
