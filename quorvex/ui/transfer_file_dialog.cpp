/*
 * Sends one file over the serial port from a dialog. The file is read whole into data_, and OnSend
 * gives job_ a pointer to it plus a writer lambda that calls the port; job_ writes blocks on a
 * worker thread. A 100 ms timer polls job_ to update the labels until it reports 100 percent, and
 * that turns Pause into a close button. Because the worker uses data_ and the port, StopTransfer
 * and the destructor both cancel the job, abort port writes and wait for the worker before going
 * on. The chosen path and the reload option are saved in the app context.
 */
#include "transfer_file_dialog.h"

#include "qt_conversions.h"
#include "quorvex/app_context.h"
#include "quorvex/comm_status.h"
#include "quorvex/language_manager.h"
#include "suite/message_box.h"

#include <algorithm>
#include <filesystem>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimerEvent>

namespace {
// Ids given to language_.LoadString for the three pause-button captions and the load-failure
// message.
constexpr int kResume = 61224;
constexpr int kPause = 61225;
constexpr int kComplete = 61226;
constexpr int kLoadFailure = 61227;
} // namespace

CTransferFileDlg::CTransferFileDlg(CAppContext& context, const LanguageManager& language, QWidget* parent)
    : QDialog(parent), context_(context), language_(language) {
    auto tr = [&](const char* e) { return Utf8(language.Translate(e)); };
    setWindowTitle(tr("Transfer File"));
    auto* grid = new QGridLayout(this);
    path_ = new QLineEdit(this);
    path_->setObjectName("1043");
    path_->setReadOnly(true);
    path_->setMaxLength(256);
    auto* select = new QPushButton(tr("Se&lect File"), this);
    select->setObjectName("1052");
    reload_ = new QCheckBox(tr("Reload file when transfer starting"), this);
    reload_->setObjectName("1049");
    // The reload option starts from the saved flag, and toggling it saves the flag at once.
    reload_->setChecked(context.Flag(sysbit::ReloadFile));
    size_ = new QLabel("0", this);
    size_->setObjectName("1053");
    sent_ = new QLabel("0", this);
    sent_->setObjectName("1051");
    progress_ = new QProgressBar(this);
    progress_->setObjectName("1040");
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    percent_ = new QLabel("0%", this);
    percent_->setObjectName("1022");
    status_ = new QLabel(this);
    status_->setObjectName("transferStatus");
    send_ = new QPushButton(tr("&Send"), this);
    send_->setObjectName("1050");
    pause_ = new QPushButton(Utf8(language.LoadString(kPause)), this);
    pause_->setObjectName("1035");
    pause_->setEnabled(false);
    cancel_ = new QPushButton(tr("&Cancel"), this);
    cancel_->setObjectName("1036");
    grid->addWidget(path_, 0, 0, 1, 3);
    grid->addWidget(select, 0, 3);
    grid->addWidget(reload_, 1, 0, 1, 4);
    grid->addWidget(new QLabel(tr("File Size:"), this), 2, 0);
    grid->addWidget(size_, 2, 1);
    grid->addWidget(new QLabel(tr("Sended:"), this), 2, 2);
    grid->addWidget(sent_, 2, 3);
    grid->addWidget(progress_, 3, 0, 1, 3);
    grid->addWidget(percent_, 3, 3);
    grid->addWidget(status_, 4, 0, 1, 4);
    grid->addWidget(send_, 5, 1);
    grid->addWidget(pause_, 5, 2);
    grid->addWidget(cancel_, 5, 3);

    // A chosen file becomes the remembered path and is loaded straight away.
    connect(select, &QPushButton::clicked, this, [this, tr] {
        const QString file =
            QFileDialog::getOpenFileName(this, QString(), QString(), "Text Files (*.txt);;All files (*)");
        if (!file.isEmpty())
            SelectFile(file);
    });
    connect(reload_, &QCheckBox::toggled, this, [this](bool on) {
        context_.SetFlag(sysbit::ReloadFile, on);
        context_.Save();
    });
    connect(send_, &QPushButton::clicked, this, &CTransferFileDlg::OnSend);
    connect(pause_, &QPushButton::clicked, this, &CTransferFileDlg::OnPause);
    connect(cancel_, &QPushButton::clicked, this, &CTransferFileDlg::OnCancel);

    std::error_code ec;
    // A remembered file that no longer exists is forgotten and saved, and Send stays disabled. The
    // error_code keeps exists from throwing.
    if (!context.SendFile.empty() && std::filesystem::exists(context.SendFile, ec)) {
        path_->setText(QString::fromStdString(context.SendFile));
        LoadFile();
    } else {
        if (!context.SendFile.empty()) {
            context.SendFile.clear();
            context.Save();
        }
        send_->setEnabled(false);
    }
}

// Order matters: cancel the job, abort the port write that may be waiting on the peer, then wait.
// The worker still holds a pointer to data_, a member that is destroyed with the dialog.
CTransferFileDlg::~CTransferFileDlg() {
    job_.Cancel();
    context_.port.AbortWrites();
    WaitForJob();
}

void CTransferFileDlg::WaitForJob() {
    // The worker may be waiting for this thread to take a finished-write message.
    while (job_.Running()) {
        // Delivers queued cross-thread calls to this thread while waiting, so a worker blocked on
        // one of them can finish. The 1 ms sleep keeps the loop from spinning hot.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QThread::msleep(1);
    }
    job_.Wait();
}

void CTransferFileDlg::StopTransfer() {
    if (!job_.Running())
        return;
    job_.Cancel();
    context_.port.AbortWrites();
    WaitForJob();
    // What the driver took still goes out when the peer reads again; the rest is dropped.
    const std::size_t out = job_.Written();
    // Clamped at zero in case Written exceeds Size. Example: Size 1000 with Written 640 gives 360
    // not sent.
    const std::size_t notSent = job_.Size() - std::min(out, job_.Size());
    if (timerId_ != 0)
        killTimer(timerId_);
    timerId_ = 0;
    // The sent label shows what reached the driver, not the job's Sent count.
    sent_->setText(QString::number(out));
    pause_->setEnabled(false);
    pause_->setText(Utf8(language_.LoadString(kPause)));
    status_->setText(Utf8(language_.Translate("Transfer cancelled, bytes not sent:")) + " " +
                     QString::number(notSent));
}

void CTransferFileDlg::SelectFile(const QString& file) {
    context_.SendFile = file.toStdString();
    context_.Save();
    path_->setText(file);
    LoadFile();
}

bool CTransferFileDlg::LoadFile() {
    QFile file(path_->text());
    data_.clear();
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok) {
        const QByteArray bytes = file.readAll();
        // A read shorter than the file's size counts as failure and brings the warning. Whatever
        // was read still stays in data_, and Send is enabled if it is non-empty.
        ok = bytes.size() == file.size();
        data_.assign(bytes.constData(), std::size_t(bytes.size()));
    }
    if (!ok)
        suite::showMessage(language_.LoadString(kLoadFailure), "Quorvex", suite::MessageIcon::Warning);
    size_->setText(QString::number(data_.size()));
    send_->setEnabled(!data_.empty());
    return ok;
}

void CTransferFileDlg::OnSend() {
    static const std::pair<std::uint32_t, const char*> holds[] = {
        {kCtsHold, "Tx waiting for CTS signal.\r\n"},   {kDsrHold, "Tx waiting for DSR signal.\r\n"},
        {kRlsdHold, "Tx waiting for RLSD signal.\r\n"}, {kXoffHold, "Tx waiting, XOFF char rec'd.\r\n"},
        {kXoffSent, "Tx waiting, XOFF char sent.\r\n"}, {kEofSent, "EOF character received.\r\n"},
        {kTxChar, "Character waiting for Tx.\r\n"},
    };
    const char* hold = nullptr;
    // Every set hold bit is checked, and the last match in table order is the one reported.
    for (const auto& [bit, text] : holds)
        if (context_.holdFlags.load() & bit)
            hold = text;
    if (hold) {
        suite::showMessage(language_.Translate(hold), "Quorvex", suite::MessageIcon::Warning);
        return;
    }
    // A busy transmitter or a running job makes Send do nothing, without a message.
    if (!context_.port.TransmitterIdle() || job_.Running())
        return;
    progress_->setValue(0);
    percent_->setText("0%");
    // With reload on, the file is read again, so changes made since it was chosen go out.
    if (reload_->isChecked())
        LoadFile();
    if (data_.empty())
        return;
    complete_ = false;
    pause_->setText(Utf8(language_.LoadString(kPause)));
    pause_->setEnabled(true);
    status_->clear();
    // The progress timer is started only if it is not already running.
    if (timerId_ == 0)
        timerId_ = startTimer(100);
    CSerialPort& port = context_.port;
    // Port writes are resumed before the job starts, because StopTransfer and the destructor abort
    // them.
    port.ResumeWrites();
    // The block size is BufferSize, raised to 1 if smaller.
    job_.Start(&data_, std::size_t(std::max(1, context_.BufferSize)),
               [&port](const char* p, std::size_t n) { return port.WriteNow(p, n); });
}

void CTransferFileDlg::UpdateProgress() {
    const int percent = job_.Percent();
    progress_->setValue(percent);
    percent_->setText(QString("%1%").arg(percent));
    sent_->setText(QString::number(job_.Sent()));
    // At 100 percent the Pause button takes the completion caption and the timer stops. complete_
    // then makes that button accept the dialog.
    if (percent >= 100) {
        complete_ = true;
        pause_->setText(Utf8(language_.LoadString(kComplete)));
        if (timerId_ != 0)
            killTimer(timerId_);
        timerId_ = 0;
    }
}

void CTransferFileDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_)
        UpdateProgress();
}

void CTransferFileDlg::OnPause() {
    if (complete_) {
        accept();
        return;
    }
    if (job_.Paused()) {
        job_.Resume();
        pause_->setText(Utf8(language_.LoadString(kPause)));
    } else {
        job_.Pause();
        pause_->setText(Utf8(language_.LoadString(kResume)));
    }
}

void CTransferFileDlg::OnCancel() {
    // The first Cancel of a running transfer ends it and stays to say what was dropped; the next closes.
    if (job_.Running()) {
        StopTransfer();
        return;
    }
    QDialog::reject();
}

// Escape and the window's close button come through reject, so they too stop a running transfer
// first instead of closing.
void CTransferFileDlg::reject() {
    OnCancel();
}
