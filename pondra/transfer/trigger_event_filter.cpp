#include "trigger_event_filter.h"

#include "filter_trigger.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimerEvent>

namespace pondra {

CTriggerEventFilter::CTriggerEventFilter(QWidget& target) : target_(&target) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0,
                                              static_cast<std::uint16_t>(std::strlen(FILTER_TRIGGER_ATOM)),
                                              FILTER_TRIGGER_ATOM),
                              nullptr),
        &std::free);
    if (!reply)
        return;
    triggerAtom_ = reply->atom;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

CTriggerEventFilter::~CTriggerEventFilter() {
    if (triggerAtom_ != 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CTriggerEventFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (triggerAtom_ == 0 || !target_ || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint32_t timerId = FilterTriggerTimerId(event, triggerAtom_);
    if (timerId == 0 ||
        reinterpret_cast<const xcb_client_message_event_t*>(event)->window != target_->winId())
        return false;
    QCoreApplication::postEvent(target_, new QTimerEvent(static_cast<int>(timerId)));
    return true;
}

} // namespace pondra
