#pragma once

#include "pondra/device_registry.h"
#include "pondra/document_link.h"
#include "pondra/file_stamp.h"
#include "pondra/reply_parser.h"
#include "pondra/series_file.h"
#include "pondra/settings_store.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace pondra {

// Update hints the series document sends its views.
inline constexpr int kHintNewRecord = 32111;
inline constexpr int kHintConnected = 32113;

// A series: the readings of one device with their time since the first connection, and the acquisition
// that makes them (connect, automatic and single requests, serial framing, the 24-hour rule).
class CVoskBCDoc : public QObject {
    Q_OBJECT
public:
    CVoskBCDoc(CDeviceRegistry& devices, CSettingsStore& settings, QObject* parent = nullptr);
    ~CVoskBCDoc() override;

    // New series: device name from "Balance", interval from the settings.
    void OnNewDocument();
    // Loads a series file; shows 17000/17001 or the load error and returns false on failure.
    bool OnOpenDocument(const QString& path);
    // Both replace the file whole or leave it as it was; a failure is shown with its reason (17020 for the
    // series, 17113 for the CSV export) and gives false.
    bool OnSaveDocument(const QString& path);
    // CSV export to `path`.
    bool ExportCsv(const QString& path);
    QString Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }
    QString PathName() const { return path_; }
    // Whether `path` is this series' own file and another program has written, replaced or removed it
    // since this document last read or wrote it: saving now would drop what that program put there.
    bool ChangedOnDisk(const QString& path) const;

    SeriesData& Data() { return data_; }
    const SeriesData& Data() const { return data_; }
    CDeviceRegistry::Device Device() const { return device_; }
    void SetDevice(CDeviceRegistry::Device device);

    int ConnectionKind() const { return link_.Kind(); }
    void SetConnectionKind(int kind) { link_.SetKind(kind); }
    bool IsConnected() const { return link_.IsConnected(); }
    bool IsAutomatic() const { return automatic_; }
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned tenths) { interval_ = tenths; }
    bool Beep() const { return beep_; }
    void SetBeep(bool on) { beep_ = on; }
    bool UnitCheck() const { return unitCheck_; }
    void SetUnitCheck(bool on) { unitCheck_ = on; }
    bool IsModified() const { return modified_; }
    void SetModified(bool modified);

    // The view that receives the serial link's bytes (and carries the request timer).
    void SetOwnerView(QObject* view) { ownerView_ = view; }

    // The commands.
    void OnConnect();
    void OnDisconnect();
    void OnAutomatic();
    void OnSingleRequest();
    bool CanConnect() const { return !IsConnected(); }

    // One tick of the 100 ms request timer.
    void OnRequestTimer();
    // A serial link message for the owner view.
    void OnLinkMessage(int message, unsigned wParam, int port);

    // The 24-hour rule: false when the first connection lies 24 whole hours or more back.
    bool WithinConnectionDay() const;

    static constexpr int kTimerPeriodMs = 100;

signals:
    void updateAllViews(int hint, const pondra::CMeasurePoint* record);
    void connectionChanged(bool connected);
    void automaticChanged(bool automatic);
    void beepRequested();
    void modifiedChanged(bool modified);

private:
    // Sends the device's command; a TCP/IP reply is parsed at once (as a single or a periodic reply).
    void request(bool single);
    void createRecord(const Reading& reading);
    // Shows 11001 and disconnects when the 24-hour rule fails.
    bool checkConnectionDay();
    void stopTimer();

    CDeviceRegistry& devices_;
    CSettingsStore& settings_;
    SeriesData data_;
    CDeviceRegistry::Device device_;
    bool automatic_ = false;
    unsigned interval_ = 10;
    unsigned ticks_ = 0;
    bool beep_ = false;
    bool unitCheck_ = true;
    bool modified_ = false;
    QString title_;
    QString path_;
    FileStamp pathStamp_; // of path_ when last read or written here
    QPointer<QObject> ownerView_;
    QTimer requestTimer_;
    SerialReplyAssembler assembler_;
    DocumentLink link_;
};

} // namespace pondra
