#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace pondra::testing {

// One application object for every test of the executable; links hand bytes over through its loop.
inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "pondra_link_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    return *QCoreApplication::instance();
}

// Runs the event loop until `done` holds or `timeout` passes.
inline bool SpinUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    App();
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace pondra::testing
