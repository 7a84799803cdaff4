/*
 * Checks that the engine fails cleanly rather than crashing on damaged files and that writes are
 * all-or-nothing. Truncated and randomly altered sample files, a hand-shrunk column slot and a
 * long value chain rewritten to loop must each raise a jet::Error of the expected kind. Writer
 * processes are killed at several moments of large imports, and the reopened file must pass
 * check() and hold whole batches only. A batch larger than the pages kept in memory must also
 * leave the file byte-identical when its last row is refused.
 */
#include "engine.h"
#include "header_page.h"
#include "jet/fenmark_template.h"
#include "test_support.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <random>

#include <gtest/gtest.h>
#include <suite/testing/temp_dir.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace jettest;

namespace {

// Runs `write` in a child process and kills that with SIGKILL after `delayMs` milliseconds.
void killWriterAfter(int delayMs, const std::function<void()>& write) {
    // The write runs in a forked copy of the test process, so a SIGKILL interrupts it at an
    // arbitrary point, as a crash would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            write();
        } catch (...) {
        }
        // _exit skips atexit handlers and static destructors, so the child never tears down the
        // parent's test state; its exit code is not examined.
        _exit(0);
    }
    // A writer that finished early has already exited; kill then reaches an unreaped child and
    // waitpid still collects it.
    usleep(useconds_t(delayMs * 1000));
    kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child guarantees that nothing is still writing when the parent reopens the
    // file.
    waitpid(child, &status, 0);
}

} // namespace

namespace {

// Opens, lists, reads and checks a file; anything but a jet::Error is a fault.
void exercise(const std::filesystem::path& file) {
    try {
        jet::Database db = jet::Database::open(file, jet::Database::Access::ReadOnly);
        // Errors from a single table are swallowed so that the other tables and check() are still
        // exercised; any exception other than jet::Error escapes and fails the test.
        for (const auto& name : db.tableNames(true)) {
            try {
                db.readAll(name);
            } catch (const jet::Error&) {
            }
        }
        db.check();
    } catch (const jet::Error& e) {
        // A refusal must at least carry a message.
        EXPECT_NE(std::string(e.what()), "");
    }
}

} // namespace

TEST(JetRobustness, TruncatedAndDamagedFilesGiveErrorsNotCrashes) {
    suite::testing::TempDir dir;
    // The fixed seed makes the same damage happen on every run.
    std::mt19937 rng(1234);
    for (const char* name :
         {"jk_compIndexTestV2000.mdb", "tika_testAccess2_2000.mdb", "jk_overflowTestV2000.mdb"}) {
        const std::string original = fileBytes(samplesDir() / name);
        ASSERT_GT(original.size(), 4u * 4096) << name; // the cuts and flips below lie past the header page
        const auto target = dir / "damaged.mdb";
        // The cuts range from an empty file to one page short of the whole.
        for (std::size_t cut : {std::size_t(0), std::size_t(100), std::size_t(4096),
                                std::size_t(3 * 4096 + 17), original.size() / 2, original.size() - 4096}) {
            // The temporary stream is closed at the end of the statement, so the cut file is
            // complete before it is opened.
            std::ofstream(target, std::ios::binary | std::ios::trunc)
                .write(original.data(), std::streamsize(cut));
            exercise(target);
        }
        for (int round = 0; round < 60; ++round) {
            std::string bytes = original;
            // Between 1 and 40 bytes are overwritten in each round.
            const int flips = 1 + int(rng() % 40);
            for (int f = 0; f < flips; ++f) {
                // Offsets start at 4096, so the first page always stays as it was and only later
                // pages are damaged.
                const std::size_t at = 4096 + rng() % (bytes.size() - 4096);
                bytes[at] = char(rng());
            }
            std::ofstream(target, std::ios::binary | std::ios::trunc)
                .write(bytes.data(), std::streamsize(bytes.size()));
            exercise(target);
        }
    }
    // Not a database at all.
    dir.writeFile("text.mdb", std::string(10000, 'x'));
    try {
        // Ten thousand 'x' bytes must be refused as not being this file format, not reported as
        // corrupt.
        jet::Database::open(dir / "text.mdb");
        FAIL() << "a text file opened as a database";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), jet::ErrorKind::NotJet4);
    }
}

TEST(JetRobustness, ANumberColumnTooShortForItsTypeIsRefused) {
    suite::testing::TempDir dir;
    const auto file = dir / "lib.rmd";
    jet::createFenmarkTemplate(file);
    // Built directly to reach the internal table state; the header is read from page 0 before the
    // catalog is loaded.
    jet::Database::Impl db(file, false, false, std::chrono::milliseconds(0));
    db.header = jet::detail::readHeader(db.store.page(0));
    db.loadCatalog();
    // Each damaged variant starts from this untouched copy, so only one column is wrong at a time.
    const jet::detail::TableState sound = db.table("tcslist");
    // A DateTime and two Long columns: a one-byte slot would make their reads run past the row.
    for (const char* name : {"cssj", "xsws", "sid"}) {
        jet::detail::TableState damaged = sound;
        damaged.def.columns[*damaged.def.columnIndex(name)].storedLength = 1;
        try {
            (void)jet::detail::parseTableDefinition(jet::detail::buildTableDefinition(damaged), "tcslist");
            ADD_FAILURE() << name << ": a one-byte slot was accepted";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.kind(), jet::ErrorKind::Corrupt) << name;
            // The message must name the column and the stored length it found.
            EXPECT_NE(std::string(e.what()).find(std::string("column ") + name + " keeps 1 bytes"),
                      std::string::npos)
                << e.what();
        }
    }
    // The untouched definition survives the same round trip, so the refusals above come from the
    // shrunk slot alone.
    EXPECT_NO_THROW(
        (void)jet::detail::parseTableDefinition(jet::detail::buildTableDefinition(sound), "sound"));
}

TEST(JetRobustness, ChainLoopsAreDetected) {
    // A long value chain whose second piece points back to the first.
    suite::testing::TempDir dir;
    const auto file = dir / "loop.rmd";
    jet::createFenmarkTemplate(file);
    jet::RowId id;
    {
        // The database is closed at the end of this scope, so the value is in the file before its
        // bytes are patched.
        jet::Database db = jet::Database::open(file);
        jet::Row r(db.table("tcslist").columns.size());
        // 10 000 bytes is enough for the value to span at least two LVAL pages, as the assertion
        // below requires.
        r[*db.table("tcslist").columnIndex("chartdata")] = jet::Bytes(10000, 0x11);
        id = db.insert("tcslist", r);
    }
    // Find the chain's first row pointer in the stored row and make the last piece point to it.
    std::string bytes = fileBytes(file);
    std::size_t lvalPages = 0;
    // The file is walked in 4096-byte pages; a page with type byte 0x01 and "LVAL" at offset 4
    // holds chain pieces.
    for (std::size_t p = 0; p * 4096 < bytes.size(); ++p)
        if (bytes[p * 4096] == 0x01 && bytes.compare(p * 4096 + 4, 4, "LVAL") == 0) {
            ++lvalPages;
            // Every chain row starts with the pointer to the next; point them all at row 0 of this page.
            const unsigned rows = std::uint8_t(bytes[p * 4096 + 12]);
            for (unsigned r = 0; r < rows; ++r) {
                const unsigned off = (std::uint8_t(bytes[p * 4096 + 14 + std::size_t(2) * r]) |
                                      (std::uint8_t(bytes[p * 4096 + 15 + std::size_t(2) * r]) << 8)) &
                                     0x1FFF;
                // The four pointer bytes become row 0 followed by this page's number in three
                // little-endian bytes; page 5 gives 00 05 00 00.
                bytes[p * 4096 + off] = 0;
                bytes[p * 4096 + off + 1] = char(p & 0xFF);
                bytes[p * 4096 + off + 2] = char((p >> 8) & 0xFF);
                bytes[p * 4096 + off + 3] = char((p >> 16) & 0xFF);
            }
        }
    // With two or more pages rewritten, the chain's pieces point back at a row already visited
    // instead of ending.
    ASSERT_GE(lvalPages, 2u);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
    jet::Database db = jet::Database::open(file, jet::Database::Access::ReadOnly);
    try {
        // Reading the row must stop with Corrupt and "loops" instead of following the chain
        // forever.
        db.read("tcslist", id);
        FAIL() << "a looping chain was read";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), jet::ErrorKind::Corrupt);
        EXPECT_NE(std::string(e.what()).find("loops"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(db.check().ok());
}

TEST(JetRobustness, KilledImportLeavesAFileWithEveryEarlierRow) {
    suite::testing::TempDir dir;
    const auto file = dir / "crash.rmd";
    jet::createFenmarkTemplate(file);
    {
        jet::Database db = jet::Database::open(file);
        // One test row and 5000 samples for sid 1 are committed before any writer is killed; they
        // must survive every kill.
        db.insert("tcslist", jet::NamedValues{{"csmc", std::string("kept")}});
        std::vector<jet::Row> rows;
        for (int k = 0; k < 5000; ++k)
            rows.push_back({jet::Decimal::fromDouble(k * 0.001, 12).value(),
                            jet::Decimal::fromDouble(k, 12).value(),
                            {},
                            std::int32_t(1)});
        db.insert("tcssj", rows);
    }
    // Kill a writer at different moments of large batch imports.
    for (int delayMs : {5, 20, 40, 80, 150}) {
        // Each batch holds 20 000 samples whose sid is unique to this delay and batch number.
        killWriterAfter(delayMs, [&] {
            jet::Database db = jet::Database::open(file);
            for (int batch = 0;; ++batch) {
                std::vector<jet::Row> rows;
                for (int k = 0; k < 20000; ++k)
                    rows.push_back({jet::Decimal::fromDouble(k * 0.001, 12).value(),
                                    jet::Decimal::fromDouble(k, 12).value(),
                                    {},
                                    std::int32_t(1000 + delayMs * 100 + batch)});
                db.insert("tcssj", rows);
            }
        });
        jet::Database db = jet::Database::open(file);
        const auto report = db.check();
        for (const auto& p : report.problems)
            ADD_FAILURE() << "after a kill at " << delayMs << " ms: " << p;
        EXPECT_EQ(db.findByIndex("tcssj", "PrimaryKey", {std::int32_t(1)}).size(), 5000u);
        EXPECT_EQ(db.rowCount("tcslist"), 1u);
        // The count must be 5000 plus whole batches, e.g. 5000 + 3*20000 = 65 000 leaves 5000; a
        // partly written batch would leave another remainder.
        EXPECT_EQ(db.rowCount("tcssj") % 20000, 5000u); // whole batches only
    }
    expectReadersAgree(file);
}

// A batch far larger than the pages an operation keeps in memory: its pages reach the file before it
// ends. A refusal at its very end, and a kill at any moment, must still leave the file as it was.
TEST(JetRobustness, BatchLargerThanMemoryIsStillAllOrNothing) {
    suite::testing::TempDir dir;
    const auto file = dir / "large.rmd";
    jet::createFenmarkTemplate(file);
    // Samples differ by sid and k, so a repeated pair repeats the row exactly.
    const auto sample = [](std::int32_t sid, int k) {
        return jet::Row{jet::Decimal::fromDouble(k * 0.001, 12).value(),
                        jet::Decimal::fromDouble(k, 12).value(),
                        {},
                        sid};
    };
    {
        jet::Database db = jet::Database::open(file);
        // A single committed row; the byte snapshot below is taken after this database is closed.
        db.insert("tcssj", sample(1, 0));
    }
    const std::string before = fileBytes(file);
    constexpr int kRows = 150000; // about 2600 data and 1000 index pages
    {
        jet::Database db = jet::Database::open(file);
        int k = 0;
        try {
            // Every key in order but the last, which repeats the first test's one sample.
            db.insertFrom("tcssj", [&](jet::Row& row) {
                // Returning false ends the batch after kRows+1 rows have been supplied.
                if (k > kRows)
                    return false;
                row = k == kRows ? sample(1, 0) : sample(2, k);
                ++k;
                return true;
            });
            FAIL() << "a duplicate primary key was written";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.kind(), jet::ErrorKind::DuplicateKey) << e.what();
        }
        // The refused batch must leave the file byte-identical and no journal beside it.
        EXPECT_EQ(fileBytes(file), before);
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
        EXPECT_EQ(db.rowCount("tcssj"), 1u);
        // The same sid-2 rows now succeed because the refused batch left nothing behind; the row
        // filled on the call that returns false is not inserted, as the expected count of kRows
        // shows.
        EXPECT_EQ(db.insertFrom("tcssj",
                                [&, n = 0](jet::Row& row) mutable {
                                    row = sample(2, n);
                                    return ++n <= kRows;
                                }),
                  std::size_t(kRows));
        EXPECT_TRUE(db.check().ok());
    }
    for (int delayMs : {100, 400, 900}) {
        killWriterAfter(delayMs, [&] {
            jet::Database db = jet::Database::open(file);
            // Each batch uses sid*1000+delayMs, so batches never collide and the loop runs until
            // the kill.
            for (std::int32_t sid = 10;; ++sid)
                db.insertFrom("tcssj", [&, n = 0](jet::Row& row) mutable {
                    row = sample(sid * 1000 + delayMs, n);
                    return ++n <= kRows;
                });
        });
        jet::Database db = jet::Database::open(file);
        const auto report = db.check();
        for (const auto& p : report.problems)
            ADD_FAILURE() << "after a kill at " << delayMs << " ms: " << p;
        EXPECT_EQ(db.findByIndex("tcssj", "PrimaryKey", {std::int32_t(1)}).size(), 1u);
        // One initial row plus the kRows batch plus whole killed batches leaves a multiple of
        // kRows after subtracting one.
        EXPECT_EQ((db.rowCount("tcssj") - 1) % kRows, 0u) << "whole batches only";
    }
}
