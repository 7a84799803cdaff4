/*
 * Test fixture that shows the main window with its file, missing-library and new-test prompts
 * answered from values the test sets beforehand, and that can start a gauge simulator beside it.
 * startSim starts the simulator on a socket in the temporary folder and holds the EASYUSB23XX
 * environment variable set to its target for the fixture's lifetime. openWindow builds the window,
 * installs the prompt answers and a clock read from clockMs_, so time only moves when a test moves
 * it. openWindow must come before act, child, text, item, goOnline and runTest, which all use
 * window_. Every prompt appends what it was asked to asked_, so a test can check which questions
 * came and in what order.
 */
#pragma once

// The main window on the offscreen platform, talking to a gauge simulator through the real transfer
// library, with every dialog of its own answered by the test.

#include "easyusb_transfer.h"
#include "fenmark/gauge_exchange.h"
#include "gaugesim_process.h"
#include "parameter_inspector.h"
#include "suite/message_box.h"
#include "suite/testing/temp_dir.h"
#include "tfrm_dialog.h"
#include "tfrm_main.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace fenmark;
using suite::MessageAnswer;
using suite::MessageIcon;
using suite::testing::ScopedEnv;
using suite::testing::TempDir;

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "fenmark_window_tests";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: destroying it among other statics at exit is not safe.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// What a shell command writes to its standard output (the independent readers of our files).
inline std::string commandOutput(const std::string& command) {
    // Stays empty when popen fails; otherwise it collects everything the command writes.
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        // fread returns 0 at end of output or on error, which ends the loop; pclose then waits for
        // the command to exit.
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Reads the gauge's frame straight from the simulator, beside the window.
inline std::string frameNow() {
    // A second exchange over the transfer library, separate from the window's own; the reply is
    // returned as sendorder leaves it, with no check of success.
    GaugeExchange gauge(easyUsbTransfer());
    std::string reply;
    gauge.sendorder("11", reply);
    return reply;
}

class MainWindowFixture : public ::testing::Test {
protected:
    MainWindowFixture() { application(); }

    void startSim(const std::vector<std::string>& options = {"--profile", "hold", "--amplitude", "12.5"}) {
        // The socket lives in the fixture's temporary folder, so every test gets its own.
        sim_ = std::make_unique<GaugeSimProcess>(dir_ / "gauge.sock", options);
        ASSERT_TRUE(sim_->running()) << "GAUGESIM must name the gauge simulator";
        // Held in env_, so the variable stays set for as long as the fixture lives.
        env_ = std::make_unique<ScopedEnv>("EASYUSB23XX", sim_->target());
    }
    void openWindow(const QString& argument = {}) {
        using fenmark::NewTestInput;
        window_ = std::make_unique<Tfrm_main>(MainWindowSetup{easyUsbTransfer(), dir_.path(), argument});
        auto& p = window_->prompts();
        // Each call takes the next queued answer; the recorded text is the title with "open:" or
        // "save:" in front.
        p.openFile = [this](const QString& title, const QString&) {
            return answer("open:" + title, openAnswers_);
        };
        p.saveFile = [this](const QString& title, const QString&) {
            return answer("save:" + title, saveAnswers_);
        };
        // missingChoice_ starts as Cancel, so a test that sets nothing declines.
        p.missingLibrary = [this] {
            asked_.push_back("missing");
            return int(missingChoice_);
        };
        // The preset the window offers is kept in newTestPreset_ for checks; an unset
        // newTestAnswer_ is returned unchanged.
        p.newTest = [this](const NewTestInput& preset) -> std::optional<NewTestInput> {
            asked_.push_back("new");
            newTestPreset_ = preset;
            return newTestAnswer_;
        };
        // The window's clock reads clockMs_, so only runTest or the test itself moves time
        // forward.
        window_->setClock([this] { return clockMs_; });
        window_->show();
    }
    QString answer(const QString& what, std::deque<QString>& answers) {
        asked_.push_back(what);
        // An empty queue answers with an empty text.
        if (answers.empty())
            return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
    QString path(const std::string& name) const { return QString::fromStdString((dir_ / name).string()); }
    void goOnline() {
        act("act_link")->trigger();
        // On failure the last message box text is printed, because the window reports a failed
        // link there.
        ASSERT_TRUE(window_->linked()) << (boxes_.empty() ? "" : boxes_.last().text);
    }
    QAction* act(const char* name) { return window_->findChild<QAction*>(name); }
    // A new test from `input`, started and fed `ticks` gauge frames 100 ms apart on the test clock.
    void runTest(const NewTestInput& input, int ticks) {
        newTestAnswer_ = input;
        act("act_new")->trigger();
        ASSERT_TRUE(window_->newtest()) << (boxes_.empty() ? "" : boxes_.last().text);
        act("act_start")->trigger();
        // Each tick moves the clock 100 ms before polling, so 10 ticks span one second of test
        // time.
        for (int i = 0; i < ticks; ++i) {
            clockMs_ += 100;
            window_->pollTick();
        }
    }
    template <class T = QWidget>
    T* child(const char* name) {
        T* w = window_->findChild<T*>(name);
        // EXPECT rather than ASSERT: a missing child fails the test, but nullptr is still returned
        // to the caller.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char* name) { return child<QLabel>(name)->text(); }
    QString item(const char* name) { return window_->inspector()->value(name); }

    TempDir dir_;
    suite::RecordingMessageBox boxes_;
    // Declared after boxes_ so it is built after the recorder it refers to; members are destroyed
    // in reverse order, so window_ goes first and the recorder last.
    suite::ScopedMessageBoxService scoped_{boxes_};
    std::unique_ptr<GaugeSimProcess> sim_;
    std::unique_ptr<ScopedEnv> env_;
    std::unique_ptr<Tfrm_main> window_;
    std::deque<QString> openAnswers_, saveAnswers_;
    Tfrm_dialog::Choice missingChoice_ = Tfrm_dialog::Cancel;
    std::optional<fenmark::NewTestInput> newTestAnswer_;
    fenmark::NewTestInput newTestPreset_;
    std::vector<QString> asked_;
    // The test clock starts at 1,000,000 ms and only moves when a test moves it.
    qint64 clockMs_ = 1000000;
};
