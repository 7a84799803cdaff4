/*
 * Test helpers that locate the sample files, run external readers through a shell and compare
 * their output with the engine's. The engine's rows are rendered as text in each reader's format:
 * ISO dates for mdb-export and epoch milliseconds for the Node dump script. Both sides are then
 * sorted on text and whole-number columns and compared cell by cell. The per-type tolerances in
 * compareDumps absorb formatting differences between readers. expectReadersAgree ties these
 * together and also runs check() on the file.
 */
#include "test_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace jettest {

// An unset variable reads as an empty string, never a null pointer.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::filesystem::path samplesDir() {
    // Without the samples every test that reads one would see an empty file; say why instead.
    std::filesystem::path dir = env("JET_SAMPLES");
    // An empty or wrong JET_SAMPLES stops the test with a message instead of letting later reads
    // fail obscurely.
    if (!std::filesystem::is_directory(dir))
        throw std::runtime_error("JET_SAMPLES names no folder (\"" + dir.string() +
                                 "\"): configure with -DJET_SAMPLES=DIR");
    return dir;
}

std::vector<std::filesystem::path> sampleFiles() {
    std::vector<std::filesystem::path> files;
    // Only .mdb files are taken, sorted so that every run visits them in the same order.
    for (const auto& e : std::filesystem::directory_iterator(samplesDir()))
        if (e.path().extension() == ".mdb")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Single-quotes text for the shell; an embedded quote closes, escapes and reopens it, so it's
// becomes 'it'\''s'.
std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string run(const std::string& command, int* status) {
    // popen runs the command through the shell and yields its standard output only.
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string out;
    std::array<char, 65536> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    const int rc = ::pclose(p);
    // A command ended by a signal reports -1, since it has no exit status.
    const int code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    // With a status pointer the caller judges the result; without one, any nonzero exit is a test
    // failure.
    if (status)
        *status = code;
    else if (code != 0)
        ADD_FAILURE() << command << " exited with " << code;
    return out;
}

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    // The whole file is read in binary, so bytes such as \r or \0 are kept as they are.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

// Splits on every tab and keeps empty cells: "a\t\tb" gives {"a", "", "b"} and an empty line gives
// {""}, so cells[0] always exists.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return out;
        start = tab + 1;
    }
}

// Backslashes are doubled first, so an escaped tab or newline cannot be confused with literal
// text.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

long long epochMillis(const jet::DateTime& d) {
    // A day count of 25569.0 gives 0 and 25569.5 gives 43 200 000, rounded to whole milliseconds.
    return std::llround((d.days - 25569.0) * 86400000.0);
}

// Sorts rows by the cells that every reader prints alike (whole numbers and text).
void sortRows(TableDump& d, const jet::TableDefinition& def) {
    // Only whole-number and text columns are sort keys, because other types print differently per
    // reader and would order the two sides differently.
    std::vector<std::size_t> stable;
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        const auto t = def.columns[i].type;
        if (t == jet::ColumnType::Long || t == jet::ColumnType::Integer || t == jet::ColumnType::Byte ||
            t == jet::ColumnType::Text || t == jet::ColumnType::Memo)
            stable.push_back(i);
    }
    std::stable_sort(d.rows.begin(), d.rows.end(), [&](const auto& a, const auto& b) {
        for (std::size_t i : stable) {
            // Short rows stop the comparison instead of reading past their end.
            if (i >= a.size() || i >= b.size())
                break;
            // Cells compare as strings, so "10" sorts before "9"; this is fine because both sides
            // are sorted the same way.
            if (a[i] != b[i])
                return a[i] < b[i];
        }
        return false;
    });
}

// Drops trailing zeros only after a decimal point: "1.500" becomes "1.5", "2.000" becomes "2",
// "100" is left alone and "-0.0" ends as "0".
std::string trimDecimal(std::string s) {
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    return s;
}

} // namespace

// Renders the engine's rows the way mdb-export prints them, so the two dumps can be compared as
// text.
TableDump engineAsMdbtools(const jet::Database& db, const std::string& table) {
    TableDump d;
    for (const auto& c : db.table(table).columns)
        d.columns.push_back(c.name);
    db.scan(table, [&](jet::RowId, const jet::Row& row) {
        std::vector<std::string> cells;
        for (const auto& v : row) {
            // The first 19 characters of the ISO text match the -T format passed to mdb-export,
            // with no fractional part.
            if (auto dt = std::get_if<jet::DateTime>(&v))
                cells.push_back(dt->toIso().substr(0, 19));
            else
                cells.push_back(escaped(jet::toText(v)));
        }
        d.rows.push_back(std::move(cells));
        return true;
    });
    return d;
}

TableDump mdbtoolsExport(const std::filesystem::path& file, const std::string& table) {
    // The command prints rows only, with no header line, so this dump's column list stays empty.
    const std::string out = run("mdb-export -H -Q -e -d '\t' -b hex -T '%Y-%m-%dT%H:%M:%S' " +
                                quote(file.string()) + " " + quote(table));
    TableDump d;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        d.rows.push_back(splitTabs(line));
    return d;
}

// The script prints TABLE lines, then COLUMNS and ROW lines for that table; any other line is
// ignored.
std::vector<std::pair<std::string, TableDump>> mdbReaderDump(const std::filesystem::path& file) {
    const std::string out =
        run(quote(env("NODE")) + " " + quote(env("MDB_READER_DUMP")) + " " + quote(file.string()));
    std::vector<std::pair<std::string, TableDump>> tables;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        auto cells = splitTabs(line);
        if (cells[0] == "TABLE") {
            tables.emplace_back(cells.at(1), TableDump{});
        } else if (cells[0] == "COLUMNS") {
            for (std::size_t i = 1; i < cells.size(); ++i)
                tables.back().second.columns.push_back(cells[i].substr(0, cells[i].rfind(':')));
        } else if (cells[0] == "ROW") {
            // The ROW tag is dropped so the cells line up with the columns.
            cells.erase(cells.begin());
            tables.back().second.rows.push_back(std::move(cells));
        }
    }
    return tables;
}

TableDump engineAsMdbReader(const jet::Database& db, const std::string& table) {
    TableDump d;
    for (const auto& c : db.table(table).columns)
        d.columns.push_back(c.name);
    db.scan(table, [&](jet::RowId, const jet::Row& row) {
        std::vector<std::string> cells;
        for (const auto& v : row) {
            if (auto dt = std::get_if<jet::DateTime>(&v))
                cells.push_back("D" + std::to_string(epochMillis(*dt)));
            else
                cells.push_back(escaped(jet::toText(v)));
        }
        d.rows.push_back(std::move(cells));
        return true;
    });
    return d;
}

std::vector<std::string> compareDumps(const jet::TableDefinition& def, const TableDump& mine,
                                      const TableDump& theirs, const std::string& reader) {
    std::vector<std::string> diffs;
    // A row count mismatch is reported once, since a cell-by-cell comparison would then be
    // meaningless.
    if (mine.rows.size() != theirs.rows.size()) {
        diffs.push_back(reader + ": " + std::to_string(theirs.rows.size()) + " rows, the engine reads " +
                        std::to_string(mine.rows.size()));
        return diffs;
    }
    // The limit is checked before each row, so one row with many differing cells can still add
    // several messages past five.
    for (std::size_t r = 0; r < mine.rows.size() && diffs.size() < 5; ++r) {
        const auto& a = mine.rows[r];
        const auto& b = theirs.rows[r];
        if (a.size() != b.size()) {
            diffs.push_back(reader + ": row " + std::to_string(r) + " has " + std::to_string(b.size()) +
                            " cells");
            continue;
        }
        for (std::size_t c = 0; c < a.size(); ++c) {
            if (a[c] == b[c])
                continue;
            const jet::ColumnType type = def.columns[c].type;
            bool same = false;
            if (type == jet::ColumnType::Decimal || type == jet::ColumnType::Money) {
                // Decimal and Money values count as equal when they differ only in trailing zeros.
                same = trimDecimal(a[c]) == trimDecimal(b[c]);
            } else if (type == jet::ColumnType::Single || type == jet::ColumnType::Double) {
                // Readers print floating point values with fewer or more digits.
                const double x = std::strtod(a[c].c_str(), nullptr), y = std::strtod(b[c].c_str(), nullptr);
                // The tolerance is relative, with a floor of 1: x = 1000 allows 0.001, while
                // values below 1 allow 1e-6.
                same = std::fabs(x - y) <= 1e-6 * std::max(1.0, std::fabs(x));
            } else if (type == jet::ColumnType::DateTime && !a[c].empty() && a[c][0] == 'D' &&
                       !b[c].empty()) {
                // Dates in "D" form may differ by one millisecond of rounding.
                same = std::llabs(std::stoll(a[c].substr(1)) - std::stoll(b[c].substr(1))) <= 1;
            } else if ((type == jet::ColumnType::DateTime && b[c].rfind("1900-01-00", 0) == 0 &&
                        a[c] < "1900") ||
                       (type == jet::ColumnType::Binary && reader == "mdb-export")) {
                // mdbtools cannot format dates before 1900, and exports only OLE columns as hex (Binary
                // ones as raw bytes).
                same = true;
            } else if (type == jet::ColumnType::DateTime) {
                // mdbtools cuts the seconds where the engine rounds them.
                std::tm ta{}, tb{};
                // Only when both sides parse as dates is a one-second difference accepted;
                // anything unparsable stays a difference.
                if (strptime(a[c].c_str(), "%Y-%m-%dT%H:%M:%S", &ta) &&
                    strptime(b[c].c_str(), "%Y-%m-%dT%H:%M:%S", &tb))
                    same = std::llabs((long long)(timegm(&ta) - timegm(&tb))) <= 1;
            } else if (type == jet::ColumnType::Guid) {
                // mdbtools hex-encodes the GUID's text, mdb-reader prints it in lower case without braces.
                auto norm = [](std::string v) {
                    // A value that looks hex-encoded, starting and ending with the codes of the
                    // two braces, is first decoded back to text.
                    if (v.size() % 2 == 0 && v.size() > 4 && v.rfind("7B", 0) == 0 &&
                        v.substr(v.size() - 2) == "7D") {
                        std::string text;
                        for (std::size_t i = 0; i + 1 < v.size(); i += 2)
                            text += char(std::stoi(v.substr(i, 2), nullptr, 16));
                        v = text;
                    }
                    std::string out;
                    for (char ch : v)
                        if (ch != '{' && ch != '}' && ch != '-') // mdbtools leaves out the last dash
                            out += char(std::toupper(static_cast<unsigned char>(ch)));
                    return out;
                };
                // Braces and dashes are dropped and letters uppercased on both sides before
                // comparing.
                same = norm(a[c]) == norm(b[c]);
            }
            // Both values are cut to 80 characters so long memos or blobs keep the message
            // readable.
            if (!same)
                diffs.push_back(reader + ": row " + std::to_string(r) + ", column " + def.columns[c].name +
                                ": engine \"" + a[c].substr(0, 80) + "\", reader \"" + b[c].substr(0, 80) +
                                "\"");
        }
    }
    return diffs;
}

// Opens the file read-only and fails the current test on every difference from the two readers and
// on every problem check() reports.
void expectReadersAgree(const std::filesystem::path& file) {
    SCOPED_TRACE(file.string());
    jet::Database db = jet::Database::open(file, jet::Database::Access::ReadOnly);
    // Same tables as mdbtools lists.
    std::string listed = run("mdb-tables -1 " + quote(file.string()));
    std::vector<std::string> theirs;
    std::istringstream in(listed);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            theirs.push_back(line);
    std::vector<std::string> mine = db.tableNames();
    std::sort(theirs.begin(), theirs.end());
    std::sort(mine.begin(), mine.end());
    EXPECT_EQ(mine, theirs);
    // The Node reader runs once for the whole file, while mdb-export runs once per table.
    const auto reader = mdbReaderDump(file);
    for (const auto& name : db.tableNames()) {
        SCOPED_TRACE("table " + name);
        const jet::TableDefinition& def = db.table(name);
        // Both readers return moved rows where they are stored rather than where the table has them, so
        // rows are compared in sorted order.
        TableDump mineTools = engineAsMdbtools(db, name), theirsTools = mdbtoolsExport(file, name);
        // Both sides go through the same sort so that their row orders match.
        sortRows(mineTools, def);
        sortRows(theirsTools, def);
        for (const auto& d : compareDumps(def, mineTools, theirsTools, "mdb-export"))
            ADD_FAILURE() << d;
        auto it = std::find_if(reader.begin(), reader.end(), [&](const auto& t) { return t.first == name; });
        if (it == reader.end()) {
            ADD_FAILURE() << "mdb-reader does not list table " << name;
            continue;
        }
        TableDump mineReader = engineAsMdbReader(db, name);
        TableDump theirsReader = it->second;
        // Column names are compared only here, because the mdb-export dump carries none.
        EXPECT_EQ(mineReader.columns, theirsReader.columns);
        sortRows(mineReader, def);
        sortRows(theirsReader, def);
        for (const auto& d : compareDumps(def, mineReader, theirsReader, "mdb-reader"))
            ADD_FAILURE() << d;
    }
    const auto report = db.check();
    for (const auto& p : report.problems)
        ADD_FAILURE() << "check: " << p;
}

} // namespace jettest
