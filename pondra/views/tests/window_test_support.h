/*
 * Gives the widget tests one application object for the whole process, the folder of the resource
 * bundle, a loop that pumps events until a condition holds, and a timer that answers the next
 * modal file dialog. Its fixture points settings, the COM-port folders and the current folder at a
 * fresh temporary folder for each test.
 */
#pragma once

#include "pondra/device_registry.h"
#include "pondra/resource_bundle.h"
#include "pondra/settings_store.h"
#include "suite/message_box.h"
#include "suite/testing/file_dialog_answer.h"
#include "suite/testing/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

namespace pondra::testing {

// The application is created on the first call and never deleted, so all tests share it. argc and
// argv are static because QApplication keeps references to them for as long as it exists.
inline QApplication& WidgetApp() {
    static int argc = 1;
    static char name[] = "pondra_window_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline QString BundleDir() {
    const char* dir = std::getenv("PONDRA_BUNDLE_DIR");
    return QString::fromLocal8Bit(dir ? dir : ".");
}

inline std::filesystem::path BundleDirPath() {
    return BundleDir().toStdString();
}

// done is checked before each round, so a condition that already holds returns true at once. Each
// round handles events for up to 20 ms, and false comes back once more than the timeout has
// passed.
inline bool SpinUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(8)) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Answers the next modal file dialog: chooses `path`, or cancels when it is empty.
inline void AnswerNextFileDialog(const QString& path) {
    // A repeating timer is used because the call that opens a modal dialog blocks, so its ticks
    // run inside the dialog's own event loop. A tick with no file dialog as the active modal
    // widget does nothing, and after one answer the timer stops and deletes itself.
    auto* answer = new QTimer;
    answer->setInterval(20);
    QObject::connect(answer, &QTimer::timeout, [answer, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            suite::testing::chooseInFileDialog(*dialog, path);
        }
        answer->stop();
        answer->deleteLater();
    });
    answer->start();
}

// Offscreen application, the English bundle, settings and COM ports in a fresh folder, boxes recorded.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WidgetApp();
        // The bundle is loaded once per process, before the current folder changes below, so a
        // relative bundle folder is found from the folder the tests started in.
        if (!Resources().IsLoaded()) {
            ASSERT_TRUE(Resources().Load(BundleDir() + "/english.dll"));
        }
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((dir / "settings").string()));
        std::filesystem::create_directories(dir / "comports");
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override { std::filesystem::current_path(previousFolder); }

    // dir is declared first, so it exists before the members that build paths from it and outlives
    // them.
    suite::testing::TempDir dir;
    suite::testing::ScopedEnv ports{"COMPORTS_DIR", (dir / "comports").string()};
    // Port lists look for devices in an empty /dev-like folder, not at the machine's own.
    suite::testing::ScopedEnv deviceFolder{"COMPORTS_DEV", (dir / "dev").string()};
    suite::testing::ScopedEnv sysFolder{"COMPORTS_SYS", (dir / "sys").string()};
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService service{boxes};
    CDeviceRegistry devices;
    CSettingsStore settings{"PondraWindowTest"};
    std::filesystem::path previousFolder;
};

} // namespace pondra::testing
