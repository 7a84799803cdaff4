#pragma once

#include "suite/testing/temp_dir.h"
#include "window_test_support.h"

#include <memory>
#include <string>
#include <utility>

#include <QProcess>

namespace pondra::testing {

// A session bus of the test's own (dbus-daemon), named in DBUS_SESSION_BUS_ADDRESS while it lives. Open
// to every user: the programs a Wayland test's compositor starts run as its unprivileged user.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        folder_.writeFile("bus.conf", "<busconfig>\n"
                                      "  <type>session</type>\n"
                                      "  <listen>unix:tmpdir=/tmp</listen>\n"
                                      "  <auth>EXTERNAL</auth>\n"
                                      "  <policy context=\"default\">\n"
                                      "    <allow user=\"*\"/>\n"
                                      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                      "    <allow eavesdrop=\"true\"/>\n"
                                      "    <allow own=\"*\"/>\n"
                                      "  </policy>\n"
                                      "</busconfig>\n");
        const QString config = QString::fromStdString((folder_ / "bus.conf").string());
        daemon_.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
        // Without an event loop yet (a fixture's member): wait on the process itself.
        if (!daemon_.waitForStarted(5000))
            return;
        for (int wait = 0; wait < 50 && !daemon_.canReadLine(); ++wait)
            daemon_.waitForReadyRead(100);
        if (!daemon_.canReadLine())
            return;
        address_ = std::make_unique<suite::testing::ScopedEnv>(
            "DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(daemon_.readLine()).trimmed().toStdString());
    }
    ~PrivateSessionBus() {
        daemon_.terminate();
        daemon_.waitForFinished(3000);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    bool Running() const { return address_ != nullptr; }
    std::string Address() const { return qgetenv("DBUS_SESSION_BUS_ADDRESS").toStdString(); }

private:
    suite::testing::TempDir folder_;
    QProcess daemon_;
    std::unique_ptr<suite::testing::ScopedEnv> address_;
};

// Runs "Pondra --trigger" while this process's event loop answers; its exit code and what it wrote.
inline std::pair<int, std::string> RunTriggerCommand() {
    QProcess command;
    command.start(QString::fromLocal8Bit(qgetenv("PONDRA_BINARY")), {"--trigger"});
    command.waitForStarted(5000);
    SpinUntil([&] { return command.state() == QProcess::NotRunning; }, std::chrono::seconds(15));
    return {command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1,
            QString::fromUtf8(command.readAllStandardError()).toStdString()};
}

} // namespace pondra::testing
