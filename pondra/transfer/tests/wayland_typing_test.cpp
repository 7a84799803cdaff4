// Typing through the virtual keyboard of a real wlroots compositor (sway, headless) into a native Wayland
// terminal (foot) that writes what it receives to a file.
#include "key_string_player.h"
#include "sway_session.h"
#include "us_keyboard_layout.h"
#include "virtual_keys.h"
#include "wayland_keymap.h"
#include "wayland_virtual_keyboard.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace pondra {
namespace {

using testing::SwaySession;

TEST(WaylandKeymap, HasAKeyForEveryQueuedKeyAndCharacter) {
    CUsKeyboardLayout layout;
    const int queue[] = {vk::Shift,
                         'A',
                         vk::Shift,
                         vk::Return,
                         vk::F1 + 4,
                         vk::characterEntry(0x4E2D),
                         vk::characterEntry(0xB5),
                         'A'};
    const WaylandKeymap keymap = BuildWaylandKeymap(queue, layout);
    for (int code : queue)
        EXPECT_TRUE(keymap.keycodeOfCode.contains(code)) << code;
    EXPECT_EQ(keymap.keycodeOfCode.size(), 8u); // Shift, Control, Alt, A, Return, F5, two characters
    for (const char* part : {"[ 0x61, 0x41 ]", "[ Return ]", "[ F5 ]", "[ 0x1004e2d ]", "[ 0xb5 ]",
                             "modifier_map Shift", "modifier_map Control", "modifier_map Mod1"})
        EXPECT_NE(keymap.text.find(part), std::string::npos) << part << "\n" << keymap.text;
}

class WaylandTyping : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sway.Ready()) << sway.Problem();
        std::string reason;
        keyboard = CWaylandVirtualKeyboard::Connect(layout, &reason, sway.socket().string());
        ASSERT_NE(keyboard, nullptr) << reason;
        player = std::make_unique<CKeyStringPlayer>(layout, *keyboard);
        SwaySession::settleNewKeyboard();
    }
    // Plays a key string and waits until foot's file holds `expected` after what it held before.
    ::testing::AssertionResult types(const std::string& keys, const std::string& expected) {
        const std::string before = sway.Typed();
        if (player->Play(keys) != CKeyStringPlayer::Started)
            return ::testing::AssertionFailure() << "the key string did not parse";
        SwaySession::waitFor(
            [&] { return !player->IsBusy() && sway.Typed().size() >= before.size() + expected.size(); },
            std::chrono::seconds(10));
        SwaySession::waitFor([] { return false; },
                             std::chrono::milliseconds(200)); // anything extra shows now
        const std::string content = sway.Typed();
        if (content == before + expected)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "foot received \"" << content.substr(before.size())
                                             << "\", expected \"" << expected << "\"";
    }

    SwaySession sway;
    CUsKeyboardLayout layout;
    std::unique_ptr<CWaylandVirtualKeyboard> keyboard;
    std::unique_ptr<CKeyStringPlayer> player;
};

TEST_F(WaylandTyping, EveryCharacterArrivesInANativeWaylandWindow) {
    EXPECT_TRUE(CWaylandVirtualKeyboard::Offered(sway.socket().string()));
    // The terminal turns Enter's CR into a line end, as for a typed line.
    EXPECT_TRUE(types("12.5{TAB}HA{ENTER}", "12.5\tHA\n"));
    EXPECT_TRUE(
        types("131.59 \xC2\xB5\xC2\xB0\xC2\xB3\xC2\xB2\xC2\xB1\xE2\x82\xAC \xC3\x84\xC3\x96\xC3\x9C\xC3\x9F "
              "\xE4\xB8\xAD\xE6\x96\x87",
              "131.59 \xC2\xB5\xC2\xB0\xC2\xB3\xC2\xB2\xC2\xB1\xE2\x82\xAC \xC3\x84\xC3\x96\xC3\x9C\xC3\x9F "
              "\xE4\xB8\xAD\xE6\x96\x87"));
    // Shift for capitals and shifted punctuation, the notation's escapes, Ctrl as a modifier.
    EXPECT_TRUE(types("Ab+{%}{{}~", "Ab+%{\n"));
    EXPECT_TRUE(types("^(a)", "\x01"));
    EXPECT_TRUE(types("{F9}", "\x1b[20~"));
}

} // namespace
} // namespace pondra

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
