#include "test_support.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <suite/testing/temp_dir.h>

using namespace jettest;

TEST(JetSamples, EveryFileReadsLikeBothIndependentReadersAndPassesCheck) {
    const auto files = sampleFiles();
    ASSERT_GE(files.size(), 17u) << "sample folder " << samplesDir();
    for (const auto& f : files)
        expectReadersAgree(f);
}

TEST(JetSamples, PasswordIsDetectedAndGuardsTheData) {
    jet::Database locked =
        jet::Database::open(samplesDir() / "ua_password.mdb", jet::Database::Access::ReadOnly);
    EXPECT_TRUE(locked.hasPassword());
    EXPECT_TRUE(locked.check().ok());
    try {
        locked.readAll("MSysObjects");
        FAIL() << "rows of a password-protected file were read without the password";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), jet::ErrorKind::PasswordNeeded);
    }
    jet::Database open =
        jet::Database::open(samplesDir() / "ua_password.mdb", jet::Database::Access::ReadOnly, "ucanaccess");
    EXPECT_GT(open.readAll("MSysObjects").size(), 0u);
    EXPECT_FALSE(jet::Database::open(samplesDir() / "jk_delTestV2000.mdb", jet::Database::Access::ReadOnly)
                     .hasPassword());
}

TEST(JetSamples, SpecialRowsAndColumnsReadAsStored) {
    // Deleted rows are skipped, relocated rows read at their place in the table.
    auto del = jet::Database::open(samplesDir() / "jk_delTestV2000.mdb", jet::Database::Access::ReadOnly);
    EXPECT_EQ(del.readAll("Table").size(), 2u);
    auto over =
        jet::Database::open(samplesDir() / "jk_overflowTestV2000.mdb", jet::Database::Access::ReadOnly);
    EXPECT_EQ(over.readAll("Table1").size(), 7u);
    // Decimal in both layouts.
    auto fixed =
        jet::Database::open(samplesDir() / "jk_fixedNumericTestV2000.mdb", jet::Database::Access::ReadOnly);
    const auto rows = fixed.readAll("test");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(jet::toText(rows[0][5]), "-1");
    auto variable =
        jet::Database::open(samplesDir() / "ua_functionsV2000.mdb", jet::Database::Access::ReadOnly);
    EXPECT_EQ(jet::toText(variable.readAll("t_funcs")[0][2]), "-1110.554");
    // The table definition's auto-number holds the last value handed out.
    auto uni =
        jet::Database::open(samplesDir() / "jk_testUnicodeCompV2003.mdb", jet::Database::Access::ReadOnly);
    EXPECT_EQ(uni.lastAutoNumber("Table"), 8);
    auto del2 = jet::Database::open(samplesDir() / "jk_delColTestV2000.mdb", jet::Database::Access::ReadOnly);
    const auto& def = del2.table("Table1");
    ASSERT_EQ(def.columns.size(), 4u);
    EXPECT_EQ(def.columns[3].number, 5);
}

TEST(JetSamples, IndexKeysAreTheBytesAccessWrote) {
    // check() rebuilds every key from the rows and compares it with the stored entry byte for byte;
    // these are the key kinds the engine writes, in files Access made.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"jk_indexTestV2000.mdb", "Table1.PrimaryKey"},                     // Long
        {"jk_compIndexTestV2000.mdb", "Table1.CD_AGENTE"},                  // descending Long, two levels
        {"jk_fixedTextTestV2000.mdb", "users.Users2_1_idx"},                // Text
        {"jk_fixedTextTestV2000.mdb", "users.Users2_3_idx"},                // Text with a hyphen
        {"jk_fixedTextTestV2000.mdb", "users.Users2_9_idx"},                // DateTime
        {"jk_testIndexPropertiesV2003.mdb", "TableIgnoreNulls2.DataIndex"}, // Text + Long
        {"jk_adox_jet4_empty.mdb", "MSysObjects.ParentIdName"},             // Long + Text
    };
    for (const auto& [file, index] : cases) {
        const auto report = jet::Database::open(samplesDir() / file, jet::Database::Access::ReadOnly).check();
        EXPECT_TRUE(report.ok()) << file;
        EXPECT_NE(std::find(report.indexesCompared.begin(), report.indexesCompared.end(), index),
                  report.indexesCompared.end())
            << file << ": " << index << " was not compared byte for byte";
    }
    // Rows with accented Latin-1 letters beside rows in Greek, Cyrillic and Japanese: the keys of the
    // Latin-1 rows are compared.
    const auto report =
        jet::Database::open(samplesDir() / "jk_testUnicodeCompV2003.mdb", jet::Database::Access::ReadOnly)
            .check();
    EXPECT_TRUE(report.ok());
    EXPECT_NE(
        std::find(report.indexesPartlyCompared.begin(), report.indexesPartlyCompared.end(), "Table.Unicode"),
        report.indexesPartlyCompared.end());
}
