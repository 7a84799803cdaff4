#include "trigger_command.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>

namespace pondra {
namespace {

// Whether the session names its bus. Without one the bus library would try to start a bus of its own
// for the X display, which outlives the program; a desktop session always names its bus.
bool sessionBusNamed() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

} // namespace

CTriggerCommandListener::CTriggerCommandListener(std::function<void()> onTrigger, QObject* parent)
    : QObject(parent), onTrigger_(std::move(onTrigger)) {}

CTriggerCommandListener::~CTriggerCommandListener() {
    if (!listening_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kTriggerPath);
    bus.unregisterService(kTriggerService);
}

bool CTriggerCommandListener::Listen(std::string* reason) {
    auto fail = [&](const QString& why) {
        if (reason)
            *reason = why.toStdString();
        return false;
    };
    if (!sessionBusNamed())
        return fail(QStringLiteral("no session bus"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return fail(QStringLiteral("no session bus: ") + bus.lastError().message());
    if (!bus.registerObject(kTriggerPath, this, QDBusConnection::ExportScriptableSlots))
        return fail(QStringLiteral("the trigger object cannot be offered"));
    if (!bus.registerService(kTriggerService)) {
        bus.unregisterObject(kTriggerPath);
        return fail(QStringLiteral("another Pondra already listens for the trigger command"));
    }
    listening_ = true;
    return true;
}

void CTriggerCommandListener::Trigger() {
    if (onTrigger_)
        onTrigger_();
}

std::optional<std::string> SendTriggerCommand() {
    if (!sessionBusNamed())
        return std::string("Pondra --trigger: no session bus (DBUS_SESSION_BUS_ADDRESS is not set).");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return "Pondra --trigger: no session bus (" + bus.lastError().message().toStdString() + ").";
    if (!bus.interface()->isServiceRegistered(kTriggerService))
        return std::string("Pondra --trigger: no Pondra has its transfer dialog open.");
    QDBusMessage call = QDBusMessage::createMethodCall(kTriggerService, kTriggerPath, kTriggerInterface,
                                                       QStringLiteral("Trigger"));
    QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return "Pondra --trigger: " + reply.errorMessage().toStdString();
    return std::nullopt;
}

} // namespace pondra
