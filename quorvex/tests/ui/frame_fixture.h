#pragma once

#include "engine_fixture.h"
#include "main_frame.h"
#include "qt_app.h"
#include "quorvex/app_context.h"
#include "quorvex/language_manager.h"
#include "suite/message_box.h"

#include <chrono>
#include <memory>
#include <string>

#include <QTest>

#include <gtest/gtest.h>

// The main window on COM1, a pseudo-terminal, with message boxes recorded instead of shown.
class FrameTest : public ::testing::Test {
protected:
    FrameTest() { TestApp(); }

    EngineFixture fx;
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService useBoxes{boxes};
    CAppContext context{fx.settings()};
    std::unique_ptr<LanguageManager> language;
    std::unique_ptr<CMainFrame> frame;

    void makeFrame(const std::string& languageName = "English") {
        language = std::make_unique<LanguageManager>(std::vector<std::filesystem::path>{fx.dir.path()},
                                                     fx.settings());
        language->Select(languageName);
        frame = std::make_unique<CMainFrame>(context, *language,
                                             std::vector<std::filesystem::path>{fx.dir.path()});
        frame->show();
        frame->activateWindow();
        // Keys reach the window once it is the active one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), 10000));
    }
    void openPort() {
        frame->OpenPortCommand();
        ASSERT_TRUE(context.port.IsOpen());
        // The event thread empties the queues when it starts; its first poll, handled here, says it is
        // listening: what the pty writes after that is kept.
        bool polled = false;
        const auto refresh = frame->refreshLineStatus;
        frame->refreshLineStatus = [&polled, refresh](int code) {
            polled = true;
            refresh(code);
        };
        const bool listening = WaitUntil([&] { return polled; }, std::chrono::seconds(10));
        frame->refreshLineStatus = refresh;
        ASSERT_TRUE(listening);
    }
};
