#pragma once

#include "quorvex/monitor/monitor_log.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include <QDialog>

class LanguageManager;
class QLabel;
class QProgressBar;
class QPushButton;

// Dialog 159 "Save Log File": writes the monitor log in a worker thread while a 100 ms timer shows its
// progress; Cancel stops the writer after the current row. Start begins the writing (the tests and the
// main window press it at once).
class CMonitorLogDlg : public QDialog {
    Q_OBJECT
public:
    CMonitorLogDlg(const monitor::CMonitorRecordStore& store, std::filesystem::path file,
                   monitor::MonitorLogOptions options, const LanguageManager& language,
                   QWidget* parent = nullptr);
    ~CMonitorLogDlg() override;

    void Start();
    void Cancel();
    bool Finished() const { return finished_; }
    bool Succeeded() const { return succeeded_; }
    // Why the log could not be written (read once Finished()); empty when it was.
    const std::string& Error() const { return error_; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void reject() override;

private:
    void JoinWriter();

    const monitor::CMonitorRecordStore& store_;
    std::filesystem::path file_;
    monitor::MonitorLogOptions options_;
    const LanguageManager& language_;
    QPushButton* start_;
    QPushButton* cancel_;
    QProgressBar* bar_;
    QLabel* percent_;
    std::thread writer_;
    std::atomic<int> progress_{0};
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> succeeded_{false};
    std::string error_; // written by the writer before finished_ is set
    int timerId_ = 0;
};
