/*
 * Tests CSettingsStore against QSettings redirected into a temporary folder: the defaults read for
 * missing keys, the group values are stored under, and how closing a series or a text log splits
 * its interval into TimerH, TimerM, TimerS and TimerT, which SeriesInterval adds back together.
 */
#include "pondra/settings_store.h"
#include "suite/testing/temp_dir.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace pondra;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    // User-scope native settings go to the temp folder, so no test touches the real settings;
    // store is built with the fixture, before SetUp runs.
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(dir.path().string()));
    }
    suite::testing::TempDir dir;
    CSettingsStore store{"PondraTest"};
};

} // namespace

TEST_F(SettingsStoreTest, MissingValuesReadAsTheirDefaults) {
    EXPECT_EQ(store.ReadString("Serial"), "COM1: baud=9600 parity=N data=8 stop=1");
    EXPECT_EQ(store.ReadString("Makro1String"), "{ENTER}");
    EXPECT_EQ(store.ReadString("Makro2String"), "");
    EXPECT_EQ(store.ReadString("Balance"), "");
    EXPECT_EQ(store.ReadInt("TimerS"), 1);
    EXPECT_EQ(store.ReadInt("Value"), 1);
    EXPECT_EQ(store.ReadInt("Taste"), 0);
    // SeriesInterval counts tenths of a second, so the default TimerS of 1 gives 10.
    EXPECT_EQ(store.SeriesInterval(), 10);
}

TEST_F(SettingsStoreTest, ValuesLiveUnderNemoriaAndSettings) {
    store.WriteString("Command", "SI");
    store.WriteInt("TimerT", 5);
    store.WriteInt("TimerS", 0);
    // TimerT 5 with TimerS 0 gives 5 tenths.
    EXPECT_EQ(store.SeriesInterval(), 5);
    QSettings raw("Nemoria", "PondraTest");
    EXPECT_EQ(raw.value("Settings/Command").toString(), "SI");
    EXPECT_EQ(raw.value("Settings/TimerT").toInt(), 5);
    raw.remove("Settings");
    raw.sync();
    EXPECT_EQ(store.SeriesInterval(), 10); // deleting the key restores every default
}

TEST_F(SettingsStoreTest, ClosingDocumentsSplitTheirInterval) {
    // 37234 tenths split into 1 h (36000), 2 min (1200), 3 s (30) and 4 tenths.
    store.WriteSeriesClose("NV-ZE", 36000 + 2 * 600 + 3 * 10 + 4);
    EXPECT_EQ(store.ReadString("Balance"), "NV-ZE");
    EXPECT_EQ(store.ReadInt("TimerH"), 1);
    EXPECT_EQ(store.ReadInt("TimerM"), 2);
    EXPECT_EQ(store.ReadInt("TimerS"), 3);
    EXPECT_EQ(store.ReadInt("TimerT"), 4);
    EXPECT_EQ(store.SeriesInterval(), 36000 + 1200 + 30 + 4);

    // The text log's value of 1 lands in TimerS, and hours and minutes are cleared.
    store.WriteTextLogClose("QT", 1);
    EXPECT_EQ(store.ReadInt("TimerH"), 0);
    EXPECT_EQ(store.ReadInt("TimerM"), 0);
    EXPECT_EQ(store.ReadInt("TimerS"), 1);
}
