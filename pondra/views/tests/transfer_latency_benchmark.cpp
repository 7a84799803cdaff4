// Benchmark, run by hand on an X display: the time from an F2 press to the last character of the typed
// value arriving in the target (xterm running `cat > FILE`), as the median of 20 presses, for balancesim
// over TCP/IP and over a pseudo-terminal.
//
//   BALANCESIM=build/sim/balancesim PONDRA_BUNDLE_DIR=build/pondra
//   build/pondra/views/tests/transfer_latency_benchmark
#include "transfer_x11_support.h"

#include <algorithm>
#include <cstdio>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace pondra;
using namespace pondra::testing;

namespace {

// Presses F2 twenty times through XTest and times each press until the target file holds at least
// 4 more bytes, the length of the simulator's "12.5". A press that times out after 10 seconds
// prints the dialog's last refusal and is left out. The function returns -1 when no press
// succeeded.
double medianMs(const CTransferDlg& dialog, CatTerminal& terminal, _XDisplay* keyboard, const char* label) {
    std::vector<double> samples;
    // The keycode is looked up once, on the connection the fake events are sent on.
    const unsigned f2 = XKeysymToKeycode(keyboard, XK_F2);
    for (int i = 0; i < 20; ++i) {
        const std::size_t before = terminal.Content().size();
        QElapsedTimer clock;
        clock.start();
        XTestFakeKeyEvent(keyboard, f2, True, CurrentTime);
        XTestFakeKeyEvent(keyboard, f2, False, CurrentTime);
        // The flush sends the fake press and release to the server before the clock starts
        // counting the wait.
        XFlush(keyboard);
        if (!SpinUntil([&] { return terminal.Content().size() >= before + 4; }, std::chrono::seconds(10))) {
            std::fprintf(stderr, "%s: press %d typed nothing (%d)\n", label, i,
                         static_cast<int>(dialog.LastRefusal()));
            continue;
        }
        samples.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        // The condition never holds, so the full 50 ms pass between one typed value and the next
        // press.
        SpinUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    if (samples.empty())
        return -1;
    std::sort(samples.begin(), samples.end());
    // The element at size / 2 is the upper middle. With 20 samples that is index 10, the 11th
    // smallest; with 19 samples it is index 9, the true median.
    double median = samples[samples.size() / 2];
    std::printf("%-28s median %7.1f ms  min %7.1f  max %7.1f  (%zu presses)\n", label, median,
                samples.front(), samples.back(), samples.size());
    return median;
}

} // namespace

int main() {
    WidgetApp();
    if (!OnXcb() || !Resources().Load(BundleDir() + "/english.dll")) {
        std::fprintf(stderr, "needs an X display and PONDRA_BUNDLE_DIR\n");
        return 1;
    }
    // The temporary directory holds the comports folder and the settings path, so the run leaves
    // the user's own settings alone.
    suite::testing::TempDir dir;
    std::filesystem::create_directories(dir / "comports");
    suite::testing::ScopedEnv ports{"COMPORTS_DIR", (dir / "comports").string()};
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((dir / "s").string()));
    auto player = CX11KeyPlayer::Open();
    // A display connection of its own for the fake key events, apart from the player's.
    _XDisplay* keyboard = XOpenDisplay(nullptr);
    if (!player || !keyboard)
        return 1;
    WindowManager wm(player->Display());
    BalanceSim tcp({"--values", "12.5"}, dir / "comports" / "COM2");
    if (!tcp.Started()) {
        std::fprintf(stderr, "set BALANCESIM\n");
        return 1;
    }
    CatTerminal terminal(dir / "typed.txt", "Latency target");
    CDeviceRegistry devices;
    auto device = devices.Add({"NV-ZE", "SI", tcp.InterfaceString()});
    TransferSettings settings;
    settings.balance = "NV-ZE";
    settings.command = "SI";
    CTransferDlg dialog(settings, devices, player.get());
    // The sheet is accepted at once, so no modal sheet stops a press.
    dialog.runSheet = [](CBalanceSheet& sheet) { sheet.accept(); };
    if (!dialog.Initialise())
        return 1;
    dialog.show();
    dialog.SetTarget(terminal.Window());
    for (const auto& [label, interfaceString] :
         {std::pair{"TCP/IP", tcp.InterfaceString()},
          std::pair{"serial (pseudo-terminal)", std::string("COM2: baud=9600 parity=N data=8 stop=1")}}) {
        // The device and the settings both get the interface before TransferStart, which opens the
        // connection.
        device->interface = interfaceString;
        settings.serial = interfaceString; // the interface page keeps what was set before
        dialog.OnCommand(Command::TransferStart);
        // The terminal must be in front for the typed keys to reach it.
        terminal.Activate();
        medianMs(dialog, terminal, keyboard, label);
        dialog.OnCommand(Command::TransferStop);
    }
    dialog.done(QDialog::Rejected);
    XCloseDisplay(keyboard);
    return 0;
}
