/*
 * Drives the main window against a library folder and a gauge simulator. It covers startup and the
 * missing-library choices; creating, opening and copying libraries; recording tests in the graphic
 * modes; stop and run; cancel, delete and the clean-up on close; how stored libraries read in
 * other tools; and file-type registration. The graphic-mode and new-test dialogs are also tested
 * on their own. The Library helpers queue the New dialog's answers before triggering New, and they
 * advance the fixture's test clock before each poll tick, so every sample's X follows from known
 * milliseconds. Most tests run startSim, openWindow, goOnline, newTest, act_start, ticks, then
 * act_save. Dialog prompts and message boxes are answered from queues the fixture holds, so no
 * window waits for input.
 */
#include "fenmark/curve_text.h"
#include "suite/hex.h"
#include "test_grids.h"
#include "tfrm_newtest.h"
#include "tfrm_tsms.h"
#include "window_fixture.h"

#include <cmath>
#include <fstream>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

namespace {

class Library : public MainWindowFixture {
protected:
    // The mode, value and unit become the New dialog's answer. If New did not leave a pending
    // test, the last box's text is printed.
    void newTest(int mode = 0, const QString& value = {}, const QString& unit = {},
                 const QString& name = "t1") {
        newTestAnswer_ = NewTestInput{name, "batch 7", "a description", mode, value, unit};
        act("act_new")->trigger();
        ASSERT_TRUE(window_->newtest()) << (boxes_.empty() ? "" : boxes_.last().text);
    }
    // One poll tick `ms` after the previous moment of the test clock.
    void tickAfter(qint64 ms) {
        clockMs_ += ms;
        window_->pollTick();
    }
    // Reopens data.rmd read-only through a separate TestLibrary. The tests call it after the
    // window is gone.
    std::vector<TestRecord> storedTests() {
        return TestLibrary(dir_ / "data.rmd", jet::Database::Access::ReadOnly).tests();
    }
};

} // namespace

TEST_F(Library, StartupWritesTheTemplateAndOpensIt) {
    openWindow();
    ASSERT_FALSE(window_->startupFailed());
    ASSERT_NE(window_->library(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "data.rmd"));
    // mdb-tables -1 lists one table per line. A fresh library holds exactly tcslist and tcssj.
    EXPECT_EQ(commandOutput("mdb-tables -1 '" + (dir_ / "data.rmd").string() + "'"), "tcslist\ntcssj\n");
    // The footer is the test count followed by "list".
    EXPECT_EQ(text("grdeh1_footer"), "0list");
    QTableView* grid = child<QTableView>("grdeh1");
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Graphic mode");
    EXPECT_EQ(grid->columnWidth(9), 129);
    EXPECT_EQ(grid->model()->headerData(20, Qt::Horizontal).toString(), "Displace unit");
    // Records which prompts were asked; a normal startup asks none.
    EXPECT_TRUE(asked_.empty());
}

TEST_F(Library, MissingLibraryDialogChoices) {
    missingChoice_ = Tfrm_dialog::Cancel;
    openWindow(path("gone.rmd"));
    EXPECT_TRUE(window_->startupFailed()) << "no library: the program ends";
    // Cancel asks only the missing-library question, and the program does not start.
    EXPECT_EQ(asked_, std::vector<QString>{"missing"});

    // UseDefault falls back to data.rmd in the program folder.
    missingChoice_ = Tfrm_dialog::UseDefault;
    openWindow(path("gone.rmd"));
    EXPECT_FALSE(window_->startupFailed());
    EXPECT_EQ(window_->testfile(), path("data.rmd"));

    missingChoice_ = Tfrm_dialog::Reselect;
    ASSERT_TRUE(Tfrm_main::ResToFile("SRC1", "FILE1", dir_ / "chosen.rmd"));
    // The open dialog answers with chosen.rmd.
    openAnswers_ = {path("chosen.rmd")};
    openWindow(path("gone.rmd"));
    EXPECT_FALSE(window_->startupFailed());
    EXPECT_EQ(window_->testfile(), path("chosen.rmd"));

    missingChoice_ = Tfrm_dialog::NewFolder;
    // Answered without an extension; ".rmd" is appended.
    saveAnswers_ = {path("made")};
    openWindow(path("gone.rmd"));
    EXPECT_FALSE(window_->startupFailed());
    EXPECT_EQ(window_->testfile(), path("made.rmd")) << "the extension is added";
    EXPECT_NE(window_->library(), nullptr);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(Library, NewOpenAndSaveAs) {
    openWindow();
    // New test library: ".rmd" added (case-sensitive), replace asked, No keeps the old file.
    dir_.writeFile("keep.rmd", "not a library");
    // ".rmd" is appended, so the target is the existing keep.rmd and the replace question comes
    // up.
    saveAnswers_ = {path("keep")};
    boxes_.answerNext(MessageAnswer::No);
    act("act_newrmd")->trigger();
    EXPECT_EQ(boxes_.last().text, "The document is available.Are you sure replace it?");
    EXPECT_EQ(boxes_.last().buttons, suite::MessageButtons::YesNo);
    EXPECT_EQ(dir_.readFile("keep.rmd"), "not a library");
    EXPECT_EQ(window_->testfile(), path("data.rmd"));

    // The extension check is case-sensitive: "upper.RMD" gains ".rmd" and becomes upper.RMD.rmd, a
    // new file, so no question is asked.
    saveAnswers_ = {path("upper.RMD")};
    act("act_newrmd")->trigger();
    EXPECT_EQ(window_->testfile(), path("upper.RMD.rmd"));
    boxes_.clear();

    // Open refuses a file that is no Jet database and goes back to the previous library.
    openAnswers_ = {path("keep.rmd")};
    // keep.rmd holds plain text, so the open must fail.
    act("act_open_mdb")->trigger();
    ASSERT_EQ(boxes_.shown().size(), 1u);
    const std::string message = boxes_.last().text;
    EXPECT_TRUE(message.starts_with("Failed open the indicated test folder.")) << message;
    // The engine's reason follows the fixed prefix.
    EXPECT_GT(message.size(), std::string("Failed open the indicated test folder.").size())
        << "the engine's text";
    EXPECT_EQ(boxes_.last().caption, "Error");
    EXPECT_EQ(boxes_.last().icon, MessageIcon::Error);
    // After the failed open, the previous library stays open.
    EXPECT_EQ(window_->testfile(), path("upper.RMD.rmd"));
    EXPECT_NE(window_->library(), nullptr);
    boxes_.clear();

    // Save As copies the open library byte for byte and keeps working on the open one.
    saveAnswers_ = {path("copy.rmd")};
    act("act_save_mdb")->trigger();
    EXPECT_EQ(dir_.readFile("copy.rmd"), dir_.readFile("upper.RMD.rmd"));
    EXPECT_EQ(window_->testfile(), path("upper.RMD.rmd"));
    EXPECT_TRUE(boxes_.empty());
}

// Force/displacement mode derives X from the elapsed time and the speed given in the New dialog.
TEST_F(Library, ForceDisplacementTestRecordsXFromTheSpeed) {
    startSim({"--profile", "hold", "--amplitude", "12.5"});
    openWindow();
    goOnline();
    newTest(1, "10", "mm/s");
    EXPECT_EQ(act("act_new")->text(), "Cancel");
    EXPECT_TRUE(act("act_start")->isEnabled());
    // While a test is pending, opening another library and picking in the test grid are disabled.
    EXPECT_FALSE(act("act_open_mdb")->isEnabled());
    EXPECT_FALSE(child<QTableView>("grdeh1")->isEnabled());
    EXPECT_FALSE(window_->inspector()->isItemHidden("v_sd"));
    EXPECT_EQ(window_->inspector()->shownText("v_sd"), "10mm/s");
    // The chosen speed unit is written to system.ini as sddw.
    EXPECT_NE(dir_.readFile("system.ini").find("sddw=mm/s"), std::string::npos);

    act("act_start")->trigger();
    // 2500 ms at 10 mm/s gives X = 25 mm. Y is the simulator's held 12.5.
    tickAfter(2500);
    ASSERT_EQ(window_->pendingSamples().size(), 1u);
    EXPECT_DOUBLE_EQ(window_->pendingSamples()[0].cstm, 25) << "2500 ms at 10 mm/s";
    EXPECT_DOUBLE_EQ(window_->pendingSamples()[0].cssj, 12.5);
    // A second sample at 2600 ms gives X = 26. It is the last X, which reappears below as wy "26"
    // and as samples[1].
    tickAfter(100);
    act("act_save")->trigger();
    EXPECT_FALSE(window_->newtest());
    EXPECT_FALSE(window_->livechart());
    EXPECT_TRUE(boxes_.empty()) << boxes_.last().text;

    const auto tests = window_->library()->tests();
    ASSERT_EQ(tests.size(), 1u);
    const TestRecord& t = tests[0];
    EXPECT_EQ(t.csmc, "t1");
    EXPECT_EQ(t.cspc, "batch 7");
    EXPECT_EQ(t.tsms, "force/displace");
    EXPECT_EQ(t.xh, "GS1-500");
    EXPECT_EQ(t.dw, "N");
    EXPECT_DOUBLE_EQ(*t.sd, 10);
    EXPECT_EQ(t.sddw, "mm/s");
    EXPECT_EQ(t.wy, "26");
    EXPECT_EQ(t.wydw, "mm");
    // Both the maximum and fz equal the held reading of 12.5.
    EXPECT_DOUBLE_EQ(*t.ymax, 12.5);
    EXPECT_DOUBLE_EQ(*t.fz, 12.5);
    EXPECT_EQ(t.tsdw, "(N)");
    const auto samples = window_->library()->samples(t.sid);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_DOUBLE_EQ(samples[1].cstm, 26);
    EXPECT_EQ(child<QTableView>("grdeh2")->model()->rowCount(), 2);
}

TEST_F(Library, PressureTestConvertsTheReading) {
    startSim({"--profile", "hold", "--amplitude", "49.02", "--unit", "kgf", "--g", "9.8", "--area", "100"});
    openWindow();
    goOnline();
    // The display shows the reading in the gauge's own unit.
    ASSERT_EQ(text("v_value"), "5.00 kgf");
    newTest(2, "2", "mm2");
    // A field of the frame last sent to the gauge must match this hex text, which shows the area
    // was sent.
    EXPECT_EQ(frameNow().substr(188, 12), "303030313431") << "the area went to the gauge";
    act("act_start")->trigger();
    tickAfter(200);
    ASSERT_EQ(window_->pendingSamples().size(), 1u);
    // 24.5 equals the 5.00 kgf reading times the 9.8 stored as zljsd, divided by the 2 mm2 area. N
    // per mm2 is MPa, the stored tsdw.
    EXPECT_DOUBLE_EQ(window_->pendingSamples()[0].cssj, 24.5);
    // In pressure/time mode, X is the time: 200 ms gives 0.2.
    EXPECT_DOUBLE_EQ(window_->pendingSamples()[0].cstm, 0.2);
    act("act_save")->trigger();
    const TestRecord t = window_->library()->tests().at(0);
    EXPECT_EQ(t.tsms, "pressure/time");
    EXPECT_DOUBLE_EQ(*t.jmj, 2);
    EXPECT_EQ(t.jmjdw, "mm2");
    EXPECT_EQ(t.tsdw, "MPa");
    EXPECT_DOUBLE_EQ(*t.zljsd, 9.8);
}

TEST_F(Library, StopAndRunAgainContinuesXSoSaveKeepsEverySample) {
    startSim();
    openWindow();
    goOnline();
    newTest();
    act("act_start")->trigger();
    tickAfter(100);
    tickAfter(100);
    act("act_stop")->trigger();
    // Recording is stopped, so this tick adds nothing.
    tickAfter(100); // not recording
    ASSERT_TRUE(act("act_start")->isEnabled());
    act("act_start")->trigger();
    tickAfter(100);
    window_->pollTick(); // the same millisecond again: the key cannot hold two samples
    act("act_save")->trigger();
    EXPECT_TRUE(boxes_.empty()) << boxes_.last().text;
    const auto samples = window_->library()->samples(window_->library()->tests().at(0).sid);
    // The samples are 0.1 and 0.2 before Stop, then 0.3 after Run, although the clock reads 400
    // ms. X continues from the last sample instead of counting the stopped time.
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_DOUBLE_EQ(samples[0].cstm, 0.1);
    EXPECT_DOUBLE_EQ(samples[1].cstm, 0.2);
    EXPECT_DOUBLE_EQ(samples[2].cstm, 0.3);
}

TEST_F(Library, CancelAfterRecordingLeavesNothing) {
    startSim();
    openWindow();
    goOnline();
    newTest();
    act("act_start")->trigger();
    tickAfter(100);
    tickAfter(100);
    act("act_new")->trigger(); // now "Cancel"
    EXPECT_FALSE(window_->newtest());
    EXPECT_FALSE(window_->testing());
    EXPECT_EQ(act("act_new")->text(), "New");
    EXPECT_FALSE(act("act_start")->isEnabled());
    EXPECT_TRUE(act("act_open_mdb")->isEnabled());
    // Cancel writes neither the test nor its samples.
    EXPECT_TRUE(window_->library()->tests().empty());
    EXPECT_EQ(window_->library()->sampleCount(), 0u);
}

// A test with recorded samples is kept pending instead (the fault tests).
TEST_F(Library, GoingOfflineCancelsAPendingTestWithoutSamplesBeforeTheMessage) {
    startSim();
    openWindow();
    goOnline();
    newTest();
    act("act_start")->trigger();
    // Replaces the recording box service for the rest of the test and counts the library's tests
    // at the moment the message shows. The starting value of 99 makes the check fail if no message
    // is ever shown.
    struct Probe final : suite::MessageBoxService {
        Tfrm_main* window = nullptr;
        std::size_t testsAtMessage = 99;
        MessageAnswer show(const suite::MessageRequest&) override {
            testsAtMessage = window->library()->tests().size();
            return MessageAnswer::Ok;
        }
    } probe;
    probe.window = window_.get();
    suite::ScopedMessageBoxService scoped(probe);
    sim_->stop();
    tickAfter(100);
    // 0 means the pending test, which had no samples, was removed before the box appeared.
    EXPECT_EQ(probe.testsAtMessage, 0u);
    EXPECT_FALSE(window_->newtest());
}

TEST_F(Library, RefusesReviseAndSwitchOffWhileATestIsPending) {
    startSim();
    openWindow();
    goOnline();
    newTest();
    // Revise is refused, and the button keeps its "Revise" text.
    child<QPushButton>("btn_cs")->click();
    EXPECT_EQ(boxes_.last().text, "Exist new term,it can not revise parameter!");
    EXPECT_EQ(child<QPushButton>("btn_cs")->text(), "Revise");
    child<QPushButton>("btn_gj")->click();
    EXPECT_EQ(boxes_.last().text, "Exist new test term,it can nnot be off!");
    EXPECT_EQ(boxes_.last().icon, MessageIcon::Warning);
    // Switching off was refused, so the gauge stays linked.
    EXPECT_TRUE(window_->linked());
}

TEST_F(Library, CloseRemovesTestsWithoutSamplesAndDeleteRemovesSamplesThenRow) {
    startSim();
    openWindow();
    goOnline();
    // Two saved tests, each with one sample.
    for (const char* name : {"kept", "deleted"}) {
        newTest(0, {}, {}, name);
        act("act_start")->trigger();
        tickAfter(100);
        act("act_save")->trigger();
    }
    newTest(0, {}, {}, "never recorded");
    act("act_start")->trigger(); // run and saved before the first frame arrived
    act("act_save")->trigger();
    ASSERT_EQ(window_->library()->tests().size(), 3u);
    EXPECT_EQ(text("grdeh1_footer"), "3list");
    // The third row is "never recorded".
    const TestRecord unrecorded = window_->library()->tests().at(2);
    EXPECT_FALSE(unrecorded.ymax || unrecorded.ymin || unrecorded.fz || unrecorded.hasChartdata)
        << "a test without samples stores no summary";

    QTableView* grid = child<QTableView>("grdeh1");
    // Selects the row of "deleted" in the visible column 1.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    // Cancel on the first confirmation keeps the test. The second trigger, with no answer queued,
    // deletes it.
    boxes_.answerNext(MessageAnswer::Cancel);
    act("act_deletedata")->trigger();
    EXPECT_EQ(boxes_.last().text, "Are you sure delete the test data:deleted");
    EXPECT_EQ(window_->library()->tests().size(), 3u);
    act("act_deletedata")->trigger();
    EXPECT_EQ(window_->library()->tests().size(), 2u);
    // One sample is left: kept's. The deleted test's sample went with it.
    EXPECT_EQ(window_->library()->sampleCount(), 1u);

    // Closing removes "never recorded", which has no samples. storedTests then reads the file
    // after the window is destroyed.
    ASSERT_TRUE(window_->close());
    window_.reset();
    const auto left = storedTests();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].csmc, "kept");
}

TEST_F(Library, CheckDataShowsTheSamplesOfTheCurrentTest) {
    startSim();
    openWindow();
    goOnline();
    newTest();
    act("act_start")->trigger();
    // Five ticks 50 ms apart give X from 0.05 to 0.25, so row 4 shows "0.25".
    for (int i = 0; i < 5; ++i)
        tickAfter(50);
    act("act_save")->trigger();
    QWidget* panel = child("pnl_samples");
    EXPECT_FALSE(panel->isVisible());
    act("act_viewdata")->trigger();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(act("act_viewdata")->isChecked());
    QTableView* samples = child<QTableView>("grdeh2");
    EXPECT_EQ(samples->model()->rowCount(), 5);
    EXPECT_EQ(samples->model()->headerData(1, Qt::Horizontal).toString(), "Test point");
    EXPECT_EQ(samples->model()->data(samples->model()->index(4, 1)).toString(), "0.25");
    // Columns 0 and 3 of the samples grid are hidden.
    EXPECT_TRUE(samples->isColumnHidden(0));
    EXPECT_TRUE(samples->isColumnHidden(3));
    child<QPushButton>("btn_closesamples")->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(act("act_viewdata")->isChecked());
}

TEST_F(Library, LibrariesReadTheSameInOtherReaders) {
    // A negative held reading gives Y = -3.25 for both samples.
    startSim({"--profile", "hold", "--amplitude", "3.25", "--negative"});
    openWindow();
    goOnline();
    newTest(0, {}, {}, "reader check");
    act("act_start")->trigger();
    tickAfter(125);
    tickAfter(125);
    act("act_save")->trigger();
    const jet::Bytes chartdata = window_->library()->chartdata(window_->library()->tests().at(0).sid);
    const std::string created = window_->library()->tests().at(0).cssj->toIso();
    // Converts the stored day count to the milliseconds-since-1970 form that the dump prints after
    // "D".
    const long long createdMs =
        std::llround((window_->library()->tests().at(0).cssj->days - 25569.0) * 86400000.0);
    ASSERT_TRUE(window_->close());
    window_.reset();

    const std::string file = (dir_ / "data.rmd").string();
    const std::string tests = commandOutput("mdb-export -T '%Y-%m-%d %H:%M:%S' '" + file + "' tcslist");
    std::string createdText = created;
    // The ISO text has its date/time separator at index 10. A space replaces it to match
    // mdb-export's -T format.
    createdText[10] = ' ';
    EXPECT_NE(tests.find("\"reader check\",\"batch 7\",\"" + createdText + "\""), std::string::npos) << tests;
    // ymax and ymin are both -3.25, written as decimals with 11 places.
    EXPECT_NE(tests.find(",-3.25000000000,-3.25000000000,"), std::string::npos) << "ymax, ymin as decimals";
    const std::string samples = commandOutput("mdb-export '" + file + "' tcssj");
    // The exact export: a header, then two rows with an empty fz and sid 1.
    EXPECT_EQ(samples,
              "cstm,cssj,fz,sid\n0.125000000000,-3.250000000000,,1\n0.250000000000,-3.250000000000,,1\n");

    const char* reader = std::getenv("MDB_READER");
    const char* dump = std::getenv("FENMARK_MDB_DUMP");
    ASSERT_TRUE(reader && dump);
    const std::string viaNode = commandOutput("node '" + std::string(dump) + "' '" + file + "'");
    // One table's part of the dump: its "ROW" lines, dates as "D" and milliseconds since 1970.
    const auto tableDump = [&](const std::string& table) {
        // The returned part runs from this table's header up to the next "TABLE\t". For the last
        // table, find gives npos and substr takes the rest of the dump.
        const std::size_t start = viaNode.find("TABLE\t" + table + "\n");
        if (start == std::string::npos)
            return std::string();
        return viaNode.substr(start, viaNode.find("TABLE\t", start + 1) - start);
    };
    EXPECT_NE(tableDump("tcssj").find("ROW\t0.125000000000\t-3.250000000000\t\t1"), std::string::npos)
        << viaNode;
    EXPECT_NE(tableDump("tcslist").find("ROW\treader check\tbatch 7\tD" + std::to_string(createdMs)),
              std::string::npos)
        << viaNode << created;
    // The chartdata bytes appear in the dump as hex text.
    EXPECT_NE(viaNode.find(suite::hex::text(chartdata)), std::string::npos) << "the chartdata bytes";

    // And our engine opens it again: the curve reads back as the samples.
    TestLibrary again(dir_ / "data.rmd", jet::Database::Access::ReadOnly);
    // The chartdata bytes parse as curve text. The first curve holds both samples, and its second
    // point is (0.25, -3.25).
    const auto curve = readCurveText(std::string(chartdata.begin(), chartdata.end()));
    ASSERT_FALSE(curve.empty());
    ASSERT_EQ(curve[0].size(), 2u);
    EXPECT_DOUBLE_EQ(curve[0][1].x, 0.25);
    EXPECT_DOUBLE_EQ(curve[0][1].y, -3.25);
    EXPECT_EQ(again.samples(again.tests().at(0).sid).size(), 2u);
}

TEST_F(Library, ParallelFileRegistersTheTypeForTheUser) {
    // Points XDG_DATA_HOME into the test folder, so registration writes only there.
    ScopedEnv data("XDG_DATA_HOME", (dir_ / "share").string());
    openWindow();
    act("act_regfiletype")->trigger();
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.last().text,
              "Finished parallel document.Please open the test folder by double click the rmd documents!");
    EXPECT_EQ(boxes_.last().icon, MessageIcon::Information);
    const std::string mime = dir_.readFile("share/mime/packages/fenmark-rmdfile.xml");
    EXPECT_NE(mime.find("<comment>Kolmar Instruments test document</comment>"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.rmd\"/>"), std::string::npos);
    const std::string desktop = dir_.readFile("share/applications/fenmark-rmdfile.desktop");
    // The desktop entry passes the chosen file through the %f field code.
    EXPECT_NE(desktop.find(" %f\n"), std::string::npos);
    EXPECT_NE(desktop.find("MimeType=application/x-rmdfile;"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "share/icons/hicolor/48x48/apps/fenmark-rmdfile.png"));
    // mimeapps.list makes this desktop entry the default for the type.
    EXPECT_NE(dir_.readFile("share/applications/mimeapps.list")
                  .find("application/x-rmdfile=fenmark-rmdfile.desktop"),
              std::string::npos);
}

TEST(TestDialogs, GraphicModeDialogConvertsUnitsAndRefusesZero) {
    application();
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService scoped(boxes);
    Tfrm_tsms tsms;
    EXPECT_EQ(tsms.windowTitle(), "Graphic model");
    // Mode 0 is preselected, and its speed field is disabled.
    EXPECT_TRUE(tsms.modeButton(0)->isChecked());
    EXPECT_FALSE(tsms.speedEdit()->isEnabled());
    tsms.preset(25, "mm/s", 5);
    tsms.modeButton(1)->setChecked(true);
    EXPECT_TRUE(tsms.speedEdit()->isEnabled());
    EXPECT_FALSE(tsms.areaEdit()->isEnabled());
    // Changing the unit converts the value: 25 mm/s becomes 2.5 cm/s.
    tsms.speedUnit()->setCurrentText("cm/s");
    EXPECT_EQ(tsms.speedEdit()->text(), "2.5");
    tsms.preset(1, "in/s", 5);
    tsms.speedUnit()->setCurrentText("mm/s");
    // 1 in/s becomes 25.4 mm/s.
    EXPECT_EQ(tsms.speedEdit()->text(), "25.4");
    tsms.preset(1, "none", 5);
    tsms.speedUnit()->setCurrentText("cm/s");
    EXPECT_EQ(tsms.speedEdit()->text(), "1") << "no unit before: not converted";
    tsms.modeButton(2)->setChecked(true);
    tsms.areaUnit()->setCurrentText("cm2");
    tsms.areaEdit()->clear();
    QTest::keyClicks(tsms.areaEdit(), "5");
    tsms.areaUnit()->setCurrentText("m2");
    // 5 cm2 becomes 0.0005 m2, since 1 m2 is 10000 cm2.
    EXPECT_EQ(tsms.areaEdit()->text(), "0.0005");
    EXPECT_EQ(tsms.unitText(), "m2");

    tsms.areaEdit()->setText("x");
    // "x" is not a number, so accept shows a prompt. result() stays at its initial Rejected
    // because the dialog did not accept.
    tsms.accept();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "请输入转换值！");
    EXPECT_EQ(boxes.last().caption, "提示");
    EXPECT_EQ(tsms.result(), QDialog::Rejected) << "stays open";
}

TEST(TestDialogs, NewTestDialogNeedsANameAndShowsTheMode) {
    application();
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService scoped(boxes);
    Tfrm_newtest dialog(NewTestInput{{}, {}, {}, 1, "12.5", "mm/s"}, 12.5, "mm/s", 0);
    EXPECT_EQ(dialog.windowTitle(), "New");
    // The mode text is the mode name followed by value and unit in parentheses.
    EXPECT_EQ(dialog.modeText(), "force/displace(12.5mm/s)");
    // The whole mode text shows in its field, also a long one.
    auto* mode = dialog.findChild<QLineEdit*>("edt_mode");
    // Fits when the text's width, after the dialog resizes to its contents, is under the field's
    // content width less 4 pixels.
    const auto fits = [&] {
        dialog.adjustSize();
        return mode->fontMetrics().horizontalAdvance(mode->text()) < mode->contentsRect().width() - 4;
    };
    dialog.show();
    EXPECT_TRUE(fits());
    dialog.accept();
    // Accept without a name shows this prompt instead of closing.
    EXPECT_EQ(boxes.last().text, "请输入测试名称！");
    EXPECT_EQ(boxes.last().icon, MessageIcon::Information);
    Tfrm_tsms tsms;
    tsms.preset(12.5, "mm/s", 0);
    tsms.modeButton(2)->setChecked(true);
    tsms.areaEdit()->setText("3");
    // Takes the mode and area from the graphic-mode dialog; the long area keeps all its digits
    // below.
    dialog.applyTsms(tsms);
    EXPECT_EQ(dialog.modeText(), "pressure/time(3mm2)");
    tsms.areaEdit()->setText("123456.789012");
    dialog.applyTsms(tsms);
    EXPECT_EQ(dialog.modeText(), "pressure/time(123456.789012mm2)");
    EXPECT_TRUE(fits());
    EXPECT_EQ(dialog.input().mode, 2);
    dialog.findChild<QLineEdit*>("edt_name")->setText("x");
    // With a name set, accept succeeds.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Mode 0 shows no value or unit: "force/time" without parentheses.
    EXPECT_EQ(graphicModeText(0, "1", "mm/s"), "force/time");
}
