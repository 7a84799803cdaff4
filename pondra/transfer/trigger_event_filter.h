#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

namespace pondra {

// Turns the trigger that the trigger key library sends to a window into that window's timer event with
// the timer id the library names (2), so the window handles the trigger key like its own timer. Installs
// itself on the application for as long as it lives. Without an X11 connection (the offscreen platform)
// it lets every event pass.
class CTriggerEventFilter final : public QAbstractNativeEventFilter {
public:
    explicit CTriggerEventFilter(QWidget& target);
    ~CTriggerEventFilter() override;
    CTriggerEventFilter(const CTriggerEventFilter&) = delete;
    CTriggerEventFilter& operator=(const CTriggerEventFilter&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> target_;
    unsigned triggerAtom_ = 0;
};

} // namespace pondra
