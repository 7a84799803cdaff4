// Benchmark, run by hand: on a Wayland desktop (headless sway), the time from the press of a key bound
// to "Pondra --trigger" to the last character of the typed value arriving in foot (running
// `cat > FILE`), as the median of 20 presses, balancesim over TCP/IP. It counts what the user waits
// for: sway starting the command, the command's call over the session bus, the request, the reply and
// the typing through the virtual keyboard.
//
//   BALANCESIM=build/sim/balancesim PONDRA_BUNDLE_DIR=build/pondra PONDRA_BINARY=build/pondra/Pondra
//   build/pondra/views/tests/transfer_wayland_latency_benchmark
#include "key_string_player.h"
#include "pondra/balance_sheet.h"
#include "pondra/testing/balance_sim.h"
#include "pondra/transfer_dialog.h"
#include "session_bus_support.h"
#include "sway_session.h"
#include "us_keyboard_layout.h"
#include "wayland_virtual_keyboard.h"
#include "window_test_support.h"

#include <algorithm>
#include <cstdio>

using namespace pondra;
using namespace pondra::testing;

namespace {

// Triggers 20 times and prints the median time until the value (4 characters at least) is in foot.
bool median(const SwaySession& sway, const char* label, const std::function<void()>& trigger) {
    std::vector<double> samples;
    for (int i = 0; i < 20; ++i) {
        const std::size_t before = sway.Typed().size();
        QElapsedTimer clock;
        clock.start();
        trigger();
        if (!SpinUntil([&] { return sway.Typed().size() >= before + 4; }, std::chrono::seconds(10))) {
            std::fprintf(stderr, "%s: trigger %d typed nothing\n", label, i);
            continue;
        }
        samples.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        SpinUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    if (samples.empty())
        return false;
    std::sort(samples.begin(), samples.end());
    std::printf("%-28s median %7.1f ms  min %7.1f  max %7.1f  (%zu triggers)\n", label,
                samples[samples.size() / 2], samples.front(), samples.back(), samples.size());
    return true;
}

} // namespace

int main() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    WidgetApp();
    if (qgetenv("PONDRA_BINARY").isEmpty() || !Resources().Load(BundleDir() + "/english.dll")) {
        std::fprintf(stderr, "set PONDRA_BUNDLE_DIR and PONDRA_BINARY\n");
        return 1;
    }
    suite::testing::TempDir dir;
    std::filesystem::create_directories(dir / "comports");
    suite::testing::ScopedEnv ports{"COMPORTS_DIR", (dir / "comports").string()};
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((dir / "s").string()));
    PrivateSessionBus bus;
    SwayOptions options;
    options.configLines.push_back("bindsym F9 exec " + qgetenv("PONDRA_BINARY").toStdString() + " --trigger");
    options.environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.Address());
    SwaySession sway(options);
    if (!bus.Running() || !sway.Ready()) {
        std::fprintf(stderr, "no session bus or no sway session: %s\n", sway.Problem().c_str());
        return 1;
    }
    suite::testing::ScopedEnv session{"XDG_SESSION_TYPE", "wayland"};
    suite::testing::ScopedEnv display{"WAYLAND_DISPLAY", sway.socket().string()};
    BalanceSim tcp({"--values", "12.5"});
    if (!tcp.Started()) {
        std::fprintf(stderr, "set BALANCESIM\n");
        return 1;
    }
    CDeviceRegistry devices;
    devices.Add({"NV-ZE", "SI", tcp.InterfaceString()});
    TransferSettings settings;
    settings.balance = "NV-ZE";
    settings.command = "SI";
    settings.serial = tcp.InterfaceString();
    CTransferDlg dialog(settings, devices, nullptr);
    dialog.runSheet = [](CBalanceSheet& sheet) { sheet.accept(); };
    if (!dialog.ListenForTriggerCommand())
        return 1;
    dialog.OnCommand(Command::TransferStart);

    CUsKeyboardLayout layout;
    std::string reason;
    auto keyboard = CWaylandVirtualKeyboard::Connect(layout, &reason, sway.socket().string());
    if (!keyboard) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    CKeyStringPlayer desk(layout, *keyboard);
    SwaySession::settleNewKeyboard();

    // The whole road from the key, and the part from the trigger's arrival in Pondra on.
    const bool key = median(sway, "Wayland: bound key, TCP/IP", [&] { desk.Play("{F9}"); });
    const bool arrival = median(sway, "Wayland: trigger arrives", [&] { dialog.OnTriggerKey(); });
    dialog.done(QDialog::Rejected);
    return key && arrival ? 0 : 1;
}
