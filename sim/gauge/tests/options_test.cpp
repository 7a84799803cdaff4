/*
 * Tests for parseOptions, the simulator's command-line parser. They cover the defaults, every
 * setting given on the command line, raw unit bytes with a CSV force profile, and rejected input,
 * which must leave an error and no options. They also check that usage() mentions the main
 * options.
 */
#include "options.h"
#include "suite/testing/temp_dir.h"

#include <gtest/gtest.h>

namespace gaugesim {
namespace {

TEST(Options, DefaultsServeATensileTestOnTheSharedSocket) {
    // Fixing the runtime directory makes the default socket path predictable.
    suite::testing::ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/7");
    const auto parsed = parseOptions({});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const auto& o = *parsed.options;
    EXPECT_EQ(o.server.socketPath, "/run/user/7/gaugesim.sock");
    EXPECT_TRUE(o.server.faults.empty());
    EXPECT_EQ(o.settings.unit, (UnitBytes{0x30, 0x30}));
    // The default profile climbs to 80 % of the sensor's 500 N within a 20 s cycle and breaks.
    double top = 0;
    // Samples one 20 s cycle every 50 ms, so the peak is found to within the profile's movement
    // over 50 ms.
    for (double t = 0; t < 20; t += 0.05)
        top = std::max(top, o.profile.at(t));
    EXPECT_NEAR(top, 400, 20);
    // At 19 s the default pull has already broken, so the force is back near zero.
    EXPECT_NEAR(o.profile.at(19.0), 0, 2);
}

TEST(Options, SettingsFromTheCommandLine) {
    // Both the separate-value form and the "--name=value" form are used, so both must parse.
    const auto parsed = parseOptions({"--socket",
                                      "/tmp/g.sock",
                                      "--model=XY9",
                                      "--sensor",
                                      "2000",
                                      "--unit",
                                      "T",
                                      "--decimals",
                                      "3",
                                      "--up-limit",
                                      "5",
                                      "--down-limit=0.5",
                                      "--g",
                                      "9.81",
                                      "--area",
                                      "1048575",
                                      "--profile",
                                      "hold",
                                      "--amplitude",
                                      "-12.5",
                                      "--negative",
                                      "--no-zero",
                                      "--fault",
                                      "bad-ack",
                                      "--fault",
                                      "slow",
                                      "--reply-delay",
                                      "250",
                                      "--wake-after",
                                      "1.5"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const auto& o = *parsed.options;
    EXPECT_EQ(o.server.socketPath, "/tmp/g.sock");
    EXPECT_EQ(o.settings.model, "XY9");
    EXPECT_EQ(o.settings.sensor, 2000u);
    // "T" maps to the same two bytes that the simulator test finds at frame offset 12.
    EXPECT_EQ(o.settings.unit, (UnitBytes{0x31, 0x31}));
    EXPECT_EQ(o.settings.decimals, 3);
    // Numeric holds the digits and the decimal count: "5" gives {5, 0}, "0.5" gives {5, 1} and
    // "9.81" gives {981, 2}.
    EXPECT_EQ(o.settings.upLimit, (Numeric{5, 0}));
    EXPECT_EQ(o.settings.downLimit, (Numeric{5, 1}));
    EXPECT_EQ(o.settings.gravity, (Numeric{981, 2}));
    EXPECT_EQ(o.settings.area, (Numeric{1048575, 0}));
    // A hold profile returns its amplitude at any time; t = 3 is an arbitrary point.
    EXPECT_DOUBLE_EQ(o.profile.at(3), -12.5);
    EXPECT_TRUE(o.negative);
    EXPECT_FALSE(o.settings.zeroPermitted);
    // A repeated --fault adds to a set rather than replacing the earlier fault.
    EXPECT_EQ(o.server.faults, (std::set<Fault>{Fault::BadAck, Fault::Slow}));
    EXPECT_EQ(o.server.replyDelay, std::chrono::milliseconds{250});
    // Seconds become milliseconds: 1.5 gives 1500 ms.
    EXPECT_EQ(o.server.wakeAfter, std::chrono::milliseconds{1500});
}

TEST(Options, RawUnitBytesAndCsvProfile) {
    suite::testing::TempDir dir;
    // The '#' line must be skipped, leaving the points (0,0), (1,100) and (2,50).
    dir.writeFile("pull.csv", "# a pull\n0,0\n1,100\n2,50\n");
    const auto parsed =
        parseOptions({"--unit-bytes", "32:30", "--profile", "csv:" + (dir / "pull.csv").string()});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->settings.unit, (UnitBytes{0x32, 0x30}));
    // Between points the profile interpolates linearly: 0.5 lies halfway from 0 to 100, giving 50,
    // and 1.5 lies halfway from 100 to 50, giving 75.
    EXPECT_DOUBLE_EQ(parsed.options->profile.at(0.5), 50);
    EXPECT_DOUBLE_EQ(parsed.options->profile.at(1.5), 75);
}

TEST(Options, MistakesAreReportedNotGuessed) {
    // Each entry must fail on its own. For example, sensor 16777216 (2^24) is refused while 2000
    // passes, and area 2000000.0 is refused while 1048575 passes.
    const std::vector<std::vector<std::string>> bad{
        {"--model", "TOOLONG"},
        {"--sensor", "16777216"},
        {"--unit", "Kkgf"},
        {"--unit-bytes", "3230"},
        {"--decimals", "10"},
        {"--up-limit", "-1"},
        {"--area", "2000000.0"},
        {"--profile", "square"},
        {"--fault", "fire"},
        {"--period", "0"},
        {"--socket"},
        {"--bogus"},
        {"--negative=yes"},
        {"--profile", "csv:/nonexistent/file.csv"},
    };
    for (const auto& arguments : bad) {
        SCOPED_TRACE(arguments.front());
        const auto parsed = parseOptions(arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_FALSE(parsed.help);
        // A failure must come with a message, and it must not be mistaken for a help request.
        EXPECT_FALSE(parsed.error.empty());
    }
    // --help is honoured even when it follows valid options.
    EXPECT_TRUE(parseOptions({"--fault", "slow", "--help"}).help);
    for (const char* option :
         {"--socket", "--unit-bytes", "--profile", "--fault", "--wake-after", "--no-zero"})
        EXPECT_NE(usage().find(option), std::string::npos) << option;
}

} // namespace
} // namespace gaugesim
