/*
 * Wraps a jet database file holding two tables: tcslist with one row per test and tcssj with the
 * sample points of each test, tied by sid. Opening checks that both tables and every column the
 * code uses exist, so later code takes column indexes for granted. Reads turn jet rows into
 * TestRecord and Sample values and give defaults for missing or differently typed cells. Writes
 * convert numbers to decimals of fixed scale and throw jet::Error when one does not fit. Tests are
 * found by sid through the tests' PrimaryKey index.
 */
#include "fenmark/test_library.h"

#include <set>

namespace fenmark {
namespace {

constexpr char kTests[] = "tcslist";
constexpr char kSamples[] = "tcssj";
// Scales passed to jet::Decimal::fromDouble for test and sample numbers; decimal throws if a value
// cannot be held at its scale.
constexpr int kTestScale = 11;
constexpr int kSampleScale = 12;

// Text cells only; a cell of any other type gives an empty string.
std::string textOf(const jet::Value& v) {
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    return {};
}

// Decimal, double and 32-bit integer cells convert to a double, and any other type gives nullopt.
std::optional<double> numberOf(const jet::Value& v) {
    if (const auto* d = std::get_if<jet::Decimal>(&v))
        return d->toDouble();
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* i = std::get_if<std::int32_t>(&v))
        return *i;
    return std::nullopt;
}

// Accepts 32- or 16-bit integer cells, so a sid stored as either compares equal.
std::optional<std::int32_t> longOf(const jet::Value& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v))
        return *i;
    if (const auto* i = std::get_if<std::int16_t>(&v))
        return *i;
    return std::nullopt;
}

// Converts to a jet decimal at the given scale and throws InvalidArgument when fromDouble cannot.
// Because values are built before any insert or update call, a bad number stops the write before
// it reaches the file.
jet::Value decimal(double value, int scale) {
    const auto d = jet::Decimal::fromDouble(value, scale);
    if (!d)
        throw jet::Error(jet::ErrorKind::InvalidArgument, "the number does not fit its column");
    return *d;
}

template <class T>
jet::Value optionalDecimal(const std::optional<T>& value, int scale) {
    // An absent value becomes an empty cell.
    return value ? decimal(*value, scale) : jet::Value{};
}

// Every column recordOf, addTest and saveSummary touch in the test table, all checked by
// requireColumns at open.
constexpr const char* kTestColumns[] = {"csmc", "cspc", "cssj",      "dw",   "sx",    "xx",   "ms",  "ymax",
                                        "ymin", "xh",   "sid",       "xsws", "zljsd", "tsms", "jmj", "jmjdw",
                                        "sd",   "sddw", "chartdata", "wy",   "wydw",  "fz",   "tsdw"};
constexpr const char* kSampleColumns[] = {"sid", "cstm", "cssj"};

// Refuses a library whose tables lack a column the program reads or writes, naming every one missing,
// so a renamed column is told at open instead of failing (or worse) later.
template <std::size_t N>
void requireColumns(const jet::TableDefinition& t, const char* what, const char* const (&names)[N]) {
    std::string missing;
    for (const char* name : names)
        if (!t.columnIndex(name))
            missing += (missing.empty() ? "" : ", ") + std::string(name);
    if (!missing.empty())
        throw jet::Error(jet::ErrorKind::NotFound,
                         std::string("the ") + what + " table " + t.name + " lacks the columns: " + missing);
}

// Column indexes of the test table, looked up once per call so recordOf can index rows directly.
// Each lookup throws NotFound if its column is missing.
struct Columns {
    std::size_t csmc, cspc, cssj, dw, sx, xx, ms, ymax, ymin, xh, sid, xsws, zljsd, tsms, jmj, jmjdw, sd,
        sddw, chartdata, wy, wydw, fz, tsdw;
    explicit Columns(const jet::TableDefinition& t) {
        auto at = [&t](const char* name) {
            const auto i = t.columnIndex(name);
            if (!i)
                throw jet::Error(jet::ErrorKind::NotFound,
                                 std::string("the test table has no column ") + name);
            return *i;
        };
        csmc = at("csmc"), cspc = at("cspc"), cssj = at("cssj"), dw = at("dw"), sx = at("sx"), xx = at("xx");
        ms = at("ms"), ymax = at("ymax"), ymin = at("ymin"), xh = at("xh"), sid = at("sid"),
        xsws = at("xsws");
        zljsd = at("zljsd"), tsms = at("tsms"), jmj = at("jmj"), jmjdw = at("jmjdw"), sd = at("sd");
        sddw = at("sddw"), chartdata = at("chartdata"), wy = at("wy"), wydw = at("wydw"), fz = at("fz");
        tsdw = at("tsdw");
    }
};

TestRecord recordOf(const jet::Row& r, const Columns& c) {
    TestRecord t;
    // Cells of the wrong type give defaults: sid 0, empty text, absent numbers, and cssj left at
    // its default.
    t.sid = longOf(r[c.sid]).value_or(0);
    t.csmc = textOf(r[c.csmc]);
    t.cspc = textOf(r[c.cspc]);
    if (const auto* d = std::get_if<jet::DateTime>(&r[c.cssj]))
        t.cssj = *d;
    t.dw = textOf(r[c.dw]);
    t.sx = numberOf(r[c.sx]);
    t.xx = numberOf(r[c.xx]);
    t.ms = textOf(r[c.ms]);
    t.ymax = numberOf(r[c.ymax]);
    t.ymin = numberOf(r[c.ymin]);
    t.xh = textOf(r[c.xh]);
    t.xsws = longOf(r[c.xsws]);
    t.zljsd = numberOf(r[c.zljsd]);
    t.tsms = textOf(r[c.tsms]);
    t.jmj = numberOf(r[c.jmj]);
    t.jmjdw = textOf(r[c.jmjdw]);
    t.sd = numberOf(r[c.sd]);
    t.sddw = textOf(r[c.sddw]);
    t.wy = textOf(r[c.wy]);
    t.wydw = textOf(r[c.wydw]);
    t.fz = numberOf(r[c.fz]);
    t.tsdw = textOf(r[c.tsdw]);
    // Only whether chart data exists is recorded; the bytes themselves are loaded by chartdata.
    if (const auto* b = std::get_if<jet::Bytes>(&r[c.chartdata]))
        t.hasChartdata = !b->empty();
    return t;
}

} // namespace

TestLibrary::TestLibrary(const std::filesystem::path& file, jet::Database::Access access)
    : db_(jet::Database::open(file, access)) {
    // A file without both tables is refused before any column check.
    if (!db_.hasTable(kTests) || !db_.hasTable(kSamples))
        throw jet::Error(jet::ErrorKind::NotFound, "the file holds no test tables (tcslist, tcssj)");
    requireColumns(db_.table(kTests), "test", kTestColumns);
    requireColumns(db_.table(kSamples), "sample", kSampleColumns);
}

std::vector<TestRecord> TestLibrary::tests() const {
    const Columns c(db_.table(kTests));
    std::vector<TestRecord> list;
    // Every test row is read into one list, in scan order.
    db_.scan(kTests, [&](jet::RowId, const jet::Row& r) {
        list.push_back(recordOf(r, c));
        return true;
    });
    return list;
}

std::optional<TestRecord> TestLibrary::test(std::int32_t sid) const {
    const auto id = rowOf(sid);
    if (!id)
        return std::nullopt;
    return recordOf(db_.read(kTests, *id), Columns(db_.table(kTests)));
}

std::optional<jet::RowId> TestLibrary::rowOf(std::int32_t sid) const {
    // Only the first match is used; removeTestsWithoutSamples is the place that insists on a
    // single match.
    const auto found = db_.findByIndex(kTests, "PrimaryKey", {sid});
    if (found.empty())
        return std::nullopt;
    return found.front().first;
}

std::vector<Sample> TestLibrary::samples(std::int32_t sid, const ReadProgress& progress) const {
    const jet::TableDefinition& t = db_.table(kSamples);
    // The columns were checked at open, so the index lookups are dereferenced directly.
    const std::size_t x = *t.columnIndex("cstm"), y = *t.columnIndex("cssj");
    std::vector<Sample> list;
    // The visitor receives the total row count with every row, and the first row uses it to
    // reserve the list and report the start.
    db_.visitByIndex(kSamples, "PrimaryKey", {sid}, [&](jet::RowId, jet::Row&& row, std::size_t rows) {
        if (list.empty()) {
            list.reserve(rows);
            if (progress)
                progress(0, rows);
        }
        list.push_back({numberOf(row[x]).value_or(0), numberOf(row[y]).value_or(0)});
        // Intermediate progress is reported every kSamplesPerStep rows but skipped at the last
        // row, because the final report below covers it.
        if (progress && list.size() % kSamplesPerStep == 0 && list.size() < rows)
            progress(list.size(), rows);
        return true;
    });
    // Completion is always reported last as (count, count). An empty result, which never reaches
    // the visitor, first reports (0, 0) as its start.
    if (progress) {
        if (list.empty())
            progress(0, 0);
        progress(list.size(), list.size());
    }
    return list;
}

std::uint32_t TestLibrary::sampleCount() const {
    // Counts the rows of the whole sample table, not of one test.
    return db_.rowCount(kSamples);
}

std::int32_t TestLibrary::addTest(const NewTestRow& n) {
    // Speed and area are added only when the test has them, each together with its unit column.
    jet::NamedValues values{{"csmc", n.csmc},
                            {"cspc", n.cspc},
                            {"cssj", n.cssj},
                            {"dw", n.dw},
                            {"sx", decimal(n.sx, kTestScale)},
                            {"xx", decimal(n.xx, kTestScale)},
                            {"ms", n.ms},
                            {"xh", n.xh},
                            {"xsws", n.xsws},
                            {"zljsd", decimal(n.zljsd, kTestScale)},
                            {"tsms", n.tsms}};
    if (n.sd) {
        values.emplace_back("sd", decimal(*n.sd, kTestScale));
        values.emplace_back("sddw", n.sddw);
    }
    if (n.jmj) {
        values.emplace_back("jmj", decimal(*n.jmj, kTestScale));
        values.emplace_back("jmjdw", n.jmjdw);
    }
    db_.insert(kTests, values);
    // The sid of the new row is the table's last auto number after the insert.
    return db_.lastAutoNumber(kTests);
}

void TestLibrary::removeTestRow(std::int32_t sid) {
    // Does nothing when the sid is unknown.
    if (const auto id = rowOf(sid))
        db_.remove(kTests, *id);
}

void TestLibrary::deleteTest(std::int32_t sid) {
    const std::size_t sidColumn = *db_.table(kSamples).columnIndex("sid");
    // Samples are matched by a full scan of their sid column, then the test row itself is removed.
    db_.removeIf(kSamples, [&](const jet::Row& r) { return longOf(r[sidColumn]) == sid; });
    removeTestRow(sid);
}

void TestLibrary::addSamples(std::int32_t sid, const std::vector<Sample>& samples) {
    const jet::TableDefinition& t = db_.table(kSamples);
    const std::size_t x = *t.columnIndex("cstm"), y = *t.columnIndex("cssj"), s = *t.columnIndex("sid");
    std::vector<jet::Row> rows;
    rows.reserve(samples.size());
    for (const Sample& sample : samples) {
        // Columns other than the two point values and sid are left as default Values.
        jet::Row row(t.columns.size());
        row[x] = decimal(sample.cstm, kSampleScale);
        row[y] = decimal(sample.cssj, kSampleScale);
        row[s] = sid;
        rows.push_back(std::move(row));
    }
    // All sample rows go in with one insert call.
    db_.insert(kSamples, rows);
}

void TestLibrary::saveSummary(std::int32_t sid, const TestSummary& s) {
    const auto id = rowOf(sid);
    if (!id)
        throw jet::Error(jet::ErrorKind::NotFound, "the test is no longer in the library");
    jet::NamedValues changes{{"ymax", decimal(s.ymax, kTestScale)},
                             {"ymin", decimal(s.ymin, kTestScale)},
                             {"fz", decimal(s.fz, kTestScale)},
                             {"tsdw", s.tsdw},
                             {"chartdata", s.chartdata}};
    // wy and wydw are written only when present, so absent ones keep their stored values.
    if (s.wy)
        changes.emplace_back("wy", *s.wy);
    if (s.wydw)
        changes.emplace_back("wydw", *s.wydw);
    db_.update(kTests, *id, changes);
}

jet::Bytes TestLibrary::chartdata(std::int32_t sid) const {
    const auto id = rowOf(sid);
    if (!id)
        return {};
    jet::Row row = db_.read(kTests, *id);
    // The bytes are moved out of the local row rather than copied.
    if (auto* b = std::get_if<jet::Bytes>(&row[*db_.table(kTests).columnIndex("chartdata")]))
        return std::move(*b);
    return {};
}

TestLibrary::CleanUp TestLibrary::removeTestsWithoutSamples() {
    const std::size_t sidColumn = *db_.table(kSamples).columnIndex("sid");
    std::set<std::int32_t> withSamples;
    // Collects every sid that has at least one sample row.
    db_.scan(kSamples, [&](jet::RowId, const jet::Row& r) {
        if (const auto sid = longOf(r[sidColumn]))
            withSamples.insert(*sid);
        return true;
    });
    const Columns c(db_.table(kTests));
    struct Candidate {
        jet::RowId id;
        std::optional<std::int32_t> sid;
        std::string name;
    };
    std::vector<Candidate> candidates;
    db_.scan(kTests, [&](jet::RowId id, const jet::Row& r) {
        const auto sid = longOf(r[c.sid]);
        // A test row without a readable sid also becomes a candidate, but it is skipped below and
        // never deleted.
        if (!sid || !withSamples.contains(*sid))
            candidates.push_back({id, sid, textOf(r[c.csmc])});
        return true;
    });
    CleanUp result;
    // With no candidates the file is not checked at all.
    if (candidates.empty())
        return result;

    // A damaged row can look sample-less (a flipped bit in its sid): nothing is deleted unless the whole
    // file checks out, and then only rows the indexes agree are without samples.
    const jet::CheckReport report = db_.check();
    if (!report.ok()) {
        // Only the first problem is reported, and nothing is deleted.
        result.damage = report.problems.front();
        return result;
    }
    std::vector<jet::RowId> doomed;
    for (const Candidate& candidate : candidates) {
        if (!candidate.sid)
            continue;
        const auto byKey = db_.findByIndex(kTests, "PrimaryKey", {*candidate.sid});
        // The sid must lead through the PrimaryKey index to exactly this row, and the samples'
        // index must find no row for it. This confirms the scan's verdict by a second path before
        // deletion.
        if (byKey.size() != 1 || byKey.front().first != candidate.id)
            continue;
        if (!db_.findByIndex(kSamples, "PrimaryKey", {*candidate.sid}).empty())
            continue;
        doomed.push_back(candidate.id);
        result.removed.push_back(candidate.name);
    }
    if (!doomed.empty())
        db_.remove(kTests, doomed); // one operation: all of them or none
    return result;
}

} // namespace fenmark
