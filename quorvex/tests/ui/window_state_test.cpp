/*
 * Drives a main frame built by the FrameTest fixture and checks the state it keeps across user
 * actions and restarts. It covers which commands are enabled after typing and after Shift+F10, the
 * exact UTF-8 bytes that reach the far end of the fixture's pseudo terminal, the data list column
 * widths kept in QSettings, and a data list bar that reappears after the frame is rebuilt from the
 * same settings. Most tests call makeFrame after setting context flags, so the frame starts with
 * them.
 */
#include "data_list_bar.h"
#include "frame_fixture.h"
#include "main_frame.h"
#include "qt_app.h"
#include "quorvex/app_context.h"
#include "quorvex/language_manager.h"
#include "suite/message_box.h"
#include "tamsel_view.h"
#include "tx_pane.h"

#include <QAction>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class WindowStateTest : public FrameTest {
protected:
    // Waits for `count` bytes at the far end of the port while the window goes on handling messages.
    std::string receive(std::size_t count) {
        // Collects bytes across polls; each read asks only for what is still missing, e.g. after 2
        // of 5 bytes it asks for 3, waiting at most 10 ms per poll.
        std::string got;
        WaitUntil(
            [&] {
                got += fx.pty().read(count - got.size(), 10ms);
                return got.size() >= count;
            },
            10s);
        return got;
    }
};

TEST_F(WindowStateTest, ShiftF10ClearsTheSendingBarRightAfterStartWithoutAMenuOpened) {
    makeFrame();
    QPlainTextEdit* edit = frame->TxPane()->PlainEdit();
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    // Clear Output is disabled while the sending pane is empty and enabled once it holds text.
    EXPECT_FALSE(frame->Action(Command::ClearOutput)->isEnabled());
    QTest::keyClicks(edit, "abc");
    ASSERT_EQ(edit->toPlainText(), "abc");
    EXPECT_TRUE(frame->Action(Command::ClearOutput)->isEnabled());
    // Shift+F10 is sent straight to the editor, with no menu opened first.
    QTest::keyClick(edit, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(edit->toPlainText(), "");
    EXPECT_FALSE(frame->Action(Command::ClearOutput)->isEnabled());

    // The receive view's Delete follows the store, Select All the focused editor.
    EXPECT_FALSE(frame->Action(Command::ExportHexDump)->isEnabled());
    // One received byte is enough to enable the hex dump export.
    frame->AppendReceived("x", 1);
    EXPECT_TRUE(frame->Action(Command::ExportHexDump)->isEnabled());
    // Select All is disabled while the empty editor has focus, and enabled once the receive view
    // holding "x" has focus.
    EXPECT_FALSE(frame->Action(Command::EditSelectAll)->isEnabled());
    frame->TextView()->setFocus();
    EXPECT_TRUE(frame->Action(Command::EditSelectAll)->isEnabled());
}

TEST_F(WindowStateTest, TypedTextGoesOutAsUtf8WhateverElseThePaneHolds) {
    // Real-time sending is set before makeFrame, so each typed character is written as it arrives.
    context.SetFlag(sysbit::RealTimeSend, true);
    makeFrame();
    openPort();
    QPlainTextEdit* edit = frame->TxPane()->PlainEdit();
    edit->setFocus();
    // Each key event has no key code and carries only the character's text, so the editor inserts
    // that text as typed.
    auto type = [edit](const char* utf8) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(utf8));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(utf8));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    };
    // Sent while typing: "é" alone in the pane, then "€" after it.
    type("\xC3\xA9");
    ASSERT_EQ(edit->toPlainText(), QString::fromUtf8("\xC3\xA9"));
    // The first character is two UTF-8 bytes and the second is three, so each wait asks for
    // exactly that character's count.
    EXPECT_EQ(receive(2), "\xC3\xA9");
    type("\xE2\x82\xAC");
    EXPECT_EQ(receive(3), "\xE2\x82\xAC");

    // Sent at once from a pane holding both: the same bytes.
    context.SetFlag(sysbit::RealTimeSend, false);
    frame->TxPane()->ClearPane();
    edit->setPlainText(QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"));
    frame->TxPane()->Send();
    // Two plus three bytes give the five expected at once.
    EXPECT_EQ(receive(5), "\xC3\xA9\xE2\x82\xAC");
    // A bare line feed becomes CR LF, so two characters and a newline give four bytes.
    EXPECT_EQ(CTxPane::EditBytes(QString::fromUtf8("\xC3\xA9\n")), "\xC3\xA9\r\n");
}

TEST_F(WindowStateTest, ADataListNeverShownKeepsTheSavedColumnWidths) {
    // The frame is built and destroyed without showing a list, so the saved widths must come back
    // unchanged.
    const QVariantList saved{81, 101, 551};
    QSettings().setValue("PreDataListCtrl/WP", saved);
    makeFrame();
    frame.reset();
    EXPECT_EQ(QSettings().value("PreDataListCtrl/WP").toList(), saved);

    // A shown list starts with the saved widths and keeps what the user changed.
    makeFrame();
    // Showing the list restores the widths saved above, and the change to column 2 is written back
    // when the frame is destroyed.
    frame->DataListBar()->ShowList(CDataListBar::Predefined);
    QTableView* view = frame->DataListBar()->View();
    EXPECT_EQ(view->columnWidth(2), 551);
    view->setColumnWidth(2, 300);
    frame.reset();
    EXPECT_EQ(QSettings().value("PreDataListCtrl/WP").toList(), (QVariantList{81, 101, 300}));
    QSettings().remove("PreDataListCtrl/WP");
}

TEST_F(WindowStateTest, ADataListBarShownAtExitComesBackFilled) {
    // Two tab-separated lines: ID, type 0 and content, with the first line's fourth field ignored
    // by the parser.
    fx.dir.writeFile("PredefData.txt", "ATI\t0\tATI\\n\tesc\r\nPing\t0\tPong\r\n");
    context.PredefDataFile = (fx.dir / "PredefData.txt").string();
    makeFrame();
    frame->DataListBar()->ShowList(CDataListBar::AutoAck);
    frame->close();
    frame.reset();

    // The second frame reads the same fixture settings, standing in for a restart.
    CAppContext restarted(fx.settings());
    CMainFrame again(restarted, *language, {fx.dir.path()});
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    ASSERT_TRUE(again.DataListBar()->isVisible());
    // Both lines of the predefined data file come back as rows.
    EXPECT_EQ(again.DataListBar()->View()->model()->rowCount(), 2);
    // Checked states are refreshed before they are read.
    again.UpdateCommandStates();
    EXPECT_TRUE(again.Action(Command::ShowPredefineList)->isChecked());
    EXPECT_FALSE(again.Action(Command::ShowAutoAckList)->isChecked());
    again.DataListBar()->HideBar();
    again.close();
}

} // namespace
