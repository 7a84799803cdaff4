/*
 * Keeps one weighing series: the readings taken from a balance, the device and interval used, and
 * the file the series was read from or saved to. OnConnect opens the link with a handler that
 * routes link messages to OnLinkMessage; readings are then requested singly or on timer ticks. A
 * TCP reply comes back from the request itself, while serial bytes arrive one at a time and are
 * assembled into replies. Both paths parse the reply and hand the reading to createRecord, which
 * appends it and updates the views. Readings are taken only within 24 hours of the first
 * connection.
 */
#include "pondra/series_document.h"

#include "pondra/file_save.h"
#include "pondra/interface_string.h"
#include "pondra/link_messages.h"
#include "pondra/messages.h"
#include "pondra/resource_bundle.h"

#include <QFile>
#include <QFileInfo>

namespace pondra {

namespace {

// The framework's own text for a file it cannot read to the end.
constexpr const char* kLoadErrorText = "The file could not be read: it is damaged or not a series file.";

// A reading takes 22 bytes in the file: this is about twelve million readings, far more than any
// series records, and bounds what a damaged file can make the program read into memory.
constexpr qint64 kLargestSeriesFile = qint64{256} * 1024 * 1024;

} // namespace

CVoskBCDoc::CVoskBCDoc(CDeviceRegistry& devices, CSettingsStore& settings, QObject* parent)
    : QObject(parent), devices_(devices), settings_(settings) {
    requestTimer_.setInterval(kTimerPeriodMs);
    connect(&requestTimer_, &QTimer::timeout, this, &CVoskBCDoc::OnRequestTimer);
}

// The timer stops first so no tick requests over a link that is closing; the device name and
// interval are written back for the next series.
CVoskBCDoc::~CVoskBCDoc() {
    requestTimer_.stop();
    link_.Disconnect();
    settings_.WriteSeriesClose(QString::fromStdString(data_.deviceName), interval_);
}

void CVoskBCDoc::OnNewDocument() {
    data_ = SeriesData{};
    // A new series starts from the balance and interval the settings kept.
    data_.deviceName = settings_.ReadString("Balance").toStdString();
    interval_ = static_cast<unsigned>(settings_.SeriesInterval());
    SetModified(false);
}

bool CVoskBCDoc::OnOpenDocument(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageId(17001, suite::MessageIcon::Error);
        return false;
    }
    // The signature is checked from the first bytes, before anything else is read: a device, a FIFO
    // or a huge file of something else is never read into memory.
    const QByteArray head = file.peek(9);
    // A sequential device such as a FIFO has no size to check, so it is refused.
    if (file.isSequential() ||
        !HasSeriesSignature(std::string_view(head.constData(), std::size_t(head.size())))) {
        ShowMessageId(17000, suite::MessageIcon::Error);
        return false;
    }
    if (file.size() > kLargestSeriesFile) {
        suite::showMessage(kLoadErrorText, kProgramTitle, suite::MessageIcon::Error);
        return false;
    }
    QByteArray bytes = file.readAll();
    std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    SeriesData loaded;
    switch (ReadSeriesFile(view, loaded)) {
    case SeriesLoad::Ok:
        break;
    case SeriesLoad::BadSignature:
        ShowMessageId(17000, suite::MessageIcon::Error);
        break;
    case SeriesLoad::BadFormat:
        suite::showMessage(kLoadErrorText, kProgramTitle, suite::MessageIcon::Error);
        return false;
    }
    data_ = std::move(loaded);
    // The file keeps no interval. The settings' one is taken as for a new series: closing the series
    // writes its interval back, and a tick of 0.1 s would then become every new series' interval.
    interval_ = static_cast<unsigned>(settings_.SeriesInterval());
    path_ = path;
    // The stamp lets ChangedOnDisk tell later whether another program replaced or rewrote the
    // file.
    pathStamp_ = StampOf(QFile::encodeName(path).toStdString());
    SetModified(false);
    return true;
}

bool CVoskBCDoc::ChangedOnDisk(const QString& path) const {
    // Only the file this document came from is compared; any other path, or a series never opened
    // or saved, reports no change.
    if (path_.isEmpty() || QFileInfo(path).absoluteFilePath() != QFileInfo(path_).absoluteFilePath())
        return false;
    return StampOf(QFile::encodeName(path).toStdString()) != pathStamp_;
}

bool CVoskBCDoc::OnSaveDocument(const QString& path) {
    std::string bytes = WriteSeriesFile(data_);
    QString failure =
        SaveFileAtomically(path, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!failure.isEmpty()) {
        ShowFileFailure(17020, path, failure);
        return false;
    }
    path_ = path;
    pathStamp_ = StampOf(QFile::encodeName(path).toStdString());
    title_ = QFileInfo(path).fileName();
    SetModified(false);
    return true;
}

bool CVoskBCDoc::ExportCsv(const QString& path) {
    std::string text = SeriesCsvText(data_, LoadString(152), LoadString(153), LoadString(61593));
    QString failure = SaveFileAtomically(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    if (!failure.isEmpty()) {
        ShowFileFailure(17113, path, failure);
        return false;
    }
    return true;
}

void CVoskBCDoc::SetDevice(CDeviceRegistry::Device device) {
    // A null device keeps the previous device name in the data.
    device_ = std::move(device);
    if (device_)
        data_.deviceName = device_->name;
}

void CVoskBCDoc::SetModified(bool modified) {
    if (modified_ == modified)
        return;
    modified_ = modified;
    emit modifiedChanged(modified);
}

// True before the first connection and when the elapsed time cannot be computed; otherwise true
// only under 24 whole hours, so 23 h 59 min still counts.
bool CVoskBCDoc::WithinConnectionDay() const {
    if (data_.firstConnection.IsNull())
        return true;
    TimeSpan since = TimeStamp::Now() - data_.firstConnection;
    return since.status != TimeStatus::Valid || since.WholeHours() < 24;
}

bool CVoskBCDoc::checkConnectionDay() {
    if (WithinConnectionDay())
        return true;
    ShowMessageId(11001);
    // Past the day the link is closed, which also ends automatic requests.
    OnDisconnect();
    return false;
}

void CVoskBCDoc::OnConnect() {
    if (!WithinConnectionDay()) {
        ShowMessageId(11001);
        return;
    }
    // Every link message, whether a serial character or a lost link, reaches OnLinkMessage through
    // this handler.
    if (!link_.Connect(device_, ownerView_.data(), [this](int message, unsigned wParam, int port) {
            OnLinkMessage(message, wParam, port);
        }))
        return;
    // The assembler is emptied so bytes left from an earlier link do not join the first reply.
    assembler_.Clear();
    assembler_.ClearDiscard();
    // Only the first connection sets this: it anchors the 24-hour limit and each record's time,
    // and reconnecting keeps it.
    if (data_.firstConnection.IsNull())
        data_.firstConnection = TimeStamp::Now();
    emit connectionChanged(true);
    emit updateAllViews(kHintConnected, nullptr);
}

void CVoskBCDoc::OnDisconnect() {
    stopTimer();
    link_.Disconnect();
    emit connectionChanged(false);
}

void CVoskBCDoc::stopTimer() {
    requestTimer_.stop();
    if (automatic_) {
        automatic_ = false;
        emit automaticChanged(false);
    }
}

void CVoskBCDoc::OnAutomatic() {
    if (automatic_) {
        stopTimer();
        return;
    }
    requestTimer_.start();
    automatic_ = true;
    emit automaticChanged(true);
}

void CVoskBCDoc::OnSingleRequest() {
    // A single request ends automatic mode first.
    stopTimer();
    request(true);
}

void CVoskBCDoc::OnRequestTimer() {
    if (interval_ == 0)
        return; // never requests
    // Counts ticks so that a request goes out on every interval_-th tick: with interval_ 3, the
    // first two ticks only count, and the third requests and resets the count to 0.
    if (ticks_ < interval_ - 1) {
        ++ticks_;
        return;
    }
    ticks_ = 0;
    request(false);
}

void CVoskBCDoc::request(bool single) {
    if (!device_)
        return;
    auto received = link_.Request(device_->command);
    if (!received)
        return; // no TCP/IP exchange: a serial reply comes through OnLinkMessage
    std::string reply = CutAtCarriageReturn(*received);
    if (!checkConnectionDay())
        return;
    // A single request and a periodic one are parsed by different rules.
    auto reading =
        single ? ParseSeriesSingle(reply, device_->name) : ParseSeriesPeriodic(reply, device_->name);
    if (reading)
        createRecord(*reading);
    assembler_.Clear();
    // The series is marked changed even when the reply gave no reading.
    SetModified(true);
}

void CVoskBCDoc::OnLinkMessage(int message, unsigned wParam, int) {
    if (message == WM_LINK_LOST) {
        OnDisconnect(); // the records stay; connecting again starts a new link
        return;
    }
    if (message != WM_LINK_RXCHAR || !device_)
        return;
    // Feed returns a reply only once a whole one has been assembled; until then each character
    // just accumulates.
    auto reply = assembler_.Feed(static_cast<unsigned char>(wParam), device_->name, true);
    if (!reply)
        return;
    // The day limit is checked only when a complete reply arrives, not for each character.
    if (!checkConnectionDay())
        return;
    if (auto reading = ParseSeriesPeriodic(*reply, device_->name))
        createRecord(*reading);
    SetModified(true);
}

void CVoskBCDoc::createRecord(const Reading& reading) {
    // A reading that AcceptReading turns down, when checked against unitCheck_, leaves the series
    // unchanged.
    auto accepted = AcceptReading(reading, unitCheck_);
    if (!accepted)
        return;
    TimeSpan since = TimeStamp::Now() - data_.firstConnection;
    CMeasurePoint point;
    // The time is seconds since the first connection, taken from whole milliseconds: 1500 ms gives
    // 1.5.
    point.time = static_cast<double>(since.WholeMilliseconds()) * 0.001;
    point.value = accepted->value;
    point.decimals = accepted->decimals;
    point.unit = accepted->unit;
    data_.records.push_back(point);
    if (beep_)
        emit beepRequested();
    emit updateAllViews(kHintNewRecord, &data_.records.back());
}

} // namespace pondra
