/*
 * Builds a report's records from the test library and serves their values by column index. The
 * index space is the tcslist names in kTestColumns order, followed by the tcssj names when the
 * data carries samples. column() maps a reference into that space, and value() maps a record and
 * an index back to a QVariant, using testValue for the test part. Records are sample rows, each
 * pointing at its test by index, or, for a chart print, the tests themselves; count, sampleCount
 * and value switch on withSamples_.
 */
#include "fenmark/report/report_data.h"

#include <algorithm>

#include <QDateTime>
#include <QTimeZone>

namespace fenmark {
namespace {

// The columns of tcslist in table order, then those of tcssj.
const char* const kTestColumns[] = {"csmc", "cspc", "cssj",      "dw",   "sx",    "xx",   "ms",  "ymax",
                                    "ymin", "xh",   "sid",       "xsws", "zljsd", "tsms", "jmj", "jmjdw",
                                    "sd",   "sddw", "chartdata", "wy",   "wydw",  "fz",   "tsdw"};
const char* const kSampleColumns[] = {"cstm", "cssj", "fz", "sid"};
// A name's position in kTestColumns is its case in testValue, so the two must change together.
// Sample columns follow the test columns: tcssj.cstm is index 23 and tcssj.sid is index 26.
constexpr int kTestColumnCount = int(std::size(kTestColumns));
constexpr int kSampleColumnCount = int(std::size(kSampleColumns));

// An absent value becomes a null variant, which formatValue prints as empty text.
QVariant number(const std::optional<double>& v) {
    return v ? QVariant(*v) : QVariant();
}
QVariant text(const std::string& s) {
    return QString::fromStdString(s);
}

QVariant testValue(const TestRecord& t, int column) {
    switch (column) {
    case 0:
        return text(t.csmc);
    case 1:
        return text(t.cspc);
    // Rebuilds the test time from its civil fields; the fractional second becomes milliseconds,
    // truncated, so 12.5 s gives 12 s and 500 ms.
    case 2: {
        if (!t.cssj)
            return {};
        const auto c = t.cssj->toCivil();
        const int whole = int(c.second);
        return QDateTime(QDate(c.year, c.month, c.day),
                         QTime(c.hour, c.minute, whole, int((c.second - whole) * 1000)));
    }
    case 3:
        return text(t.dw);
    case 4:
        return number(t.sx);
    case 5:
        return number(t.xx);
    case 6:
        return text(t.ms);
    case 7:
        return number(t.ymax);
    case 8:
        return number(t.ymin);
    case 9:
        return text(t.xh);
    case 10:
        return t.sid;
    case 11:
        return t.xsws ? QVariant(*t.xsws) : QVariant();
    case 12:
        return number(t.zljsd);
    case 13:
        return text(t.tsms);
    case 14:
        return number(t.jmj);
    case 15:
        return text(t.jmjdw);
    case 16:
        return number(t.sd);
    case 17:
        return text(t.sddw);
    case 18:
        return {}; // the stored curve is a block of bytes, not something to print as text
    case 19:
        return text(t.wy);
    case 20:
        return text(t.wydw);
    case 21:
        return number(t.fz);
    case 22:
        return text(t.tsdw);
    default:
        return {};
    }
}

} // namespace

// An unknown sid leaves no test and no rows, so the report has no records but still offers the
// tcssj columns. The sample count is taken before sorting. stable_sort keeps the library's order
// among samples with equal cstm.
ReportData ReportData::testReport(const TestLibrary& library, std::int32_t sid) {
    ReportData data;
    data.withSamples_ = true;
    if (auto test = library.test(sid)) {
        data.tests_.push_back(std::move(*test));
        for (const Sample& s : library.samples(sid))
            data.rows_.push_back({0, s});
        data.sampleCounts_.push_back(data.rows_.size());
        std::stable_sort(data.rows_.begin(), data.rows_.end(),
                         [](const Row& a, const Row& b) { return a.sample.cstm < b.sample.cstm; });
    }
    return data;
}

// Rows of all tests are merged and sorted together by cstm, so samples of different tests
// interleave. Each row keeps its test's index in tests_, which sampleCount and value follow.
ReportData ReportData::allTests(const TestLibrary& library) {
    ReportData data;
    data.withSamples_ = true;
    data.tests_ = library.tests();
    for (std::size_t i = 0; i < data.tests_.size(); ++i) {
        const std::vector<Sample> samples = library.samples(data.tests_[i].sid);
        for (const Sample& s : samples)
            data.rows_.push_back({i, s});
        data.sampleCounts_.push_back(samples.size());
    }
    std::stable_sort(data.rows_.begin(), data.rows_.end(),
                     [](const Row& a, const Row& b) { return a.sample.cstm < b.sample.cstm; });
    return data;
}

// A chart print has no sample rows: its one record is the test itself. Passing knownSampleCount
// avoids reading every sample just to count them.
ReportData ReportData::chartPrint(const TestLibrary& library, std::int32_t sid,
                                  std::optional<std::size_t> knownSampleCount) {
    ReportData data;
    if (auto test = library.test(sid)) {
        data.tests_.push_back(std::move(*test));
        data.sampleCounts_.push_back(knownSampleCount ? *knownSampleCount : library.samples(sid).size());
    }
    return data;
}

// The rows keep the order of the given samples; nothing is sorted here.
ReportData ReportData::fromTest(const TestRecord& test, const std::vector<Sample>& samples) {
    ReportData data;
    data.withSamples_ = true;
    data.tests_.push_back(test);
    data.sampleCounts_.push_back(samples.size());
    data.rows_.reserve(samples.size());
    for (const Sample& s : samples)
        data.rows_.push_back({0, s});
    return data;
}

int ReportData::count() const {
    return withSamples_ ? int(rows_.size()) : int(tests_.size());
}

// Maps the record to its test: the row's test index with samples, or the record itself without
// them. A record out of range counts 0.
std::size_t ReportData::sampleCount(int record) const {
    if (record < 0 || record >= count())
        return 0;
    const std::size_t test = withSamples_ ? rows_[std::size_t(record)].test : std::size_t(record);
    return test < sampleCounts_.size() ? sampleCounts_[test] : 0;
}

bool ReportData::isSampleColumn(int column) const {
    return withSamples_ && column >= kTestColumnCount && column < kTestColumnCount + kSampleColumnCount;
}

QStringList ReportData::columns() const {
    QStringList names;
    for (const char* c : kTestColumns)
        names << QStringLiteral("tcslist.") + QLatin1String(c);
    if (withSamples_)
        for (const char* c : kSampleColumns)
            names << QStringLiteral("tcssj.") + QLatin1String(c);
    return names;
}

// Splits at the first dot. Without a table, both lists are searched with tcslist first, so a bare
// "fz" is index 21 while "tcssj.fz" is 25. An unrecognised table, or a tcssj name in data without
// samples, gives nothing.
std::optional<int> ReportData::column(const QString& reference) const {
    const QString ref = reference.trimmed();
    const qsizetype dot = ref.indexOf(u'.');
    const QString table = dot < 0 ? QString() : ref.left(dot);
    const QString name = dot < 0 ? ref : ref.mid(dot + 1);
    const bool anyTable = table.isEmpty();
    if (anyTable || table.compare(u"tcslist", Qt::CaseInsensitive) == 0)
        for (int i = 0; i < kTestColumnCount; ++i)
            if (name.compare(QLatin1String(kTestColumns[i]), Qt::CaseInsensitive) == 0)
                return i;
    if (withSamples_ && (anyTable || table.compare(u"tcssj", Qt::CaseInsensitive) == 0))
        for (int i = 0; i < kSampleColumnCount; ++i)
            if (name.compare(QLatin1String(kSampleColumns[i]), Qt::CaseInsensitive) == 0)
                return kTestColumnCount + i;
    return std::nullopt;
}

// Records or columns out of range give null. In chart-print data, every index past the test
// columns reaches testValue's default and is null too.
QVariant ReportData::value(int record, int column) const {
    if (record < 0 || record >= count() || column < 0)
        return {};
    if (!withSamples_)
        return testValue(tests_[std::size_t(record)], column);
    const Row& row = rows_[std::size_t(record)];
    if (column < kTestColumnCount)
        return testValue(tests_[row.test], column);
    switch (column - kTestColumnCount) {
    case 0:
        return row.sample.cstm;
    case 1:
        return row.sample.cssj;
    case 2:
        return {}; // tcssj.fz is never written
    case 3:
        // tcssj.sid is read from the row's test, not from the sample.
        return tests_[row.test].sid;
    default:
        return {};
    }
}

} // namespace fenmark
