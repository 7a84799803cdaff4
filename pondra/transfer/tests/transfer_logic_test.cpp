/*
 * Unit tests for the transfer logic that need no display. They cover composing the key string
 * typed for a reading, turning key presses into macro text, counting interval ticks and trigger
 * keys, the order of the transfer guards, the settings round trip through the store, and choosing
 * a typing mode from session facts. Table-driven tests build fresh objects for each case, so no
 * state carries from one case to the next. FixedClock makes the time and date parts fixed and
 * counts clock reads, so a test can check that the clock is read only when a time or date part is
 * switched on.
 */
#include "macro_recorder.h"
#include "pondra/settings_store.h"
#include "suite/testing/temp_dir.h"
#include "transfer_run.h"
#include "transfer_settings.h"
#include "transfer_text.h"
#include "typing_mode.h"
#include "virtual_keys.h"

#include <map>

#include <QSettings>

#include <gtest/gtest.h>

namespace pondra {
namespace {

// 3 February 2025, 14:05:09; every call of the clock is counted.
struct FixedClock {
    // Counts each call of the function returned by fn; the lambda captures this, so the FixedClock
    // must outlive that function, which holds in the loop below because both live for one
    // iteration.
    int calls = 0;
    std::function<TimeStamp()> fn() {
        return [this] {
            ++calls;
            return TimeStamp::FromCalendar(2025, 2, 3, 14, 5, 9);
        };
    }
};

TEST(ComposeTransferText, PartsInTheirFixedOrder) {
    struct Case {
        const char* name;
        std::function<void(TransferSettings&)> set;
        Reading reading;
        const char* keys;
        // How often ComposeTransferText must read the clock: 2 in the cases with both time and
        // date on, 0 in every other case.
        int clockCalls;
    };
    const Reading r{"12.50", 2, "kg"};
    const Case cases[] = {
        {"defaults: value only, no Enter", [](TransferSettings&) {}, r, "12.50", 0},
        {"decimal comma, first point only", [](TransferSettings& s) { s.decimalFormat = 1; },
         Reading{"1.2.3", 0, ""}, "1,2.3", 0},
        {"value, tab, unit, enter",
         [](TransferSettings& s) {
             // Macro entry i follows part i in the order value, unit, time, date, so this case
             // gives "12.50" + "{TAB}" + "kg" + "{ENTER}".
             s.macro = {true, true, false, false};
             s.macroString = {"{TAB}", "{ENTER}", "", ""};
             s.unit = true;
         },
         r, "12.50{TAB}kg{ENTER}", 0},
        {"time 24 h, date day first",
         [](TransferSettings& s) {
             s.value = false;
             s.time = true;
             s.date = true;
             s.macro = {false, false, true, true};
             // Entry 2 follows the time and entry 3 follows the date: "14:05:09" + " " +
             // "03.02.2025" + "~".
             s.macroString = {"", "", " ", "~"};
         },
         r, "14:05:09 03.02.2025~", 2},
        {"time 12 h, date month first",
         [](TransferSettings& s) {
             s.value = false;
             s.time = true;
             s.date = true;
             // 14:05:09 in 12-hour form is "02:05:09 PM"; with no macro entries on, the parts are
             // joined with nothing between them.
             s.timeFormat = 1;
             s.dateFormat = 1;
         },
         r, "02:05:09 PM02/03/2025", 2},
        {"every part off", [](TransferSettings& s) { s.value = false; }, r, "", 0},
        // An instrument's reply is typed as sent: no key of the notation is pressed through it.
        {"key notation in value and unit is escaped", [](TransferSettings& s) { s.unit = true; },
         Reading{"%{F4}^c+~", 0, "{ENTER}(x)\r\n"}, "{%}{{}F4{}}{^}c+{~}{{}ENTER{}}{(}x{)}", 0},
    };
    for (const Case& c : cases) {
        TransferSettings s;
        c.set(s);
        FixedClock clock;
        // In the escaping case the expected text wraps each of % { } ^ ~ ( ) in braces, leaves '+'
        // and plain letters as they are, and holds no trailing CR LF from the unit.
        EXPECT_EQ(ComposeTransferText(s, c.reading, clock.fn()), c.keys) << c.name;
        EXPECT_EQ(clock.calls, c.clockCalls) << c.name;
    }
}

TEST(MacroRecorder, KeysBecomeTokensAndCharacters) {
    struct Step {
        int key;
        char unshifted;
        bool up = false;
    };
    struct Case {
        std::vector<Step> steps;
        const char* text;
    };
    // Each Step carries the unshifted character; the recorder derives the shifted character from
    // the Shift state, as "aBc" shows for letters and ";:," for comma and period.
    const Step shiftDown{vk::Shift, 0};
    const Step shiftUp{vk::Shift, 0, true};
    const Case cases[] = {
        {{shiftDown, {'1', '1'}, shiftUp}, "'1"},
        {{shiftDown, {vk::OemComma, ','}, {vk::OemPeriod, '.'}, shiftUp, {vk::OemComma, ','}}, ";:,"},
        {{{'A', 'A'}, shiftDown, {'B', 'B'}, shiftUp, {'C', 'C'}}, "aBc"},
        {{{vk::Tab, 0}, {vk::Return, 0}, {vk::Control, 0}, {vk::Escape, 0}, {vk::Prior, 0}, {vk::Next, 0}},
         "{TAB}{ENTER}^{ESC}{PgUp}{PgDn}"},
        {{{vk::End, 0}, {vk::Home, 0}, {vk::Left, 0}, {vk::Up, 0}, {vk::Right, 0}, {vk::Down, 0}},
         "{END}{HOME}{LEFT}{UP}{RIGHT}{DOWN}"},
        // Outside space..'Z': '[' (0x5B), a function key without a character, a control character.
        {{{vk::Oem4, '['}, {0x71, 0}, {vk::Space, ' '}, {vk::Oem7, '\''}}, " '"},
    };
    for (const Case& c : cases) {
        CMacroRecorder recorder;
        for (const Step& step : c.steps) {
            if (step.up)
                recorder.KeyUp(step.key);
            else
                EXPECT_EQ(recorder.KeyDown(step.key, step.unshifted), CMacroRecorder::Outcome::Recorded);
        }
        // In the last case only the space and the apostrophe reach the text, although every
        // KeyDown in it still reports Recorded.
        EXPECT_EQ(recorder.Text(), c.text);
    }
}

TEST(MacroRecorder, AltIsTheOnlySystemKeyAndBackspaceEnds) {
    CMacroRecorder recorder;
    // Alt becomes "%", while F pressed with Alt held adds nothing to the text.
    recorder.SystemKeyDown(vk::Menu, 0);
    recorder.SystemKeyDown('F', 'F'); // F pressed with Alt held
    recorder.KeyDown('X', 'X');
    EXPECT_EQ(recorder.Text(), "%x");
    EXPECT_EQ(recorder.KeyDown(vk::Back, 0), CMacroRecorder::Outcome::Finished);
    EXPECT_EQ(recorder.Text(), "%x"); // Backspace deletes nothing
}

TEST(MacroRecorder, StopsBeforeTheSixtyFourthCharacter) {
    CMacroRecorder recorder;
    for (int i = 0; i < 62; ++i)
        ASSERT_EQ(recorder.KeyDown('A', 'A'), CMacroRecorder::Outcome::Recorded);
    // 62 characters: a token still goes in whole, even past 63.
    EXPECT_EQ(recorder.KeyDown(vk::Tab, 0), CMacroRecorder::Outcome::Recorded);
    // 62 times 'a' plus the five characters of "{TAB}" gives 67.
    EXPECT_EQ(recorder.Text().size(), 67u);
    EXPECT_EQ(recorder.KeyDown('A', 'A'), CMacroRecorder::Outcome::Full);
    EXPECT_EQ(recorder.Text().size(), 67u);

    CMacroRecorder exact;
    for (int i = 0; i < 63; ++i)
        exact.KeyDown('B', 'B');
    // 63 characters fill the text, so the 64th is refused and the text stays unchanged.
    EXPECT_EQ(exact.KeyDown('B', 'B'), CMacroRecorder::Outcome::Full);
    EXPECT_EQ(exact.Text(), std::string(63, 'b'));
    EXPECT_EQ(exact.KeyDown(vk::Shift, 0), CMacroRecorder::Outcome::Recorded); // Shift is not a key added
}

TEST(TransferRun, IntervalRequestsEveryNSecondsAndTriggerOnlyInKeyMode) {
    CTransferRun run;
    EXPECT_TRUE(run.Stopped());
    run.Start(TransferSettings::kTriggerByInterval, 5);
    std::vector<int> requests;
    // With interval 5, ticks 5, 10 and 15 request a transfer; in interval mode the trigger key
    // requests nothing.
    for (int second = 1; second <= 15; ++second) {
        if (run.OnIntervalTick())
            requests.push_back(second);
    }
    EXPECT_EQ(requests, (std::vector<int>{5, 10, 15}));
    EXPECT_FALSE(run.OnTriggerKey());
    run.Stop();
    EXPECT_TRUE(run.Stopped());
    // Stop resets the tick count, so a later Start counts from zero.
    EXPECT_EQ(run.Ticks(), 0);
    run.Start(TransferSettings::kTriggerByKey, 1);
    EXPECT_TRUE(run.OnTriggerKey());
    EXPECT_TRUE(run.OnIntervalTick()); // interval 1: every tick

    CTransferRun never;
    // Interval 0 never requests a transfer, however many ticks pass.
    never.Start(TransferSettings::kTriggerByInterval, 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(never.OnIntervalTick());
}

TEST(TransferRun, GuardsInOrderAndTheBeepRule) {
    // The first true argument decides the refusal whatever the others hold, so PlayerBusy wins
    // here over Stopped.
    EXPECT_EQ(CheckTransfer(true, true, false, false), TransferRefusal::PlayerBusy);
    EXPECT_EQ(CheckTransfer(false, true, false, false), TransferRefusal::Stopped);
    EXPECT_EQ(CheckTransfer(false, false, false, true), TransferRefusal::NoTarget);
    EXPECT_EQ(CheckTransfer(false, false, true, false), TransferRefusal::TargetNotInFront);
    EXPECT_EQ(CheckTransfer(false, false, true, true), TransferRefusal::NotRefused);
    EXPECT_FALSE(CTransferRun::TimersCount(true, true, true));
    EXPECT_FALSE(CTransferRun::TimersCount(false, false, false));
    EXPECT_TRUE(CTransferRun::TimersCount(false, false, true));
    // Beep only when all three conditions hold; each single false argument suppresses it.
    EXPECT_TRUE(CTransferRun::ShouldBeep(true, true, true));
    EXPECT_FALSE(CTransferRun::ShouldBeep(false, true, true));
    EXPECT_FALSE(CTransferRun::ShouldBeep(true, false, true));
    EXPECT_FALSE(CTransferRun::ShouldBeep(true, true, false));
}

TEST(TransferSettings, DefaultsReadAndEveryKeyWrittenBack) {
    suite::testing::TempDir dir;
    // Redirects user-scope QSettings to a temporary folder, so the test neither reads nor writes
    // the real user settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(dir.path().string()));
    CSettingsStore store("PondraTransferTest");
    // A store with nothing written reads back as the defaults.
    EXPECT_EQ(TransferSettings::Read(store), TransferSettings{});

    TransferSettings s;
    s.serial = "TCP/IP: 127.0.0.1:4001";
    s.balance = "NV-ZE";
    s.command = "SI{ESC}";
    s.triggerMode = 1;
    s.triggerKey = 3;
    s.timerH = 1;
    s.timerM = 2;
    s.timerS = 3;
    s.beep = s.bigView = s.unit = s.time = s.date = true;
    s.value = false;
    s.macro = {false, true, false, true};
    s.macroString = {"", "{TAB}", "x", "{ENTER}"};
    s.decimalFormat = s.timeFormat = s.dateFormat = 1;
    s.Write(store);
    EXPECT_EQ(TransferSettings::Read(store), s);
    EXPECT_EQ(store.ReadInt("Ausloesung"), 1);
    // Store keys count macro entries from 1, so macroString[1] is stored as "Makro2String".
    EXPECT_EQ(store.ReadString("Makro2String"), "{TAB}");
    // 1 h 2 min 3 s gives 3600 + 120 + 3 = 3723 seconds.
    EXPECT_EQ(s.IntervalSeconds(), 3723);
    EXPECT_EQ(s.TriggerVirtualKey(), 0x74);
}

TEST(TypingMode, ChosenFromWhatTheSessionOffers) {
    struct Case {
        SessionFacts facts;
        TypingMode mode = TypingMode::None;
    };
    const Case cases[] = {
        {{false, true, false, false, ""}, TypingMode::X11},
        {{false, false, false, false, ""}, TypingMode::None},
        {{true, true, false, false, "sway"}, TypingMode::X11OnWayland},
        {{true, true, true, false, "sway"}, TypingMode::VirtualKeyboard},
        {{true, true, false, true, "GNOME"}, TypingMode::RemoteDesktop},
        {{true, false, true, true, "KDE"}, TypingMode::VirtualKeyboard},
        {{true, false, false, false, "GNOME"}, TypingMode::None},
    };
    // On a Wayland session the third flag gives VirtualKeyboard even when the fourth is also set;
    // the fourth alone gives RemoteDesktop, the second alone X11OnWayland, and none of them None.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseTypingMode(c.facts), c.mode) << c.facts.desktop;

    using Environment = std::map<std::string, std::string>;
    auto read = [](Environment environment) {
        // environment[name] inserts an empty string for a name that is missing, so an absent
        // variable reads as "".
        return ReadSessionEnvironment([&](const char* name) { return environment[name]; });
    };
    EXPECT_TRUE(read({{"XDG_SESSION_TYPE", "wayland"}}).waylandSession);
    EXPECT_TRUE(read({{"WAYLAND_DISPLAY", "wayland-1"}}).waylandSession);
    // XDG_SESSION_TYPE=x11 outranks WAYLAND_DISPLAY.
    EXPECT_FALSE(read({{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", "wayland-1"}}).waylandSession);
    EXPECT_FALSE(read({{"DISPLAY", ":0"}}).waylandSession);
    EXPECT_EQ(read({{"XDG_CURRENT_DESKTOP", "KDE"}}).desktop, "KDE");
}

} // namespace
} // namespace pondra
