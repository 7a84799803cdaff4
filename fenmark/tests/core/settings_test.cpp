/*
 * Checks SettingsFile, which loads program settings from an ini file and saves them back in
 * separate parts. A load falls back to defaults when the file is missing or unreadable. Each save
 * keeps keys it does not own, writes numbers with the separator given at construction, and on
 * failure leaves the old file and a reason in lastError.
 */
#include "fenmark/settings.h"
#include "suite/testing/save_faults.h"
#include "suite/testing/temp_dir.h"

#include <gtest/gtest.h>

using namespace fenmark;
using suite::testing::TempDir;

TEST(SettingsFile, MissingFileGivesDefaults) {
    TempDir dir;
    // A missing system.ini yields these defaults.
    const Settings s = SettingsFile(dir / "system.ini").load();
    EXPECT_EQ(s.testfile, "");
    EXPECT_TRUE(s.showToolbar);
    EXPECT_TRUE(s.showStatusbar);
    EXPECT_FALSE(s.showChartbar);
    EXPECT_EQ(s.sd, 1);
    EXPECT_EQ(s.sddw, "in/s");
    EXPECT_EQ(s.readpl, 100);
    EXPECT_EQ(s.chart.backGround, 0);
    EXPECT_EQ(s.chart.font, 16777215);
    EXPECT_EQ(s.chart.channel0, 65280);
    EXPECT_EQ(s.chart.dataCursor, 65280);
    EXPECT_EQ(s.chart.limit0, 255);
    EXPECT_EQ(s.chart.limit2, 16777215);
    EXPECT_EQ(s.chart.limit3, 65535);
    EXPECT_EQ(s.chart.gridLine, 4802889);
    EXPECT_EQ(s.chart.lineWidth, 2);
}

TEST(SettingsFile, WritesWhereTheProgramWritesAndReadsBack) {
    TempDir dir;
    // The file uses CRLF line ends and a comma decimal. readpl=0 must stay 0 rather than fall back
    // to the default of 100.
    dir.writeFile("system.ini", "[system]\r\nreadpl=0\r\nsd=2,5\r\n[chart]\r\nFontColor=255\r\n");
    // The ',' here is the separator written into saved numbers. Reading accepts either separator,
    // as the load with '.' below shows.
    SettingsFile file(dir / "system.ini", ',');
    Settings s = file.load();
    EXPECT_EQ(s.readpl, 0);
    EXPECT_EQ(s.sd, 2.5);
    EXPECT_EQ(s.chart.font, 255);

    s.showToolbar = false;
    s.showChartbar = true;
    s.testfile = "/data/tests.rmd";
    // Each of the three saves changes only its own keys. FontColor, which no save touches here,
    // survives them.
    ASSERT_TRUE(file.saveOnClose(s));
    ASSERT_TRUE(file.saveSpeed(12.5, "mm/s"));
    ASSERT_TRUE(file.saveReadInterval(250));
    const std::string text = dir.readFile("system.ini");
    EXPECT_NE(text.find("showtoolbar=0"), std::string::npos);
    EXPECT_NE(text.find("showchartbar=1"), std::string::npos);
    EXPECT_NE(text.find("sd=12,5"), std::string::npos) << "the system's separator";
    EXPECT_NE(text.find("FontColor=255"), std::string::npos) << "other keys kept";

    const Settings back = SettingsFile(dir / "system.ini", '.').load();
    EXPECT_FALSE(back.showToolbar);
    EXPECT_TRUE(back.showStatusbar);
    EXPECT_TRUE(back.showChartbar);
    EXPECT_EQ(back.testfile, "/data/tests.rmd");
    EXPECT_EQ(back.sd, 12.5) << "either separator reads";
    EXPECT_EQ(back.sddw, "mm/s");
    EXPECT_EQ(back.readpl, 250);
}

TEST(SettingsFile, FolderInsteadOfTheFileGivesDefaultsAndEverySaveSaysWhy) {
    TempDir dir;
    std::filesystem::create_directory(dir / "system.ini");
    SettingsFile file(dir / "system.ini");
    // A folder at the file's path loads as defaults. readProblem explains why, and every later
    // save fails.
    EXPECT_EQ(file.load().readpl, 100);
    EXPECT_NE(file.readProblem().find("folder"), std::string::npos) << file.readProblem();
    EXPECT_FALSE(file.saveOnClose(Settings{}));
    EXPECT_NE(file.lastError().find("system.ini"), std::string::npos) << file.lastError();
    EXPECT_FALSE(file.saveSpeed(2, "mm/s"));
    EXPECT_FALSE(file.saveReadInterval(5));
    EXPECT_FALSE(file.saveChartColours(ChartColours{}));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "system.ini"));
}

TEST(SettingsFile, FullDiskIsAFailedSaveWithItsReasonAndTheOldFileStays) {
    TempDir dir;
    const std::string old = "[system]\r\nreadpl=250\r\n; the user's own note\r\n";
    dir.writeFile("system.ini", old);
    SettingsFile file(dir / "system.ini");
    {
        // The 8-byte limit makes the save fail while it is in force. Once it ends, the same save
        // succeeds and lastError is cleared, so the error reflects only the latest save.
        suite::testing::ScopedFileSizeLimit full(8);
        EXPECT_FALSE(file.saveReadInterval(50));
    }
    EXPECT_NE(file.lastError().find("system.ini"), std::string::npos) << file.lastError();
    // The old content, including the user's comment line, remains byte for byte.
    EXPECT_EQ(dir.readFile("system.ini"), old);
    EXPECT_TRUE(file.saveReadInterval(50));
    EXPECT_EQ(file.lastError(), "");
}
