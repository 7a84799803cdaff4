/*
 * Checks TestLibrary on a library file made from the Jet template. It covers adding tests and
 * samples, reading samples back in X order (plain and in batches with progress), saving a summary,
 * deleting, and the clean-up that removes tests without samples. Each test makes its own TempDir,
 * creates the template file there and opens TestLibrary on it, so no state passes between tests.
 * Damaged libraries come from the folder named by HOSTILE_FINDINGS and are copied into the TempDir
 * first, so a read-write open never touches the originals.
 */
#include "fenmark/test_library.h"
#include "jet/fenmark_template.h"
#include "suite/testing/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

using namespace fenmark;
using suite::testing::TempDir;

namespace {

// Builds a NewTestRow with fixed values in every field the tests read back, and only the name
// varies. Callers overwrite single fields such as tsms, sd or sddw before calling addTest.
NewTestRow newTest(const std::string& name) {
    NewTestRow row;
    row.csmc = name;
    row.cspc = "B1";
    row.ms = "desc";
    // AddsTestsSamplesAndSummaries reads this time back through toIso, so the civil fields here
    // and the ISO string there must change together.
    row.cssj = jet::DateTime::fromCivil(2026, 3, 4, 10, 20, 30);
    row.xh = "GS1-500";
    row.dw = "N";
    row.tsms = "force/time";
    row.sx = 45;
    row.xx = 10;
    row.zljsd = 9.8;
    // Read back as *t->xsws == 2 after saveSummary, which shows that fields set at add time
    // survive a summary save.
    row.xsws = 2;
    return row;
}

// A damaged library met in the field, copied so the test may write to it.
std::filesystem::path finding(const TempDir& dir, const std::string& name) {
    // getenv returns null when the variable is unset. EXPECT_NE only records the failure, so the
    // code goes on with "." as the folder, and copy_file then throws if the file is not there.
    const char* folder = std::getenv("HOSTILE_FINDINGS");
    EXPECT_NE(folder, nullptr) << "HOSTILE_FINDINGS must name the folder of damaged files";
    // copy_file without options throws if the target already exists. Each test uses a fresh
    // TempDir, so this never happens here.
    std::filesystem::copy_file(std::filesystem::path(folder ? folder : ".") / name, dir / name);
    // copy_file carries over the source's permission bits, which may be read-only. Adding
    // owner_write lets the ReadWrite open in CleanUpLeavesADamagedLibraryAlone succeed.
    std::filesystem::permissions(dir / name, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return dir / name;
}

// Reads the whole file in binary mode so the before/after comparison sees every byte. A file that
// cannot be opened gives an empty string.
std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(TestLibrary, AddsTestsSamplesAndSummaries) {
    TempDir dir;
    jet::createFenmarkTemplate(dir / "lib.rmd");
    TestLibrary lib(dir / "lib.rmd");
    EXPECT_TRUE(lib.tests().empty());

    NewTestRow displace = newTest("t1");
    displace.tsms = "force/displace";
    displace.sd = 12.5;
    displace.sddw = "mm/s";
    // sids are given out from 1 in the order tests are added: t1 gets 1 and t2 gets 2.
    const std::int32_t sid = lib.addTest(displace);
    EXPECT_EQ(sid, 1);
    const std::int32_t sid2 = lib.addTest(newTest("t2"));
    EXPECT_EQ(sid2, 2);

    // The samples are given out of X order. Sorted by cstm they are 0.1→1.5, 0.2→0, 0.3→-2.25, so
    // index 1 has cstm 0.2 and index 2 has cssj -2.25.
    lib.addSamples(sid, {{0.1, 1.5}, {0.3, -2.25}, {0.2, 0}});
    const auto samples = lib.samples(sid);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_DOUBLE_EQ(samples[1].cstm, 0.2) << "in X order";
    EXPECT_DOUBLE_EQ(samples[2].cssj, -2.25);
    EXPECT_TRUE(lib.samples(sid2).empty());

    // A repeated X of the same test breaks the key: nothing of that batch is written.
    EXPECT_THROW(lib.addSamples(sid, {{0.5, 1}, {0.1, 9}}), jet::Error);
    // The count stays 3 although {0.5, 1} clashes with nothing, so a batch is written whole or not
    // at all.
    EXPECT_EQ(lib.samples(sid).size(), 3u);

    // The read-back below picks out ymin -2.25, fz -2.25, wy "3.75", tsdw "(N)" and the chart
    // bytes 'a','b' from this aggregate.
    lib.saveSummary(sid, {1.5, -2.25, -2.25, "3.75", "mm", "(N)", {'a', 'b'}});
    const auto t = lib.test(sid);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->csmc, "t1");
    EXPECT_EQ(t->cspc, "B1");
    EXPECT_EQ(t->tsms, "force/displace");
    EXPECT_DOUBLE_EQ(*t->sd, 12.5);
    EXPECT_EQ(t->sddw, "mm/s");
    EXPECT_FALSE(t->jmj);
    EXPECT_DOUBLE_EQ(*t->ymin, -2.25);
    EXPECT_DOUBLE_EQ(*t->fz, -2.25);
    EXPECT_EQ(t->wy, "3.75");
    EXPECT_EQ(t->tsdw, "(N)");
    // xsws, tsms, sd and the test time were set by addTest, and they must still read back after
    // saveSummary.
    EXPECT_EQ(*t->xsws, 2);
    EXPECT_EQ(t->cssj->toIso(), "2026-03-04T10:20:30");
    EXPECT_EQ(lib.chartdata(sid), (jet::Bytes{'a', 'b'}));
}

// A long test is read in batches: the caller hears of the rows found before the first one is read,
// then of every batch, and last of all rows; the samples are those of a read without progress.
TEST(TestLibrary, ReadsALongTestInBatchesWithProgress) {
    TempDir dir;
    jet::createFenmarkTemplate(dir / "lib.rmd");
    TestLibrary lib(dir / "lib.rmd");
    const std::int32_t sid = lib.addTest(newTest("long")), empty = lib.addTest(newTest("empty"));
    // Two full batches and a last one of 123 rows. Progress is expected at 0 before the first
    // read, then at kSamplesPerStep, at 2*kSamplesPerStep and at kRows.
    constexpr std::size_t kRows = 2 * TestLibrary::kSamplesPerStep + 123;
    std::vector<Sample> written(kRows);
    for (std::size_t i = 0; i < kRows; ++i)
        written[i] = {double(i + 1) / 100, double(i % 37) - 18.5};
    lib.addSamples(sid, written);
    // A third test with its own samples checks that a read by sid never picks up another test's
    // rows, in any batch.
    lib.addSamples(lib.addTest(newTest("other")), {{0.5, 1}, {0.7, 2}});

    const struct {
        std::int32_t sid;
        std::size_t rows;
        std::vector<std::size_t> told;
    } cases[] = {
        {sid, kRows, {0, TestLibrary::kSamplesPerStep, 2 * TestLibrary::kSamplesPerStep, kRows}},
        {empty, 0, {0, 0}},
    };
    for (const auto& c : cases) {
        std::vector<std::size_t> told;
        // The callback gets the rows read so far and the total found. The total must be the same
        // on every call, including the first call at 0.
        const auto samples = lib.samples(c.sid, [&](std::size_t read, std::size_t rows) {
            EXPECT_EQ(rows, c.rows);
            told.push_back(read);
        });
        EXPECT_EQ(told, c.told) << "sid " << c.sid;
        // The batched read is compared with ASSERT_EQ against a read without a callback, so the
        // two must give bit-identical values, not just close ones.
        const auto plain = lib.samples(c.sid);
        ASSERT_EQ(samples.size(), c.rows);
        ASSERT_EQ(plain.size(), c.rows);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            ASSERT_EQ(samples[i].cstm, plain[i].cstm) << i;
            ASSERT_EQ(samples[i].cssj, plain[i].cssj) << i;
            ASSERT_DOUBLE_EQ(samples[i].cstm, written[i].cstm) << i;
            ASSERT_DOUBLE_EQ(samples[i].cssj, written[i].cssj) << i;
        }
    }
}

TEST(TestLibrary, DeletesAndCleansUp) {
    TempDir dir;
    jet::createFenmarkTemplate(dir / "lib.rmd");
    {
        TestLibrary lib(dir / "lib.rmd");
        const auto a = lib.addTest(newTest("with samples"));
        const auto b = lib.addTest(newTest("empty"));
        const auto c = lib.addTest(newTest("deleted"));
        lib.addSamples(a, {{0.1, 1}});
        lib.addSamples(c, {{0.1, 1}, {0.2, 2}});
        // Deleting c also removes its two samples, which leaves only a's one sample in the file.
        lib.deleteTest(c);
        EXPECT_EQ(lib.sampleCount(), 1u) << "the samples go with the test";
        // removed lists the csmc names of the tests taken out. b, named "empty", is the only test
        // left with no samples.
        EXPECT_EQ(lib.removeTestsWithoutSamples().removed, std::vector<std::string>{"empty"});
        ASSERT_EQ(lib.tests().size(), 1u);
        EXPECT_EQ(lib.tests()[0].csmc, "with samples");
        // test() gives an empty result for a sid that no longer exists.
        EXPECT_FALSE(lib.test(b));
    }
    // lib has gone out of scope at the brace above. Reopening shows that the delete and the
    // clean-up were stored, and that a second clean-up finds nothing left to remove.
    TestLibrary again(dir / "lib.rmd");
    EXPECT_EQ(again.tests().size(), 1u);
    EXPECT_TRUE(again.removeTestsWithoutSamples().removed.empty());
}

TEST(TestLibrary, RefusesFilesThatAreNoTestLibrary) {
    TempDir dir;
    // 8192 bytes of 'x' is not a database at all. The missing path and the new empty Jet database
    // (with none of the library's tables) are the other two refusals, and all three throw from the
    // constructor.
    dir.writeFile("text.rmd", std::string(8192, 'x'));
    EXPECT_THROW(TestLibrary(dir / "text.rmd"), jet::Error);
    EXPECT_THROW(TestLibrary(dir / "missing.rmd"), jet::Error);
    jet::Database::create(dir / "empty.mdb");
    EXPECT_THROW(TestLibrary(dir / "empty.mdb"), jet::Error);
}

// One renamed column ("sid" -> "sie" in tcssj) is refused at open with the column named, not met later.
TEST(TestLibrary, MissingColumnsAreNamedAtOpen) {
    TempDir dir;
    const auto file = finding(dir, "column-renamed.rmd");
    try {
        TestLibrary lib(file);
        ADD_FAILURE() << "opened a library whose sample table has no sid";
    } catch (const jet::Error& e) {
        // The message is matched as a substring, so this exact wording, with the missing column
        // named, must stay.
        EXPECT_NE(std::string(e.what()).find("tcssj lacks the columns: sid"), std::string::npos) << e.what();
    }
}

// A flipped bit in a test's sid makes the test look sample-less; the clean-up must not take it for one.
TEST(TestLibrary, CleanUpLeavesADamagedLibraryAlone) {
    TempDir dir;
    const auto file = finding(dir, "sid-flip.rmd");
    const std::string before = bytesOf(file);
    {
        // The file is opened with ReadWrite on purpose, so the byte check below shows that nothing
        // is written even where writing is allowed.
        TestLibrary lib(file, jet::Database::Access::ReadWrite);
        std::vector<std::string> names;
        for (const auto& t : lib.tests())
            names.push_back(t.csmc);
        ASSERT_NE(std::find(names.begin(), names.end(), "Cable tie"), names.end());
        const TestLibrary::CleanUp cleanUp = lib.removeTestsWithoutSamples();
        EXPECT_TRUE(cleanUp.removed.empty());
        // Damage was found and nothing was removed: when damage is reported, the clean-up leaves
        // every test in place.
        EXPECT_FALSE(cleanUp.damage.empty());
    }
    // The comparison runs after lib is destroyed at the closing brace, so it also catches anything
    // written when the library closes.
    EXPECT_EQ(bytesOf(file), before) << "nothing written into the damaged library";
}
