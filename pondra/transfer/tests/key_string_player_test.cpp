/*
 * Checks the keystroke player on the US layout with a test hook: key strings must parse into the
 * listed queue and play as the listed events, and bad strings must return their code without
 * installing the hook. Other tests drive PlaybackProc by hand for time stamps, passed-on codes,
 * refused removal, cancelling and destruction, and pin the key name table and the escaping of
 * literal text.
 */
#include "key_string_player.h"
#include "key_text_escape.h"
#include "system_hook.h"
#include "us_keyboard_layout.h"
#include "virtual_keys.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pondra {
namespace {

using testing::SystemHook;

// One played event written compactly: "+X" press, "-X" release, with "s" in front for a system key.
// X is the virtual-key code in hex, or U+code point for a character typed as itself.
std::string describe(const EventMsg& e) {
    const bool system = e.message == WM_SYSKEYDOWN || e.message == WM_SYSKEYUP;
    const bool down = e.message == WM_KEYDOWN || e.message == WM_SYSKEYDOWN;
    char text[24];
    // A character typed as itself has no scan code, so its code point is printed; any other event
    // prints only the virtual-key byte of paramL.
    if (vk::isCharacter(static_cast<int>(e.paramL)))
        std::snprintf(text, sizeof text, "%s%cU+%04X", system ? "s" : "", down ? '+' : '-',
                      static_cast<unsigned>(vk::characterOf(static_cast<int>(e.paramL))));
    else
        std::snprintf(text, sizeof text, "%s%c%02X", system ? "s" : "", down ? '+' : '-', e.paramL & 0xFF);
    return text;
}

constexpr int chr(char32_t c) {
    return vk::characterEntry(c);
}

std::vector<std::string> describe(const std::vector<EventMsg>& events) {
    std::vector<std::string> out;
    for (const EventMsg& e : events)
        out.push_back(describe(e));
    return out;
}

struct PlayerFixture : ::testing::Test {
    CUsKeyboardLayout layout;
    SystemHook hook;
    CKeyStringPlayer player{layout, hook};

    // Copies the span of count_ entries into a vector; after a failed Play it shows what was
    // queued before the failure.
    std::vector<int> queue() const { return {player.Queue().begin(), player.Queue().end()}; }
};

struct PlayCase {
    const char* keys;
    std::vector<int> queue;
    std::vector<std::string> events;
};

class PlaySequences : public PlayerFixture, public ::testing::WithParamInterface<PlayCase> {};

// Every case must parse, play exactly the listed events from an installed hook, and remove the
// hook exactly once.
TEST_P(PlaySequences, QueuesAndPlaysTheKeys) {
    const PlayCase& c = GetParam();
    ASSERT_EQ(player.Play(c.keys), CKeyStringPlayer::Started);
    EXPECT_EQ(queue(), c.queue);
    EXPECT_TRUE(player.IsBusy());
    EXPECT_EQ(describe(hook.Run()), c.events);
    EXPECT_FALSE(player.IsBusy());
    EXPECT_EQ(hook.removals, 1);
}

// 'A' needs Shift on this layout, so Shift wraps 0x41 and toggles down before it and up after it.
// In "%f" both Alt and F are system keys, but Alt's release follows a key and is plain; "%" alone
// releases Alt as a system key; with Ctrl down, nothing is. {BREAK} queues one Control entry,
// which plays as a press only. '+' and a stray ')' or '}' are typed as characters, and in
// \xDF\xE4\xC3 no lead byte has a continuation byte after it, so each goes as Latin-1.
INSTANTIATE_TEST_SUITE_P(
    KeyStrings, PlaySequences,
    ::testing::Values(
        PlayCase{"12.5{TAB}",
                 {0x31, 0x32, 0xBE, 0x35, 0x09},
                 {"+31", "-31", "+32", "-32", "+BE", "-BE", "+35", "-35", "+09", "-09"}},
        PlayCase{"A", {0x10, 0x41, 0x10}, {"+10", "+41", "-41", "-10"}},
        PlayCase{"{ENTER 3}", {0x0D, 0x0D, 0x0D}, {"+0D", "-0D", "+0D", "-0D", "+0D", "-0D"}},
        PlayCase{"{enter}{Enter}", {0x0D, 0x0D}, {"+0D", "-0D", "+0D", "-0D"}},
        PlayCase{"^(ac)", {0x11, 0x41, 0x43, 0x11}, {"+11", "+41", "-41", "+43", "-43", "-11"}},
        PlayCase{"%f", {0x12, 0x46, 0x12}, {"s+12", "s+46", "s-46", "-12"}},
        PlayCase{"%", {0x12, 0x12}, {"s+12", "s-12"}},
        PlayCase{"^%x", {0x11, 0x12, 0x58, 0x12, 0x11}, {"+11", "+12", "+58", "-58", "-12", "-11"}},
        PlayCase{"{BREAK}", {0x11}, {"+11"}},
        PlayCase{"{}}", {0x10, 0xDD, 0x10}, {"+10", "+DD", "-DD", "-10"}},
        PlayCase{"{~}~", {0x10, 0xC0, 0x10, 0x0D}, {"+10", "+C0", "-C0", "-10", "+0D", "-0D"}},
        PlayCase{"+5", {0x10, 0xBB, 0x10, 0x35}, {"+10", "+BB", "-BB", "-10", "+35", "-35"}},
        PlayCase{"^", {0x11, 0x11}, {"+11", "-11"}},
        PlayCase{"{^}{%}{(}{{}",
                 {0x10, 0x36, 0x10, 0x10, 0x35, 0x10, 0x10, 0x39, 0x10, 0x10, 0xDB, 0x10},
                 {"+10", "+36", "-36", "-10", "+10", "+35", "-35", "-10", "+10", "+39", "-39", "-10", "+10",
                  "+DB", "-DB", "-10"}},
        PlayCase{"a)b}",
                 {0x41, 0x10, 0x30, 0x10, 0x42, 0x10, 0xDD, 0x10},
                 {"+41", "-41", "+10", "+30", "-30", "-10", "+42", "-42", "+10", "+DD", "-DD", "-10"}},
        PlayCase{"((a)b)", {0x41, 0x42}, {"+41", "-41", "+42", "-42"}},
        // A character the layout has no key for goes as itself: UTF-8 in any script, and a byte that
        // is no UTF-8 sequence as the Latin-1 character it always meant.
        PlayCase{"a\xE9"
                 "b",
                 {0x41, chr(0xE9), 0x42},
                 {"+41", "-41", "+U+00E9", "-U+00E9", "+42", "-42"}},
        PlayCase{"1\xC2\xB5\xC2\xB0",
                 {0x31, chr(0xB5), chr(0xB0)},
                 {"+31", "-31", "+U+00B5", "-U+00B5", "+U+00B0", "-U+00B0"}},
        PlayCase{"m\xC2\xB3\xE4\xB8\xAD\xE6\x96\x87",
                 {0x4D, chr(0xB3), chr(0x4E2D), chr(0x6587)},
                 {"+4D", "-4D", "+U+00B3", "-U+00B3", "+U+4E2D", "-U+4E2D", "+U+6587", "-U+6587"}},
        PlayCase{"\xF0\x9F\x98\x80\xDF\xE4\xC3",
                 {chr(0x1F600), chr(0xDF), chr(0xE4), chr(0xC3)},
                 {"+U+1F600", "-U+1F600", "+U+00DF", "-U+00DF", "+U+00E4", "-U+00E4", "+U+00C3", "-U+00C3"}},
        // The notation around such a character works as around any key.
        PlayCase{"^(\xC2\xB5)+\xE2\x82\xAC",
                 {0x11, chr(0xB5), 0x11, 0x10, 0xBB, 0x10, chr(0x20AC)},
                 {"+11", "+U+00B5", "-U+00B5", "-11", "+10", "+BB", "-BB", "-10", "+U+20AC", "-U+20AC"}}));

struct ErrorCase {
    std::string keys;
    int result;
};

class PlayErrors : public PlayerFixture, public ::testing::WithParamInterface<ErrorCase> {};

// The expected numbers are the Result codes; a failure leaves the hook never installed.
TEST_P(PlayErrors, ReturnsTheCodeAndTypesNothing) {
    EXPECT_EQ(player.Play(GetParam().keys), GetParam().result);
    EXPECT_FALSE(player.IsBusy());
    EXPECT_EQ(hook.installs, 0);
}

// "{}" takes '}' as the name and then finds no closing brace (2); the embedded NUL reads as the
// end of the string (2); "{ 3}" has an empty name (3); names over 15 characters fail before lookup
// (3); a count without digits is 0 (5); -1 fills the queue (6); the huge count stops growing at
// the limit but still overflows (6); 342 'A' need 1026 entries at three each, while 341 fit in
// 1023 (6).
INSTANTIATE_TEST_SUITE_P(
    KeyStrings, PlayErrors,
    ::testing::Values(ErrorCase{"{TAB", 2}, ErrorCase{"{TAB 3", 2}, ErrorCase{"{}", 2},
                      ErrorCase{std::string("{TAB 12\0}", 9), 2}, ErrorCase{"{XYZ}", 3},
                      ErrorCase{"{INS}", 3}, ErrorCase{"{ 3}", 3}, ErrorCase{"{XYZ 3}", 3},
                      // longer than the name buffer: rejected as unknown, nothing overrun
                      ErrorCase{"{" + std::string(4000, 'F') + "}", 3}, ErrorCase{"{F1234567890123456}", 3},
                      ErrorCase{"(ab", 4}, ErrorCase{"(", 4}, ErrorCase{"^(", 4}, ErrorCase{"{TAB 0}", 5},
                      ErrorCase{"{TAB x}", 5}, ErrorCase{"{TAB }", 5}, ErrorCase{"{TAB -1}", 6},
                      ErrorCase{"{TAB 1025}", 6}, ErrorCase{"{a 99999999999999999999}", 6},
                      ErrorCase{std::string(1025, '1'), 6}, ErrorCase{std::string(342, 'A'), 6}));

// 1024 entries fit exactly, both as characters and as one repeated key; Run ends the first
// playback so that the second Play is not refused as busy.
TEST_F(PlayerFixture, FillsTheQueueToExactlyItsSize) {
    EXPECT_EQ(player.Play(std::string(1024, '1')), CKeyStringPlayer::Started);
    EXPECT_EQ(player.Queue().size(), 1024u);
    hook.Run();
    EXPECT_EQ(player.Play("{TAB 1024}"), CKeyStringPlayer::Started);
    EXPECT_EQ(player.Queue().size(), 1024u);
}

// Play leaves the queue as parsed so far, so 'a' and 'b' remain.
TEST_F(PlayerFixture, KeepsWhatWasParsedBeforeAFailure) {
    EXPECT_EQ(player.Play("ab{XYZ}c"), CKeyStringPlayer::UnknownKeyName);
    EXPECT_EQ(queue(), (std::vector<int>{0x41, 0x42}));
}

// "()" is not empty text, so the hook is installed over an empty queue; the first fetch finds
// nothing and keeps the previous event, which is offered once before SKIP removes the hook. With
// no earlier playback, that is the default event: key 0, released.
TEST_F(PlayerFixture, EmptyGroupOffersTheLastEventOnceThenEnds) {
    ASSERT_EQ(player.Play("()"), CKeyStringPlayer::Started);
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(describe(hook.Run()), std::vector<std::string>{"-00"});
    EXPECT_FALSE(player.IsBusy());

    // After "x" the previous event is the release of X, which is offered again here.
    ASSERT_EQ(player.Play("x"), CKeyStringPlayer::Started);
    hook.Run();
    ASSERT_EQ(player.Play("()"), CKeyStringPlayer::Started);
    EXPECT_EQ(describe(hook.Run()), std::vector<std::string>{"-58"});
}

TEST_F(PlayerFixture, EmptyKeyStringTypesNothingAndStaysIdle) {
    // An empty string returns Started before any parsing or installing.
    EXPECT_EQ(player.Play(""), CKeyStringPlayer::Started);
    EXPECT_FALSE(player.IsBusy());
    EXPECT_EQ(hook.installs, 0);
}

// paramL is the layout's scan code shifted left by 8, over the virtual-key code; paramH is always
// 1.
TEST_F(PlayerFixture, EventRecordCarriesScanCodeRepeatCountAndTime) {
    ASSERT_EQ(player.Play("%f"), CKeyStringPlayer::Started);
    EventMsg first;
    player.PlaybackProc(HC_GETNEXT, 0, &first);
    EXPECT_EQ(first.message, WM_SYSKEYDOWN);
    EXPECT_EQ(first.paramL, 0x3812u); // Alt: scan code 0x38
    EXPECT_EQ(first.paramH, 1u);
    // HC_SKIP never reads the event record, so null is passed; it marks the next fetch for a time
    // stamp.
    player.PlaybackProc(HC_SKIP, 0, nullptr);

    EventMsg second;
    second.time = 0;
    // Zeroed so that the test sees the fetch after HC_SKIP write the tick count.
    player.PlaybackProc(HC_GETNEXT, 0, &second);
    EXPECT_EQ(second.paramL, 0x2146u); // F: scan code 0x21
    EXPECT_NE(second.time, 0u);
    // Fetching the same event again leaves the time stamp alone.
    EventMsg again;
    again.time = 7;
    player.PlaybackProc(HC_GETNEXT, 0, &again);
    EXPECT_EQ(again.time, 7u);
    EXPECT_EQ(again.paramL, second.paramL);
}

// Unhandled codes go to CallNext, and its result, 42 from the test hook, is returned as is;
// HC_SYSMODALOFF removes the hook before passing the code on.
TEST_F(PlayerFixture, OtherHookCodesArePassedOnAndSysModalOffEndsPlayback) {
    ASSERT_EQ(player.Play("abc"), CKeyStringPlayer::Started);
    EXPECT_EQ(player.PlaybackProc(-1, 0, nullptr), 42);
    EXPECT_EQ(player.PlaybackProc(4, 0, nullptr), 42);
    EXPECT_TRUE(player.IsBusy());
    EXPECT_EQ(player.PlaybackProc(HC_SYSMODALOFF, 0, nullptr), 42);
    EXPECT_FALSE(player.IsBusy());
    EXPECT_EQ(hook.passedOn, (std::vector<int>{-1, 4, HC_SYSMODALOFF}));
}

TEST_F(PlayerFixture, HookThatCannotBeInstalledGivesSeven) {
    hook.allowInstall = false;
    EXPECT_EQ(player.Play("a"), CKeyStringPlayer::HookFailed);
    EXPECT_FALSE(player.IsBusy());
}

// With the queue [0x41], the first call yields the press and the first SKIP the release; the
// second SKIP finds the queue empty and its removal is refused, as are those of the next two,
// while GETNEXT keeps offering the release.
TEST_F(PlayerFixture, HookThatCannotBeRemovedKeepsThePlayerBusy) {
    ASSERT_EQ(player.Play("a"), CKeyStringPlayer::Started);
    hook.allowRemove = false;
    EventMsg event;
    for (int i = 0; i < 4; ++i)
        player.PlaybackProc(HC_SKIP, 0, nullptr);
    player.PlaybackProc(HC_GETNEXT, 0, &event);
    EXPECT_TRUE(player.IsBusy());
    hook.allowRemove = true;
    player.PlaybackProc(HC_SKIP, 0, nullptr);
    EXPECT_FALSE(player.IsBusy());
}

// The busy player returns HookFailed before touching the queue, so "ab" plays out unchanged.
TEST_F(PlayerFixture, PlayWhileBusyLeavesTheRunningQueueAlone) {
    ASSERT_EQ(player.Play("ab"), CKeyStringPlayer::Started);
    EXPECT_EQ(player.Play("xyz"), CKeyStringPlayer::HookFailed);
    EXPECT_EQ(describe(hook.Run()), (std::vector<std::string>{"+41", "-41", "+42", "-42"}));
}

// Cancelled with Ctrl still down in the player's state; Play resets the modifier flags, so "a"
// plays without Ctrl and without system keys.
TEST_F(PlayerFixture, CancelLeavesThePlayerIdle) {
    ASSERT_EQ(player.Play("^(abc)"), CKeyStringPlayer::Started);
    EventMsg event;
    player.PlaybackProc(HC_GETNEXT, 0, &event);
    player.PlaybackProc(HC_SKIP, 0, nullptr);
    player.CancelPlayback();
    EXPECT_FALSE(player.IsBusy());
    EXPECT_FALSE(hook.installed());
    // A new key string starts from a clean state.
    ASSERT_EQ(player.Play("a"), CKeyStringPlayer::Started);
    EXPECT_EQ(describe(hook.Run()), (std::vector<std::string>{"+41", "-41"}));
}

// The destructor removes a still-installed hook when the player leaves scope mid-playback.
TEST(KeyStringPlayerLifetime, DestroyingAPlayingPlayerRemovesTheHook) {
    CUsKeyboardLayout layout;
    SystemHook hook;
    {
        CKeyStringPlayer player(layout, hook);
        ASSERT_EQ(player.Play("abc"), CKeyStringPlayer::Started);
    }
    EXPECT_FALSE(hook.installed());
}

TEST(KeyNameTable, HoldsTheNamesInOrder) {
    CUsKeyboardLayout layout;
    CKeyNameTable table(layout);
    const std::vector<std::string> expected{
        "CAPSLOCK", "NUMLOCK", "SCROLLOCK", "ESCAPE", "ESC",  "ENTER",  "HELP", "PRTSC",  "TAB",
        "BREAK",    "CLEAR",   "BACKSPACE", "BS",     "BKSP", "DELETE", "DEL",  "INSERT", "LEFT",
        "RIGHT",    "UP",      "DOWN",      "PGUP",   "PGDN", "HOME",   "END",  "F1",     "F2",
        "F3",       "F4",      "F5",        "F6",     "F7",   "F8",     "F9",   "F10",    "F11",
        "F12",      "F13",     "F14",       "F15",    "F16"};
    std::vector<std::string> names;
    for (const auto& entry : table.Entries())
        names.emplace_back(entry.name);
    EXPECT_EQ(names, expected);
}

// Names match in any case; SCROLLLOCK, INS and F17 are not in the table. Single characters fall
// back to the layout, where 0x158 is X's 0x58 plus the Shift flag 0x100.
TEST(KeyNameTable, LooksUpNamesAndSingleCharacters) {
    CUsKeyboardLayout layout;
    CKeyNameTable table(layout);
    const std::vector<std::pair<std::string, int>> cases{
        {"CapsLock", 0x14}, {"scrollock", 0x91}, {"esc", 0x1B}, {"Help", 0x2F},     {"PrtSc", 0x2C},
        {"break", 0x11},    {"clear", 0x0C},     {"BS", 0x08},  {"del", 0x2E},      {"insert", 0x2D},
        {"PgUp", 0x21},     {"pgdn", 0x22},      {"f1", 0x70},  {"F16", 0x7F},      {"F17", 0},
        {"INS", 0},         {"SCROLLLOCK", 0},   {"", 0},       {"x", 0x58},        {"X", 0x158},
        {"}", 0x1DD},       {"~", 0x1C0},        {"^", 0x136},  {"\xE9", vk::NoKey}};
    for (const auto& [name, code] : cases)
        EXPECT_EQ(table.LookupKey(name), code) << name;
}

// '+' is not notation and passes unbraced; CR, LF, Tab, Esc and DEL are dropped.
TEST(EscapeKeyText, BracesNotationCharactersAndDropsControlCharacters) {
    EXPECT_EQ(EscapeKeyText("-12.5 kg"), "-12.5 kg");
    EXPECT_EQ(EscapeKeyText("^%(){}~+"), "{^}{%}{(}{)}{{}{}}{~}+");
    EXPECT_EQ(EscapeKeyText("1\r\n2\t3\x1b\x7f"), "123");
}

// Whatever an instrument sends, the escaped text types exactly its characters: no Ctrl, Alt or Enter,
// and every modifier it presses is a Shift for one character.
TEST_F(PlayerFixture, EscapedTextTypesEachCharacterLiterally) {
    // Bytes 0x01 to 0x7F, then notation that would press Enter, Alt or Ctrl if it were left
    // unescaped.
    std::string text;
    for (int c = 1; c < 0x80; ++c)
        text += static_cast<char>(c);
    text += "((%^{ENTER}~";
    ASSERT_EQ(player.Play(EscapeKeyText(text)), CKeyStringPlayer::Started);

    std::vector<int> expected;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            continue;
        // Expected keys come straight from the layout, with a shifted key as Shift, key, Shift,
        // the way AppendKey queues it.
        const int key = layout.KeyForChar(c);
        ASSERT_NE(key, vk::NoKey) << c;
        if (key & vk::ShiftFlag)
            expected.insert(expected.end(), {vk::Shift, key & 0xFF, vk::Shift});
        else
            expected.push_back(key);
    }
    EXPECT_EQ(queue(), expected);
}

} // namespace
} // namespace pondra
