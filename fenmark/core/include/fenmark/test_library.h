#pragma once

#include "fenmark/sample.h"
#include "jet/database.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fenmark {

// One row of tcslist, the tests of a library.
struct TestRecord {
    std::int32_t sid = 0;
    std::string csmc, cspc;            // name, batch
    std::optional<jet::DateTime> cssj; // creation time
    std::string dw;                    // gauge unit
    std::optional<double> sx, xx;      // limits
    std::string ms;                    // description
    std::optional<double> ymax, ymin;
    std::string xh;                   // gauge model
    std::optional<std::int32_t> xsws; // gauge decimals
    std::optional<double> zljsd;      // gravitational acceleration
    std::string tsms;                 // graphic mode name
    std::optional<double> jmj;        // area as entered (pressure mode)
    std::string jmjdw;
    std::optional<double> sd; // speed as entered (displacement mode)
    std::string sddw;
    std::string wy, wydw;     // largest displacement and its unit
    std::optional<double> fz; // peak
    std::string tsdw;         // graphic unit
    bool hasChartdata = false;
};

// The settings a new test row starts with.
struct NewTestRow {
    std::string csmc, cspc, ms;
    jet::DateTime cssj;
    std::string xh, dw, tsms;
    double sx = 0, xx = 0, zljsd = 0;
    std::int32_t xsws = 0;
    std::optional<double> sd; // displacement mode
    std::string sddw;
    std::optional<double> jmj; // pressure mode
    std::string jmjdw;
};

// What "Save" writes into the test's row.
struct TestSummary {
    double ymax = 0, ymin = 0, fz = 0;
    std::optional<std::string> wy, wydw; // displacement mode only
    std::string tsdw;
    jet::Bytes chartdata;
};

// A test library (.rmd): the program's queries over tcslist and tcssj, as calls on the engine. Errors
// come as jet::Error with the engine's text.
class TestLibrary {
public:
    // Opens an existing library; throws jet::Error when the file is no usable Jet database or lacks the
    // two tables, or (ErrorKind::InUse, naming the holder) when another process is writing it.
    explicit TestLibrary(const std::filesystem::path& file,
                         jet::Database::Access access = jet::Database::Access::ReadWrite);

    const std::filesystem::path& path() const { return db_.path(); }

    // select * from tcslist
    std::vector<TestRecord> tests() const;
    std::optional<TestRecord> test(std::int32_t sid) const;
    // Told while a test's samples are read: first with 0 as soon as the number of rows is known, then
    // every kSamplesPerStep rows, and last with the number of rows.
    using ReadProgress = std::function<void(std::size_t read, std::size_t rows)>;
    static constexpr std::size_t kSamplesPerStep = 20000;

    // select * from tcssj where sid=... order by cstm
    std::vector<Sample> samples(std::int32_t sid, const ReadProgress& progress = {}) const;
    std::uint32_t sampleCount() const;

    // Appends a tcslist row and returns its sid.
    std::int32_t addTest(const NewTestRow& row);
    // Removes only the test's row (a new test cancelled before its samples were written).
    void removeTestRow(std::int32_t sid);
    // delete from tcssj where sid=..., then the test's row.
    void deleteTest(std::int32_t sid);
    // Writes a recording's samples in one batch: all or none.
    void addSamples(std::int32_t sid, const std::vector<Sample>& samples);
    void saveSummary(std::int32_t sid, const TestSummary& summary);
    jet::Bytes chartdata(std::int32_t sid) const;
    // What the clean-up at close did: the names of the tests it removed, or why it removed nothing.
    struct CleanUp {
        std::vector<std::string> removed;
        std::string damage; // the library's first problem when it does not check out
    };
    // delete from tcslist where sid not in (select distinct sid from tcssj), but only on a library that
    // checks out and only rows whose key the indexes confirm: a damaged row is never taken for an empty
    // one.
    CleanUp removeTestsWithoutSamples();

private:
    std::optional<jet::RowId> rowOf(std::int32_t sid) const;

    jet::Database db_;
};

} // namespace fenmark
