// The transfer on a Wayland desktop: a headless sway session with foot as the native target, the
// balance simulator, the dialog typing through the compositor's virtual keyboard, triggered by
// "Pondra --trigger" over the session bus.
#include "pondra/balance_sheet.h"
#include "pondra/testing/balance_sim.h"
#include "pondra/transfer_dialog.h"
#include "session_bus_support.h"
#include "sway_session.h"
#include "window_test_support.h"

#include <QLabel>

using namespace pondra;
using namespace pondra::testing;

namespace {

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
        dialog.reset();
        WindowTest::TearDown();
    }

    SwaySession sway;
    PrivateSessionBus bus;
    suite::testing::ScopedEnv session{"XDG_SESSION_TYPE", "wayland"};
    std::unique_ptr<suite::testing::ScopedEnv> waylandDisplay;
    std::unique_ptr<BalanceSim> sim;
    TransferSettings transfer;
    std::unique_ptr<CTransferDlg> dialog;
};

TEST_F(TransferWayland, TriggerCommandTypesExactValuesIntoTheFocusedWaylandWindow) {
    const std::string symbols = " \xC2\xB5\xC2\xB0\xC2\xB3 \xE4\xB8\xAD\xE6\x96\x87";
    transfer.macro = {true, false, false, false};
    transfer.macroString = {symbols + "{ENTER}", "", "", ""};
    ASSERT_TRUE(dialog->OnCommand(Command::TransferStart));
    EXPECT_EQ(dialog->CurrentTypingMode(), TypingMode::VirtualKeyboard);
    EXPECT_EQ(dialog->findChild<QLabel*>("typingMode")->text().toStdString(),
              "Typing: Wayland: virtual keyboard (into the focused window)");
    EXPECT_TRUE(dialog->findChild<QLabel*>("triggerCommand")->isVisibleTo(dialog.get()));
    EXPECT_TRUE(boxes.empty());
    ASSERT_FALSE(dialog->Run().Stopped());
    if (const char* folder = std::getenv("PONDRA_SCREENSHOT_DIR")) {
        dialog->show();
        std::filesystem::create_directories(folder);
        dialog->grab().save(QString::fromLocal8Bit(folder) + "/transfer_dialog_wayland.png");
    }

    std::string expected;
    for (const char* value : {"131.59", "136.77"}) {
        auto [code, said] = RunTriggerCommand();
        EXPECT_EQ(code, 0) << said;
        expected += value + symbols + "\n";
        EXPECT_TRUE(SwaySession::waitFor([&] { return sway.Typed() == expected; }, std::chrono::seconds(10)))
            << "foot received \"" << sway.Typed() << "\"";
    }
}

} // namespace
