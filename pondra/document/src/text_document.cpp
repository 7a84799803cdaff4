/*
 * Fills a text log with what one device sends, either by asking for replies or by gathering bytes
 * the link pushes. Replies come from request(), which a single press or the repeating timer
 * triggers. Pushed bytes are gathered in lineBuffer_ until a carriage return ends the line. Both
 * paths hand their text to the view through insertText and mark the document modified. Signals
 * tell the UI about the connection, automatic mode and whether the interface controls are enabled.
 * Destroying the document stops the timer, drops the link and stores the device name and interval
 * in the settings.
 */
#include "pondra/text_document.h"

#include "pondra/file_save.h"
#include "pondra/link_messages.h"
#include "pondra/messages.h"

#include <QFile>

namespace pondra {

CTextFileDoc::CTextFileDoc(CDeviceRegistry& devices, CSettingsStore& settings, QObject* parent)
    : QObject(parent), devices_(devices), settings_(settings) {
    // The timer fires every kTimerPeriodMs. OnRequestTimer counts these ticks, so a request goes
    // out once every interval_ ticks.
    requestTimer_.setInterval(kTimerPeriodMs);
    connect(&requestTimer_, &QTimer::timeout, this, &CTextFileDoc::OnRequestTimer);
}

CTextFileDoc::~CTextFileDoc() {
    requestTimer_.stop();
    link_.Disconnect();
    // WriteTextLogClose stores interval_ on its seconds scale.
    settings_.WriteTextLogClose(deviceName_, interval_);
}

void CTextFileDoc::OnNewDocument() {
    deviceName_ = settings_.ReadString("Balance");
    // An interval of 1 means a request on every timer tick.
    interval_ = 1;
}

void CTextFileDoc::SetDevice(CDeviceRegistry::Device device) {
    device_ = std::move(device);
    // A null device leaves the previous name in place.
    if (device_)
        deviceName_ = QString::fromStdString(device_->name);
}

void CTextFileDoc::SetModified(bool modified) {
    // modifiedChanged is emitted only when the flag actually changes.
    if (modified_ == modified)
        return;
    modified_ = modified;
    emit modifiedChanged(modified);
}

void CTextFileDoc::OnConnect() {
    // The controls stay disabled while connected. They are enabled again only if the connect fails
    // here, or in OnDisconnect.
    emit interfaceControlsEnabled(false);
    if (!link_.Connect(device_, ownerView_.data(), [this](int message, unsigned wParam, int port) {
            OnLinkMessage(message, wParam, port);
        })) {
        emit interfaceControlsEnabled(true);
        return;
    }
    // Drops any partial line left over from an earlier connection.
    lineBuffer_.clear();
    emit connectionChanged(true);
}

void CTextFileDoc::OnDisconnect() {
    stopTimer();
    link_.Disconnect();
    emit connectionChanged(false);
    emit interfaceControlsEnabled(true);
}

void CTextFileDoc::stopTimer() {
    requestTimer_.stop();
    // automaticChanged is emitted only if automatic mode was on.
    if (automatic_) {
        automatic_ = false;
        emit automaticChanged(false);
    }
}

void CTextFileDoc::OnAutomatic() {
    // The document is marked modified even when this call turns automatic mode off.
    SetModified(true);
    if (automatic_) {
        stopTimer();
        return;
    }
    requestTimer_.start();
    automatic_ = true;
    emit automaticChanged(true);
}

void CTextFileDoc::OnSingleRequest() {
    SetModified(true);
    stopTimer();
    request();
}

void CTextFileDoc::OnRequestTimer() {
    if (interval_ == 0)
        return;
    // With interval_ 3, ticks_ goes 0→1 and 1→2, and the third tick finds 2, which is not less
    // than 2, so it resets and requests. When interval_ is 0, ticks are ignored and no request is
    // ever sent.
    if (ticks_ < interval_ - 1) {
        ++ticks_;
        return;
    }
    ticks_ = 0;
    request();
}

void CTextFileDoc::request() {
    if (!device_)
        return;
    auto reply = link_.Request(device_->command);
    // A missing or empty reply adds nothing. Latin-1 turns each byte into one character.
    if (reply && !reply->empty()) {
        emit insertText(QString::fromLatin1(reply->data(), static_cast<qsizetype>(reply->size())));
        SetModified(true);
    }
}

void CTextFileDoc::OnLinkMessage(int message, unsigned wParam, int) {
    if (message == WM_LINK_LOST) {
        OnDisconnect();
        return;
    }
    if (message != WM_LINK_RXCHAR)
        return;
    auto byte = static_cast<char>(wParam);
    // A carriage return ends the line and CRLF is appended. LF and NUL bytes are dropped, so a
    // device that sends CRLF does not produce blank lines.
    if (byte == '\r') {
        lineBuffer_ += "\r\n";
        emit insertText(QString::fromLatin1(lineBuffer_.data(), static_cast<qsizetype>(lineBuffer_.size())));
        lineBuffer_.clear();
        SetModified(true);
    } else if (byte != '\0' && byte != '\n') {
        lineBuffer_ += byte;
    }
}

bool CTextFileDoc::SaveText(const QString& path, const QString& text) {
    // The text is saved as UTF-8. A non-empty failure string means the save did not happen, and it
    // is shown with the path.
    QString failure = SaveFileAtomically(path, text.toUtf8());
    if (!failure.isEmpty()) {
        ShowFileFailure(17020, path, failure);
        return false;
    }
    return true;
}

bool CTextFileDoc::LoadText(const QString& path, QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The file is read as UTF-8. If it cannot be opened, false is returned and text is not
    // touched.
    text = QString::fromUtf8(file.readAll());
    return true;
}

QString CTextFileDoc::ExportText(const QString& text) {
    QString out;
    // "a\tb\r\nc\r\n" splits into "a\tb\r", "c\r" and "". The result is "a;b\n" and "c\n", and the
    // empty last piece is dropped. A text with no final break still gets '\n' after its last line.
    const QStringList lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the text's own last line break
        line.replace('\t', ';');
        out += line + '\n';
    }
    return out;
}

} // namespace pondra
