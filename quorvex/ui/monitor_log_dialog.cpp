/*
 * Writes the monitor record store to a file on a worker thread while the dialog shows progress.
 * Start launches the thread, which reports a percentage through progress_ and sets succeeded_ and
 * finished_ when the write returns. A 100 ms timer on the GUI thread polls these fields and
 * updates the bar. Cancel, reject and the destructor all set cancelRequested_, which is passed to
 * the writer, and join the thread before the dialog closes or goes away.
 */
#include "monitor_log_dialog.h"

#include "qt_conversions.h"
#include "quorvex/language_manager.h"
#include "quorvex/string_table.h"
#include "suite/message_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

CMonitorLogDlg::CMonitorLogDlg(const monitor::CMonitorRecordStore& store, std::filesystem::path file,
                               monitor::MonitorLogOptions options, const LanguageManager& language,
                               QWidget* parent)
    : QDialog(parent), store_(store), file_(std::move(file)), options_(std::move(options)),
      language_(language) {
    setObjectName("Dialog159");
    setWindowTitle(Utf8(language.Translate("Save Log File")));
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    percent_ = new QLabel("0%", this);
    start_ = new QPushButton(Utf8(language.Translate("Start")), this);
    start_->setObjectName("StartButton");
    cancel_ = new QPushButton(Utf8(language.Translate("Cancel")), this);
    cancel_->setObjectName("CancelButton");
    auto* layout = new QVBoxLayout(this);
    auto* progress = new QHBoxLayout;
    progress->addWidget(bar_, 1);
    progress->addWidget(percent_);
    layout->addLayout(progress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(start_, &QPushButton::clicked, this, &CMonitorLogDlg::Start);
    connect(cancel_, &QPushButton::clicked, this, &CMonitorLogDlg::Cancel);
    resize(360, sizeHint().height());
}

CMonitorLogDlg::~CMonitorLogDlg() {
    cancelRequested_ = true;
    JoinWriter();
}

void CMonitorLogDlg::Start() {
    // A second click does nothing, whether a write is running or has already finished. Assigning
    // over a joinable std::thread would call std::terminate.
    if (writer_.joinable() || finished_)
        return;
    start_->setEnabled(false);
    try {
        writer_ = std::thread([this] {
            succeeded_ = monitor::WriteMonitorLog(
                store_, file_, options_, [this](int percent) { progress_ = percent; }, cancelRequested_,
                &error_);
            finished_ = true;
        });
    } catch (const std::system_error&) {
        suite::showMessage("Error, save log file failure!", "Quorvex", suite::MessageIcon::Error);
        reject();
        return;
    }
    timerId_ = startTimer(100);
}

void CMonitorLogDlg::Cancel() {
    cancelRequested_ = true;
    JoinWriter();
    QDialog::reject();
}

// Escape and the window's close button come here, so every way out first asks the writer to stop
// and waits for it.
void CMonitorLogDlg::reject() {
    Cancel();
}

void CMonitorLogDlg::JoinWriter() {
    if (writer_.joinable())
        writer_.join();
}

void CMonitorLogDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timerId_)
        return QDialog::timerEvent(event);
    // Once finished_ is set the bar shows 100 whatever was last reported. For example, a last
    // report of 97 still ends at 100.
    const int percent = finished_ ? 100 : progress_.load();
    bar_->setValue(percent);
    percent_->setText(Utf8(FormatNumbers("%d%%", {percent})));
    if (finished_) {
        // Killing the timer first stops further ticks. The join is brief because finished_ is the
        // thread's last write.
        killTimer(timerId_);
        JoinWriter();
        start_->setText(Utf8(language_.Translate("OK")));
        accept();
    }
}
