#include "suite/testing/temp_dir.h"
#include "suite/testing/x_key_recorder.h"
#include "us_keyboard_layout.h"
#include "virtual_keys.h"
#include "x11_key_player.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace pondra {
namespace {

using suite::testing::XKeyRecorder;

class X11Playback : public ::testing::Test {
protected:
    void SetUp() override {
        keys = CX11KeyPlayer::Open();
        ASSERT_NE(keys, nullptr) << "no X display";
    }

    // Plays a key string into the recorder's window and waits until the player is idle and every key it
    // typed has arrived.
    void play(const std::string& keyString) {
        recorder.takeFocus();
        recorder.clear();
        ASSERT_EQ(keys->Player().Play(keyString), CKeyStringPlayer::Started) << keyString;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !keys->Player().IsBusy(); }, 10000)) << keyString;
        ASSERT_TRUE(recorder.sync());
    }

    XKeyRecorder recorder;
    std::unique_ptr<CX11KeyPlayer> keys;
};

TEST_F(X11Playback, LiveUsLayoutAgreesWithTheUsTable) {
    const CUsKeyboardLayout us;
    const CX11KeyboardLayout& x = keys->Layout();
    std::string chars = "\t\r\n\b\x1b";
    for (char c = 0x20; c < 0x7F; ++c)
        chars += c;
    for (const char c : chars) {
        const int key = us.KeyForChar(c);
        EXPECT_EQ(x.KeyForChar(c), key) << int(c);
        EXPECT_EQ(x.ScanCode(key & 0xFF), us.ScanCode(key & 0xFF)) << int(c);
        EXPECT_EQ(x.UnshiftedChar(key & 0xFF), us.UnshiftedChar(key & 0xFF)) << int(c);
    }
    EXPECT_EQ(x.KeyForChar('\xE9'), vk::NoKey); // not on a US keyboard
}

struct TypedCase {
    const char* keys;
    std::vector<std::string> events;
    std::string text;
};

TEST_F(X11Playback, KeyStringsArriveAsTheSameKeysInTheSameOrder) {
    const std::vector<TypedCase> cases{
        {"12.5{TAB}", {"+1", "-1", "+2", "-2", "+period", "-period", "+5", "-5", "+Tab", "-Tab"}, "12.5\t"},
        {"A", {"+Shift_L", "+a", "-a", "-Shift_L"}, "A"},
        {"{ENTER 3}", {"+Return", "-Return", "+Return", "-Return", "+Return", "-Return"}, "\r\r\r"},
        {"^(ac)", {"+Control_L", "+a", "-a", "+c", "-c", "-Control_L"}, "\x01\x03"},
        {"%f", {"+Alt_L", "+f", "-f", "-Alt_L"}, "f"},
        {"^%x", {"+Control_L", "+Alt_L", "+x", "-x", "-Alt_L", "-Control_L"}, "\x18"},
        {"{}}", {"+Shift_L", "+bracketright", "-bracketright", "-Shift_L"}, "}"},
        {"{~}", {"+Shift_L", "+grave", "-grave", "-Shift_L"}, "~"},
        {"+5", {"+Shift_L", "+equal", "-equal", "-Shift_L", "+5", "-5"}, "+5"},
        {"^", {"+Control_L", "-Control_L"}, ""},
        {"()", {}, ""},
        {"{HOME}{END}{LEFT}{RIGHT}{UP}{DOWN}{PGUP}{PGDN}{INSERT}{DEL}{BS}{ESC}{F5}",
         {"+Home",      "-Home",   "+End",    "-End",    "+Left",   "-Left",   "+Right",
          "-Right",     "+Up",     "-Up",     "+Down",   "-Down",   "+Prior",  "-Prior",
          "+Next",      "-Next",   "+Insert", "-Insert", "+Delete", "-Delete", "+BackSpace",
          "-BackSpace", "+Escape", "-Escape", "+F5",     "-F5"},
         "\x7f\b\x1b"},
    };
    for (const TypedCase& c : cases) {
        play(c.keys);
        EXPECT_EQ(recorder.describe(), c.events) << c.keys;
        EXPECT_EQ(recorder.text(), c.text) << c.keys;
    }
}

// Characters the layout has no key for go on a spare keycode bound to their keysym for the moment; the
// keyboard is as before once the player has been idle a while.
TEST_F(X11Playback, CharactersWithoutAKeyArriveAsThemselvesAndTheKeyboardIsRestored) {
    int first = 0;
    int last = 0;
    XDisplayKeycodes(keys->Display(), &first, &last);
    auto mapping = [&] {
        int perKeycode = 0;
        KeySym* map =
            XGetKeyboardMapping(keys->Display(), static_cast<KeyCode>(first), last - first + 1, &perKeycode);
        std::vector<KeySym> all(map, map + (last - first + 1) * perKeycode);
        XFree(map);
        return all;
    };
    const std::vector<KeySym> before = mapping();

    play("1\xC2\xB5\xC2\xB0\xC2\xB3\xC2\xB2\xC2\xB1\xE2\x82\xAC\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F\xE4\xB8\xAD"
         "\xE6\x96\x87"
         "\xB5"
         "a\xC2\xB5");
    EXPECT_EQ(recorder.describe(), (std::vector<std::string>{"+1",
                                                             "-1",
                                                             "+mu",
                                                             "-mu",
                                                             "+degree",
                                                             "-degree",
                                                             "+threesuperior",
                                                             "-threesuperior",
                                                             "+twosuperior",
                                                             "-twosuperior",
                                                             "+plusminus",
                                                             "-plusminus",
                                                             "+U20AC",
                                                             "-U20AC",
                                                             "+Adiaeresis",
                                                             "-Adiaeresis",
                                                             "+Odiaeresis",
                                                             "-Odiaeresis",
                                                             "+Udiaeresis",
                                                             "-Udiaeresis",
                                                             "+ssharp",
                                                             "-ssharp",
                                                             "+U4E2D",
                                                             "-U4E2D",
                                                             "+U6587",
                                                             "-U6587",
                                                             "+mu",
                                                             "-mu",
                                                             "+a",
                                                             "-a",
                                                             "+mu",
                                                             "-mu"}));
    // Latin-1 as the recorder writes it, one byte each; no Shift went with any of them.
    EXPECT_EQ(recorder.text().substr(0, 6), "1\xB5\xB0\xB3\xB2\xB1");
    for (const auto& key : recorder.keys())
        EXPECT_EQ(key.state & ShiftMask, 0u);

    EXPECT_FALSE(keys->Playback().SpareKeycodes().Empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys->Playback().SpareKeycodes().Empty(); },
                                3 * CXTestPlayback::kRestoreDelay.count()));
    EXPECT_EQ(mapping(), before);
}

TEST_F(X11Playback, KeyStringsThatDoNotParseTypeNothing) {
    recorder.takeFocus();
    recorder.clear();
    for (const char* keyString : {"ab{TAB", "ab{XYZ}", "(ab", "ab{TAB 0}", "ab{TAB -1}"}) {
        EXPECT_NE(keys->Player().Play(keyString), CKeyStringPlayer::Started) << keyString;
        EXPECT_FALSE(keys->Player().IsBusy()) << keyString;
    }
    QTest::qWait(100);
    ASSERT_TRUE(recorder.sync());
    EXPECT_TRUE(recorder.keys().empty());
}

TEST_F(X11Playback, BreakLeavesCtrlDownUntilTheNextCtrlToggle) {
    play("{BREAK}");
    EXPECT_EQ(recorder.describe(), std::vector<std::string>{"+Control_L"});
    play("a^");
    // The server does not press a key that is already down again; the release arrives.
    EXPECT_EQ(recorder.describe(), (std::vector<std::string>{"+a", "-a", "-Control_L"}));
    EXPECT_EQ(recorder.keys()[0].state & 0x04u, 0x04u); // 'a' went with Ctrl still down
    EXPECT_EQ(recorder.text(), "\x01");
}

TEST_F(X11Playback, PlayerIsBusyUntilTheLastKeyIsDelivered) {
    recorder.takeFocus();
    recorder.clear();
    ASSERT_EQ(keys->Player().Play(std::string(400, 'x')), CKeyStringPlayer::Started);
    EXPECT_TRUE(keys->Player().IsBusy());
    recorder.poll();
    EXPECT_TRUE(recorder.keys().empty()); // nothing is typed until the event loop runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keys->Player().IsBusy(); }, 10000));
    ASSERT_TRUE(recorder.sync());
    EXPECT_EQ(recorder.text(), std::string(400, 'x'));
}

TEST_F(X11Playback, CancelledPlaybackReleasesTheKeysItHolds) {
    recorder.takeFocus();
    recorder.clear();
    ASSERT_EQ(keys->Player().Play("^(" + std::string(1000, 'a') + ")"), CKeyStringPlayer::Started);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    ASSERT_TRUE(keys->Player().IsBusy()) << "the playback ended before it could be cancelled";
    keys->Playback().Cancel();
    EXPECT_FALSE(keys->Player().IsBusy());
    ASSERT_TRUE(recorder.sync());
    EXPECT_EQ(recorder.count("Control_L", true), 1);
    EXPECT_EQ(recorder.count("Control_L", false), 1);
    EXPECT_EQ(recorder.count("a", true), recorder.count("a", false));
    EXPECT_LT(recorder.count("a", true), 1000);
}

// Switches the server's keyboard layout for the test, then puts the keymap that was there back.
class ScopedLayout {
public:
    explicit ScopedLayout(const QString& layout) {
        const QString display = qEnvironmentVariable("DISPLAY");
        saved_ = QString::fromStdString((dir_ / "keymap.xkb").string());
        ok_ = QProcess::execute("xkbcomp", {"-xkb", display, saved_}) == 0 &&
              QProcess::execute("setxkbmap", {"-layout", layout}) == 0;
    }
    ~ScopedLayout() { QProcess::execute("xkbcomp", {saved_, qEnvironmentVariable("DISPLAY")}); }
    bool ok() const { return ok_; }

private:
    suite::testing::TempDir dir_;
    QString saved_;
    bool ok_ = false;
};

TEST_F(X11Playback, OtherLayoutsTypeTheSameCharacters) {
    struct LayoutCase {
        const char* layout;
        std::string keys;
        std::string text;    // what arrives
        int shiftedDigitKey; // KeyForChar('1') on that layout
    };
    const std::vector<LayoutCase> cases{
        // German: Y and Z change places; '@' needs AltGr, which a key string cannot press: it goes on a
        // spare key of its own.
        {"de", "yz\xDF\xE4-12.5@;", "yz\xDF\xE4-12.5@;", '1'},
        // French: the digits are on the Shift level of the top row.
        {"fr", "12.5aqzw!", "12.5aqzw!", '1' | vk::ShiftFlag},
    };
    for (const LayoutCase& c : cases) {
        ScopedLayout layout(c.layout);
        ASSERT_TRUE(layout.ok()) << c.layout;
        play(c.keys);
        EXPECT_EQ(recorder.text(), c.text) << c.layout;
        EXPECT_EQ(keys->Layout().KeyForChar('1'), c.shiftedDigitKey) << c.layout;
    }
    keys->Layout().Refresh();
    EXPECT_EQ(keys->Layout().KeyForChar('y'), 'Y');
}

TEST_F(X11Playback, TypesIntoATextField) {
    QPlainTextEdit field;
    field.resize(300, 100);
    field.show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return field.isVisible() && field.windowHandle()->isExposed(); }, 10000));
    // No window manager runs here, so the test gives the field's window the X input focus itself.
    XSetInputFocus(keys->Display(), field.winId(), RevertToPointerRoot, CurrentTime);
    XSync(keys->Display(), False);
    field.activateWindow();
    field.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.hasFocus(); }, 10000));

    // Every character arrives as itself, byte for byte in UTF-8.
    const std::string text = "12.5 \xC2\xB5\xC2\xB0\xC2\xB3\xC2\xB2\xC2\xB1\xE2\x82\xAC "
                             "\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F \xE4\xB8\xAD\xE6\x96\x87\t";
    ASSERT_EQ(keys->Player().Play("12.5 \xC2\xB5\xC2\xB0\xC2\xB3\xC2\xB2\xC2\xB1\xE2\x82\xAC "
                                  "\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F \xE4\xB8\xAD\xE6\x96\x87{TAB}"),
              CKeyStringPlayer::Started);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !keys->Player().IsBusy() && field.toPlainText().toStdString() == text; }, 10000))
        << field.toPlainText().toStdString();
}

} // namespace
} // namespace pondra

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
