// The transfer on a Wayland desktop: a headless sway session with foot as the native target, the
// balance simulator, the dialog typing through the compositor's virtual keyboard, triggered by
// "Pondra --trigger" over the session bus, run by hand or by a sway key binding.
#include "key_string_player.h"
#include "pondra/balance_sheet.h"
#include "pondra/testing/balance_sim.h"
#include "pondra/transfer_dialog.h"
#include "session_bus_support.h"
#include "sway_session.h"
#include "us_keyboard_layout.h"
#include "wayland_virtual_keyboard.h"
#include "window_test_support.h"

#include <QLabel>
#include <QMenu>

using namespace pondra;
using namespace pondra::testing;

namespace {

const std::string kSymbols = " \xC2\xB5\xC2\xB0\xC2\xB3 \xE4\xB8\xAD\xE6\x96\x87";
constexpr const char* kBoundKey = "F9";

// The session the user would set up: a key bound to "Pondra --trigger", the command reaching this
// test's bus, and a second window to be in front instead of the target.
SwayOptions sessionWithTriggerKey(const PrivateSessionBus& bus) {
    SwayOptions options;
    options.configLines.push_back(std::string("bindsym ") + kBoundKey + " exec " +
                                  qgetenv("PONDRA_BINARY").toStdString() + " --trigger");
    options.environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.Address());
    options.otherWindow = true;
    return options;
}

// One bus for the whole program: the library's session connection is made once and never again.
PrivateSessionBus& sessionBus() {
    static PrivateSessionBus bus;
    return bus;
}

class TransferWayland : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(sway.Ready()) << sway.Problem();
        ASSERT_TRUE(bus.Running()) << "dbus-daemon did not start";
        ASSERT_FALSE(qgetenv("PONDRA_BINARY").isEmpty()) << "PONDRA_BINARY not set";
        waylandDisplay =
            std::make_unique<suite::testing::ScopedEnv>("WAYLAND_DISPLAY", sway.socket().string());
        sim = std::make_unique<BalanceSim>(std::vector<std::string>{"--values", "131.59,136.77"});
        ASSERT_TRUE(sim->Started()) << "BALANCESIM not set or balancesim did not start";
        devices.Add({"NV-ZE", "SI", sim->InterfaceString()});
        transfer.balance = "NV-ZE";
        transfer.command = "SI";
        transfer.serial = sim->InterfaceString();
        dialog = std::make_unique<CTransferDlg>(transfer, devices, nullptr);
        dialog->runSheet = [](CBalanceSheet& sheet) { sheet.accept(); };
        ASSERT_TRUE(dialog->ListenForTriggerCommand());
    }
    void TearDown() override {
        deskKeys.reset();
        deskKeyboard.reset();
        dialog.reset();
        WindowTest::TearDown();
    }
    // Starts a run that types each value with the symbols and Enter after it.
    void startRun() {
        transfer.macro = {true, false, false, false};
        transfer.macroString = {kSymbols + "{ENTER}", "", "", ""};
        ASSERT_TRUE(dialog->OnCommand(Command::TransferStart));
        ASSERT_FALSE(dialog->Run().Stopped());
    }
    // Presses the bound key on a keyboard of its own, as the user at the desk would.
    void pressBoundKey() {
        if (!deskKeyboard) {
            std::string reason;
            deskKeyboard = CWaylandVirtualKeyboard::Connect(keys, &reason, sway.socket().string());
            ASSERT_NE(deskKeyboard, nullptr) << reason;
            deskKeys = std::make_unique<CKeyStringPlayer>(keys, *deskKeyboard);
            SwaySession::settleNewKeyboard();
        }
        ASSERT_EQ(deskKeys->Play(std::string("{") + kBoundKey + "}"), CKeyStringPlayer::Started);
        ASSERT_TRUE(SpinUntil([&] { return !deskKeys->IsBusy(); }));
    }

    PrivateSessionBus& bus = sessionBus();
    SwaySession sway{sessionWithTriggerKey(bus)};
    CUsKeyboardLayout keys;
    std::unique_ptr<CWaylandVirtualKeyboard> deskKeyboard;
    std::unique_ptr<CKeyStringPlayer> deskKeys;
    suite::testing::ScopedEnv session{"XDG_SESSION_TYPE", "wayland"};
    std::unique_ptr<suite::testing::ScopedEnv> waylandDisplay;
    std::unique_ptr<BalanceSim> sim;
    TransferSettings transfer;
    std::unique_ptr<CTransferDlg> dialog;
};

TEST_F(TransferWayland, TriggerCommandTypesExactValuesIntoTheFocusedWaylandWindow) {
    startRun();
    EXPECT_EQ(dialog->CurrentTypingMode(), TypingMode::VirtualKeyboard);
    EXPECT_EQ(dialog->findChild<QLabel*>("typingMode")->text().toStdString(),
              "Typing: Wayland: virtual keyboard (into the focused window)");
    EXPECT_TRUE(dialog->findChild<QLabel*>("triggerCommand")->isVisibleTo(dialog.get()));
    EXPECT_TRUE(boxes.empty());
    if (const char* folder = std::getenv("PONDRA_SCREENSHOT_DIR")) {
        dialog->show();
        std::filesystem::create_directories(folder);
        dialog->grab().save(QString::fromLocal8Bit(folder) + "/transfer_dialog_wayland.png");
    }

    std::string expected;
    for (const char* value : {"131.59", "136.77"}) {
        auto [code, said] = RunTriggerCommand();
        EXPECT_EQ(code, 0) << said;
        expected += value + kSymbols + "\n";
        EXPECT_TRUE(SwaySession::waitFor([&] { return sway.Typed() == expected; }, std::chrono::seconds(10)))
            << "foot received \"" << sway.Typed() << "\"";
    }
}

TEST_F(TransferWayland, KeyBoundInSwayTypesExactValuesIntoTheWindowInFront) {
    startRun();
    std::string expected;
    for (const char* value : {"131.59", "136.77"}) {
        const int requests = dialog->Requests();
        pressBoundKey();
        ASSERT_TRUE(SpinUntil([&] { return dialog->Requests() == requests + 1; }, std::chrono::seconds(15)))
            << "the bound key did not reach Pondra; foot received \"" << sway.Typed()
            << "\"; sway.log: " << sway.Log();
        expected += value + kSymbols + "\n";
        EXPECT_TRUE(SwaySession::waitFor([&] { return sway.Typed() == expected; }, std::chrono::seconds(10)))
            << "foot received \"" << sway.Typed() << "\"";
    }
    // The key itself is the binding's: neither window sees it.
    EXPECT_EQ(sway.TypedInOther(), "");
}

TEST_F(TransferWayland, WindowChosenFromTheDesktopsListGetsValuesOnlyWhileActive) {
    // The finder is the list of the desktop's windows, each with its title and application.
    std::unique_ptr<QMenu> menu(dialog->WaylandWindowMenu());
    QAction* targetEntry = nullptr;
    QStringList entries;
    for (QAction* action : menu->actions()) {
        entries << action->text();
        if (action->text() == QStringLiteral("Wayland target (foot)"))
            targetEntry = action;
    }
    ASSERT_TRUE(entries.contains("Other window (foot)")) << entries.join(", ").toStdString();
    ASSERT_NE(targetEntry, nullptr) << entries.join(", ").toStdString();
    targetEntry->trigger();
    EXPECT_NE(dialog->WaylandTarget(), 0u);
    EXPECT_EQ(dialog->TargetTitle(), "Wayland target");
    startRun();
    EXPECT_EQ(dialog->findChild<QLabel*>("typingMode")->text().toStdString(),
              "Typing: Wayland: virtual keyboard (only while the chosen window is active)");
    if (const char* folder = std::getenv("PONDRA_SCREENSHOT_DIR")) {
        dialog->show();
        std::filesystem::create_directories(folder);
        dialog->grab().save(QString::fromLocal8Bit(folder) + "/transfer_dialog_wayland_chosen_window.png");
    }

    // Another window in front: the reading is taken, nothing is typed anywhere.
    ASSERT_TRUE(sway.Focus(SwaySession::kOtherTitle));
    auto [code, said] = RunTriggerCommand();
    EXPECT_EQ(code, 0) << said;
    ASSERT_TRUE(SpinUntil([&] { return dialog->HandOvers() == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(dialog->LastRefusal(), TransferRefusal::TargetNotInFront);
    SwaySession::waitFor([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(sway.Typed(), "");
    EXPECT_EQ(sway.TypedInOther(), "");

    // The chosen window in front again: the next reading arrives there, exactly.
    ASSERT_TRUE(sway.Focus(SwaySession::kTargetTitle));
    pressBoundKey();
    const std::string expected = "136.77" + kSymbols + "\n";
    EXPECT_TRUE(SwaySession::waitFor([&] { return sway.Typed() == expected; }, std::chrono::seconds(10)))
        << "foot received \"" << sway.Typed() << "\"";
    EXPECT_EQ(sway.TypedInOther(), "");
}

} // namespace
