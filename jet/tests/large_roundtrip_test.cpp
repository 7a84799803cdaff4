// The test library at full size: 10 000 tests, 1 000 000 samples and a 100 000-point curve, then half
// the tests deleted and the rest updated, checked by the engine and by both independent readers.
#include "jet/fenmark_template.h"
#include "test_support.h"

#include <set>

#include <gtest/gtest.h>
#include <suite/testing/temp_dir.h>

using namespace jettest;

// Builds a test library at full size and checks that the engine keeps it consistent through bulk
// inserts, mass deletion and a full update. Ten thousand tests go in as ten 1000-row batches, and
// only the first carries a 100 000-line curve. A million samples follow in 100 batches. Deleting
// every even test and its samples, then rewriting ymax on the rest, must leave check() clean,
// exact row counts, the curve intact and two external readers agreeing with the engine.
TEST(JetLarge, TenThousandTestsAndAMillionSamples) {
    suite::testing::TempDir dir;
    const auto file = dir / "big.rmd";
    jet::createFenmarkTemplate(file);
    jet::Database db = jet::Database::open(file);
    const auto& def = db.table("tcslist");
    // Rows are positional, so the columns the test fills or reads are looked up by name once here.
    const std::size_t nameCol = *def.columnIndex("csmc"), chartCol = *def.columnIndex("chartdata"),
                      sidCol = *def.columnIndex("sid"), ymaxCol = *def.columnIndex("ymax");
    // A stored curve of 100 000 points in the text layout the program writes.
    std::string curve =
        "Channel 1(X)\tChannel 1(Y)\tChannel 2(X)\tChannel 2(Y)\tChannel 3(X)\tChannel 3(Y)\r\n";
    for (int k = 0; k < 100000; ++k)
        curve += std::to_string(k * 0.01) + "\t" + std::to_string((k % 1000) * 0.5) + "\t\t\t\t\r\n";
    const jet::Bytes chart(curve.begin(), curve.end());

    for (int batch = 0; batch < 10; ++batch) {
        std::vector<jet::Row> tests;
        for (int k = 0; k < 1000; ++k) {
            jet::Row r(def.columns.size());
            r[nameCol] = "test " + std::to_string(batch * 1000 + k);
            // Only test 1 carries the curve, which is why the lookup of sid 1 below compares it
            // byte for byte.
            if (batch == 0 && k == 0)
                r[chartCol] = chart;
            tests.push_back(std::move(r));
        }
        db.insert("tcslist", tests);
    }
    // Ten batches of 1000 hand out auto-numbers 1 to 10000, the sids the samples refer to.
    EXPECT_EQ(db.lastAutoNumber("tcslist"), 10000);
    // 100 samples for each test, in batches as the program saves them.
    for (int batch = 0; batch < 100; ++batch) {
        std::vector<jet::Row> samples;
        samples.reserve(10000);
        // Batch b covers sids 100b+1 to 100b+100 with 100 samples each, 10 000 rows a batch; the
        // fourth cell is the sid that removeIf reads back as r[3].
        for (int sid = batch * 100 + 1; sid <= batch * 100 + 100; ++sid)
            for (int k = 0; k < 100; ++k)
                samples.push_back({jet::Decimal::fromDouble(k * 0.05, 12).value(),
                                   jet::Decimal::fromDouble(sid % 97 - k * 0.125, 12).value(),
                                   {},
                                   std::int32_t(sid)});
        db.insert("tcssj", samples);
    }
    EXPECT_EQ(db.rowCount("tcssj"), 1000000u);
    ASSERT_TRUE(db.check().ok());

    // Delete every even test with its samples, then update every remaining test.
    std::set<std::int32_t> removed;
    for (std::int32_t sid = 2; sid <= 10000; sid += 2)
        removed.insert(sid);
    // The 5000 even sids with 100 samples each make 500 000 removed sample rows.
    EXPECT_EQ(db.removeIf("tcssj",
                          [&](const jet::Row& r) { return removed.count(std::get<std::int32_t>(r[3])) > 0; }),
              500000u);
    EXPECT_EQ(
        db.removeIf("tcslist",
                    [&](const jet::Row& r) { return removed.count(std::get<std::int32_t>(r[sidCol])) > 0; }),
        5000u);
    std::vector<std::pair<jet::RowId, jet::Row>> changes;
    db.scan("tcslist", [&](jet::RowId id, const jet::Row& r) {
        jet::Row u = r;
        // ymax becomes sid*0.5 kept to 11 places, so sid 1 reads back as "0.50000000000".
        u[ymaxCol] = jet::Decimal::fromDouble(std::get<std::int32_t>(r[sidCol]) * 0.5, 11).value();
        changes.emplace_back(id, std::move(u));
        return true;
    });
    // The changes are gathered during the scan and applied only after it, in one call for all 5000
    // remaining tests.
    db.update("tcslist", changes);
    const auto report = db.check();
    for (const auto& p : report.problems)
        ADD_FAILURE() << p;
    EXPECT_EQ(db.rowCount("tcslist"), 5000u);
    EXPECT_EQ(db.rowCount("tcssj"), 500000u);
    const auto first = db.findByIndex("tcslist", "PrimaryKey", {std::int32_t(1)});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(std::get<jet::Bytes>(first[0].second[chartCol]), chart);
    EXPECT_EQ(std::get<jet::Decimal>(first[0].second[ymaxCol]).toString(), "0.50000000000");
    // Sid 9999 is odd, so its 100 samples survive; sid 10000 is even and has none left.
    EXPECT_EQ(db.findByIndex("tcssj", "PrimaryKey", {std::int32_t(9999)}).size(), 100u);
    EXPECT_TRUE(db.findByIndex("tcssj", "PrimaryKey", {std::int32_t(10000)}).empty());
    expectReadersAgree(file);
}
