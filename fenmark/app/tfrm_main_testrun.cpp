// Test runs in the main window: "New"/"Cancel", "Run", "Stop", the recording of samples and "Save".

#include "fenmark/parameter_encoding.h"
#include "fenmark/test_modes.h"
#include "parameter_inspector.h"
#include "suite/message_box.h"
#include "test_grids.h"
#include "tfrm_main.h"
#include "tfrm_tsms.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTableView>
#include <qcustomplot.h>

namespace fenmark {
namespace {

// Null when the layout's first element is not a text element.
QCPTextElement* titleOf(QCustomPlot* chart) {
    return qobject_cast<QCPTextElement*>(chart->plotLayout()->element(0, 0));
}

} // namespace

void Tfrm_main::clearCurve() {
    // Clears the stored curve and the plot's graph together so they stay in step.
    curve_.clear();
    chart_->graph(0)->data()->clear();
    chart_->replot();
}

void Tfrm_main::addCurvePoint(double x, double y) {
    // curve_ keeps every point shown; onSave writes it out and summarises it.
    curve_.push_back({x, y, false});
    chart_->graph(0)->addData(x, y);
    // While recording, the X axis follows the newest point.
    QCPRange range = chart_->xAxis->range();
    // A range of 0 to 10 and a point at 12 shift the range to 2 to 12, keeping its width; points
    // inside the range leave it alone.
    if (x > range.upper)
        chart_->xAxis->setRange(x - range.size(), x);
    // A queued replot lets the many points of fast sampling share one redraw.
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

void Tfrm_main::onNew() {
    // The same action works as Cancel while a test is pending.
    if (newtest_) {
        cancelNewTest();
        return;
    }
    NewTestInput preset;
    preset.mode = tsmsmode_;
    preset.valueText = QString::fromStdString(curveNumber(tsmsvalue_, decimalSeparator()));
    preset.unitText = tsmsunit_;
    const std::optional<NewTestInput> input = prompts_.newTest(preset);
    // A dismissed prompt or no open library leaves everything as it was.
    if (!input || !library_)
        return;

    inspector_->setItemHidden("v_sd", true);
    tsmsmode_ = input->mode;
    // Value and unit are taken only for the modes that use them; other modes keep the previous
    // ones for the next preset.
    if (tsmsmode_ == ForceDisplace || tsmsmode_ == PressureTime) {
        tsmsvalue_ = dialogNumber(input->valueText);
        tsmsunit_ = input->unitText;
    }
    if (tsmsmode_ == ForceDisplace) {
        speed_ = tsmsvalue_;
        inspector_->setValue("v_sd", QString::fromStdString(formatReal(speed_, decimalSeparator())));
        inspector_->setSuffix("v_sd", tsmsunit_);
        settingsFile_.saveSpeed(speed_, tsmsunit_.toStdString());
        inspector_->setItemHidden("v_sd", false);
    }
    if (tsmsmode_ == PressureTime) {
        // The area is the value times the unit's factor; the inspector is updated only when its
        // area differs.
        area_ = tsmsvalue_ * areaFactor(tsmsunit_.toStdString());
        if (dialogNumber(inspector_->value("v_cljmj")) != area_)
            setxwjjmj(area_);
    }

    NewTestRow row;
    row.csmc = input->name.toStdString();
    row.cspc = input->batch.toStdString();
    row.ms = input->description.toStdString();
    row.xh = modeltext_.toStdString();
    row.cssj = jet::DateTime::nowLocal();
    row.dw = unittext_.toStdString();
    row.sx = uplimit_;
    row.xx = downlimit_;
    row.xsws = decimals_.toInt();
    row.zljsd = gravity_;
    row.tsms = gettsmsmc(tsmsmode_);
    if (tsmsmode_ == ForceDisplace) {
        row.sd = tsmsvalue_;
        row.sddw = tsmsunit_.toStdString();
    } else if (tsmsmode_ == PressureTime) {
        row.jmj = tsmsvalue_;
        row.jmjdw = tsmsunit_.toStdString();
    }
    try {
        // On failure nothing of the window's state has changed yet.
        newSid_ = library_->addTest(row);
    } catch (const std::exception& e) {
        suite::showMessage(std::string("Failed create the new test.") + e.what(), "Error",
                           suite::MessageIcon::Error);
        return;
    }
    // The new row is reopened, its sample grid emptied, and the batch and X offset reset before
    // recording starts.
    reopenTests(newSid_);
    samples_->setSamples(newSid_, {});
    batch_.clear();
    xOffset_ = 0;

    act_new_->setText("Cancel");
    act_start_->setEnabled(true);
    setLibraryActionsEnabled(false);
    newtest_ = true;

    clearCurve();
    if (auto* title = titleOf(chart_))
        title->setText(input->name);
    livechart_ = true;
    chartinit(decimals_.toInt(), tsmsmode_, downlimit_, uplimit_);
    // onSave reads this label back, without "Unit:", as the summary's unit.
    if (tsmsmode_ != PressureTime)
        chart_->yAxis->setLabel("Unit:(" + unittext_ + ")");
    chart_->replot();
}

void Tfrm_main::cancelNewTest() {
    // Removes the row onNew added; if that throws, the row is left in place.
    if (library_ && newSid_) {
        try {
            library_->removeTestRow(newSid_);
        } catch (const std::exception&) {
            // The row stays; the clean-up at close removes it, having no samples.
        }
    }
    batch_.clear();
    newSid_ = 0;
    // onStop would enable Run while newtest_ is still true; the lines after it disable it again.
    onStop();
    act_new_->setText("New");
    act_start_->setEnabled(false);
    act_save_->setEnabled(false);
    setLibraryActionsEnabled(true);
    act_new_->setEnabled(true);
    newtest_ = false;
    reopenTests();
}

void Tfrm_main::onStart() {
    startMs_ = clock_();
    // A recording continued after "Stop" goes on from the last X, so no X repeats within the test.
    xOffset_ = batch_.empty() ? 0 : batch_.back().cstm * 1000;
    curx_ = 0;
    testing_ = true;
    act_start_->setEnabled(false);
    act_stop_->setEnabled(true);
    act_save_->setEnabled(true);
}

void Tfrm_main::onStop() {
    testing_ = false;
    act_stop_->setEnabled(false);
    // A pending test can be run again; it goes on where it stopped.
    act_start_->setEnabled(newtest_);
}

void Tfrm_main::recordSample(const QString& sign, const QString& value) {
    emit sampleDecoded(sign, value);
    const qint64 elapsed = clock_() - startMs_;
    // In ForceDisplace milliseconds are scaled by the speed, so x is a displacement: 2000 ms at 5
    // mm/s gives 10000, and x = 10.
    curx_ = tsmsmode_ == ForceDisplace ? double(elapsed) * tsmsvalue_ : double(elapsed);
    curx_ += xOffset_;
    const double x = curx_ / 1000;
    // Two frames within one millisecond would share the sample's key; the first one stands.
    if (!batch_.empty() && x <= batch_.back().cstm)
        return;

    double magnitude = dialogNumber(value);
    // In PressureTime the reading is divided by the area, converted with tonewton, and rounded
    // through curveNumber's text.
    if (tsmsmode_ == PressureTime && tsmsvalue_ != 0) {
        const double pressure = tonewton(unittext_.toStdString(), magnitude / tsmsvalue_, gravity_);
        magnitude = std::stod(curveNumber(pressure, '.'));
    }
    const double y = sign == "-" ? -magnitude : magnitude;
    // Each sample goes to the batch, the sample grid and the chart at once.
    batch_.push_back({x, y});
    samples_->append({x, y});
    addCurvePoint(x, y);
}

void Tfrm_main::onSave() {
    // The window's state is reset before saving, so a failed save still ends the test.
    onStop();
    act_save_->setEnabled(false);
    act_new_->setText("New");
    act_start_->setEnabled(false);
    setLibraryActionsEnabled(true);
    newtest_ = false;
    act_new_->setEnabled(linked_);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    const std::int32_t sid = newSid_;
    // With newSid_ at 0 and batch_ emptied, a later Cancel has nothing to remove.
    newSid_ = 0;
    std::vector<Sample> batch;
    batch.swap(batch_);
    try {
        if (!library_)
            throw std::runtime_error("no test library is open");
        library_->addSamples(sid, batch);
        // A test without samples has no summary to store.
        if (!curve_.empty()) {
            // The curve text goes through a tmp file in the program folder and is read back byte
            // for byte as chartdata.
            const std::filesystem::path tmp = folder_ / "tmp";
            std::filesystem::remove(tmp);
            {
                std::ofstream out(tmp, std::ios::binary);
                out << writeCurveText(curve_, decimalSeparator());
            }
            std::ifstream in(tmp, std::ios::binary);
            TestSummary summary;
            summary.chartdata.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            in.close();
            // curve_ is not empty here, so both iterators point at points.
            const auto [minIt, maxIt] =
                std::minmax_element(curve_.begin(), curve_.end(),
                                    [](const CurvePoint& a, const CurvePoint& b) { return a.y < b.y; });
            summary.ymax = maxIt->y;
            summary.ymin = minIt->y;
            // The extreme with the larger magnitude; a tie goes to ymin. ymax 310 and ymin -320
            // give -320.
            summary.fz = std::fabs(summary.ymax) > std::fabs(summary.ymin) ? summary.ymax : summary.ymin;
            if (tsmsmode_ == ForceDisplace) {
                // The largest X, the furthest displacement; a unit of "mm/s" is stored as "mm".
                const auto widest =
                    std::max_element(curve_.begin(), curve_.end(),
                                     [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
                summary.wy = curveNumber(widest->x, decimalSeparator());
                QString unit = tsmsunit_;
                summary.wydw = unit.remove("/s").toStdString();
            }
            summary.tsdw = chart_->yAxis->label().remove("Unit:").toStdString();
            library_->saveSummary(sid, summary);
            std::filesystem::remove(tmp);
        }
    } catch (const std::exception& e) {
        // The engine writes each step whole or not at all; say what was not kept.
        QApplication::restoreOverrideCursor();
        // The wait cursor is lifted for the message and set again, so the final restore stays
        // balanced.
        suite::showMessage(std::string("Failed save the test data.") + e.what(), "Error",
                           suite::MessageIcon::Error);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // The test list is reopened on the test whether or not the save succeeded.
    reopenTests(sid);
    QApplication::restoreOverrideCursor();
    livechart_ = false;
}

} // namespace fenmark
