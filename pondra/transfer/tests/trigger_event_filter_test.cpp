/*
 * Checks, on X11 with real key presses, that the native event filter turns the hotkey into timer 2
 * on its own window only and keeps the key from reaching other clients. On any other platform it
 * checks that the filter consumes nothing. main creates the QApplication before the tests run,
 * because the widgets need one.
 */
#include "filter.h"
#include "suite/testing/x_key_recorder.h"
#include "trigger_event_filter.h"

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <QApplication>
#include <QTimerEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace pondra {
namespace {

class CountingWindow : public QWidget {
public:
    std::vector<int> timers;

protected:
    // Records timer ids only, so the test can see which ids reached each window.
    void timerEvent(QTimerEvent* event) override { timers.push_back(event->timerId()); }
};

void pumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool onX11() {
    return QGuiApplication::platformName() == "xcb";
}

TEST(TriggerEventFilter, TriggerKeyBecomesTimerTwoOfTheWindow) {
    if (!onX11())
        GTEST_SKIP() << "runs on the xcb platform; the offscreen run checks the filter stays out of the way";
    CountingWindow dialog;
    CountingWindow other;
    CTriggerEventFilter trigger(dialog);
    CTriggerEventFilter otherTrigger(other);
    suite::testing::XKeyRecorder recorder;

    // Only the dialog's window is installed, so the other window's filter must post nothing.
    ASSERT_EQ(InstallFilter(dialog.winId()), 1);
    SetHotkey(0x71);
    recorder.tap("F2");
    recorder.tap("F2");
    ASSERT_TRUE(recorder.sync());
    // Pumps the event loop so that both presses are delivered before the filter is removed.
    pumpFor(200);
    UninstallFilter();
    EXPECT_EQ(dialog.timers, (std::vector<int>{2, 2}));
    EXPECT_TRUE(other.timers.empty());
    // The key recorder saw no F2, so the filter swallowed both presses.
    EXPECT_TRUE(recorder.keys().empty());
}

TEST(TriggerEventFilter, WithoutX11LetsEverythingPass) {
    if (onX11())
        GTEST_SKIP() << "the offscreen run covers this";
    CountingWindow dialog;
    CTriggerEventFilter trigger(dialog);
    int result = 0;
    // false means the event was not consumed.
    EXPECT_FALSE(trigger.nativeEventFilter("xcb_generic_event_t", &result, nullptr));
}

} // namespace
} // namespace pondra

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
