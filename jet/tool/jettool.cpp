// jettool: the command-line face of the Jet 4.0 engine.
#include "csv.h"
#include "jet/database.h"
#include "jet/fenmark_template.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>

namespace {

// Prints the command summary to standard error and returns 2, which run passes back through main
// as the exit status for a bad command line.
int usage() {
    std::cerr << "usage: jettool tables FILE\n"
                 "       jettool schema FILE\n"
                 "       jettool export FILE TABLE        (CSV to standard output)\n"
                 "       jettool import FILE TABLE < CSV  (header row names the columns)\n"
                 "       jettool check FILE\n"
                 "       jettool recover FILE             (rolls back a write that was cut short)\n"
                 "       jettool create-fenmark-template FILE\n"
                 "Set JET_PASSWORD to open a file that has a database password, JET_LOCK_WAIT to the\n"
                 "seconds to wait for another program writing the file (10 when unset).\n";
    return 2;
}

std::string password() {
    const char* p = std::getenv("JET_PASSWORD");
    return p ? p : "";
}

// Unset or empty gives 10 s. Otherwise the text must be a whole decimal number of seconds from 0
// to 86400, so "2.5" gives 2500 ms and "0" gives 0 ms. Trailing text, a negative number or NaN
// throws, because NaN fails `seconds >= 0`.
std::chrono::milliseconds lockWait() {
    const char* text = std::getenv("JET_LOCK_WAIT");
    if (!text || !*text)
        return std::chrono::seconds(10);
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (*end != '\0' || !(seconds >= 0) || seconds > 86400)
        throw std::invalid_argument(std::string("JET_LOCK_WAIT is not a number of seconds: ") + text);
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// Builds the type text of a schema column line. Text and Binary carry their maximum length and
// Decimal its precision and scale. FIXED is added only for Text and Decimal, whatever fixedLength
// says for other types.
std::string columnTypeText(const jet::ColumnDefinition& c) {
    std::string s(jet::typeName(c.type));
    if (c.type == jet::ColumnType::Text || c.type == jet::ColumnType::Binary)
        s += "(" + std::to_string(c.maxLength) + ")";
    if (c.type == jet::ColumnType::Decimal)
        s += "(" + std::to_string(c.precision) + "," + std::to_string(c.scale) + ")";
    if (c.autoNumber)
        s += " AUTONUMBER";
    if (c.fixedLength && (c.type == jet::ColumnType::Text || c.type == jet::ColumnType::Decimal))
        s += " FIXED";
    return s;
}

// Prints each table with its columns indented under it, then each index with its columns in key
// order, marking descending ones DESC.
int schema(const jet::Database& db) {
    for (const auto& name : db.tableNames()) {
        const auto& t = db.table(name);
        std::cout << "TABLE " << name << "\n";
        for (const auto& c : t.columns)
            std::cout << "  " << c.name << " " << columnTypeText(c) << "\n";
        for (const auto& i : t.indexes) {
            std::cout << "  INDEX " << i.name << " (";
            for (std::size_t k = 0; k < i.columns.size(); ++k)
                std::cout << (k ? ", " : "") << i.columns[k].column
                          << (i.columns[k].ascending ? "" : " DESC");
            // A primary key is shown as PRIMARY KEY and never also as UNIQUE, because the first
            // test wins.
            std::cout << ")"
                      << (i.primaryKey ? " PRIMARY KEY"
                          : i.unique   ? " UNIQUE"
                                       : "")
                      << (i.ignoreNulls ? " IGNORE NULLS" : "") << "\n";
        }
    }
    return 0;
}

// Writes a header of column names, then one line per row, all with CRLF line ends. Each field
// passes through csvField, so a value holding a comma comes out quoted. A table with no rows gives
// just the header line.
int exportTable(const jet::Database& db, const std::string& table) {
    const auto& t = db.table(table);
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        std::cout << (i ? "," : "") << jettool::csvField(t.columns[i].name);
    std::cout << "\r\n";
    db.scan(table, [&](jet::RowId, const jet::Row& row) {
        for (std::size_t i = 0; i < row.size(); ++i)
            std::cout << (i ? "," : "") << jettool::csvField(jet::toText(row[i]));
        std::cout << "\r\n";
        return true;
    });
    return 0;
}

// Turns one CSV cell into a value of its column's type. An empty cell is null for every type
// except Text and Memo, which keep the empty string. The stoll, stod and stoul calls throw
// std::invalid_argument or std::out_of_range; both derive from std::logic_error, which importTable
// catches.
jet::Value parseCell(const jet::ColumnDefinition& c, const std::string& text) {
    if (text.empty() && c.type != jet::ColumnType::Text && c.type != jet::ColumnType::Memo)
        return std::monostate{};
    switch (c.type) {
    case jet::ColumnType::Boolean:
        // Only 1, -1, true and TRUE read as true; any other text, "yes" included, reads as false.
        return text == "1" || text == "true" || text == "TRUE" || text == "-1";
    case jet::ColumnType::Byte:
    case jet::ColumnType::Integer:
    case jet::ColumnType::Long: {
        std::size_t used = 0;
        const long long v = std::stoll(text, &used);
        // stoll stops at the first character it cannot use, so `used` catches trailing text such
        // as "12x". The same 32-bit range check applies to Byte, Integer and Long.
        if (used != text.size())
            throw jet::Error(jet::ErrorKind::InvalidArgument,
                             "column " + c.name + ": \"" + text + "\" is not a whole number");
        if (v < INT32_MIN || v > INT32_MAX)
            throw jet::Error(jet::ErrorKind::InvalidArgument,
                             "column " + c.name + ": " + text + " is out of range");
        return std::int32_t(v);
    }
    case jet::ColumnType::Money:
    case jet::ColumnType::Single:
    case jet::ColumnType::Double: {
        std::size_t used = 0;
        const double v = std::stod(text, &used);
        if (used != text.size())
            throw jet::Error(jet::ErrorKind::InvalidArgument,
                             "column " + c.name + ": \"" + text + "\" is not a number");
        return v;
    }
    // These types go to the engine as text, unparsed here.
    case jet::ColumnType::Decimal:
    case jet::ColumnType::DateTime:
    case jet::ColumnType::Text:
    case jet::ColumnType::Memo:
        return text;
    case jet::ColumnType::Binary:
    case jet::ColumnType::Ole: {
        // Binary and OLE cells are hex with two digits per byte, so "0aFF" gives the bytes 0x0A
        // and 0xFF.
        if (text.size() % 2 != 0)
            throw jet::Error(jet::ErrorKind::InvalidArgument,
                             "column " + c.name + ": hex text of odd length");
        jet::Bytes b;
        for (std::size_t i = 0; i < text.size(); i += 2)
            b.push_back(std::uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
        return b;
    }
    // Guid leaves the switch and meets the unsupported-type error below.
    case jet::ColumnType::Guid:
        break;
    }
    throw jet::Error(jet::ErrorKind::Unsupported,
                     "column " + c.name + ": import of this type is not supported");
}

// Maps each header name to its column position, rejecting unknown and repeated names. It then
// hands insertFrom the `next` callback, which fills one row per call and returns false once the
// input runs out.
int importTable(jet::Database& db, const std::string& table) {
    const auto& t = db.table(table);
    auto header = jettool::readCsvRecord(std::cin);
    // An input with no header at all is an error with exit status 1, not an import of zero rows.
    if (!header) {
        std::cerr << "jettool: the CSV input is empty\n";
        return 1;
    }
    std::vector<std::size_t> columnOf;
    for (const auto& name : *header) {
        auto i = t.columnIndex(name);
        if (!i)
            throw jet::Error(jet::ErrorKind::NotFound, "table " + t.name + " has no column " + name);
        if (std::find(columnOf.begin(), columnOf.end(), *i) != columnOf.end())
            throw jet::Error(jet::ErrorKind::InvalidArgument,
                             "the header names column " + t.columns[*i].name + " twice");
        columnOf.push_back(*i);
    }
    // Rows go to the engine one by one as they are read: the whole import is one operation, but memory
    // does not grow with the file.
    std::size_t line = 1;
    bool inRecord = false; // the engine is working on the record at `line`
    // `line` counts records with the header as 1, so it numbers records, not text lines, when a
    // quoted field spans lines.
    const auto next = [&](jet::Row& row) {
        inRecord = false;
        while (auto rec = jettool::readCsvRecord(std::cin)) {
            ++line;
            // A blank line reads as one empty field; it is skipped but still counted in `line`.
            if (rec->size() == 1 && rec->front().empty())
                continue;
            if (rec->size() != columnOf.size())
                throw jet::Error(jet::ErrorKind::InvalidArgument,
                                 "record " + std::to_string(line) + " has " + std::to_string(rec->size()) +
                                     " fields, the header " + std::to_string(columnOf.size()));
            // Columns the header does not name are left as a default Value in the row.
            row.assign(t.columns.size(), jet::Value{});
            for (std::size_t k = 0; k < rec->size(); ++k) {
                try {
                    row[columnOf[k]] = parseCell(t.columns[columnOf[k]], (*rec)[k]);
                } catch (const std::logic_error&) {
                    throw jet::Error(jet::ErrorKind::InvalidArgument,
                                     "record " + std::to_string(line) + ", column " +
                                         t.columns[columnOf[k]].name + ": \"" + (*rec)[k] +
                                         "\" is not valid");
                }
            }
            // Set only once the row is complete and about to go to the engine. An engine error
            // thrown while this is true therefore belongs to this record.
            inRecord = true;
            return true;
        }
        return false;
    };
    std::size_t count = 0;
    try {
        count = db.insertFrom(table, next);
    } catch (const jet::Error& e) {
        // A value the engine refuses (a duplicate key, an empty required column) is named by its record;
        // what is found only when the batch ends (keys merged there) belongs to no one record.
        if (!inRecord || std::string_view(e.what()).starts_with("record "))
            throw;
        throw jet::Error(e.kind(), "record " + std::to_string(line) + ": " + e.what());
    }
    // The count goes to standard error, which keeps standard output free for command output.
    std::cerr << "jettool: " << count << " rows imported into " << t.name << "\n";
    return 0;
}

// create-fenmark-template and recover run without opening the database. Every other command opens
// it first, with JET_PASSWORD and the lock wait. An unknown command therefore reaches usage only
// after the file has been opened. export and import also need a table name as the fourth argument.
int run(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const std::string cmd = argv[1];
    const std::string file = argv[2];
    if (cmd == "create-fenmark-template") {
        jet::createFenmarkTemplate(file);
        return 0;
    }
    if (cmd == "recover") {
        // Reports on standard error either way and exits 0 whether or not a write was rolled back.
        const jet::Recovery r = jet::Database::recover(file, lockWait());
        if (!r.unfinishedWrite)
            std::cerr << "jettool: " << file << " has no unfinished write\n";
        else
            std::cerr << "jettool: rolled back an unfinished write of " << file << " (" << r.pagesRestored
                      << " pages restored, " << r.pagesCut << " added pages cut off)\n";
        return 0;
    }
    // Only import asks for write access; every other command opens the file read-only.
    const bool writing = cmd == "import";
    jet::Database db = jet::Database::open(
        file, writing ? jet::Database::Access::ReadWrite : jet::Database::Access::ReadOnly, password(),
        lockWait());
    if (cmd == "tables") {
        for (const auto& n : db.tableNames())
            std::cout << n << "\n";
        return 0;
    }
    if (cmd == "schema")
        return schema(db);
    if (cmd == "check") {
        const auto report = db.check();
        for (const auto& p : report.problems)
            std::cout << p << "\n";
        std::cout << (report.ok() ? "ok\n" : "inconsistent\n");
        // Lists each problem first, then exits 1 when the file is inconsistent.
        return report.ok() ? 0 : 1;
    }
    if (argc < 4)
        return usage();
    if (cmd == "export")
        return exportTable(db, argv[3]);
    if (cmd == "import")
        return importTable(db, argv[3]);
    return usage();
}

} // namespace

int main(int argc, char** argv) {
    // The CSV is read character by character: an input tied to the output would flush it every time.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    // Any std::exception escaping run, including the lock-wait and CSV parse errors, is printed
    // with the "jettool:" prefix and gives exit status 1.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "jettool: " << e.what() << "\n";
        return 1;
    }
}
