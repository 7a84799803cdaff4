#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>

namespace pondra {

// "Pondra --trigger" over the session bus: the running transfer dialog offers a Trigger method, and the
// command calls it. Desktops whose windows Pondra cannot watch for a key (Wayland) bind the command to a
// key in their keyboard settings instead.
inline constexpr const char* kTriggerService = "org.instrumentsuite.Pondra";
inline constexpr const char* kTriggerPath = "/Transfer";
inline constexpr const char* kTriggerInterface = "org.instrumentsuite.Pondra.Transfer";

class CTriggerCommandListener : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.instrumentsuite.Pondra.Transfer")
public:
    explicit CTriggerCommandListener(std::function<void()> onTrigger, QObject* parent = nullptr);
    ~CTriggerCommandListener() override;

    // Takes the service name on the session bus; false (with the reason) when there is no session bus
    // or another Pondra holds the name.
    bool Listen(std::string* reason = nullptr);
    bool Listening() const { return listening_; }

public slots:
    Q_SCRIPTABLE void Trigger();

private:
    std::function<void()> onTrigger_;
    bool listening_ = false;
};

// The command's side: asks the running Pondra to transfer now. Nothing when it took the request,
// otherwise what went wrong, for the user.
std::optional<std::string> SendTriggerCommand();

} // namespace pondra
