// The connection core against the gauge simulator, without a window.

#include "easyusb_transfer.h"
#include "fenmark/gauge_connection.h"
#include "gaugesim_process.h"
#include "suite/testing/temp_dir.h"

#include <gtest/gtest.h>

using namespace fenmark;
using suite::testing::ScopedEnv;
using suite::testing::TempDir;

TEST(GaugeConnection, StatesFollowTheProbeTheEditAndTheSwitch) {
    TempDir dir;
    // The simulator starts with limits 30 and 10, on its own socket in the temporary folder.
    GaugeSimProcess sim(dir / "gauge.sock", {"--up-limit", "30", "--down-limit", "10"});
    ASSERT_TRUE(sim.running());
    // Routes the USB library to the simulator for this test's lifetime.
    ScopedEnv env("EASYUSB23XX", sim.target());
    GaugeConnection link(easyUsbTransfer());
    EXPECT_EQ(link.state(), LinkState::Offline);
    EXPECT_FALSE(link.polls());

    const auto reply = link.probe();
    ASSERT_TRUE(reply);
    EXPECT_EQ(link.state(), LinkState::Offline) << "the probe alone changes nothing";
    link.setOnline(true);
    EXPECT_TRUE(link.polls());
    // The probe's reply is decoded after going online, and its parameters count as new.
    EXPECT_TRUE(link.decode(*reply, '.').parameters) << "a fresh connection shows the parameters";
    const auto update = link.poll('.');
    ASSERT_TRUE(update && update->accepted);
    EXPECT_FALSE(update->parameters) << "an unchanged parameter block is not decoded again";

    link.beginEditing();
    EXPECT_EQ(link.state(), LinkState::Editing);
    EXPECT_FALSE(link.polls()) << "values being typed are not overwritten";
    link.endEditing();
    // Leaving edit mode makes the next poll decode the parameter block again.
    EXPECT_TRUE(link.poll('.')->parameters) << "after editing the gauge's values are shown again";
    link.setPollInterval(0);
    EXPECT_FALSE(link.polls()) << "an interval of 0 never polls";

    // Eleven decimals cannot be encoded, so the up limit is refused.
    EXPECT_EQ(link.writeLimits("N", "1.00000000001", "2", '.'), LimitsWrite::BadUpLimit);
    EXPECT_EQ(link.writeLimits("N", "5", "x", '.'), LimitsWrite::BadDownLimit);
    // With ',' as the separator, "12,5" is accepted.
    EXPECT_EQ(link.writeLimits("N", "12,5", "2", ','), LimitsWrite::Written);
    EXPECT_EQ(link.writeArea(2), AreaWrite::Written);
    // 200000 with its added decimal exceeds the five hex digits of the field.
    EXPECT_EQ(link.writeArea(200000), AreaWrite::NotEncodable);

    sim.stop();
    EXPECT_FALSE(link.poll('.'));
    // Once the simulator has stopped, both writes end in ReadFailed.
    EXPECT_EQ(link.writeLimits("N", "5", "2", '.'), LimitsWrite::ReadFailed);
    EXPECT_EQ(link.writeArea(2), AreaWrite::ReadFailed);
    link.setOnline(false);
    EXPECT_EQ(link.state(), LinkState::Offline);
    EXPECT_TRUE(link.paramcache().empty());
}
