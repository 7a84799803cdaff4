/*
 * GUI tests that build the main frame on a pseudo terminal and check reception features end to
 * end. Covered are timestamps in the text view, saving the view, the live log and how it fails,
 * reopening the port after the device goes away, and the code page menu. Received bytes are
 * checked in the hex view's ReceiveStore, which keeps them as they arrived. Menu picks and file
 * dialogs are simulated by triggering actions and replacing the frame's chooser callbacks.
 * Settings changes are read back from the ini file right after each action, with no explicit save.
 */
#include "choice_menu.h"
#include "frame_fixture.h"
#include "hex_edit_view.h"
#include "main_frame.h"
#include "suite/profile.h"
#include "suite/testing/pseudo_terminal.h"
#include "suite/testing/save_faults.h"
#include "tamsel_view.h"

#include <filesystem>
#include <regex>
#include <string>

#include <QAction>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class CaptureTest : public FrameTest {
protected:
    // All checks of received data read this store, so it acts as the record of every byte that
    // arrived.
    const ReceiveStore& store() const { return frame->HexView()->Store(); }
    // Triggers each action whose data equals value, just as if the user picked that menu entry.
    void choose(CChoiceMenu* menu, int value) {
        for (QAction* item : menu->actions())
            if (item->data().toInt() == value)
                item->trigger();
    }
    void receive(const std::string& bytes) {
        const std::size_t before = store().Size();
        fx.pty().write(bytes);
        // Waits until the store has grown by exactly this many bytes, so later checks see the
        // whole write. As usual in gtest, a failed ASSERT here only returns from the helper.
        ASSERT_TRUE(WaitUntil([&] { return store().Size() == before + bytes.size(); }));
    }
};

const std::regex kStamped(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] )");

TEST_F(CaptureTest, TimestampsShowInTheViewAreSavedAndRemembered) {
    makeFrame();
    openPort();
    receive("hello\r\n");
    // The pause puts the two lines at different times, which the substring comparison below relies
    // on.
    QTest::qWait(50);
    receive("world\r\n");
    // Value 1 turns timestamps on. The wait then ensures the view has laid out every stored byte
    // before lines are read.
    choose(frame->TimestampMenu(), 1);
    ASSERT_TRUE(WaitUntil([&] { return frame->TextView()->ShownLength() == store().Size(); }));
    const std::string first = frame->TextView()->ShownLine(0).toStdString();
    const std::string second = frame->TextView()->ShownLine(1).toStdString();
    EXPECT_TRUE(std::regex_match(first, std::regex(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] hello)"))) << first;
    EXPECT_TRUE(std::regex_match(second, std::regex(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] world)"))) << second;
    // The time is the one each line came at, not one time for everything painted together.
    EXPECT_NE(first.substr(0, 14), second.substr(0, 14));
    // The menu choice is saved to the file at once.
    EXPECT_EQ(suite::Profile(fx.settings()).readString("Parameters", "Timestamps"), "1");

    QString file = QString::fromStdString((fx.dir / "stamped.txt").string());
    // Replaces the save dialog, so Save As writes to a fixed path.
    frame->chooseSaveFile = [&](const QString&, const QString&) { return file; };
    ASSERT_TRUE(frame->Document().OnFileSaveAs());
    EXPECT_EQ(fx.dir.readFile("stamped.txt"), first + "\r\n" + second + "\r\n");

    // The store has no stamps in it. Stamps are added only when the view is shown, so saving again
    // without them gives the plain lines.
    choose(frame->TimestampMenu(), 0);
    EXPECT_EQ(frame->TextView()->ShownLine(0), "hello");
    ASSERT_TRUE(frame->Document().OnFileSaveAs());
    EXPECT_EQ(fx.dir.readFile("stamped.txt"), "hello\r\nworld\r\n");
}

TEST_F(CaptureTest, TheLiveLogHoldsWhatArrivesWhileItRuns) {
    makeFrame();
    // Starting a log needs an open port.
    EXPECT_FALSE(frame->StartLogAction()->isEnabled());
    openPort();
    receive("before ");
    ASSERT_TRUE(frame->StartLogAction()->isEnabled());
    LogSettings offered;
    frame->runLogDialog = [&](LogSettings& settings) {
        offered = settings;
        // The stubbed dialog records the settings it was offered, then replaces them, turns on
        // Stamped content and accepts.
        settings = {(fx.dir / "{port}.log").string(), LogContent::Stamped, false};
        return true;
    };
    frame->StartLogAction()->trigger();
    // The default pattern from the settings file is what the dialog is offered.
    EXPECT_EQ(offered.pattern, "{port}_{date}.log");
    ASSERT_TRUE(frame->Log().Active());
    EXPECT_FALSE(frame->StartLogAction()->isEnabled());
    receive("one\r\ntwo");
    // On disk as it arrives, before the log ends.
    const std::string logged = fx.dir.readFile("COM1.log");
    EXPECT_TRUE(std::regex_match(logged, std::regex(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] one\r\n)"
                                                    R"(\[\d\d:\d\d:\d\d\.\d\d\d\] two)")))
        << logged;
    frame->StopLogAction()->trigger();
    receive(" after");
    // Once the log is stopped, later data leaves the file unchanged.
    EXPECT_EQ(fx.dir.readFile("COM1.log"), logged);
    // The pattern is stored without its placeholders filled in.
    EXPECT_EQ(suite::Profile(fx.settings()).readString("Parameters", "LogFile"),
              (fx.dir / "{port}.log").string());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CaptureTest, ARefusedOrFullLogFileIsReportedOnceAndTheLogEnds) {
    makeFrame();
    openPort();
    std::filesystem::create_directories(fx.dir / "locked");
    {
        suite::testing::ScopedReadOnlyFolder readOnly(fx.dir / "locked");
        // The folder is read-only, so the log file cannot be created and StartLogging returns
        // false.
        EXPECT_FALSE(frame->StartLogging({(fx.dir / "locked" / "x.log").string(), LogContent::Raw, true}));
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text,
              "Cannot save " + (fx.dir / "locked" / "x.log").string() + ": Permission denied");
    // No log is running after the failure, so the action stays enabled.
    EXPECT_TRUE(frame->StartLogAction()->isEnabled());

    ASSERT_TRUE(frame->StartLogging({(fx.dir / "full.log").string(), LogContent::Raw, false}));
    {
        // While this limit is in scope, the log file can grow to only 4 bytes.
        suite::testing::ScopedFileSizeLimit full(4);
        receive("12345678");
        // This second write follows the failure. It must not show another message box, which is
        // why the total count is two.
        receive("more");
    }
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_NE(boxes.last().text.find("File too large"), std::string::npos) << boxes.last().text;
    EXPECT_FALSE(frame->Log().Active());
    // Only the bytes that fit under the limit reach the file, but the store keeps all twelve.
    EXPECT_EQ(fx.dir.readFile("full.log"), "1234");
    // The receive area lost nothing.
    EXPECT_EQ(store().Copy(0, 12), "12345678more");
}

// The device of the open port goes away and comes back under the same COMn link: the port opens again by
// itself with the same settings, and the view and the log go on with the gap marked between.
TEST_F(CaptureTest, AReplugReopensThePortAndMarksTheGapInTheViewAndTheLog) {
    makeFrame();
    // This turns reconnecting on, and the setting is saved at once.
    frame->ReconnectAction()->trigger();
    EXPECT_EQ(suite::Profile(fx.settings()).readString("Parameters", "ReconnectAutomatically"), "1");
    // The rate is set before opening, so the reopened port must reuse 57600, as the status text
    // below shows.
    context.port.LineState().BaudRate = 57600;
    openPort();
    ASSERT_TRUE(frame->StartLogging({(fx.dir / "replug.log").string(), LogContent::Raw, false}));
    receive("before\r\n");
    // No line end follows "half". The gap marker must start a new line, so the capture shows half
    // followed by \r\n.
    receive("half");

    fx.pty().hangUp();
    ASSERT_TRUE(WaitUntil([&] { return frame->WaitingToReconnect(); }));
    EXPECT_NE(frame->PortStatusText().toStdString().find("Closed"), std::string::npos);
    // Gone for a while: nothing is opened, nothing more is said.
    QTest::qWait(600);
    EXPECT_FALSE(context.port.IsOpen());

    suite::testing::PseudoTerminal back;
    // COM1 resolves through the link under ports. Pointing the link at a new pseudo terminal acts
    // as the device coming back.
    std::filesystem::remove(fx.dir / "ports" / "COM1");
    std::filesystem::create_symlink(back.slavePath(), fx.dir / "ports" / "COM1");
    ASSERT_TRUE(WaitUntil([&] { return context.port.IsOpen(); }));
    EXPECT_FALSE(frame->WaitingToReconnect());
    EXPECT_EQ(frame->PortStatusText(), "COM1(57600,N,8,1) Opened");
    QTest::qWait(300); // the event thread starts listening
    back.write("after\r\n");
    ASSERT_TRUE(WaitUntil([&] { return store().Copy(0, store().Size()).ends_with("after\r\n"); }));

    const std::string captured = store().Copy(0, store().Size());
    const std::regex withGap(R"(before\r\nhalf\r\n--- COM1 lost at \d\d:\d\d:\d\d\.\d\d\d, )"
                             R"(reopened at \d\d:\d\d:\d\d\.\d\d\d ---\r\nafter\r\n)");
    EXPECT_TRUE(std::regex_match(captured, withGap)) << captured;
    // The gap marker is written to the log as well as the store, so the two match byte for byte.
    EXPECT_EQ(fx.dir.readFile("replug.log"), captured);
    // The loss shows exactly one message box, and reopening adds none.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.last().text, "Error, connection failure!");
}

TEST_F(CaptureTest, ClosingThePortOrTurningReconnectOffStopsTheWait) {
    makeFrame();
    frame->ReconnectAction()->trigger();
    openPort();
    fx.pty().hangUp();
    ASSERT_TRUE(WaitUntil([&] { return frame->WaitingToReconnect(); }));
    // A second trigger turns reconnecting off, which ends the wait. The status then shows the port
    // closed with its default line settings.
    frame->ReconnectAction()->trigger();
    EXPECT_FALSE(frame->WaitingToReconnect());
    EXPECT_EQ(frame->PortStatusText(), "COM1(115200,N,8,1) Closed");
}

TEST_F(CaptureTest, TheCodePageFollowsTheLanguageUntilTheUserChoosesOne) {
    makeFrame();
    // Code page 0 is the default, meaning the language decides the code page.
    EXPECT_EQ(frame->EffectiveCodePage(), 0);
    EXPECT_EQ(frame->CodePageMenu()->Current(), 0);
    openPort();
    receive("\xA7\x41\r\n");
    ASSERT_TRUE(WaitUntil([&] { return frame->TextView()->ShownLength() == store().Size(); }));
    // After code page 2 is chosen, both views decode the received bytes into the expected
    // character, and the choice is saved at once as LegacyCodePage.
    choose(frame->CodePageMenu(), 2);
    EXPECT_EQ(frame->TextView()->ShownLine(0), QString::fromUtf8("\xE4\xBD\xA0"));
    EXPECT_EQ(frame->HexView()->CharacterColumn(0)[0], QString::fromUtf8("\xE4\xBD\xA0"));
    EXPECT_EQ(suite::Profile(fx.settings()).readString("Parameters", "LegacyCodePage"), "2");
}

} // namespace
