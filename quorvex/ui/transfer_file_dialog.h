#pragma once

#include "quorvex/file_transfer.h"

#include <string>

#include <QDialog>

class CAppContext;
class LanguageManager;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Dialog 135 "Transfer File": sends the chosen file in blocks of the port's queue size from a worker
// thread, with progress, pause and cancel.
class CTransferFileDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kProgressTimer = 2;

    CTransferFileDlg(CAppContext& context, const LanguageManager& language, QWidget* parent = nullptr);
    ~CTransferFileDlg() override;

    bool LoadFile();
    void SelectFile(const QString& file);
    void OnSend();
    void OnPause();
    void OnCancel();
    void UpdateProgress();
    // Ends a running transfer at once: the write waiting for the peer gives up, the bytes not yet handed
    // to the driver are dropped, and the dialog says how many.
    void StopTransfer();

    QPushButton* SendButton() const { return send_; }
    QPushButton* PauseButton() const { return pause_; }
    QLabel* PercentText() const { return percent_; }
    QLabel* StatusText() const { return status_; }
    const FileTransferJob& Job() const { return job_; }
    std::size_t FileSize() const { return data_.size(); }

protected:
    void timerEvent(QTimerEvent* event) override;
    void reject() override;

private:
    void WaitForJob();

    CAppContext& context_;
    const LanguageManager& language_;
    std::string data_;
    FileTransferJob job_;
    QLineEdit* path_;
    QCheckBox* reload_;
    QLabel* size_;
    QLabel* sent_;
    QProgressBar* progress_;
    QLabel* percent_;
    QLabel* status_;
    QPushButton* send_;
    QPushButton* pause_;
    QPushButton* cancel_;
    int timerId_ = 0;
    bool complete_ = false;
};
