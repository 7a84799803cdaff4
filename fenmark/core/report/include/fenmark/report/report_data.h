#pragma once

#include "fenmark/test_library.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

namespace fenmark {

// The records a report reads: the rows of the query a report action opens, as calls on the test
// library. A test report has one record per sample carrying every column of the test and of the
// sample (tcslist joined with tcssj by sid, in cstm order); a chart print has the test's one record.
class ReportData {
public:
    ReportData() = default;

    // tcslist, tcssj where tcssj.sid = tcslist.sid and tcssj.sid = sid, order by cstm.
    static ReportData testReport(const TestLibrary& library, std::int32_t sid);
    // The same join over every test of the library, order by cstm.
    static ReportData allTests(const TestLibrary& library);
    // tcslist where tcslist.sid = sid: one record, or none (sid 0 when the library is empty). The
    // test's number of samples is counted in the library unless the caller already holds it.
    static ReportData chartPrint(const TestLibrary& library, std::int32_t sid,
                                 std::optional<std::size_t> knownSampleCount = std::nullopt);
    // Records built in memory (tests and the benchmark).
    static ReportData fromTest(const TestRecord& test, const std::vector<Sample>& samples);

    int count() const;
    // The number of samples of the test a record belongs to.
    std::size_t sampleCount(int record) const;
    // The records carry the tcssj columns (a test report), not only tcslist (a chart print).
    bool hasSampleColumns() const { return withSamples_; }
    // A column index of the tcssj part of the select list.
    bool isSampleColumn(int column) const;
    // "tcslist.csmc", ... in the order of the select list.
    QStringList columns() const;
    // The column a field reference names: "table.column", or a bare column name, which means its
    // first occurrence in the select list (so [cssj] is the test's time, [tcssj.cssj] the sample's Y).
    // Letter case is ignored. Nothing for an unknown name.
    std::optional<int> column(const QString& reference) const;
    // The value of a column in a record: QString, double, int, QDateTime or null.
    QVariant value(int record, int column) const;

private:
    std::vector<TestRecord> tests_;
    std::vector<std::size_t> sampleCounts_; // per test
    struct Row {
        std::size_t test = 0;
        Sample sample;
    };
    std::vector<Row> rows_; // with samples: one per record
    bool withSamples_ = false;
};

} // namespace fenmark
