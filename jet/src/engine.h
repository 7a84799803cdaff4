#pragma once

#include "header_page.h"
#include "index_tree.h"
#include "jet/database.h"
#include "page_store.h"
#include "row_codec.h"
#include "table_state.h"

#include <map>
#include <memory>
#include <set>

namespace jet {

class Database::Impl {
public:
    Impl(const std::filesystem::path& file, bool writable, bool createNew,
         std::chrono::milliseconds lockWait);

    struct CatalogEntry {
        std::string name;
        std::uint32_t tdefPage;
        std::int32_t flags;
        bool system;
    };

    detail::PageStore store;
    detail::HeaderInfo header;
    bool passwordAccepted = true;
    std::vector<CatalogEntry> catalog;
    std::map<std::string, std::unique_ptr<detail::TableState>> tables; // by lower-case name
    std::map<std::uint32_t, std::uint32_t> insertPage;    // table tdef page -> data page to fill next
    std::map<std::uint32_t, std::uint32_t> longValuePage; // table tdef page -> long value page to fill next
    std::vector<std::uint32_t> dirtyTables;               // tdef pages whose definition must be written
    // Tables found sound before the first write into them; this writer holds the file, so they stay so.
    std::set<std::uint32_t> verifiedTables;

    void loadCatalog();
    const CatalogEntry* findCatalog(std::string_view name) const;
    detail::TableState& table(std::string_view name);
    detail::TableState loadTable(std::uint32_t tdefPage, const std::string& name);
    void writeTableDefinition(detail::TableState& t);
    void requireData() const;
    // Throws Corrupt, naming the damage, when what a write into the table goes through is damaged.
    void verifyBeforeWrite(detail::TableState& t);

    // Scanning: every live row of the table with its id and stored bytes.
    void scanRaw(detail::TableState& t,
                 const std::function<bool(RowId, std::span<const std::uint8_t>)>& visit);
    std::span<const std::uint8_t> rawRow(detail::TableState& t, RowId id, RowId* dataAt = nullptr);

    // Writing, inside an operation.
    template <class F>
    auto operation(F&& body) {
        if (!store.writable())
            throw Error(ErrorKind::ReadOnly, "the database is open for reading only");
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                finish();
            } else {
                auto result = body();
                finish();
                return result;
            }
        } catch (...) {
            abandon();
            throw;
        }
    }
    void finish();
    void abandon();
    void markDirty(detail::TableState& t);

    Row prepareRow(detail::TableState& t, const Row& given);
    detail::RowPointer placeRow(detail::TableState& t, const detail::ByteVec& bytes, std::uint16_t flags = 0);
    detail::ByteVec storeLongValue(detail::TableState& t, std::size_t column, const detail::ByteVec& data,
                                   bool mayInline);
    detail::RowPointer placeLongValueRow(detail::TableState& t, std::size_t column,
                                         const detail::ByteVec& bytes);
    void freeLongValues(detail::TableState& t, std::span<const std::uint8_t> rowBytes);

    struct IndexChange {
        std::vector<detail::IndexEntry> added;
        std::vector<detail::IndexEntry> removed;
    };
    void applyIndexChanges(detail::TableState& t, std::vector<IndexChange>& changes);
    void collectKeys(const detail::TableState& t, const Row& row, detail::RowPointer at,
                     std::vector<IndexChange>& changes, bool adding);

    // A batch as one stream: each row is written as it comes, index entries in key order go straight
    // into leaf pages, and with `mayCheckpoint` changed pages go out to the file (journal first) once
    // more than a few MiB of them are held. Only the public write calls may checkpoint: nothing there
    // holds a page reference between rows.
    std::vector<RowId> insertRows(detail::TableState& t, std::span<const Row> rows,
                                  bool mayCheckpoint = false);
    std::size_t insertRows(detail::TableState& t, const std::function<bool(Row&)>& next,
                           std::vector<RowId>* ids, bool mayCheckpoint);
    Error duplicateKey(const detail::TableState& t, std::size_t realIndex) const;
    void removeRows(detail::TableState& t, std::span<const RowId> ids);
    void updateRow(detail::TableState& t, RowId id, const Row& row,
                   std::vector<IndexChange>* pending = nullptr);

    void createTableIn(const TableDefinition& def, bool system, std::int32_t id, std::uint32_t& mapPage,
                       std::uint32_t tdefPage = 0);
    CheckReport check();
};

} // namespace jet
