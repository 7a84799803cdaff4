// The force chart side of the main window: opening and redrawing stored curves, "Upturn", the zoom
// actions, the data cursor, the chart settings and "Save chart".

#include "fenmark/export/whole_file.h"
#include "fenmark/test_modes.h"
#include "force_chart_view.h"
#include "parameter_inspector.h"
#include "suite/message_box.h"
#include "test_grids.h"
#include "tfrm_chartsetting.h"
#include "tfrm_main.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QImageWriter>
#include <QMenu>
#include <QScopeGuard>
#include <QTableView>

namespace fenmark {
namespace {

// The order of the two entries matters: onSaveChart treats filter index 1 as the jpg entry and any
// other index as bmp.
constexpr char kImageFilter[] = "bmp(*.bmp);;jpg(*.jpg)";
// Points handled between two updates of the progress panel.
constexpr std::size_t kProgressChunk = 50000;

} // namespace

// Connects the chart commands, the chart's pop-up menu and the grid double clicks to this window.
// chart_, chartMenu_'s parent, testGrid_ and sampleGrid_ are used at connect time, so they must
// exist before it runs, and testGrid_ must already have its selection model.
void Tfrm_main::buildChartActions() {
    connect(commands_[Command::OpenChart], &QAction::triggered, this, &Tfrm_main::openChart);
    connect(commands_[Command::RedrawChart], &QAction::triggered, this, &Tfrm_main::redrawChart);
    connect(commands_[Command::Upturn], &QAction::triggered, this, &Tfrm_main::upturnChart);
    connect(commands_[Command::ChartSetting], &QAction::triggered, this, &Tfrm_main::onChartSettings);
    connect(commands_[Command::SaveChart], &QAction::triggered, this, &Tfrm_main::onSaveChart);
    connect(commands_[Command::ShowAll], &QAction::triggered, this, [this] {
        // Show all fits the x axis to the curve, starting from the current x range, while the y
        // axis goes back to the limits in chartSetup_; both axes are set before a single replot.
        chart_->setXRange(showAllX(chart_->curve(), chart_->xRange()));
        chart_->setYRange(showAllY(chartSetup_.limits));
        chart_->replot();
    });
    // Each zoom command is paired with a function that maps the current range to the new one, so
    // one loop connects both directions of an axis.
    const std::pair<Command, AxisRange (*)(AxisRange)> xZooms[] = {{Command::XEnlarge, xEnlarge},
                                                                   {Command::XReduce, xReduce}};
    for (const auto& [command, zoomOf] : xZooms) {
        // Clang before 16 cannot capture a structured binding.
        const auto zoom = zoomOf;
        // The lambda keeps a copy of the function pointer and reads the axis range only when
        // triggered, so repeated clicks zoom step by step from wherever the axis is.
        connect(commands_[command], &QAction::triggered, this, [this, zoom] {
            chart_->setXRange(zoom(chart_->xRange()));
            chart_->replot();
        });
    }
    const std::pair<Command, AxisRange (*)(AxisRange)> yZooms[] = {{Command::YEnlarge, yEnlarge},
                                                                   {Command::YReduce, yReduce}};
    for (const auto& [command, zoomOf] : yZooms) {
        // Clang before 16 cannot capture a structured binding.
        const auto zoom = zoomOf;
        connect(commands_[command], &QAction::triggered, this, [this, zoom] {
            chart_->setYRange(zoom(chart_->yRange()));
            chart_->replot();
        });
    }
    // The toggle's checked state drives the cursor directly; showCursor keeps the toggle and the
    // cursor in step when code changes it.
    connect(commands_[Command::ShowCursor], &QAction::triggered, this,
            [this](bool checked) { chart_->setCursorVisible(checked); });

    // The chart's own pop-up menu: the zoom entries and the (hidden) cursor entry.
    chartMenu_ = new QMenu(this);
    chartMenu_->setObjectName("pm_chart");
    commands_.fill(chartMenu_, chartMenuLayout(), "pm_");
    // With CustomContextMenu the chart emits customContextMenuRequested with a position in its own
    // coordinates, which is mapped to the screen before the menu pops up.
    chart_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chart_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { chartMenu_->popup(chart_->mapToGlobal(at)); });

    // A double click on a test opens its chart; on a sample, it moves the cursor there.
    connect(testGrid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            openChart();
    });
    connect(sampleGrid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // The row is passed on as it is; moveCursorToSample ignores rows outside the loaded
        // samples.
        if (index.isValid())
            moveCursorToSample(index.row());
    });
    // A click on another row changes the sample grid, not the chart: its title says so.
    connect(testGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &Tfrm_main::markChartTitle);
}

// Records which test the chart shows and its plain title, then lets markChartTitle decide whether
// the title needs the suffix.
void Tfrm_main::showChartOf(std::int32_t sid, const QString& title) {
    chartSid_ = sid;
    chartTitle_ = title;
    markChartTitle();
}

void Tfrm_main::markChartTitle() {
    const TestRecord* selected = currentTest();
    // The suffix appears only when a stored test is shown (chartSid_ not 0), nothing is recording
    // and another test is selected. For example, a chart of sid 12 with sid 15 selected gets the
    // suffix, while after clearChart (sid 0) it cannot.
    const bool other = chartSid_ != 0 && !run_ && selected && selected->sid != chartSid_;
    chart_->setTitleText(other ? chartTitle_ + "  (not the selected test)" : chartTitle_);
    chart_->replot();
}

// Empties the chart, hides the cursor and marks the chart live again, with sid 0 so no title
// suffix can appear.
void Tfrm_main::clearChart() {
    chart_->clearCurve();
    showCursor(false);
    livechart_ = true;
    showChartOf(0, "Test Name");
}

// Parses the test's stored chart bytes as text and keeps only the first channel; text with no
// channel gives an empty curve. Exceptions from the library or the parser are not caught here and
// reach the caller.
std::vector<CurvePoint> Tfrm_main::storedCurve(std::int32_t sid) const {
    const jet::Bytes bytes = library_->chartdata(sid);
    auto channels =
        readCurveText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return channels.empty() ? std::vector<CurvePoint>{} : std::move(channels.front());
}

void Tfrm_main::showCursor(bool visible) {
    commands_[Command::ShowCursor]->setChecked(visible);
    chart_->setCursorVisible(visible);
}

const TestRecord* Tfrm_main::currentTest() const {
    return tests_->at(testGrid_->currentIndex().row());
}

// Prepares the chart for a stored test before any points are loaded: clears the old curve, sets
// the title and axis labels, shows v_sd in the inspector only in ForceDisplace mode, and calls
// chartinit with the row's values, using 0 for any missing optional.
void Tfrm_main::setUpStoredChart(const TestRecord& row) {
    chart_->clearCurve();
    showChartOf(row.sid, QString::fromStdString(row.csmc));
    chart_->yAxis->setLabel("Unit:" + QString::fromStdString(row.dw));
    chart_->xAxis->setLabel("Unit:S");
    const int mode = gettsms(row.tsms);
    inspector_->setItemHidden("v_sd", mode != ForceDisplace);
    if (mode == ForceDisplace) {
        inspector_->setValue("v_sd",
                             QString::fromStdString(formatReal(row.sd.value_or(0), decimalSeparator())));
        inspector_->setSuffix("v_sd", QString::fromStdString(row.sddw));
    }
    chartinit(row.xsws.value_or(0), mode, row.xx.value_or(0), row.sx.value_or(0));
}

// Shared ending of openChart and redrawChart: hands the points to the chart, shows the cursor,
// leaves live mode and refreshes the actions before one replot.
void Tfrm_main::showStoredCurve(std::vector<CurvePoint> curve) {
    chart_->setCurve(std::move(curve));
    showCursor(true);
    livechart_ = false;
    refreshActions();
    chart_->replot();
}

void Tfrm_main::openChart() {
    const TestRecord* row = currentTest();
    if (!library_ || !row || run_)
        return;
    // The rest of the method works on this copy rather than through the pointer into tests_.
    const TestRecord test = *row;
    setUpStoredChart(test);
    // The stored curve is read straight from the row's bytes; an empty chartdata loads no points.
    std::vector<CurvePoint> curve;
    // A failed read is reported, but the chart still ends up as a stored chart, with no points.
    try {
        curve = storedCurve(test.sid);
    } catch (const std::exception& e) {
        suite::showMessage(e.what(), "Error", suite::MessageIcon::Error);
    }
    showStoredCurve(std::move(curve));
}

void Tfrm_main::redrawChart() {
    const TestRecord* row = currentTest();
    // longWork_ also blocks a redraw while another long read or upturn holds the progress panel.
    if (!library_ || !row || run_ || longWork_)
        return;
    const TestRecord test = *row;
    setUpStoredChart(test);
    // The test's rows are read afresh from the library, the bar following the rows read.
    std::vector<Sample> samples;
    try {
        // Unlike openChart, a failed read stops here and leaves the cleared, set-up chart without
        // a curve.
        samples = readSamples(test.sid, "Redrawing graph now.Please wait...", true);
    } catch (const std::exception& e) {
        suite::showMessage(e.what(), "Error", suite::MessageIcon::Error);
        return;
    }
    std::vector<CurvePoint> curve;
    curve.reserve(samples.size());
    // Each sample gives one point from its cstm and cssj, in sample order.
    for (const Sample& s : samples)
        curve.push_back({s.cstm, s.cssj});
    showStoredCurve(std::move(curve));
}

// Reads a test's samples while showing progress on the chart panel, then puts longWork_ back to
// its earlier value so that a nested call leaves an outer long task still marked. With fromStart
// the bar appears at once with no maximum; without it, the bar appears only when a callback
// reports a read partway through.
std::vector<Sample> Tfrm_main::readSamples(std::int32_t sid, const QString& caption, bool fromStart) {
    const bool outerWork = longWork_;
    longWork_ = true;
    bool shown = false;
    // The guard closes the bar only if it was opened, and it runs on a normal return and on an
    // exception alike.
    const auto finished = qScopeGuard([&] {
        if (shown)
            chart_->endProgress();
        longWork_ = outerWork;
    });
    // Until the rows are counted the bar only shows that work goes on.
    if (fromStart) {
        chart_->beginProgress(caption, 0);
        shown = true;
    }
    // Trace with fromStart false and callbacks (0,1000), (400,1000), (1000,1000): the first does
    // nothing, the second opens a bar of 1000 and steps to 400, the third steps to 1000. A read
    // reported only as (0,n) and (n,n) never shows the bar.
    return library_->samples(sid, [&](std::size_t read, std::size_t rows) {
        if (read == 0 && shown) {
            chart_->beginProgress(caption, int(rows));
        } else if (read > 0 && read < rows && !shown) {
            chart_->beginProgress(caption, int(rows));
            shown = true;
            chart_->step(int(read));
        } else if (shown) {
            chart_->step(int(read));
        }
    });
}

// Passes the current curve through upturn in chunks so the bar can move between them. For 120000
// points the chunks are 50000, 50000 and 20000, and the bar steps to 50000, 100000 and 120000.
void Tfrm_main::upturnChart() {
    if (longWork_)
        return;
    longWork_ = true;
    const auto finished = qScopeGuard([this] { longWork_ = false; });
    // The points are taken from the chart, changed in place and handed back in a single setCurve.
    std::vector<CurvePoint> curve = chart_->takeCurve();
    chart_->beginProgress("Overturning graph now.Please wait...", int(curve.size()));
    for (std::size_t done = 0; done < curve.size(); done += kProgressChunk) {
        const std::size_t n = std::min(kProgressChunk, curve.size() - done);
        upturn(std::span(curve).subspan(done, n));
        chart_->step(int(done + n));
    }
    chart_->setCurve(std::move(curve));
    chart_->endProgress();
    chart_->replot();
}

// Rows outside the loaded samples are ignored. The sample's cstm is turned into a percent position
// within the current x range and then back into an x value for the cursor, which is made visible
// first.
void Tfrm_main::moveCursorToSample(int row) {
    const auto& samples = samples_->samples();
    if (row < 0 || row >= int(samples.size()))
        return;
    const AxisRange x = chart_->xRange();
    showCursor(true);
    chart_->moveCursorTo(cursorX(cursorPercent(samples[std::size_t(row)].cstm, x), x));
}

void Tfrm_main::onChartSettings() {
    // A cancelled dialog leaves the settings unchanged. Accepted colours are stored in settings_
    // and saved, and settingsSaved receives the result of the save.
    const std::optional<ChartColours> chosen = prompts_.chartSettings(settings_.chart);
    if (!chosen)
        return;
    settings_.chart = *chosen;
    settingsSaved(settingsFile_.saveChartColours(*chosen));
    // The chart starts again as a force/time chart with the gauge's limits.
    chartinit(-1, ForceTime, downlimit_, uplimit_);
}

void Tfrm_main::onSaveChart() {
    // The cursor is hidden so the saved picture does not show it; the guard restores it on every
    // way out, including a cancelled dialog.
    const bool cursorWasVisible = chart_->cursorVisible();
    chart_->setCursorVisible(false);
    const auto restore = qScopeGuard([&] { chart_->setCursorVisible(cursorWasVisible); });

    auto [path, filter] = prompts_.saveImage("Image save as", kImageFilter);
    if (path.isEmpty())
        return;
    const bool jpeg = filter == 1;
    const QString extension = jpeg ? ".jpg" : ".bmp";
    // The check compares the last four characters and is case-sensitive. "plot" becomes
    // "plot.jpg", and "plot.bmp" saved as jpg becomes "plot.bmp.jpg".
    if (path.right(4) != extension)
        path += extension;
    if (QFile::exists(path) && suite::showMessage("The document is available,are you sure replace it?",
                                                  "Note", suite::MessageIcon::Information,
                                                  suite::MessageButtons::YesNo) != suite::MessageAnswer::Yes)
        return;
    // The picture is encoded into memory first, so writeWholeFile receives the complete bytes; an
    // encoder error skips the file write, and its text is shown instead.
    const QImage image = chart_->toPixmap(chart_->width(), chart_->height()).toImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, jpeg ? "jpeg" : "bmp");
    if (jpeg) {
        // JPEG output is written at the highest quality setting with progressive scan.
        writer.setQuality(100);
        writer.setProgressiveScanWrite(true);
    }
    // A picture that cannot be written whole leaves the old file as it was.
    const QString error = writer.write(image) ? writeWholeFile(path, bytes) : writer.errorString();
    if (!error.isEmpty())
        suite::showMessage("Failed save the chart image " + path.toStdString() + "." + error.toStdString(),
                           "Error", suite::MessageIcon::Error);
}

} // namespace fenmark
