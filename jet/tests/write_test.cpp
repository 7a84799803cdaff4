/*
 * Drives the write path of jet::Database end to end: the template writer, fresh databases,
 * inserts, updates and deletes, long values of several sizes, every column type and several index
 * kinds, indexes large enough to split and shrink, and inserts into copies of sample files. After
 * the changes Database::check() must report no problems, and most tests finish with
 * expectReadersAgree so both outside readers see what the engine wrote. Refused writes, such as
 * duplicate keys or text the engine cannot sort, must throw a jet::Error of the expected kind and
 * leave the file's bytes unchanged.
 */
#include "jet/fenmark_template.h"
#include "test_support.h"

#include <map>
#include <random>

#include <gtest/gtest.h>
#include <suite/testing/temp_dir.h>

using namespace jettest;

namespace {

// Unwraps the parse result, so it is only for literals that parse.
jet::Decimal dec(const char* text) {
    return jet::Decimal::parse(text).value();
}

// Reports each problem from check() as its own non-fatal failure, so the test goes on and every
// problem is listed.
void expectConsistent(const jet::Database& db) {
    const auto report = db.check();
    for (const auto& p : report.problems)
        ADD_FAILURE() << "check: " << p;
}

// Fills columns by name so the row does not depend on column order; everything not set keeps the
// Row's default value, including sid, which the autonumber fills. An empty chart leaves chartdata
// unset, which the round-trip test later expects to read back as null.
jet::Row testRow(const jet::Database& db, const std::string& name, const jet::Bytes& chart) {
    const auto& def = db.table("tcslist");
    jet::Row r(def.columns.size());
    r[*def.columnIndex("csmc")] = name;
    r[*def.columnIndex("cspc")] = std::string("batch 7");
    r[*def.columnIndex("cssj")] = jet::DateTime::fromCivil(2024, 2, 29, 13, 45, 10);
    r[*def.columnIndex("dw")] = std::string("N");
    r[*def.columnIndex("sx")] = dec("12.5");
    r[*def.columnIndex("xx")] = dec("-12.5");
    r[*def.columnIndex("xsws")] = std::int32_t(3);
    r[*def.columnIndex("zljsd")] = dec("9.80665");
    r[*def.columnIndex("tsms")] = std::string("force/time");
    if (!chart.empty())
        r[*def.columnIndex("chartdata")] = chart;
    return r;
}

} // namespace

TEST(JetWrite, TemplateIsReadableByBothReaders) {
    suite::testing::TempDir dir;
    jet::createFenmarkTemplate(dir / "data.rmd");
    expectReadersAgree(dir / "data.rmd");
    jet::Database db = jet::Database::open(dir / "data.rmd");
    EXPECT_EQ(db.tableNames(), (std::vector<std::string>{"tcslist", "tcssj"}));
    const auto& samples = db.table("tcssj");
    ASSERT_EQ(samples.indexes.size(), 1u);
    EXPECT_TRUE(samples.indexes[0].primaryKey);
    EXPECT_EQ(samples.indexes[0].columns.size(), 2u);
    EXPECT_TRUE(db.table("tcslist").column("sid").autoNumber);
    // Scale 11 is why ymax later reads back as "8.75000000000".
    EXPECT_EQ(db.table("tcslist").column("ymax").scale, 11);
}

TEST(JetWrite, TestLibraryRoundTripWithLongValuesUpdatesAndDeletes) {
    suite::testing::TempDir dir;
    const auto file = dir / "lib.rmd";
    jet::createFenmarkTemplate(file);
    jet::Database db = jet::Database::open(file);
    const auto& def = db.table("tcslist");
    const std::size_t sidCol = *def.columnIndex("sid"), chartCol = *def.columnIndex("chartdata");
    // Curves of every storage class: inline, one long value page, a chain of pages.
    std::map<std::int32_t, jet::Bytes> charts;
    std::vector<jet::RowId> ids;
    // 0 leaves the chart null, 40 stays small, and 4076 and 4077 straddle a storage boundary by
    // one byte before 100000 needs a chain of pages.
    for (std::size_t size : {0u, 40u, 3000u, 4076u, 4077u, 100000u}) {
        jet::Bytes chart(size);
        for (std::size_t i = 0; i < size; ++i)
            chart[i] = std::uint8_t(i * 7 + size);
        const jet::RowId id = db.insert("tcslist", testRow(db, "T" + std::to_string(size), chart));
        // sid is assigned by the autonumber, so it is read back to key the samples and the
        // expected chart.
        const std::int32_t sid = std::get<std::int32_t>(db.read("tcslist", id)[sidCol]);
        charts[sid] = chart;
        ids.push_back(id);
        std::vector<jet::Row> samples;
        // Each test gets 200 samples with a rising first value, so lookups by sid alone return all
        // 200 in that order.
        for (int k = 0; k < 200; ++k)
            samples.push_back({jet::Decimal::fromDouble(k * 0.05, 12).value(),
                               jet::Decimal::fromDouble(k % 17 - 8.25, 12).value(), std::monostate{}, sid});
        db.insert("tcssj", samples);
        expectConsistent(db);
    }
    // Six inserts numbered from 1 leave 6 as the last autonumber.
    EXPECT_EQ(db.lastAutoNumber("tcslist"), 6);
    for (const auto& [sid, chart] : charts) {
        const auto rows = db.findByIndex("tcslist", "PrimaryKey", {sid});
        ASSERT_EQ(rows.size(), 1u);
        const auto& value = rows[0].second[chartCol];
        if (chart.empty())
            EXPECT_TRUE(jet::isNull(value));
        else
            EXPECT_EQ(std::get<jet::Bytes>(value), chart);
        const auto samples = db.findByIndex("tcssj", "PrimaryKey", {sid});
        ASSERT_EQ(samples.size(), 200u);
        for (std::size_t k = 1; k < samples.size(); ++k) // in cstm order
            EXPECT_LT(std::get<jet::Decimal>(samples[k - 1].second[0]).toDouble(),
                      std::get<jet::Decimal>(samples[k].second[0]).toDouble());
    }
    // Save: summary values and a curve that grows past its page.
    db.update("tcslist", ids[1],
              jet::NamedValues{{"ymax", dec("8.75")},
                               {"ymin", dec("-8.25")},
                               {"fz", dec("8.75")},
                               {"tsdw", std::string("(N)")},
                               {"chartdata", jet::Bytes(50000, 0x5A)},
                               {"ms", std::string("a much longer description than before")}});
    expectConsistent(db);
    const auto updated = db.read("tcslist", ids[1]);
    EXPECT_EQ(std::get<jet::Bytes>(updated[chartCol]).size(), 50000u);
    EXPECT_EQ(std::get<jet::Decimal>(updated[*def.columnIndex("ymax")]).toString(), "8.75000000000");
    // ids[1] was the second insert; the update must not change its sid of 2.
    EXPECT_EQ(std::get<std::int32_t>(updated[sidCol]), 2);
    // "Delete test data": samples first, then the test.
    const std::int32_t gone = std::get<std::int32_t>(db.read("tcslist", ids[2])[sidCol]);
    // removeIf returns how many rows it removed: exactly the 200 samples of the deleted test.
    EXPECT_EQ(db.removeIf("tcssj", [&](const jet::Row& r) { return std::get<std::int32_t>(r[3]) == gone; }),
              200u);
    db.remove("tcslist", ids[2]);
    expectConsistent(db);
    // Six tests less one leave 5; 1200 samples less 200 leave 1000.
    EXPECT_EQ(db.rowCount("tcslist"), 5u);
    EXPECT_EQ(db.rowCount("tcssj"), 1000u);
    EXPECT_TRUE(db.findByIndex("tcssj", "PrimaryKey", {gone}).empty());
    // A new test continues the numbering.
    const jet::RowId next = db.insert("tcslist", testRow(db, "after", {}));
    // Deleting sid 3 frees no number: the count goes on from 6 to 7.
    EXPECT_EQ(std::get<std::int32_t>(db.read("tcslist", next)[sidCol]), 7);
    expectReadersAgree(file);
}

TEST(JetWrite, EveryColumnTypeAndIndexKindRoundTrips) {
    suite::testing::TempDir dir;
    const auto file = dir / "types.mdb";
    jet::Database db = jet::Database::create(file);
    jet::TableDefinition t;
    t.name = "AllTypes";
    auto col = [](const char* name, jet::ColumnType type, std::uint16_t len = 0) {
        jet::ColumnDefinition c;
        c.name = name;
        c.type = type;
        c.maxLength = len;
        return c;
    };
    t.columns = {col("id", jet::ColumnType::Long),        col("flag", jet::ColumnType::Boolean),
                 col("b", jet::ColumnType::Byte),         col("i", jet::ColumnType::Integer),
                 col("m", jet::ColumnType::Money),        col("f", jet::ColumnType::Single),
                 col("d", jet::ColumnType::Double),       col("when", jet::ColumnType::DateTime),
                 col("bin", jet::ColumnType::Binary, 16), col("name", jet::ColumnType::Text, 40),
                 col("blob", jet::ColumnType::Ole),       col("note", jet::ColumnType::Memo),
                 col("g", jet::ColumnType::Guid),         col("amount", jet::ColumnType::Decimal)};
    // Scale 4 matches the fromDouble calls below, so the stored values keep every digit they were
    // built with.
    t.columns.back().precision = 18;
    t.columns.back().scale = 4;
    t.indexes = {{"PrimaryKey", {{"id", true}}, true, true, false, true},
                 {"ByName", {{"name", true}}, false, false, false, false},
                 {"ByWhenDesc", {{"when", false}}, false, false, false, false},
                 {"ByDouble", {{"d", true}}, false, false, false, false},
                 {"ByAmountDesc", {{"amount", false}, {"i", true}}, false, false, false, false},
                 {"ByByteInt", {{"b", true}, {"i", false}}, false, false, true, false}};
    db.createTable(t);
    // A fixed seed gives the same GUIDs on every run.
    std::mt19937 rng(7);
    std::vector<jet::Row> rows;
    const char* names[] = {"alpha", "Beta", "gamma 2", "DELTA", "epsilon.x", "my_name", "Hello World", "a"};
    for (int k = 0; k < 300; ++k) {
        jet::Guid g;
        for (auto& b : g.bytes)
            b = std::uint8_t(rng());
        // ids run from -200 to 697 in steps of 3, so they are unique; every seventh double is
        // null; the first dates fall in 1899 before the zero day, giving negative day counts;
        // every third blob is set, and row 0's is empty.
        jet::Row r{std::int32_t(k * 3 - 200),
                   k % 2 == 0,
                   std::uint8_t(k % 256),
                   std::int16_t(k % 50 - 25),
                   jet::Money{(k - 150) * 12345LL},
                   float(k) / 8.0f,
                   k % 7 == 0 ? jet::Value{} : jet::Value{(k - 150) * 1.25},
                   jet::DateTime::fromCivil(1899 + k / 3, 1 + k % 12, 1 + k % 28, k % 24, k % 60, k % 60),
                   jet::Bytes{std::uint8_t(k), 1, 2, 3},
                   std::string(names[k % 8]) + std::to_string(k),
                   k % 3 == 0 ? jet::Value{jet::Bytes(std::size_t(k * 37), std::uint8_t(k))} : jet::Value{},
                   std::string(std::size_t(k * 11), char('a' + k % 26)) + "\u00e9\u4e2d",
                   g,
                   jet::Decimal::fromDouble((k - 150) * 3.1415, 4).value()};
        rows.push_back(r);
    }
    db.insert("AllTypes", rows);
    expectConsistent(db);
    const auto back = db.readAll("AllTypes");
    ASSERT_EQ(back.size(), rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Values are compared through toText, so each column round-trips as its text form.
        for (std::size_t c = 0; c < rows[k].size(); ++c)
            EXPECT_EQ(jet::toText(back[k][c]), jet::toText(rows[k][c]))
                << "row " << k << " column " << t.columns[c].name;
    }
    // Index order follows the values, descending where asked.
    auto byWhen = db.findByIndex("AllTypes", "ByWhenDesc", {});
    ASSERT_EQ(byWhen.size(), 300u);
    for (std::size_t k = 1; k < byWhen.size(); ++k)
        EXPECT_GE(std::get<jet::DateTime>(byWhen[k - 1].second[7]).days,
                  std::get<jet::DateTime>(byWhen[k].second[7]).days);
    auto byDouble = db.findByIndex("AllTypes", "ByDouble", {});
    for (std::size_t k = 1; k < byDouble.size(); ++k) {
        const auto* a = std::get_if<double>(&byDouble[k - 1].second[6]);
        const auto* b = std::get_if<double>(&byDouble[k].second[6]);
        // A null after a non-null double fails the else branch, so nulls must all come first in
        // the ascending index.
        if (a && b)
            EXPECT_LE(*a, *b);
        else
            EXPECT_TRUE(!a); // nulls first
    }
    // Jet 4 sorts a descending Decimal index by magnitude within each sign, negatives first (the
    // engine's own ordering, kept so its indexes stay valid for it).
    auto byAmount = db.findByIndex("AllTypes", "ByAmountDesc", {});
    for (std::size_t k = 1; k < byAmount.size(); ++k) {
        const auto& a = std::get<jet::Decimal>(byAmount[k - 1].second[13]);
        const auto& b = std::get<jet::Decimal>(byAmount[k].second[13]);
        // For example, amounts -3.1415, -6.2830, 6.2830, 3.1415 appear in that order: negatives
        // first, and within each sign non-increasing values.
        if (a.negative == b.negative)
            EXPECT_GE(a.toDouble(), b.toDouble());
        else
            EXPECT_TRUE(a.negative);
    }
    expectReadersAgree(file);
}

TEST(JetWrite, DuplicateKeyIsRefusedAndLeavesTheFileUnchanged) {
    suite::testing::TempDir dir;
    const auto file = dir / "lib.rmd";
    jet::createFenmarkTemplate(file);
    jet::Database db = jet::Database::open(file);
    // One row keyed 0.5 under test 1 is written first, so the first batch collides with the file
    // and the second only collides within itself.
    db.insert("tcssj", jet::Row{dec("0.5"), dec("1"), {}, std::int32_t(1)});
    const std::string before = fileBytes(file);
    for (const std::vector<jet::Row>& batch :
         {std::vector<jet::Row>{{dec("0.5"), dec("2"), {}, std::int32_t(1)}},
          std::vector<jet::Row>{{dec("0.75"), dec("2"), {}, std::int32_t(1)},
                                {dec("0.75"), dec("3"), {}, std::int32_t(1)}}}) {
        try {
            db.insert("tcssj", batch);
            FAIL() << "a duplicate primary key was written";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.kind(), jet::ErrorKind::DuplicateKey);
            EXPECT_NE(std::string(e.what()).find("PrimaryKey"), std::string::npos) << e.what();
        }
        // The whole batch is refused, so not even the second batch's first row may reach the file.
        EXPECT_EQ(fileBytes(file), before);
        // No journal may be left beside the file after the refused batch.
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
    }
    // The same key under another test is fine, and the object still works after the refusals.
    db.insert("tcssj", jet::Row{dec("0.5"), dec("2"), {}, std::int32_t(2)});
    EXPECT_EQ(db.rowCount("tcssj"), 2u);
    expectConsistent(db);
}

TEST(JetWrite, TextKeyTheEngineCannotSortIsRefused) {
    suite::testing::TempDir dir;
    const auto file = dir / "t.mdb";
    jet::Database db = jet::Database::create(file);
    jet::TableDefinition t;
    t.name = "Names";
    t.columns = {{"name", jet::ColumnType::Text}};
    t.indexes = {{"ByName", {{"name", true}}}};
    db.createTable(t);
    // An accepted ASCII key comes first, so the refusals below are tested against an index that
    // already holds a key.
    db.insert("Names", jet::Row{std::string("Plain ASCII 123")});
    const std::string before = fileBytes(file);
    // Characters beyond Latin-1, control characters, and blanks at the end (whose treatment by the Jet
    // engine is not established).
    for (const char* text : {"\u03b1\u03b2", "euro \u20ac", "tab\there", "blank at the end "}) {
        try {
            db.insert("Names", jet::Row{std::string(text)});
            FAIL() << text << " was written";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.kind(), jet::ErrorKind::Unsupported) << e.what();
        }
    }
    // Each refusal happens before anything is written.
    EXPECT_EQ(fileBytes(file), before);
}

TEST(JetWrite, LargeIndexesSplitIntoLevelsAndShrinkAgain) {
    suite::testing::TempDir dir;
    const auto file = dir / "big.mdb";
    jet::Database db = jet::Database::create(file);
    jet::TableDefinition t;
    t.name = "Big";
    t.columns = {{"id", jet::ColumnType::Long}, {"label", jet::ColumnType::Text, 60}};
    t.columns[0].autoNumber = true;
    t.indexes = {{"PrimaryKey", {{"id", true}}, true, true, false, true}, {"ByLabel", {{"label", false}}}};
    db.createTable(t);
    std::vector<jet::Row> rows;
    // 7919 shares no factor with 30000, so (k * 7919) % 30000 runs through 0 to 29999 once each:
    // unique labels inserted out of order into a descending index.
    for (int k = 0; k < 30000; ++k)
        rows.push_back({jet::Value{}, std::string("label ") + std::to_string((k * 7919) % 30000) +
                                          " with some padding text"});
    const auto ids = db.insert("Big", rows);
    expectConsistent(db);
    std::vector<jet::RowId> drop;
    // Every third row goes (10000 rows) and the row after each is renamed, leaving 20000.
    for (std::size_t k = 0; k < ids.size(); k += 3)
        drop.push_back(ids[k]);
    db.remove("Big", drop);
    std::vector<std::pair<jet::RowId, jet::Row>> changes;
    for (std::size_t k = 1; k < ids.size(); k += 3)
        changes.emplace_back(ids[k], jet::Row{jet::Value{}, std::string("renamed ") + std::to_string(k)});
    db.update("Big", changes);
    expectConsistent(db);
    EXPECT_EQ(db.rowCount("Big"), 20000u);
    // Autonumbers start at 1, so id 5 is ids[4]; 4 % 3 == 1 puts it among the renamed rows, hence
    // "renamed 4", and the null id in the update row leaves its id as it was.
    const auto found = db.findByIndex("Big", "PrimaryKey", {std::int32_t(5)});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(std::get<std::string>(found[0].second[1]), "renamed 4");
    expectReadersAgree(file);
}

TEST(JetWrite, RowsImportIntoCopiesOfAccessFiles) {
    suite::testing::TempDir dir;
    struct Case {
        const char* file;
        const char* table;
        std::function<jet::Row(int)> row;
    };
    const std::vector<Case> cases = {
        // A descending Long index with an intermediate page.
        {"jk_compIndexTestV2000.mdb", "Table1",
         [](int k) {
             return jet::Row{std::int32_t(100000 + k), std::string("agent ") + std::to_string(k),
                             std::string("new")};
         }},
        // Text primary keys and a two-column index that ignores nulls.
        {"jk_testIndexPropertiesV2003.mdb", "TableIgnoreNulls2",
         [](int k) {
             return jet::Row{std::string("new row ") + std::to_string(k),
                             k % 2 ? jet::Value{} : jet::Value{std::string("data")}, std::int32_t(k)};
         }},
        // Long primary keys and plain Long indexes.
        {"jk_indexTestV2000.mdb", "Table1",
         [](int k) {
             return jet::Row{std::int32_t(5000 + k), jet::Value{}, jet::Value{}, std::string("d"),
                             std::int32_t(k)};
         }},
        // Text and DateTime indexes, a fixed-length text column.
        {"jk_fixedTextTestV2000.mdb", "users",
         [](int k) {
             return jet::Row{std::int32_t(1000 + k),
                             std::string("login") + std::to_string(k),
                             std::string("pw"),
                             std::string("session") + std::to_string(k),
                             std::string("Name ") + std::to_string(k),
                             std::int32_t(0),
                             std::int32_t(1),
                             std::int32_t(2),
                             std::string("Y"),
                             jet::DateTime::fromCivil(2020, 1, 1 + k % 28)};
         }},
        // A text index whose Latin-1 keys Access wrote: new keys with accents, apostrophes and hyphens
        // go in among them.
        {"jk_testUnicodeCompV2003.mdb", "Table",
         [](int k) {
             static const char* words[] = {"\u00c4\u00e4kk\u00f6si\u00e4",
                                           "l'\u00e9t\u00e9",
                                           "Gr\u00f6\u00dfe",
                                           "co-op",
                                           "\u00bd \u00b0C",
                                           "\u00fcmlaut"};
             return jet::Row{std::int32_t(1000 + k), std::string(words[k % 6]) + " " + std::to_string(k)};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto copy = dir / c.file;
        std::filesystem::copy_file(samplesDir() / c.file, copy);
        // Write permission is added so the copy can be opened for writing even if the sample file
        // is read-only.
        std::filesystem::permissions(copy, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        jet::Database db = jet::Database::open(copy);
        const auto old = db.readAll(c.table);
        std::vector<jet::Row> added;
        // 700 new rows per file are enough to go in among the existing keys and add index pages.
        for (int k = 0; k < 700; ++k)
            added.push_back(c.row(k));
        db.insert(c.table, added);
        expectConsistent(db);
        const auto all = db.readAll(c.table);
        ASSERT_EQ(all.size(), old.size() + added.size());
        std::multiset<std::string> want, got;
        // Rows become strings joined by "|" in a multiset, so old and new rows compare regardless
        // of order and duplicates are counted.
        auto key = [](const jet::Row& r) {
            std::string s;
            for (const auto& v : r)
                s += jet::toText(v) + "|";
            return s;
        };
        for (const auto& r : old)
            want.insert(key(r));
        const auto& def = db.table(c.table);
        for (const auto& r : added) {
            jet::Row coerced = r;
            for (std::size_t i = 0; i < r.size(); ++i)
                if (std::holds_alternative<std::string>(r[i]) && def.columns[i].type == jet::ColumnType::Text)
                    coerced[i] = r[i];
            want.insert(key(coerced));
        }
        for (const auto& r : all)
            got.insert(key(r));
        EXPECT_EQ(got, want);
        expectReadersAgree(copy);
    }
}

TEST(JetWrite, WideTableDefinitionSpansPages) {
    suite::testing::TempDir dir;
    const auto file = dir / "wide.mdb";
    jet::Database db = jet::Database::create(file);
    jet::TableDefinition t;
    t.name = "Wide";
    // 150 columns with long names make a table definition too big for one page.
    for (int k = 0; k < 150; ++k) {
        jet::ColumnDefinition c;
        c.name = "a_rather_long_column_name_" + std::to_string(k);
        c.type = k % 3 == 0 ? jet::ColumnType::Text : jet::ColumnType::Long;
        c.maxLength = 10;
        t.columns.push_back(c);
    }
    // Column 1 is a Long, since only every third column is Text.
    t.indexes = {{"ByFirst", {{t.columns[1].name, true}}}};
    db.createTable(t);
    jet::Row r(150);
    for (int k = 0; k < 150; ++k)
        r[std::size_t(k)] = k % 3 == 0 ? jet::Value{std::to_string(k)} : jet::Value{std::int32_t(k)};
    db.insert("Wide", std::vector<jet::Row>{r, r});
    expectConsistent(db);
    // A second, read-only object reads the definition back from the file itself.
    jet::Database again = jet::Database::open(file, jet::Database::Access::ReadOnly);
    ASSERT_EQ(again.table("Wide").columns.size(), 150u);
    // 149 % 3 == 2, so the last column is the Long 149.
    EXPECT_EQ(jet::toText(again.readAll("Wide")[1][149]), "149");
    expectReadersAgree(file);
}
