#pragma once

#include "pondra/balance_sheet.h"
#include "pondra/testing/balance_sim.h"
#include "pondra/transfer_dialog.h"
#include "window_test_support.h"
#include "x11_key_player.h"
#include "x11_windows.h"

#include <fstream>
#include <memory>
#include <sstream>

#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace pondra::testing {

// Runs a program to its end (xdotool steps); true when it exits with 0.
inline bool RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

inline QString ToolOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(15000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

inline bool Xdotool(const QStringList& arguments) {
    return RunTool("xdotool", arguments);
}

// A window manager on the test display, as every desktop has one: it keeps the active window
// (_NET_ACTIVE_WINDOW) and marks client windows (WM_STATE). Started only when none runs.
class WindowManager {
public:
    explicit WindowManager(_XDisplay* display) {
        if (running(display))
            return;
        process_.start("openbox", {"--sm-disable"});
        process_.waitForStarted(5000);
        SpinUntil([&] { return running(display); }, std::chrono::seconds(15));
    }
    ~WindowManager() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000))
                process_.kill();
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // A manager that ended leaves its check window's id on the root of a server that is not reset, so
    // the window named there must carry the same property (as the window manager standard has it).
    static bool running(_XDisplay* display) {
        Window manager = checkWindow(display, DefaultRootWindow(display));
        return manager != 0 && checkWindow(display, manager) == manager;
    }

private:
    static Window checkWindow(_XDisplay* display, Window window) {
        Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // The window may be gone: its error must not end the test program.
        XErrorHandler previous = XSetErrorHandler([](_XDisplay*, XErrorEvent*) { return 0; });
        Window named = 0;
        if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                               &data) == Success &&
            items > 0 && format == 32)
            named = *reinterpret_cast<Window*>(data);
        XSync(display, False);
        XSetErrorHandler(previous);
        if (data)
            XFree(data);
        return named;
    }

    QProcess process_;
};

// xterm running `cat > FILE`: a real X client nobody here wrote, with the terminal in non-canonical mode
// so every typed character reaches the file at once.
class CatTerminal {
public:
    CatTerminal(const std::filesystem::path& file, const QString& title) : file_(file), title_(title) {
        std::ofstream(file_).close();
        QString script =
            QStringLiteral("stty -icanon -echo; exec cat > '%1'").arg(QString::fromStdString(file.string()));
        // A UTF-8 terminal, as desktops start them: typed characters reach the file in UTF-8.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C.UTF-8");
        process_.setProcessEnvironment(environment);
        process_.start("xterm", {"-u8", "-T", title, "-geometry", "70x12+560+40", "-e", "sh", "-c", script});
        process_.waitForStarted(5000);
        // xdotool ends on the X error of a window that vanishes while it searches (the last test's
        // terminal going away), so it is asked again until it names the window.
        SpinUntil(
            [&] {
                QString id = ToolOutput("xdotool", {"search", "--sync", "--name", "^" + title + "$"});
                window_ = id.split('\n').value(0).toULong();
                return window_ != 0;
            },
            std::chrono::seconds(30));
        // xterm names its window before it maps it, and the window manager frames it some time after: on a
        // busy machine a finder or a key sent at once would meet a window nobody can see or pick yet.
        if (window_ != 0 && !SpinUntil([&] { return Managed(); }, std::chrono::seconds(30)))
            window_ = 0;
    }
    ~CatTerminal() {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
        // Gone from the screen before the next terminal of the same title is looked for.
        SpinUntil(
            [&] {
                return ToolOutput("xdotool", {"search", "--name", "^" + title_ + "$"}).isEmpty();
            },
            std::chrono::seconds(5));
    }
    CatTerminal(const CatTerminal&) = delete;
    CatTerminal& operator=(const CatTerminal&) = delete;

    x11::WindowId Window() const { return window_; }
    std::string Content() const {
        std::ifstream in(file_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Shown on the screen and framed by the window manager (WM_STATE Normal), as a finder needs it.
    bool Managed() const {
        const QString id = QString::number(window_);
        return ToolOutput("xwininfo", {"-id", id}).contains("Map State: IsViewable") &&
               ToolOutput("xprop", {"-id", id, "WM_STATE"}).contains("Normal");
    }
    // Puts the terminal in front, as a click on it would.
    bool Activate() const { return Xdotool({"windowactivate", "--sync", QString::number(window_)}); }

private:
    std::filesystem::path file_;
    QString title_;
    QProcess process_;
    x11::WindowId window_ = 0;
};

// Drags the finder tool of `dialog` onto the middle of `window` with XTest, as the user would.
inline bool DragFinderTo(CTransferDlg& dialog, x11::WindowId window) {
    auto* finder = dialog.findChild<QLabel*>("1003");
    if (!finder || !QTest::qWaitForWindowExposed(&dialog))
        return false;
    QPoint start = finder->mapToGlobal(finder->rect().center());
    if (!Xdotool({"mousemove", "--sync", QString::number(start.x()), QString::number(start.y())}) ||
        !Xdotool({"mousedown", "1"}))
        return false;
    if (!SpinUntil([&] { return dialog.FinderActive(); }))
        return false;
    // Over the dialog itself first, then in two steps onto the window, as a hand would move.
    Xdotool({"mousemove", "--sync", QString::number(start.x() - 20), QString::number(start.y())});
    SpinUntil([&] { return dialog.Target() == 0; }, std::chrono::seconds(2));
    // --sync: each step has reached the server before the next, so no motion is merged away.
    Xdotool({"mousemove", "--sync", "--window", QString::number(window), "60", "40"});
    Xdotool({"mousemove", "--sync", "--window", QString::number(window), "100", "60"});
    bool chosen = SpinUntil([&] { return dialog.Target() == window; });
    Xdotool({"mouseup", "1"});
    return SpinUntil([&] { return !dialog.FinderActive(); }) && chosen;
}

inline bool OnXcb() {
    return QGuiApplication::platformName() == "xcb";
}

inline void Screenshot(const std::string& name) {
    const char* dir = std::getenv("PONDRA_SCREENSHOT_DIR");
    if (!dir)
        return;
    std::filesystem::create_directories(dir);
    RunTool("import",
            {"-window", "root", QString::fromStdString((std::filesystem::path(dir) / name).string())});
}

} // namespace pondra::testing
