#pragma once

#include <chrono>
#include <functional>

#include <QApplication>
#include <QStandardPaths>
#include <QThread>

// One application object for all tests of a program; profile entries go to Qt's test locations.
inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "quorvex_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        QStandardPaths::setTestModeEnabled(true);
        auto* a = new QApplication(argc, argv);
        QApplication::setApplicationName("QuorvexTest");
        QApplication::setOrganizationName("QuorvexTest");
        return a;
    }();
    return *app;
}

// Runs the event loop until `done` holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}
