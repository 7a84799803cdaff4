#pragma once

#include "pondra/device_registry.h"
#include "pondra/document_link.h"
#include "pondra/settings_store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace pondra {

// A text log: the raw replies of one device, as text. The text itself lives in the view's text area;
// the document delivers what arrives and reads or writes the file.
class CTextFileDoc : public QObject {
    Q_OBJECT
public:
    CTextFileDoc(CDeviceRegistry& devices, CSettingsStore& settings, QObject* parent = nullptr);
    ~CTextFileDoc() override;

    void OnNewDocument();

    CDeviceRegistry::Device Device() const { return device_; }
    void SetDevice(CDeviceRegistry::Device device);
    QString DeviceName() const { return deviceName_; }

    int ConnectionKind() const { return link_.Kind(); }
    void SetConnectionKind(int kind) { link_.SetKind(kind); }
    bool IsConnected() const { return link_.IsConnected(); }
    bool IsAutomatic() const { return automatic_; }
    unsigned Interval() const { return interval_; }
    bool IsModified() const { return modified_; }
    void SetModified(bool modified);
    void SetOwnerView(QObject* view) { ownerView_ = view; }
    QString Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    void OnConnect();
    void OnDisconnect();
    void OnAutomatic();
    void OnSingleRequest();
    void OnRequestTimer();
    void OnLinkMessage(int message, unsigned wParam, int port);

    static constexpr int kTimerPeriodMs = 1000;

    // Plain-text file contents of a text log, and its export (tabs become ";", every line ends in a
    // line break).
    // SaveText replaces the file whole or leaves it as it was, telling the user why it could not save.
    static bool SaveText(const QString& path, const QString& text);
    static bool LoadText(const QString& path, QString& text);
    static QString ExportText(const QString& text);

signals:
    // Text for the view's caret (replace-selection).
    void insertText(const QString& text);
    // Connect started (false) or the connection ended or failed (true): the form's interface controls.
    void interfaceControlsEnabled(bool enabled);
    void connectionChanged(bool connected);
    void automaticChanged(bool automatic);
    void modifiedChanged(bool modified);

private:
    void request();
    void stopTimer();

    CDeviceRegistry& devices_;
    CSettingsStore& settings_;
    CDeviceRegistry::Device device_;
    QString deviceName_;
    QString title_;
    bool automatic_ = false;
    unsigned interval_ = 1;
    unsigned ticks_ = 0;
    bool modified_ = false;
    std::string lineBuffer_;
    QPointer<QObject> ownerView_;
    QTimer requestTimer_;
    DocumentLink link_;
};

} // namespace pondra
