// Damage to a test library is mostly damage to some pages of an otherwise sound file. This target
// builds a small library once (both test tables with inline, single-page and chained curves, enough
// samples for a multi-level index, a table with every column type and a text index) and lets each
// input overwrite bytes in its pages. Opening, scanning, looking up and checking the damaged file must
// give jet::Error at worst.
//
// Input: records of page (1 byte, taken modulo the page count), offset (2 bytes, little-endian, modulo
// the page size), length (1 byte) and that many bytes to write there.
#include "jet/database.h"
#include "jet/fenmark_template.h"
#include "suite/testing/temp_dir.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr std::size_t kPage = 4096;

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
        column.autoNumber = type == ColumnType::Long;
        def.columns.push_back(column);
    }
    def.indexes.push_back({"PrimaryKey", {{"id"}}, true, true, false, true});
    def.indexes.push_back({"byLabel", {{"label"}, {"when", false}}, false, false, true, false});
    return def;
}

std::string buildLibrary() {
    suite::testing::TempDir folder;
    const auto file = folder / "base.rmd";
    jet::createFenmarkTemplate(file);
    {
        jet::Database db = jet::Database::open(file);
        const jet::TableDefinition& tests = db.table("tcslist");
        const std::size_t sidColumn = *tests.columnIndex("sid");
        int number = 0;
        for (std::size_t chartSize : {24u, 2500u, 9000u}) {
            const jet::RowId id = db.insert("tcslist", testRow(tests, number++, chartSize));
            const jet::Value sid = db.read("tcslist", id)[sidColumn];
            std::vector<jet::Row> samples;
            for (int k = 0; k < 120; ++k)
                samples.push_back({jet::Decimal::fromDouble(k * 0.05, 6).value(),
                                   jet::Decimal::fromDouble(k % 17 - 8.25, 6).value(), std::monostate{},
                                   sid});
            db.insert("tcssj", samples);
        }
        const jet::RowId gone = db.insert("tcslist", testRow(tests, number, 10));
        db.remove("tcslist", gone);

        db.createTable(kindsTable());
        for (int i = 0; i < 8; ++i) {
            jet::Row row(db.table("kinds").columns.size());
            row[0] = i % 2 == 0;
            row[1] = std::uint8_t(i);
            row[2] = std::int16_t(-i * 100);
            row[4] = jet::Money{i * 12345};
            row[5] = float(i) / 3;
            row[6] = i * 1e10;
            row[7] = jet::DateTime::fromCivil(1999 + i, 12, 31, 23, 59, 59);
            row[8] = jet::Bytes(std::size_t(i * 7), std::uint8_t(0xA0 + i));
            row[9] = i % 3 ? "label " + std::to_string(i % 5) : std::string("Ünïcode ") + std::to_string(i);
            row[10] = jet::Bytes(std::size_t(i % 4 ? 0 : 200), std::uint8_t(i));
            row[11] = std::string(std::size_t(i == 5 ? 4500 : i * 20), char('a' + i));
            row[12] = jet::Guid{{std::uint8_t(i), 1, 2, 3}};
            row[13] = jet::Decimal::parse(std::to_string(i) + ".25").value();
            db.insert("kinds", row);
        }
        // Damage is only meaningful against a library that is sound to begin with.
        if (!db.check().ok())
            std::abort();
    }
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void readAll(const std::filesystem::path& file) {
    jet::Database db = jet::Database::open(file, jet::Database::Access::ReadOnly);
    for (const std::string& name : db.tableNames(true)) {
        try {
            db.scan(name, [](jet::RowId, const jet::Row&) { return true; });
            const jet::TableDefinition& def = db.table(name);
            for (const jet::IndexDefinition& index : def.indexes)
                if (!index.columns.empty() && index.columns.front().column == "sid")
                    (void)db.findByIndex(name, index.name, {std::int32_t(2)});
        } catch (const jet::Error&) {
        }
    }
    (void)db.check();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string library = buildLibrary();
    std::string damaged = library;
    const std::size_t pages = library.size() / kPage;
    std::size_t at = 0;
    while (at + 4 <= size) {
        const std::size_t page = data[at] % pages;
        const std::size_t offset = (data[at + 1] | data[at + 2] << 8) % kPage;
        std::size_t length = data[at + 3];
        at += 4;
        length = std::min({length, size - at, kPage - offset});
        damaged.replace(page * kPage + offset, length, reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    suite::testing::TempDir folder;
    const auto file = folder / "damaged.rmd";
    folder.writeFile("damaged.rmd", damaged);
    try {
        readAll(file);
    } catch (const jet::Error&) {
    }
    return 0;
}
