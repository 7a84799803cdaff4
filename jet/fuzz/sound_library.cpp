/*
 * Builds the sound test library by creating the Fenmark template and opening it for writing. It
 * adds three tests whose curves are 24, 2500 and 9000 bytes, each with 120 samples carrying its
 * sid, then inserts and removes one more test. It then creates the "kinds" table and fills it with
 * eight rows. The Database lives in an inner scope, so it is destroyed, releasing its writer lock,
 * before the function returns; if check() reports any problem, the process aborts.
 */
#include "sound_library.h"

#include "jet/database.h"
#include "jet/fenmark_template.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace jet::fuzzing {

namespace {

// Sets only the named columns, which the template table must have, since each columnIndex result
// is dereferenced. The date's day is number + 1, and chart bytes are i*13 + number truncated to a
// byte, so each test's curve differs.
jet::Row testRow(const jet::TableDefinition& def, int number, std::size_t chartSize) {
    jet::Row row(def.columns.size());
    row[*def.columnIndex("csmc")] = "test " + std::to_string(number);
    row[*def.columnIndex("cssj")] = jet::DateTime::fromCivil(2024, 3, number + 1, 9, 30, 15);
    row[*def.columnIndex("dw")] = std::string("N");
    row[*def.columnIndex("sx")] = jet::Decimal::parse("12.5").value();
    row[*def.columnIndex("xsws")] = std::int32_t(3);
    jet::Bytes chart(chartSize);
    for (std::size_t i = 0; i < chartSize; ++i)
        chart[i] = std::uint8_t(i * 13 + number);
    row[*def.columnIndex("chartdata")] = chart;
    return row;
}

jet::TableDefinition kindsTable() {
    using jet::ColumnType;
    jet::TableDefinition def;
    def.name = "kinds";
    const std::pair<const char*, ColumnType> columns[] = {
        {"flag", ColumnType::Boolean}, {"small", ColumnType::Byte},    {"short", ColumnType::Integer},
        {"id", ColumnType::Long},      {"price", ColumnType::Money},   {"ratio", ColumnType::Single},
        {"value", ColumnType::Double}, {"when", ColumnType::DateTime}, {"raw", ColumnType::Binary},
        {"label", ColumnType::Text},   {"blob", ColumnType::Ole},      {"note", ColumnType::Memo},
        {"key", ColumnType::Guid},     {"amount", ColumnType::Decimal}};
    for (const auto& [name, type] : columns) {
        jet::ColumnDefinition column;
        column.name = name;
        column.type = type;
        // Only the Long column, "id", is an auto-number.
        column.autoNumber = type == ColumnType::Long;
        def.columns.push_back(column);
    }
    def.indexes.push_back({"PrimaryKey", {{"id"}}, true, true, false, true});
    def.indexes.push_back({"byLabel", {{"label"}, {"when", false}}, false, false, true, false});
    return def;
}

} // namespace

void writeSoundLibrary(const std::filesystem::path& file) {
    jet::createFenmarkTemplate(file);
    {
        jet::Database db = jet::Database::open(file);
        const jet::TableDefinition& tests = db.table("tcslist");
        const std::size_t sidColumn = *tests.columnIndex("sid");
        int number = 0;
        for (std::size_t chartSize : {24u, 2500u, 9000u}) {
            const jet::RowId id = db.insert("tcslist", testRow(tests, number++, chartSize));
            // sid is read back from the stored row, so the samples carry the value the table
            // holds.
            const jet::Value sid = db.read("tcslist", id)[sidColumn];
            std::vector<jet::Row> samples;
            // First values run 0 to 5.95 in steps of 0.05, second values k%17 - 8.25 from -8.25 to
            // 7.75, the third is null, and the sid comes last; the 120 rows go in as one batch.
            for (int k = 0; k < 120; ++k)
                samples.push_back({jet::Decimal::fromDouble(k * 0.05, 6).value(),
                                   jet::Decimal::fromDouble(k % 17 - 8.25, 6).value(), std::monostate{},
                                   sid});
            db.insert("tcssj", samples);
        }
        // The fourth test, number 3 with a 10-byte curve, is inserted and then removed.
        const jet::RowId gone = db.insert("tcslist", testRow(tests, number, 10));
        db.remove("tcslist", gone);

        db.createTable(kindsTable());
        // Column 3, the id, is left unset in these rows.
        for (int i = 0; i < 8; ++i) {
            jet::Row row(db.table("kinds").columns.size());
            row[0] = i % 2 == 0;
            row[1] = std::uint8_t(i);
            row[2] = std::int16_t(-i * 100);
            row[4] = jet::Money{std::int64_t(i) * 12345};
            row[5] = float(i) / 3;
            row[6] = i * 1e10;
            row[7] = jet::DateTime::fromCivil(1999 + i, 12, 31, 23, 59, 59);
            row[8] = jet::Bytes(std::size_t(i * 7), std::uint8_t(0xA0 + i));
            // Rows 0, 3 and 6 get non-ASCII text; the others get "label n" with n = i % 5.
            row[9] = i % 3 ? "label " + std::to_string(i % 5) : std::string("Ünïcode ") + std::to_string(i);
            // Only rows 0 and 4 get a 200-byte blob; the rest get an empty one.
            row[10] = jet::Bytes(std::size_t(i % 4 ? 0 : 200), std::uint8_t(i));
            // The memo is i*20 characters long, except row 5, which gets 4500.
            row[11] = std::string(std::size_t(i == 5 ? 4500 : i * 20), char('a' + i));
            row[12] = jet::Guid{{std::uint8_t(i), 1, 2, 3}};
            row[13] = jet::Decimal::parse(std::to_string(i) + ".25").value();
            db.insert("kinds", row);
        }
        // Damage is only meaningful against a library that is sound to begin with.
        if (!db.check().ok())
            std::abort();
    }
}

} // namespace jet::fuzzing
