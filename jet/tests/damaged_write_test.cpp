// Writes into damaged files are refused before anything is written, and a write cut short is rolled back
// on request.
#include "format.h"
#include "jet/fenmark_template.h"
#include "test_support.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <map>

#include <gtest/gtest.h>
#include <suite/testing/temp_dir.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace jettest;
namespace fmt = jet::detail;

namespace {

// Time k*0.001, value k, a null third column and the given sid.
jet::Row sample(std::int32_t sid, int k) {
    return {
        jet::Decimal::fromDouble(k * 0.001, 12).value(), jet::Decimal::fromDouble(k, 12).value(), {}, sid};
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Little-endian: the bytes 01 02 03 04 read as 0x04030201. set32 writes in the same order.
std::uint32_t get32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}
void set32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}
// Byte offset where a page starts: page 3 starts at 3 * kPageSize.
std::size_t pageAt(std::uint32_t page) {
    return std::size_t(page) * fmt::kPageSize;
}

// The pages of a test library whose tcssj holds rows: found by their types and owners.
struct Layout {
    std::uint32_t samplesDefinition = 0; // tcssj's table definition page
    // tcssj's data pages, in file order.
    std::vector<std::uint32_t> samplePages;
    // Index leaf pages owned by tcssj's definition.
    std::vector<std::uint32_t> indexLeaves;
};

// Sums the row counts of the data pages of each owner and takes the owner with the most rows as
// tcssj, skipping the long-value marker. Because the comparison is strict, the lowest owner number
// wins a tie.
Layout layoutOf(const std::string& bytes) {
    std::map<std::uint32_t, std::vector<std::uint32_t>> dataPagesByOwner;
    std::map<std::uint32_t, unsigned> rowsByOwner;
    Layout l;
    // Only whole pages are scanned; a trailing partial page is ignored.
    for (std::uint32_t p = 0; p < bytes.size() / fmt::kPageSize; ++p) {
        const std::size_t at = pageAt(p);
        if (bytes[at] == char(fmt::PageType::Data)) {
            const std::uint32_t owner = get32(bytes, at + fmt::data_page::owner);
            dataPagesByOwner[owner].push_back(p);
            rowsByOwner[owner] += std::uint8_t(bytes[at + fmt::data_page::rowCount]);
        }
    }
    unsigned most = 0;
    for (const auto& [owner, rows] : rowsByOwner)
        if (rows > most && owner != fmt::data_page::lvalMarker)
            most = rows, l.samplesDefinition = owner;
    // If no owner qualified, samplesDefinition stays 0 and operator[] yields an empty list.
    l.samplePages = dataPagesByOwner[l.samplesDefinition];
    for (std::uint32_t p = 0; p < bytes.size() / fmt::kPageSize; ++p)
        if (bytes[pageAt(p)] == char(fmt::PageType::IndexLeaf) &&
            get32(bytes, pageAt(p) + fmt::index_page::owner) == l.samplesDefinition)
            l.indexLeaves.push_back(p);
    return l;
}

} // namespace

TEST(JetDamagedWrites, WriteIntoADamagedTableIsRefusedAndTheFileLeftAsItWas) {
    suite::testing::TempDir dir;
    const auto sound = dir / "sound.rmd";
    jet::createFenmarkTemplate(sound);
    {
        jet::Database db = jet::Database::open(sound);
        std::vector<jet::Row> rows;
        // Enough rows for at least two data pages and an index leaf, as the assertions below
        // require.
        for (int k = 0; k < 3000; ++k)
            rows.push_back(sample(1, k));
        db.insert("tcssj", rows);
    }
    const std::string base = fileBytes(sound);
    const Layout l = layoutOf(base);
    ASSERT_GE(l.samplePages.size(), 2u);
    ASSERT_FALSE(l.indexLeaves.empty());
    const std::size_t tdef = pageAt(l.samplesDefinition);
    const std::size_t firstData = pageAt(l.samplePages.front());

    // Each case damages one structure in a copy of the sound bytes. The check must see the damage,
    // a write must be refused as Corrupt, and the file must stay byte for byte as it was.
    const struct {
        const char* damage;
        std::function<void(std::string&)> apply;
    } cases[] = {
        {"row count of the definition",
         [&](std::string& b) {
             // One more than the 3000 rows the pages hold: the mismatch that jettool must report
             // further down.
             set32(b, tdef + fmt::tdef::rowCount, get32(b, tdef + fmt::tdef::rowCount) + 1);
         }},
        {"usage map pointer of the definition",
         [&](std::string& b) { b[tdef + fmt::tdef::usedPages] = char(0x7F); }},
        {"data page handed to the catalog",
         [&](std::string& b) { set32(b, firstData + fmt::data_page::owner, fmt::kCatalogPage); }},
        {"row offset past the page",
         [&](std::string& b) { b[firstData + fmt::data_page::rowOffsets + 1] = 0x1F; }},
        {"rows cut from a data page", [&](std::string& b) { b[firstData + fmt::data_page::rowCount] = 3; }},
        {"index leaf turned into a data page",
         [&](std::string& b) { b[pageAt(l.indexLeaves.back())] = char(fmt::PageType::Data); }},
        {"every page marked free in the page map",
         [&](std::string& b) {
             // Finds the first row of the global map page through its offset with the flag bits
             // masked off, then sets every byte past the inline bits to all ones.
             const std::size_t map = pageAt(fmt::kGlobalMapPage);
             const std::size_t row =
                 map + (get32(b, map + fmt::data_page::rowOffsets) & fmt::data_page::rowOffsetMask);
             for (std::size_t i = fmt::usage_map::inlineBits; i < fmt::usage_map::rowSize; ++i)
                 b[row + i] = char(0xFF);
         }},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy, so the damage does not pile up. writeBytes truncates
        // the single damaged.rmd that all the cases share.
        std::string damaged = base;
        c.apply(damaged);
        const auto file = dir / "damaged.rmd";
        writeBytes(file, damaged);
        try {
            // The read-only check comes first, then a writable open and insert. Reaching
            // ADD_FAILURE means the write went through. A throw from either step lands in the
            // catch, where it must be Corrupt and carry the refusal text.
            EXPECT_FALSE(jet::Database::open(file, jet::Database::Access::ReadOnly).check().ok())
                << c.damage << ": the damage is not one check sees";
            jet::Database db = jet::Database::open(file);
            db.insert("tcssj", sample(2, 0));
            ADD_FAILURE() << c.damage << ": written into";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.kind(), jet::ErrorKind::Corrupt) << c.damage << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("is damaged, nothing was written"), std::string::npos)
                << c.damage << ": " << e.what();
        }
        // Compared even after a refusal: the refusal must come before any byte is written.
        EXPECT_EQ(fileBytes(file), damaged) << c.damage;
    }

    // jettool says so too, and the sound file still takes the write.
    std::string damaged = base;
    // Reuses the row-count case, so jettool must name 3001 against 3000.
    cases[0].apply(damaged);
    writeBytes(dir / "damaged.rmd", damaged);
    // One row with sid 2, which has no key clash with the 3000 rows of sid 1.
    dir.writeFile("more.csv", "sid,cstm,cssj\n2,1,1\n");
    int status = 0;
    const std::string said = run(quote(env("JETTOOL")) + " import " + quote((dir / "damaged.rmd").string()) +
                                     " tcssj < " + quote((dir / "more.csv").string()) + " 2>&1",
                                 &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(said.find("the definition counts 3001 rows, its pages hold 3000"), std::string::npos) << said;
    EXPECT_EQ(run(quote(env("JETTOOL")) + " import " + quote(sound.string()) + " tcssj < " +
                  quote((dir / "more.csv").string()) + " 2>&1"),
              "jettool: 1 rows imported into tcssj\n");
}

// A library from the field: one row's sid changed from 1 to 5 while its primary key entry still says 1.
// A new row (whose counter gives it sid 5) or any other write would bury the damage under a second key 5.
TEST(JetDamagedWrites, AnIndexWhoseKeysDisagreeWithTheRowsIsNotWrittenInto) {
    suite::testing::TempDir dir;
    const auto file = dir / "sid-dup.rmd";
    std::filesystem::copy_file(env("HOSTILE_FINDINGS") + "/sid-dup.rmd", file);
    try {
        jet::Database db = jet::Database::open(file);
        // A row with one null per column of tcslist, enough to reach the check before writing.
        db.insert("tcslist", jet::Row(db.table("tcslist").columns.size()));
        ADD_FAILURE() << "a row added to a table whose index disagrees with its rows";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), jet::ErrorKind::Corrupt) << e.what();
        EXPECT_NE(std::string(e.what()).find("index PrimaryKey: the entry 7f80000001 -> 22:0 differs"),
                  std::string::npos)
            << e.what();
    }
    // tcssj has no index and its rows are sound: samples still go in; tcslist was left as it was.
    {
        jet::Database db = jet::Database::open(file);
        EXPECT_NO_THROW(db.insert("tcssj", sample(5, 0)));
        // The refused insert left tcslist's four rows as they were.
        EXPECT_EQ(db.rowCount("tcslist"), 4u);
    }

    const auto copy = dir / "copy.rmd";
    std::filesystem::copy_file(env("HOSTILE_FINDINGS") + "/sid-dup.rmd", copy);
    const std::string before = fileBytes(copy);
    dir.writeFile("test.csv", "csmc\nNew test\n");
    int status = 0;
    const std::string said = run(quote(env("JETTOOL")) + " import " + quote(copy.string()) + " tcslist < " +
                                     quote((dir / "test.csv").string()) + " 2>&1",
                                 &status);
    EXPECT_NE(status, 0) << said;
    EXPECT_NE(said.find("is damaged, nothing was written"), std::string::npos) << said;
    EXPECT_EQ(fileBytes(copy), before);
}

TEST(JetDamagedWrites, RecoverRollsBackAWriteCutShort) {
    suite::testing::TempDir dir;
    const auto file = dir / "lib.rmd";
    jet::createFenmarkTemplate(file);
    {
        jet::Database db = jet::Database::open(file);
        db.insert("tcssj", sample(1, 0));
    }
    const std::string before = fileBytes(file);
    // A writer dies in the middle of a batch large enough that its pages have reached the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        jet::Database db = jet::Database::open(file);
        int k = 0;
        // Each call fills one row and asks for more. The 200000th call kills the process with
        // SIGKILL, so nothing in the child can finish the batch or clean up.
        db.insertFrom("tcssj", [&](jet::Row& row) {
            if (++k == 200000)
                ::raise(SIGKILL);
            row = sample(2, k);
            return true;
        });
        // Reached only if the kill did not happen. _exit skips the test framework's exit handlers
        // in the child.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The journal left behind and the changed bytes show that the killed write reached the file
    // unfinished.
    ASSERT_TRUE(std::filesystem::exists(file.string() + "-journal"));
    ASSERT_NE(fileBytes(file), before) << "the batch reached the file";

    const std::string tool = quote(env("JETTOOL"));
    const std::string said = run(tool + " check " + quote(file.string()) + " 2>&1", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(said.find("has an unfinished write; roll it back with \"jettool recover "), std::string::npos)
        << said;
    const std::string recovered = run(tool + " recover " + quote(file.string()) + " 2>&1");
    EXPECT_NE(recovered.find("rolled back an unfinished write of"), std::string::npos) << recovered;
    EXPECT_NE(recovered.find("added pages cut off"), std::string::npos) << recovered;
    // recover must bring back the exact earlier bytes and remove the journal. After that, check
    // accepts the file and a second recover finds nothing to do.
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
    EXPECT_EQ(run(tool + " check " + quote(file.string())), "ok\n");
    EXPECT_NE(run(tool + " recover " + quote(file.string()) + " 2>&1").find("has no unfinished write"),
              std::string::npos);
}
