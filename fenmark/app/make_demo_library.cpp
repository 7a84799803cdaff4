// fenmark_demo_library --gaugesim PATH OUTPUT.rmd
//
// Records the test library of the first run. The main window, on the offscreen platform, goes online to a
// gauge simulator started here and records tests of each graphic mode the way a user does (New, Run,
// Stop, Save), so the library holds what the program itself writes. The simulator pulls one specimen
// to breaking every cycle; each test records one cycle from its start.

#include "easyusb_transfer.h"
#include "fenmark/settings.h"
#include "fenmark/test_modes.h"
#include "suite/message_box.h"
#include "tfrm_dialog.h"
#include "tfrm_main.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using fenmark::NewTestInput;

namespace {

constexpr double kCycleSeconds = 4;
constexpr long kReadIntervalMs = 25;

int fail(const std::string& text) {
    std::fprintf(stderr, "fenmark_demo_library: %s\n", text.c_str());
    return 1;
}

// Keeps the window's timers and the poll running until `until`.
void runUntil(Clock::time_point until) {
    while (Clock::now() < until) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::deque<NewTestInput> demoTests() {
    using namespace fenmark;
    return {
        {"Spring wire 0.8 mm", "Lot 2611", "Tensile test to break", ForceTime, "", ""},
        {"Spring wire 1.0 mm", "Lot 2611", "Tensile test to break", ForceTime, "", ""},
        {"Cable tie", "Lot 0412", "Pulled at constant speed", ForceDisplace, "5", "mm/s"},
        {"Foam pad", "Lot 0730", "Pressed on the round plate", PressureTime, "2", "cm2"},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 4 || args[1] != "--gaugesim")
        return fail("usage: fenmark_demo_library --gaugesim PATH OUTPUT.rmd");
    const QString gaugesim = args[2];
    const fs::path output = fs::absolute(args[3].toStdString());
    if (fs::exists(output))
        return fail(output.string() + " exists already; remove it to record the demo again");
    const fs::path folder = output.parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return fail("cannot make " + folder.string() + ": " + ec.message());

    QTemporaryDir socketDir;
    const QString socket = socketDir.filePath("gaugesim.sock");
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(gaugesim, {"--socket", socket, "--profile", "tensile", "--period",
                         QString::number(kCycleSeconds), "--amplitude", "320"});
    if (!sim.waitForStarted(5000))
        return fail("cannot start " + gaugesim.toStdString());
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (!QFile::exists(socket) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The simulator's cycles count from its start, which is close enough to now.
    const Clock::time_point simStart = Clock::now();
    qputenv("EASYUSB23XX", ("sim:" + socket).toLocal8Bit());

    // Quicker polling than the default gives the curves more points.
    fenmark::SettingsFile(folder / "system.ini").saveReadInterval(kReadIntervalMs);

    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService scopedBoxes(boxes);
    std::deque<NewTestInput> pending = demoTests();
    const std::size_t wanted = pending.size();
    fenmark::Tfrm_main window({fenmark::easyUsbTransfer(), folder, QString::fromStdString(output.string())});
    auto& prompts = window.prompts();
    prompts.missingLibrary = [] { return int(fenmark::Tfrm_dialog::NewFolder); };
    prompts.saveFile = [&](const QString&, const QString&) {
        return QString::fromStdString(output.string());
    };
    prompts.newTest = [&](const NewTestInput&) -> std::optional<NewTestInput> {
        if (pending.empty())
            return std::nullopt;
        NewTestInput next = pending.front();
        pending.pop_front();
        return next;
    };
    window.show();
    QApplication::processEvents();
    auto act = [&](const char* name) { window.findChild<QAction*>(name)->trigger(); };
    auto reportBoxes = [&](const std::string& what) {
        std::string text = what;
        for (const suite::MessageRequest& box : boxes.shown())
            text += "\n  " + box.text;
        return fail(text);
    };
    if (!window.library())
        return reportBoxes("the window did not create " + output.string());
    act("act_link");
    if (!window.linked())
        return reportBoxes("the window did not go online to the simulator");

    const auto cycle = std::chrono::duration<double>(kCycleSeconds);
    for (std::size_t i = 0; i < wanted; ++i) {
        act("act_new");
        if (!window.newtest())
            return reportBoxes("\"New\" did not start a test");
        // Start just after the next cycle begins and stop once the specimen has broken.
        const double elapsed = std::chrono::duration<double>(Clock::now() - simStart).count();
        const double nextCycle = std::ceil(elapsed / kCycleSeconds + 0.02);
        const auto begin = simStart + std::chrono::duration_cast<Clock::duration>(cycle * (nextCycle + 0.04));
        runUntil(begin);
        act("act_start");
        runUntil(begin + std::chrono::duration_cast<Clock::duration>(cycle * 0.88));
        act("act_stop");
        act("act_save");
    }
    std::size_t recorded = 0;
    for (const fenmark::TestRecord& test : window.library()->tests())
        recorded += test.hasChartdata ? 1 : 0;
    if (recorded != wanted || !boxes.shown().empty())
        return reportBoxes("recorded " + std::to_string(recorded) + " of " + std::to_string(wanted) +
                           " tests");
    // Closing asks whether to quit; the recorded answer is yes.
    window.close();
    sim.terminate();
    sim.waitForFinished(3000);
    std::printf("%s: %zu tests recorded\n", output.string().c_str(), recorded);
    return 0;
}
