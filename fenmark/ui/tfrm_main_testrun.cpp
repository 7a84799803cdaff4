// Test runs in the main window: "New"/"Cancel", "Run", "Stop", the recording of samples and "Save".

#include "fenmark/parameter_encoding.h"
#include "fenmark/test_modes.h"
#include "force_chart_view.h"
#include "parameter_inspector.h"
#include "suite/message_box.h"
#include "test_grids.h"
#include "tfrm_main.h"
#include "tfrm_tsms.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTableView>
#include <qcustomplot.h>

namespace fenmark {

void Tfrm_main::clearCurve() {
    chart_->clearCurve();
    chart_->replot();
}

void Tfrm_main::addCurvePoint(double x, double y) {
    chart_->appendPoint(x, y);
    chart_->replot(QCustomPlot::rpQueuedReplot);
}

void Tfrm_main::onNew() {
    if (run_) {
        cancelNewTest();
        return;
    }
    NewTestInput preset;
    preset.mode = tsmsmode_;
    preset.valueText = QString::fromStdString(curveNumber(tsmsvalue_, decimalSeparator()));
    preset.unitText = tsmsunit_;
    const std::optional<NewTestInput> input = prompts_.newTest(preset);
    if (!input || !library_)
        return;

    inspector_->setItemHidden("v_sd", true);
    tsmsmode_ = input->mode;
    if (tsmsmode_ == ForceDisplace || tsmsmode_ == PressureTime) {
        tsmsvalue_ = dialogNumber(input->valueText);
        tsmsunit_ = input->unitText;
    }
    if (tsmsmode_ == ForceDisplace) {
        speed_ = tsmsvalue_;
        inspector_->setValue("v_sd", QString::fromStdString(formatReal(speed_, decimalSeparator())));
        inspector_->setSuffix("v_sd", tsmsunit_);
        settingsSaved(settingsFile_.saveSpeed(speed_, tsmsunit_.toStdString()));
        inspector_->setItemHidden("v_sd", false);
    }
    if (tsmsmode_ == PressureTime) {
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
    std::int32_t sid = 0;
    try {
        sid = library_->addTest(row);
    } catch (const std::exception& e) {
        suite::showMessage(std::string("Failed create the new test.") + e.what(), "Error",
                           suite::MessageIcon::Error);
        return;
    }
    reopenTests(sid);
    samples_->setSamples(sid, {});
    run_.emplace(
        sid, RunSettings{tsmsmode_, tsmsvalue_, tsmsunit_.toStdString(), unittext_.toStdString(), gravity_});
    refreshActions();

    clearCurve();
    showCursor(false);
    showChartOf(sid, input->name);
    livechart_ = true;
    chartinit(decimals_.toInt(), tsmsmode_, downlimit_, uplimit_);
    if (tsmsmode_ != PressureTime)
        chart_->yAxis->setLabel("Unit:(" + unittext_ + ")");
    chart_->replot();
}

void Tfrm_main::cancelNewTest() {
    if (library_ && run_) {
        try {
            library_->removeTestRow(run_->sid());
        } catch (const std::exception&) {
            // The row stays; the clean-up at close removes it, having no samples.
        }
    }
    run_.reset();
    chart_->setRecording(false);
    refreshActions();
    reopenTests();
}

void Tfrm_main::onStart() {
    if (!run_)
        return;
    run_->start(clock_());
    showCursor(false);
    chart_->setRecording(true);
    refreshActions();
}

void Tfrm_main::onStop() {
    if (run_)
        run_->stop();
    chart_->setRecording(false);
    refreshActions();
}

const std::vector<Sample>& Tfrm_main::pendingSamples() const {
    static const std::vector<Sample> none;
    return run_ ? run_->samples() : none;
}

void Tfrm_main::recordSample(const QString& sign, const QString& value) {
    emit sampleDecoded(sign, value);
    const std::optional<Sample> s = run_->record(sign.toStdString(), value.toStdString(), clock_());
    if (!s)
        return;
    samples_->append(*s);
    addCurvePoint(s->cstm, s->cssj);
}

void Tfrm_main::onSave() {
    if (!run_)
        return;
    TestRun run = std::move(*run_);
    run_.reset();
    chart_->setRecording(false);
    refreshActions();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool samplesSaved = false;
    try {
        if (!library_)
            throw std::runtime_error("no test library is open");
        library_->addSamples(run.sid(), run.samples());
        samplesSaved = true;
        // A test without samples has no summary to store.
        if (const std::optional<CurveSummary> s =
                summarise(chart_->curve(), run.settings(), decimalSeparator())) {
            TestSummary summary;
            summary.ymax = s->ymax;
            summary.ymin = s->ymin;
            summary.fz = s->fz;
            summary.wy = s->wy;
            summary.wydw = s->wydw;
            summary.tsdw = s->tsdw;
            summary.chartdata.assign(s->chartdata.begin(), s->chartdata.end());
            library_->saveSummary(run.sid(), summary);
        }
    } catch (const std::exception& e) {
        // The engine writes each step whole or not at all; say what was not kept.
        QApplication::restoreOverrideCursor();
        suite::showMessage(std::string("Failed save the test data.") + e.what(), "Error",
                           suite::MessageIcon::Error);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Samples that did not reach the library stay pending: "Save" can try again once the cause
        // (a full disk, a read-only folder) is gone, or "Cancel" drops them.
        if (!samplesSaved) {
            run.stop(); // stopped, as the chart is
            run_ = std::move(run);
            refreshActions();
            QApplication::restoreOverrideCursor();
            return;
        }
    }
    reopenTests(run.sid());
    QApplication::restoreOverrideCursor();
    showCursor(true);
    livechart_ = false;
}

} // namespace fenmark
