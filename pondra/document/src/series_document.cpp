#include "pondra/series_document.h"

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

} // namespace

CVoskBCDoc::CVoskBCDoc(CDeviceRegistry& devices, CSettingsStore& settings, QObject* parent)
    : QObject(parent), devices_(devices), settings_(settings) {
    requestTimer_.setInterval(kTimerPeriodMs);
    connect(&requestTimer_, &QTimer::timeout, this, &CVoskBCDoc::OnRequestTimer);
}

CVoskBCDoc::~CVoskBCDoc() {
    requestTimer_.stop();
    serial_.Close();
    tcp_.Close();
    settings_.WriteSeriesClose(QString::fromStdString(data_.deviceName), interval_);
}

void CVoskBCDoc::OnNewDocument() {
    data_ = SeriesData{};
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
    QByteArray bytes = file.readAll();
    std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (!HasSeriesSignature(view.substr(0, 9))) {
        ShowMessageId(17000, suite::MessageIcon::Error);
        return false;
    }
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
    interval_ = 1; // a series opened from a file starts with one tick
    path_ = path;
    SetModified(false);
    return true;
}

bool CVoskBCDoc::OnSaveDocument(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowMessageId(17001, suite::MessageIcon::Error);
        return false;
    }
    std::string bytes = WriteSeriesFile(data_);
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        return false;
    path_ = path;
    title_ = QFileInfo(path).fileName();
    SetModified(false);
    return true;
}

bool CVoskBCDoc::ExportCsv(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowMessageId(17113, suite::MessageIcon::None, suite::MessageButtons::OkCancel);
        return false;
    }
    std::string text = SeriesCsvText(data_, LoadString(152), LoadString(153), LoadString(61593));
    return file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

void CVoskBCDoc::SetDevice(CDeviceRegistry::Device device) {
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
    OnDisconnect();
    return false;
}

void CVoskBCDoc::OnConnect() {
    if (!WithinConnectionDay()) {
        ShowMessageId(11001);
        return;
    }
    bool connected = false;
    if (connectionKind_ == 1) {
        if (!device_ || device_->interface.empty() || tcp_.IsConnected())
            return;
        connected = tcp_.Connect(device_->interface);
        if (!connected) {
            ShowMessageId(17100);
            return;
        }
    } else if (connectionKind_ == 2) {
        bool opened =
            device_ && !device_->interface.empty() && ownerView_ &&
            serial_.Open(
                ownerView_.data(),
                [this](int message, unsigned wParam, int port) { OnLinkMessage(message, wParam, port); },
                device_->interface, kOwnerEventMask, kOwnerWriteBufferSize);
        if (!opened || !serial_.StartMonitoring()) {
            serial_.Close();
            ShowMessageId(17100);
            return;
        }
        connected = true;
    } else {
        return;
    }
    assembler_.Clear();
    assembler_.ClearDiscard();
    if (data_.firstConnection.IsNull())
        data_.firstConnection = TimeStamp::Now();
    emit connectionChanged(true);
    emit updateAllViews(kHintConnected, nullptr);
}

void CVoskBCDoc::OnDisconnect() {
    stopTimer();
    if (connectionKind_ == 1 || tcp_.IsConnected())
        tcp_.Close();
    if (connectionKind_ == 2 || serial_.IsOpen()) {
        serial_.Suspend();
        serial_.Close();
    }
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
    stopTimer();
    if (connectionKind_ == 1 && tcp_.IsConnected())
        exchangeOverTcp(true);
    else if (connectionKind_ == 2 && serial_.IsOpen() && device_)
        serial_.Send(device_->command);
}

void CVoskBCDoc::OnRequestTimer() {
    if (interval_ == 0)
        return; // never requests
    if (ticks_ < interval_ - 1) {
        ++ticks_;
        return;
    }
    ticks_ = 0;
    if (connectionKind_ == 1) {
        exchangeOverTcp(false);
    } else if (connectionKind_ == 2 && device_) {
        ticks_ = 0;
        serial_.Send(device_->command);
    }
}

void CVoskBCDoc::exchangeOverTcp(bool single) {
    if (!device_ || !tcp_.IsConnected())
        return;
    std::string reply = CutAtCarriageReturn(tcp_.Exchange(device_->command));
    if (!checkConnectionDay())
        return;
    auto reading =
        single ? ParseSeriesSingle(reply, device_->name) : ParseSeriesPeriodic(reply, device_->name);
    if (reading)
        createRecord(*reading);
    assembler_.Clear();
    SetModified(true);
}

void CVoskBCDoc::OnLinkMessage(int message, unsigned wParam, int) {
    if (message != WM_LINK_RXCHAR || !device_)
        return;
    auto reply = assembler_.Feed(static_cast<unsigned char>(wParam), device_->name, true);
    if (!reply)
        return;
    if (!checkConnectionDay())
        return;
    if (auto reading = ParseSeriesPeriodic(*reply, device_->name))
        createRecord(*reading);
    SetModified(true);
}

void CVoskBCDoc::createRecord(const Reading& reading) {
    auto accepted = AcceptReading(reading, unitCheck_);
    if (!accepted)
        return;
    TimeSpan since = TimeStamp::Now() - data_.firstConnection;
    CMeasurePoint point;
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
