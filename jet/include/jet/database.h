#pragma once

#include "jet/error.h"
#include "jet/schema.h"
#include "jet/value.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

// Where a row lives: data page number and row slot on it. It stays valid until the row is deleted;
// an update keeps the row's id (a row that outgrows its page is moved and the old slot points to it).
struct RowId {
    std::uint32_t page = 0;
    std::uint16_t row = 0;
    friend bool operator==(const RowId&, const RowId&) = default;
    friend auto operator<=>(const RowId&, const RowId&) = default;
};

struct CheckReport {
    std::vector<std::string> problems; // empty when the file is consistent
    // "table.index" of every index whose stored entries were compared byte for byte with the keys the
    // engine builds from the rows (indexes with keys it cannot build are only checked for their rows).
    std::vector<std::string> indexesCompared;
    // "table.index" of the indexes holding some keys the engine cannot build: the keys it can build
    // were compared byte for byte with the entries of their rows.
    std::vector<std::string> indexesPartlyCompared;
    bool ok() const { return problems.empty(); }
};

// Column values addressed by name, for callers that set only some columns. Absent columns are null
// (or the next auto-number).
using NamedValues = std::vector<std::pair<std::string, Value>>;

// What Database::recover found of a write that was cut short.
struct Recovery {
    bool unfinishedWrite = false; // a journal was there (and is gone now)
    std::size_t pagesRestored = 0;
    std::uint32_t pagesCut = 0; // pages the unfinished write had added at the end
};

// Who has a database open for writing, as its lock file names them.
struct LockHolder {
    std::string host;
    std::string user;
    std::string program;
    long pid = 0;
    // "jettool (pid 4711, user anna on host lab2)"
    std::string text() const;
};

// One open Jet 4.0 database file (.mdb, .rmd). Not thread-safe; one object per file at a time.
//
// Write calls are atomic: each one (a single row or a whole batch) either completes or throws and
// leaves the file as it was. Each completed call is on disk (synced) when it returns.
//
// One writer at a time: a Database open for writing holds the file's writer lock (the lock file beside
// it, FILE.ldb for .mdb and .rmd, names the holder) until it is destroyed. Another writer, in this
// process or another, waits up to `lockWait` and then gets an InUse error that names the holder.
// Readers take no lock; a reader meeting a write in progress waits up to `lockWait` for it to end.
class Database {
public:
    enum class Access { ReadOnly, ReadWrite };

    // Opens an existing file. A file with a database password opens without one for tableNames(),
    // table() and check(); reading or writing rows then throws PasswordNeeded.
    static Database open(const std::filesystem::path& file, Access access = Access::ReadWrite,
                         std::string_view password = {}, std::chrono::milliseconds lockWait = {});
    // Creates a new empty database with the system tables the Jet engine needs. Replaces an existing
    // file (unless another process has it open for writing).
    static Database create(const std::filesystem::path& file, std::chrono::milliseconds lockWait = {});
    // Takes the writer lock and rolls back the journal of a write that was cut short (as every open for
    // writing does), without reading the database itself.
    static Recovery recover(const std::filesystem::path& file, std::chrono::milliseconds lockWait = {});
    // The process that has the file open for writing now, if any.
    static std::optional<LockHolder> writer(const std::filesystem::path& file);

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    const std::filesystem::path& path() const;
    bool hasPassword() const;

    // User tables in catalog order (system tables are left out unless asked for).
    std::vector<std::string> tableNames(bool includeSystem = false) const;
    bool hasTable(std::string_view name) const;
    // Throws NotFound. Table names compare without regard to ASCII case.
    const TableDefinition& table(std::string_view name) const;

    void createTable(const TableDefinition& definition);

    // Reading. Rows come in table order (page order, then slot order); `visit` returns false to stop.
    std::uint32_t rowCount(std::string_view table) const;
    void scan(std::string_view table, const std::function<bool(RowId, const Row&)>& visit) const;
    std::vector<Row> readAll(std::string_view table) const;
    Row read(std::string_view table, RowId id) const; // throws NotFound for a deleted row
    // Rows whose leading index columns equal `prefix` (one value per leading column), in index order.
    // Example: findByIndex("tcssj", "PrimaryKey", {std::int32_t{sid}}) gives a test's samples by cstm.
    std::vector<std::pair<RowId, Row>> findByIndex(std::string_view table, std::string_view index,
                                                   const Row& prefix) const;
    // The same rows one at a time, for results too large to wait for whole: `visit` receives each row
    // (the visitor may keep it) with the number of rows found, known before the first row is read, and
    // returns false to stop.
    void visitByIndex(std::string_view table, std::string_view index, const Row& prefix,
                      const std::function<bool(RowId, Row&&, std::size_t found)>& visit) const;

    // Writing. A row holds one value per column in table order; null auto-number columns get the next
    // number. insert() returns the ids in the order of `rows`; the whole batch is one operation.
    RowId insert(std::string_view table, const Row& row);
    std::vector<RowId> insert(std::string_view table, std::span<const Row> rows);
    RowId insert(std::string_view table, const NamedValues& values);
    // A batch of any size from a source: `next` fills in a row and returns true, or returns false at the
    // end. One operation like the batch above (every row or none), but rows are written as they come:
    // memory stays at a few MiB plus the index pages the batch changes when each index receives its keys
    // in order after the keys it holds (a new test's samples, a sorted import); an index that receives
    // keys out of order collects them and merges them at the end. Returns the number of rows.
    std::size_t insertFrom(std::string_view table, const std::function<bool(Row&)>& next);
    void update(std::string_view table, RowId id, const Row& row);
    void update(std::string_view table, RowId id, const NamedValues& changes);        // other columns kept
    void update(std::string_view table, std::span<const std::pair<RowId, Row>> rows); // one operation
    void remove(std::string_view table, RowId id);
    void remove(std::string_view table, std::span<const RowId> ids);
    // Deletes every row for which `match` returns true, in one operation; returns how many.
    std::size_t removeIf(std::string_view table, const std::function<bool(const Row&)>& match);

    // The last auto-number handed out for the table (0 when none yet).
    std::int32_t lastAutoNumber(std::string_view table) const;

    // Cross-checks indexes, usage maps, row counts and long value chains against a full scan.
    CheckReport check() const;

    class Impl;

private:
    explicit Database(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace jet
