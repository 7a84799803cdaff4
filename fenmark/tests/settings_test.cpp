/*
 * Checks SettingsFile, which loads Settings from an INI file and writes parts of it back. A
 * missing file gives defaults. saveOnClose, saveSpeed and saveReadInterval each rewrite their own
 * keys and keep the rest of the file. The separator given to the constructor is used when numbers
 * are written, while reading accepts either separator.
 */
#include "fenmark/settings.h"
#include "suite/testing/temp_dir.h"

#include <gtest/gtest.h>

using namespace fenmark;
using suite::testing::TempDir;

TEST(SettingsFile, MissingFileGivesDefaults) {
    TempDir dir;
    const Settings s = SettingsFile(dir / "system.ini").load();
    EXPECT_EQ(s.testfile, "");
    EXPECT_TRUE(s.showToolbar);
    EXPECT_TRUE(s.showStatusbar);
    EXPECT_FALSE(s.showChartbar);
    EXPECT_EQ(s.sd, 1);
    EXPECT_EQ(s.sddw, "in/s");
    EXPECT_EQ(s.readpl, 100);
    // The chart colours are compared as plain integers, the same form the ini stores.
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
    // The sample file has CRLF line ends, a [system] and a [chart] section, and sd written with a
    // comma.
    dir.writeFile("system.ini", "[system]\r\nreadpl=0\r\nsd=2,5\r\n[chart]\r\nFontColor=255\r\n");
    SettingsFile file(dir / "system.ini", ',');
    Settings s = file.load();
    // readpl=0 is kept as 0 and not replaced by the default of 100.
    EXPECT_EQ(s.readpl, 0);
    EXPECT_EQ(s.sd, 2.5);
    EXPECT_EQ(s.chart.font, 255);

    s.showToolbar = false;
    s.showChartbar = true;
    s.testfile = "/data/tests.rmd";
    // Each save returns false on failure. The three saves write the same file one after the other.
    ASSERT_TRUE(file.saveOnClose(s));
    ASSERT_TRUE(file.saveSpeed(12.5, "mm/s"));
    ASSERT_TRUE(file.saveReadInterval(250));
    const std::string text = dir.readFile("system.ini");
    EXPECT_NE(text.find("showtoolbar=0"), std::string::npos);
    EXPECT_NE(text.find("showchartbar=1"), std::string::npos);
    EXPECT_NE(text.find("sd=12,5"), std::string::npos) << "the system's separator";
    EXPECT_NE(text.find("FontColor=255"), std::string::npos) << "other keys kept";

    // Reopened with '.', the file still holds "12,5", which reads as 12.5.
    const Settings back = SettingsFile(dir / "system.ini", '.').load();
    EXPECT_FALSE(back.showToolbar);
    EXPECT_TRUE(back.showStatusbar);
    EXPECT_TRUE(back.showChartbar);
    EXPECT_EQ(back.testfile, "/data/tests.rmd");
    EXPECT_EQ(back.sd, 12.5) << "either separator reads";
    EXPECT_EQ(back.sddw, "mm/s");
    EXPECT_EQ(back.readpl, 250);
}
