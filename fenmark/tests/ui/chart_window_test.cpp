// The force chart in the main window: stored curves opened and redrawn, "Upturn", zooms, the cursor,
// the chart settings and "Save chart".

#include "fenmark/test_modes.h"
#include "force_chart_view.h"
#include "test_grids.h"
#include "tfrm_chartsetting.h"
#include "window_fixture.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

namespace {

// Walks graph 0's data container, which is kept in key order, so the result is exactly what is
// plotted.
std::vector<std::pair<double, double>> graphPoints(ForceChartView* chart) {
    std::vector<std::pair<double, double>> points;
    for (auto it = chart->graph(0)->data()->constBegin(); it != chart->graph(0)->data()->constEnd(); ++it)
        points.emplace_back(it->key, it->value);
    return points;
}

// Turns stored samples into the points the chart should show. A sign of -1 gives the upturned
// curve.
std::vector<std::pair<double, double>> pointsOf(const std::vector<Sample>& samples, double sign = 1) {
    std::vector<std::pair<double, double>> points;
    for (const Sample& s : samples)
        points.emplace_back(s.cstm, sign * s.cssj);
    return points;
}

// The window, the actions, the child lookups, the clock and the recorded message boxes all come
// from MainWindowFixture.
class Chart : public MainWindowFixture {
protected:
    // Records a test of `ticks` frames 100 ms apart from a sine gauge and saves it.
    void recordTest(const QString& name, int ticks, bool upturnBeforeSave = false) {
        // The helper returns void so ASSERT macros may be used in it. ASSERT_NO_FATAL_FAILURE
        // stops the helper if runTest failed.
        ASSERT_NO_FATAL_FAILURE(runTest(NewTestInput{name, "b", "d", 0, {}, {}}, ticks));
        act("act_stop")->trigger();
        // Upturn is only enabled once there is a curve, so it is checked before it is triggered.
        if (upturnBeforeSave) {
            ASSERT_TRUE(act("act_reversal")->isEnabled());
            act("act_reversal")->trigger();
        }
        act("act_save")->trigger();
        ASSERT_FALSE(window_->newtest());
    }
    // A single click selects the row first, then the double click lands on column 2, the column
    // that holds the test name.
    void doubleClickTest(int row) {
        auto* grid = child<QTableView>("grdeh1");
        const QRect cell = grid->visualRect(grid->model()->index(row, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    ForceChartView* chart() { return window_->chart(); }
    void showCursorState(bool visible) {
        // The action toggles the cursor, so it is only triggered when the current state differs.
        if (chart()->cursorVisible() != visible)
            act("act_chart_showcurs")->trigger();
    }
};

} // namespace

TEST_F(Chart, DoubleClickOnASavedTestDrawsItsStoredCurveAfterARestart) {
    startSim({"--profile", "sine", "--amplitude", "40", "--period", "1"});
    openWindow();
    goOnline();
    recordTest("first", 12);
    recordTest("second", 25);
    ASSERT_TRUE(window_->close());
    // The window is destroyed and boxes_ cleared, so messages from the first session cannot count
    // in the second.
    window_.reset();
    boxes_.clear();

    openWindow();
    EXPECT_TRUE(graphPoints(chart()).empty()) << "a fresh start shows no curve";
    doubleClickTest(1);
    // Tests are listed in add order, so row 1 is "second" with its 25 samples.
    const TestRecord t = window_->library()->tests().at(1);
    const auto samples = window_->library()->samples(t.sid);
    ASSERT_EQ(samples.size(), 25u);
    EXPECT_EQ(graphPoints(chart()), pointsOf(samples)) << "the graph holds the stored points";
    EXPECT_EQ(chart()->titleText(), "second");
    EXPECT_EQ(chart()->yAxis->label(), "Unit:N");
    EXPECT_EQ(chart()->xAxis->label(), "Time(s)");
    EXPECT_TRUE(chart()->cursorVisible());
    EXPECT_TRUE(act("act_chart_showcurs")->isChecked());
    EXPECT_FALSE(window_->livechart());
    EXPECT_TRUE(window_->inspector()->isItemHidden("v_sd")) << "Speed only for displacement tests";
    EXPECT_EQ(chart()->titleElement()->font().pixelSize(), 19);
    EXPECT_TRUE(chart()->titleElement()->font().bold());

    // Redraw rebuilds the same curve from the samples, with the progress panel's text.
    QString progressText;
    // The zero-delay timer only fires while the redraw turns the event loop. If the panel is not
    // visible then, progressText stays empty and the check below fails.
    QTimer::singleShot(0, [&] {
        if (chart()->progressPanel()->isVisible())
            progressText = chart()->progressPanel()->findChild<QLabel*>("lbl_progress")->text();
    });
    act("act_redraw")->trigger();
    EXPECT_EQ(progressText, "Redrawing graph now.Please wait...");
    EXPECT_FALSE(chart()->progressPanel()->isVisible());
    EXPECT_EQ(graphPoints(chart()), pointsOf(samples));

    // The pop-up menu opens the same way.
    auto* grid = child<QTableView>("grdeh1");
    // Selecting row 0 and using the pop-up action opens "first" with its 12 points.
    grid->setCurrentIndex(grid->model()->index(0, 2));
    act("act_openchart")->trigger();
    EXPECT_EQ(chart()->titleText(), "first");
    EXPECT_EQ(graphPoints(chart()).size(), 12u);
    // No message box was shown at any step.
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(Chart, UpturnSavedShowsTurnedWhileRedrawShowsTheRecordedSigns) {
    startSim({"--profile", "hold", "--amplitude", "7.5"});
    openWindow();
    goOnline();
    // The hold profile gives 7.5 on every point. After the upturn before saving, ymax and fz are
    // both -7.5.
    recordTest("turned", 5, true);
    const TestRecord t = window_->library()->tests().at(0);
    EXPECT_DOUBLE_EQ(*t.ymax, -7.5) << "the summary of the turned curve";
    EXPECT_DOUBLE_EQ(*t.fz, -7.5);
    const auto samples = window_->library()->samples(t.sid);
    ASSERT_EQ(samples.size(), 5u);

    // Opening draws the stored, turned curve, and redraw rebuilds it from the samples with their
    // recorded signs. Upturn then negates what is shown without writing to the library.
    act("act_openchart")->trigger();
    EXPECT_EQ(graphPoints(chart()), pointsOf(samples, -1));
    act("act_redraw")->trigger();
    EXPECT_EQ(graphPoints(chart()), pointsOf(samples, 1));
    act("act_reversal")->trigger();
    EXPECT_EQ(graphPoints(chart()), pointsOf(samples, -1));
    EXPECT_EQ(window_->library()->samples(t.sid)[0].cssj, 7.5) << "the library is not changed";
}

namespace {

// What the progress panel showed while an action ran: its caption, the bar's values and maximum, and
// how often the bar was painted.
struct ProgressSeen {
    QString caption;
    std::vector<int> values;
    // -1 means the panel was never seen visible.
    int maximum = -1;
    int paints = 0;
    // Values strictly between the ends: the panel moved while the work went on.
    long between() const {
        return std::count_if(values.begin(), values.end(), [this](int v) { return v > 0 && v < maximum; });
    }
};

// A zero-interval timer samples the panel each time the event loop turns during the action, and an
// event filter counts the bar's paint events. Nothing is recorded unless the action itself
// processes events.
ProgressSeen watchProgress(ForceChartView* chart, const std::function<void()>& action) {
    ProgressSeen seen;
    auto* bar = chart->progressPanel()->findChild<QProgressBar*>();
    struct PaintCount : QObject {
        int* paints = nullptr;
        bool eventFilter(QObject*, QEvent* event) override {
            *paints += event->type() == QEvent::Paint;
            return false;
        }
    } paintCount;
    paintCount.paints = &seen.paints;
    bar->installEventFilter(&paintCount);
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (chart->progressPanel()->isVisible()) {
            seen.caption = chart->progressPanel()->findChild<QLabel*>("lbl_progress")->text();
            seen.values.push_back(bar->value());
            seen.maximum = bar->maximum();
        }
    });
    watch.start();
    action();
    watch.stop();
    // paintCount is a local, so it is removed from the bar before it goes out of scope.
    bar->removeEventFilter(&paintCount);
    return seen;
}

} // namespace

// A long test shows its read going on, on a row change and on a redraw: the bar stands between its ends
// more than once while the rows are read, ends at the number of rows, and the window paints meanwhile.
// The redraw's curve is the test's samples in X order; a short test's row change shows no panel.
TEST_F(Chart, ReadingALongTestShowsProgress) {
    // Three full batches and 500 more rows, so progress has several steps between its ends.
    constexpr std::size_t kRows = 3 * TestLibrary::kSamplesPerStep + 500;
    std::vector<Sample> samples(kRows);
    // i*7919%1000 scatters Y over -50 to 49.9 while X rises by 0.01.
    for (std::size_t i = 0; i < kRows; ++i)
        samples[i] = {double(i + 1) / 100, (double(i * 7919 % 1000) - 500) / 10};
    {
        // ResToFile writes the program's blank library into long.rmd. The TestLibrary lives in
        // this block, so it is closed before the window opens the file.
        ASSERT_TRUE(Tfrm_main::ResToFile("SRC1", "FILE1", dir_ / "long.rmd"));
        TestLibrary library(dir_ / "long.rmd");
        NewTestRow row;
        row.tsms = "force/time";
        row.dw = "N";
        row.sx = 60;
        row.xx = 20;
        row.cssj = jet::DateTime::fromCivil(2026, 5, 6, 7, 8, 9);
        row.csmc = "short";
        library.addSamples(library.addTest(row), {{0.1, 1}, {0.2, 2}});
        row.csmc = "long";
        library.addSamples(library.addTest(row), samples);
    }
    openWindow(path("long.rmd"));
    ASSERT_EQ(window_->library()->tests().size(), 2u);
    auto* grid = child<QTableView>("grdeh1");
    auto* sampleGrid = child<QTableView>("grdeh2");

    const ProgressSeen rowChange =
        watchProgress(chart(), [&] { grid->setCurrentIndex(grid->model()->index(1, 2)); });
    // After the row change, the sample grid holds every row of the long test.
    EXPECT_EQ(sampleGrid->model()->rowCount(), int(kRows));
    const ProgressSeen redraw = watchProgress(chart(), [&] { act("act_redraw")->trigger(); });
    const struct {
        const char* what;
        const ProgressSeen& seen;
        const char* caption;
    } cases[] = {{"row change", rowChange, "Reading test data now.Please wait..."},
                 {"redraw", redraw, "Redrawing graph now.Please wait..."}};
    for (const auto& c : cases) {
        ASSERT_FALSE(c.seen.values.empty()) << c.what;
        EXPECT_EQ(c.seen.caption, c.caption) << c.what;
        EXPECT_EQ(c.seen.maximum, int(kRows)) << c.what;
        EXPECT_EQ(c.seen.values.back(), int(kRows)) << c.what << ": the bar ends full";
        EXPECT_TRUE(std::is_sorted(c.seen.values.begin(), c.seen.values.end())) << c.what;
        // At least two values strictly between 0 and kRows show the bar moved while the rows were
        // read.
        EXPECT_GE(c.seen.between(), 2) << c.what << ": progress while the rows are read";
        EXPECT_GE(c.seen.paints, 3) << c.what << ": the window paints during the read";
    }
    // The redraw starts its bar from 0.
    EXPECT_EQ(redraw.values.front(), 0);
    EXPECT_FALSE(chart()->progressPanel()->isVisible());

    const auto& curve = chart()->curve();
    ASSERT_EQ(curve.size(), kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        ASSERT_DOUBLE_EQ(curve[i].x, samples[i].cstm) << i;
        ASSERT_DOUBLE_EQ(curve[i].y, samples[i].cssj) << i;
    }
    EXPECT_TRUE(chart()->cursorVisible());
    EXPECT_FALSE(window_->livechart());

    // A two-row test reads without showing the panel at all.
    const ProgressSeen shortRow =
        watchProgress(chart(), [&] { grid->setCurrentIndex(grid->model()->index(0, 2)); });
    EXPECT_TRUE(shortRow.values.empty()) << "a short test reads without the panel";
    EXPECT_EQ(sampleGrid->model()->rowCount(), 2);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(Chart, ATestWithoutSamplesOpensWithoutPoints) {
    startSim();
    openWindow();
    goOnline();
    recordTest("empty", 0);
    // A test recorded with zero ticks has no stored chart data.
    ASSERT_FALSE(window_->library()->tests().at(0).hasChartdata);
    act("act_openchart")->trigger();
    EXPECT_TRUE(graphPoints(chart()).empty());
    EXPECT_EQ(chart()->titleText(), "empty");
    EXPECT_FALSE(act("act_reversal")->isEnabled()) << "nothing to turn";
}

TEST_F(Chart, ZoomActionsToolbarAndPopUpMenu) {
    openWindow();
    QStringList entries;
    for (QAction* a : child<QMenu>("pm_chart")->actions())
        entries << a->text() + (a->isVisible() ? "" : " (hidden)");
    EXPECT_EQ(entries, QStringList({"Show all", "X-axis enlarge", "X-axis  reduce", "Y-axis enlarge",
                                    "Y-axis reduce", "Display value line (hidden)"}));
    // Menu and toolbar texts are compared literally, including their spacing.
    QStringList tools;
    for (QAction* a : child<QToolBar>("tlb_chart")->actions())
        tools << (a->isSeparator() ? "|" : a->text());
    EXPECT_EQ(tools, QStringList({"Show all", "|", "X-axis enlarge", "X-axis reduce", "|", "Y-axis enlarge",
                                  "Y-axis reduce", "|", "Display value line"}));

    // Limits 30/10 at start: X 0..19, Y from -36 spanning 72.
    EXPECT_EQ(chart()->xRange(), (AxisRange{0, 19}));
    EXPECT_EQ(chart()->yRange(), (AxisRange{-36, 72}));
    // Action 1 of the pop-up menu is "X-axis enlarge". It and act_chart_xzommout each multiply the
    // X span by 0.8: 19 → 15.2 → 12.16. act_chart_xzoomin then multiplies by 1.2: 12.16 → 14.592.
    child<QMenu>("pm_chart")->actions().at(1)->trigger();
    act("act_chart_xzommout")->trigger();
    EXPECT_NEAR(chart()->xRange().span, 12.16, 1e-9);
    act("act_chart_xzoomin")->trigger();
    EXPECT_NEAR(chart()->xRange().span, 14.592, 1e-9);
    // The Y zooms scale both the minimum and the span: 0.8 gives -36 → -28.8 and 72 → 57.6, then
    // 1.2 gives 69.12.
    act("act_chart_yzoomout")->trigger();
    EXPECT_NEAR(chart()->yRange().min, -28.8, 1e-9);
    EXPECT_NEAR(chart()->yRange().span, 57.6, 1e-9);
    act("act_chart_yzoomin")->trigger();
    EXPECT_NEAR(chart()->yRange().span, 69.12, 1e-9);
    act("act_chart_showall")->trigger();
    EXPECT_EQ(chart()->yRange(), (AxisRange{-36, 72}));
    EXPECT_EQ(chart()->xRange().min, 0);

    // A range starting at -5 is moved so X starts at 0.
    chart()->xAxis->setRange(-5, 10);
    EXPECT_EQ(chart()->xRange().min, 0) << "X never starts below 0";

    act("act_chart_showcurs")->trigger();
    EXPECT_TRUE(chart()->cursorVisible());
    act("act_chart_showcurs")->trigger();
    EXPECT_FALSE(chart()->cursorVisible());
}

TEST_F(Chart, RecordingTracksTheXAxisWithoutUserInputAndTheSampleGridMovesTheCursor) {
    startSim({"--profile", "ramp", "--amplitude", "20", "--period", "5"});
    openWindow();
    goOnline();
    newTestAnswer_ = NewTestInput{"long", "b", "d", 0, {}, {}};
    act("act_new")->trigger();
    act("act_start")->trigger();
    EXPECT_EQ(chart()->interactions(), QCP::Interactions()) << "no user input while recording";
    // Each pass moves the fixture clock by 1000 ms and polls once, so 30 samples arrive one second
    // apart and the view keeps its 19-second width ending at 30.
    for (int i = 0; i < 30; ++i) {
        clockMs_ += 1000;
        window_->pollTick();
    }
    EXPECT_NEAR(chart()->xRange().max(), 30, 1e-9) << "the view follows the newest point";
    EXPECT_NEAR(chart()->xRange().span, 19, 1e-9);
    act("act_stop")->trigger();
    EXPECT_TRUE(chart()->interactions().testFlag(QCP::iRangeZoom)) << "the X axis is the user's again";
    act("act_save")->trigger();
    EXPECT_TRUE(chart()->cursorVisible()) << "shown after Save";

    act("act_viewdata")->trigger();
    auto* samples = child<QTableView>("grdeh2");
    ASSERT_EQ(samples->model()->rowCount(), 30);
    // Events are processed before the cell rect is computed, so the grid has its laid-out
    // geometry.
    QCoreApplication::processEvents(); // the panel is laid out
    samples->scrollTo(samples->model()->index(20, 1));
    const QRect cell = samples->visualRect(samples->model()->index(20, 1));
    ASSERT_TRUE(samples->viewport()->rect().contains(cell.center()));
    QSignalSpy clicked(samples, &QAbstractItemView::doubleClicked);
    QTest::mouseClick(samples->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(samples->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toModelIndex().row(), 20);
    // Samples start at X 1 and are one second apart, so row 20 is at X 21.
    EXPECT_DOUBLE_EQ(chart()->cursorPoint().x(), 21);
    EXPECT_DOUBLE_EQ(chart()->cursorPoint().y(), window_->library()->samples(window_->currentSid())[20].cssj);
}

TEST_F(Chart, ChartSettingsWriteTheIniAndStartAForceTimeChart) {
    openWindow();
    Tfrm_chartsetting dialog(ChartColours{});
    EXPECT_EQ(dialog.windowTitle(), "Set");
    auto* tree = dialog.findChild<QTreeWidget*>("inspector_chart");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* group = tree->topLevelItem(0);
    EXPECT_EQ(group->text(0), "Set chart color");
    ASSERT_EQ(group->childCount(), 9);
    EXPECT_EQ(group->child(3)->text(0), "data line color:");
    EXPECT_EQ(group->child(8)->text(0), "Test line thickness:");
    EXPECT_FALSE(group->child(0)->icon(1).isNull()) << "colour preview";
    EXPECT_EQ(dialog.widthBox()->minimum(), 1);
    EXPECT_EQ(dialog.widthBox()->maximum(), 10);
    // The picker stands in for the colour dialog and always returns (0, 0, 128).
    dialog.setColourPicker([](const QColor&) { return QColor(0, 0, 128); });
    emit tree->itemDoubleClicked(group->child(0), 1);
    EXPECT_EQ(dialog.colour(Tfrm_chartsetting::Background), 0x800000) << "stored as 0x00BBGGRR";
    dialog.widthBox()->setValue(5);
    // Default restores background 0 and width 2, the same values as the Settings defaults.
    dialog.findChild<QPushButton*>("btn_default")->click();
    EXPECT_EQ(dialog.colours().backGround, 0);
    EXPECT_EQ(dialog.colours().lineWidth, 2);

    ChartColours chosen;
    chosen.backGround = 0x800000;
    chosen.lineWidth = 4;
    // The prompt stands in for the settings dialog. It gets the current colours and returns the
    // chosen ones, or nullopt for Cancel.
    window_->prompts().chartSettings = [&](const ChartColours& current) -> std::optional<ChartColours> {
        EXPECT_EQ(current.channel0, 65280);
        return chosen;
    };
    // A wrong label is set first, so the check below shows the chart was set up again after the
    // settings were applied.
    chart()->xAxis->setLabel("Unit:mm");
    act("act_setting")->trigger();
    const std::string ini = dir_.readFile("system.ini");
    // The background 0x800000 is written to the ini as the decimal 8388608.
    EXPECT_NE(ini.find("BackGroundColor=8388608"), std::string::npos) << ini;
    EXPECT_NE(ini.find("fc0height=4"), std::string::npos);
    EXPECT_EQ(chart()->xAxis->label(), "Time(s)") << "set up again as force/time";
    EXPECT_EQ(chart()->toPixmap(40, 40).toImage().pixelColor(1, 1), QColor(0, 0, 128));
    EXPECT_EQ(chart()->graph(0)->pen().widthF(), 4);

    window_->prompts().chartSettings = [](const ChartColours&) { return std::nullopt; };
    act("act_setting")->trigger();
    EXPECT_NE(dir_.readFile("system.ini").find("fc0height=4"), std::string::npos) << "Cancel changes nothing";
}

TEST_F(Chart, SaveChartWritesBitmapAndProgressiveJpegAndRestoresTheCursor) {
    startSim({"--profile", "sine", "--amplitude", "40"});
    openWindow();
    goOnline();
    recordTest("picture", 20);
    ASSERT_TRUE(chart()->cursorVisible());
    // Answers in order: "plot" with filter 0 gets ".bmp" added; "plot.jpg" with filter 1 is kept;
    // "plot.BMP" with filter 0 also gets ".bmp" added, because the extension check is
    // case-sensitive.
    std::deque<std::pair<QString, int>> answers{
        {path("plot"), 0}, {path("plot.jpg"), 1}, {path("plot.BMP"), 0}};
    bool cursorWhileAsked = true;
    window_->prompts().saveImage = [&](const QString& title,
                                       const QString& filter) -> std::pair<QString, int> {
        EXPECT_EQ(title, "Image save as");
        EXPECT_EQ(filter, "bmp(*.bmp);;jpg(*.jpg)");
        // Records whether the cursor was shown while the file name was asked for.
        cursorWhileAsked = chart()->cursorVisible();
        auto a = answers.front();
        answers.pop_front();
        return a;
    };
    act("act_saveas_chart")->trigger();
    EXPECT_FALSE(cursorWhileAsked) << "the cursor is not drawn into the picture";
    EXPECT_TRUE(chart()->cursorVisible());
    act("act_saveas_chart")->trigger();
    act("act_saveas_chart")->trigger();
    EXPECT_TRUE(boxes_.empty());
    const std::string bmp = (dir_ / "plot.bmp").string(), jpg = (dir_ / "plot.jpg").string();
    // ImageMagick's identify gives the format and width of the saved file. The bitmap is as wide
    // as the chart widget.
    EXPECT_EQ(commandOutput("identify -format '%m %w' '" + bmp + "'"),
              "BMP3 " + std::to_string(chart()->width()));
    EXPECT_EQ(commandOutput("identify -format '%m %[interlace]' '" + jpg + "'"), "JPEG JPEG")
        << "progressive";
    EXPECT_NE(commandOutput("identify -verbose '" + jpg + "'").find("Quality: 100"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "plot.BMP.bmp")) << "the extension test is case-sensitive";

    // The replace question: No keeps the file and the cursor as it was; Yes replaces.
    const auto before = std::filesystem::file_size(bmp);
    // For each cursor state, No on the replace question keeps the file and leaves the cursor as it
    // was before the save.
    for (bool cursor : {true, false}) {
        showCursorState(cursor);
        answers = {{path("plot.bmp"), 0}};
        boxes_.answerNext(MessageAnswer::No);
        act("act_saveas_chart")->trigger();
        EXPECT_EQ(boxes_.last().text, "The document is available,are you sure replace it?");
        EXPECT_EQ(boxes_.last().caption, "Note");
        EXPECT_EQ(boxes_.last().icon, MessageIcon::Information);
        EXPECT_EQ(boxes_.last().buttons, suite::MessageButtons::YesNo);
        EXPECT_EQ(chart()->cursorVisible(), cursor);
    }
    // Resizing makes the replacing bitmap differ in size from the first one, so the file size
    // shows that it was replaced.
    chart()->resize(300, 200);
    answers = {{path("plot.bmp"), 0}};
    act("act_saveas_chart")->trigger();
    EXPECT_NE(std::filesystem::file_size(bmp), before) << "Yes replaces it in the chart's current size";
    // An empty file name cancels. The cursor stays hidden, as the last showCursorState(false) left
    // it.
    answers = {{QString(), 0}};
    act("act_saveas_chart")->trigger();
    EXPECT_FALSE(chart()->cursorVisible()) << "cancelled: as it was";
}

TEST_F(Chart, TestGridTitlesAndTimesFitTheirColumns) {
    startSim();
    openWindow();
    goOnline();
    recordTest("a name", 1);
    auto* grid = child<QTableView>("grdeh1");
    const QFontMetrics header(grid->horizontalHeader()->font());
    const QFontMetrics cells(grid->font());
    for (int c = 1; c < grid->model()->columnCount(); ++c) {
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(grid->columnWidth(c), TestTableModel::columnWidth(c)) << "widths kept";
        // Each header title plus an 8-pixel margin must fit its column.
        EXPECT_LE(header.horizontalAdvance(title) + 8, grid->columnWidth(c)) << title.toStdString();
    }
    // Column 5 holds the test time, 19 characters long.
    const QString time = grid->model()->data(grid->model()->index(0, 5)).toString();
    EXPECT_EQ(time.size(), 19);
    EXPECT_LE(cells.horizontalAdvance(time) + 6, grid->columnWidth(5));
    EXPECT_GE(grid->font().pixelSize(), 8) << "still readable";
    const QModelIndex name = grid->model()->index(0, 2);
    EXPECT_EQ(grid->model()->data(name, Qt::ToolTipRole), "a name") << "a cut name is shown whole on hover";
}

// The curve has 19 points with y = 1.25·x − 10, so point 5 is at -3.75 and point 12 at 5. The hint
// prints X as given and Y with two decimals.
TEST(ChartHints, ThePointUnderTheMouseShowsItsValues) {
    application();
    ForceChartView chart;
    chart.resize(600, 400);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.applySetup(fenmark::chartinit(2, ForceTime, 10, 30, nullptr), ChartColours{});
    std::vector<CurvePoint> curve;
    for (int i = 0; i <= 18; ++i)
        curve.push_back({double(i), i * 1.25 - 10});
    chart.setCurve(curve);
    chart.replot();
    const auto pixelOf = [&](const CurvePoint& p) {
        return QPoint(int(std::lround(chart.xAxis->coordToPixel(p.x))),
                      int(std::lround(chart.yAxis->coordToPixel(p.y))));
    };
    struct Case {
        const char* what;
        QPoint at;
        QString hint; // empty: none shown
    } cases[] = {
        {"on a point", pixelOf(curve[5]), "5, -3.75"},
        {"a few pixels off", pixelOf(curve[12]) + QPoint(3, -3), "12, 5.00"},
        {"between points, away from the line", pixelOf(curve[7]) + QPoint(0, -40), ""},
        {"outside the plot", QPoint(2, 2), ""},
    };
    const auto shown = [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); };
    for (const Case& c : cases) {
        // Straight to the chart: the platform's idea of the pointer is left over from earlier tests.
        QMouseEvent move(QEvent::MouseMove, c.at, chart.mapToGlobal(c.at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &move);
        // Waits up to 3 s for the hint. If the wait times out, the EXPECT_EQ below reports the
        // mismatch.
        QTest::qWaitFor([&] { return shown() == c.hint; }, 3000); // a hint fades out after a moment
        EXPECT_EQ(shown(), c.hint) << c.what;
    }
}
