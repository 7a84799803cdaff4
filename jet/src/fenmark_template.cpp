/*
 * Defines the two tables of a fixed database layout and writes them into a new file. "tcslist"
 * holds text, decimal, date, long and OLE columns and is keyed on the auto-numbered sid. "tcssj"
 * holds three decimal columns and a long sid and is keyed on sid and cstm together. The three
 * helpers each fill a ColumnDefinition with one type, and createFenmarkTemplate creates the
 * database and adds the tables in the order fenmarkTables returns them.
 */
#include "jet/fenmark_template.h"

#include "jet/database.h"

namespace jet {

namespace {

// Every text column of this layout holds at most 50 characters.
ColumnDefinition text50(const char* name) {
    ColumnDefinition c;
    c.name = name;
    c.type = ColumnType::Text;
    c.maxLength = 50;
    return c;
}

// Precision is always 18; only the scale varies, 11 in "tcslist" and 12 in "tcssj".
ColumnDefinition decimal(const char* name, std::uint8_t scale) {
    ColumnDefinition c;
    c.name = name;
    c.type = ColumnType::Decimal;
    c.precision = 18;
    c.scale = scale;
    return c;
}

// Every other field keeps its ColumnDefinition default.
ColumnDefinition column(const char* name, ColumnType type) {
    ColumnDefinition c;
    c.name = name;
    c.type = type;
    return c;
}

} // namespace

std::vector<TableDefinition> fenmarkTables() {
    TableDefinition tests;
    tests.name = "tcslist";
    // sid is built on its own so its autoNumber flag can be set before it joins the list, where it
    // stays eleventh among the columns.
    ColumnDefinition sid = column("sid", ColumnType::Long);
    sid.autoNumber = true;
    tests.columns = {text50("csmc"),
                     text50("cspc"),
                     column("cssj", ColumnType::DateTime),
                     text50("dw"),
                     decimal("sx", 11),
                     decimal("xx", 11),
                     text50("ms"),
                     decimal("ymax", 11),
                     decimal("ymin", 11),
                     text50("xh"),
                     sid,
                     column("xsws", ColumnType::Long),
                     decimal("zljsd", 11),
                     text50("tsms"),
                     decimal("jmj", 11),
                     text50("jmjdw"),
                     decimal("sd", 11),
                     text50("sddw"),
                     column("chartdata", ColumnType::Ole),
                     text50("wy"),
                     text50("wydw"),
                     decimal("fz", 11),
                     text50("tsdw")};
    // A single index named "PrimaryKey" over sid alone.
    tests.indexes = {{"PrimaryKey", {{"sid", true}}, true, true, false, true}};

    TableDefinition samples;
    samples.name = "tcssj";
    samples.columns = {decimal("cstm", 12), decimal("cssj", 12), decimal("fz", 12),
                       column("sid", ColumnType::Long)};
    // The index lists sid before cstm, so its key is ordered by sid first and by cstm within each
    // sid.
    samples.indexes = {{"PrimaryKey", {{"sid", true}, {"cstm", true}}, true, true, false, true}};
    return {tests, samples};
}

void createFenmarkTemplate(const std::filesystem::path& file) {
    Database db = Database::create(file);
    for (const auto& t : fenmarkTables())
        db.createTable(t);
}

} // namespace jet
