/*
 * Most calls forward to Impl. open reads the header page, compares the password and loads the
 * catalog. Reads call requireData and decode stored row bytes with decodeRow. Writes call
 * requireData and verifyBeforeWrite, then run their body inside Impl::operation, which calls
 * finish on success or abandon on any exception before rethrowing. The name-keyed overloads build
 * a positional Row with fromNamed and delegate to the positional forms, while recover uses a bare
 * PageStore and reports only its recovery result.
 */
#include "engine.h"
#include "text_codec.h"

#include <algorithm>

namespace jet {

using namespace detail;

Database::Database(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

// An empty file fails as NotJet4 before page 0 is read. A file of one or two pages has its header
// read first, then fails as Corrupt.
Database Database::open(const std::filesystem::path& file, Access access, std::string_view password,
                        std::chrono::milliseconds lockWait) {
    if (!std::filesystem::exists(file))
        throw Error(ErrorKind::Io, "no such file: " + file.string());
    // The third argument is createNew, and it is false, so an existing file is opened and never
    // created.
    auto impl = std::make_unique<Impl>(file, access == Access::ReadWrite, false, lockWait);
    if (impl->store.pageCount() == 0)
        throw Error(ErrorKind::NotJet4, file.string() + " is too short to be a Jet database");
    impl->header = readHeader(impl->store.page(0));
    if (impl->store.pageCount() < 3)
        throw Error(ErrorKind::Corrupt, file.string() + " is cut short after " +
                                            std::to_string(impl->store.pageCount()) + " pages");
    // A wrong password does not throw here. It only clears passwordAccepted, which defaults to
    // true, and the open still succeeds.
    if (impl->header.hasPassword)
        impl->passwordAccepted = utf8ToUtf16(password) == impl->header.password;
    impl->loadCatalog();
    return Database(std::move(impl));
}

Recovery Database::recover(const std::filesystem::path& file, std::chrono::milliseconds lockWait) {
    if (!std::filesystem::exists(file))
        throw Error(ErrorKind::Io, "no such file: " + file.string());
    // The store is opened writable, only its recovery record is copied out, and the store is
    // released when this call returns.
    const PageStore store(file, true, false, lockWait);
    const auto& found = store.recovery();
    return {found.journalFound, found.pagesRestored, found.pagesCut};
}

const std::filesystem::path& Database::path() const {
    return impl_->store.path();
}
bool Database::hasPassword() const {
    return impl_->header.hasPassword;
}

std::vector<std::string> Database::tableNames(bool includeSystem) const {
    std::vector<std::string> names;
    for (const auto& e : impl_->catalog)
        if (includeSystem || !e.system)
            names.push_back(e.name);
    return names;
}

bool Database::hasTable(std::string_view name) const {
    return impl_->findCatalog(name) != nullptr;
}

const TableDefinition& Database::table(std::string_view name) const {
    return impl_->table(name).def;
}

std::uint32_t Database::rowCount(std::string_view table) const {
    impl_->requireData();
    return impl_->table(table).rowCount;
}

void Database::scan(std::string_view table, const std::function<bool(RowId, const Row&)>& visit) const {
    impl_->requireData();
    TableState& t = impl_->table(table);
    // The visitor's bool is returned unchanged to scanRaw. Each row is decoded only as it is
    // reached, so rows are never all held at once.
    impl_->scanRaw(t, [&](RowId id, std::span<const std::uint8_t> bytes) {
        return visit(id, decodeRow(impl_->store, t, bytes, "table " + t.name));
    });
}

std::vector<Row> Database::readAll(std::string_view table) const {
    std::vector<Row> rows;
    scan(table, [&](RowId, const Row& r) {
        rows.push_back(r);
        return true;
    });
    return rows;
}

Row Database::read(std::string_view table, RowId id) const {
    impl_->requireData();
    TableState& t = impl_->table(table);
    return decodeRow(impl_->store, t, impl_->rawRow(t, id), "table " + t.name);
}

std::vector<std::pair<RowId, Row>> Database::findByIndex(std::string_view table, std::string_view index,
                                                         const Row& prefix) const {
    std::vector<std::pair<RowId, Row>> out;
    // found is the total number of matches, so the first callback reserves room for all of them at
    // once.
    visitByIndex(table, index, prefix, [&out](RowId id, Row&& row, std::size_t found) {
        if (out.empty())
            out.reserve(found);
        out.emplace_back(id, std::move(row));
        return true;
    });
    return out;
}

void Database::visitByIndex(std::string_view table, std::string_view index, const Row& prefix,
                            const std::function<bool(RowId, Row&&, std::size_t found)>& visit) const {
    impl_->requireData();
    TableState& t = impl_->table(table);
    const LogicalIndex* li = nullptr;
    // There is no break, so if two logical indexes share the name, the last one wins.
    for (const auto& l : t.logicalIndexes)
        if (l.name == index)
            li = &l;
    if (!li)
        throw Error(ErrorKind::NotFound, "table " + t.name + " has no index " + std::string(index));
    const RealIndex& ri = t.realIndexes[li->realIndex];
    if (prefix.size() > ri.columns.size())
        throw Error(ErrorKind::InvalidArgument, "more key values than the index has columns");
    // Encode the prefix as a key of the leading columns only.
    RealIndex lead = ri;
    // For an index on (a, b, c) given prefix {x}, lead keeps only column a. The key then encodes a
    // alone and seeks every entry that starts with x.
    lead.columns.resize(prefix.size());
    // full has one slot per table column, but only the prefix columns are filled, each coerced to
    // its column's type. The other slots stay default.
    Row full(t.def.columns.size());
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        const int pos = t.columnByNumber(ri.columns[k].number);
        full[std::size_t(pos)] = coerce(t.def.columns[std::size_t(pos)], prefix[k]);
    }
    const ByteVec want = encodeIndexKey(t, lead, full);
    // All matching entries are gathered before any row is decoded. The visitor returning false
    // stops decoding, not the seek.
    const auto found = seekIndex(impl_->store, ri.rootPage, want, "table " + t.name + ", index " + li->name);
    for (const auto& e : found) {
        const RowId id{e.row.page, e.row.row};
        if (!visit(id, decodeRow(impl_->store, t, impl_->rawRow(t, id), "table " + t.name), found.size()))
            return;
    }
}

RowId Database::insert(std::string_view table, const Row& row) {
    return insert(table, std::span<const Row>(&row, 1)).front();
}

std::vector<RowId> Database::insert(std::string_view table, std::span<const Row> rows) {
    impl_->requireData();
    impl_->verifyBeforeWrite(impl_->table(table));
    // The table is looked up again inside the body, and mayCheckpoint is true, so large batches
    // may flush pages mid-insert.
    return impl_->operation([&] { return impl_->insertRows(impl_->table(table), rows, true); });
}

std::size_t Database::insertFrom(std::string_view table, const std::function<bool(Row&)>& next) {
    impl_->requireData();
    impl_->verifyBeforeWrite(impl_->table(table));
    // A null ids pointer means no RowIds are kept, and only the count of rows inserted is
    // returned.
    return impl_->operation([&] { return impl_->insertRows(impl_->table(table), next, nullptr, true); });
}

namespace {

// row is taken by value as the base to overlay. An unknown column throws NotFound before anything
// is written, and a repeated name keeps its last value.
Row fromNamed(const TableDefinition& def, const NamedValues& values, Row row) {
    for (const auto& [name, value] : values) {
        const auto i = def.columnIndex(name);
        if (!i)
            throw Error(ErrorKind::NotFound, "table " + def.name + " has no column " + name);
        row[*i] = value;
    }
    return row;
}

} // namespace

RowId Database::insert(std::string_view table, const NamedValues& values) {
    const TableDefinition& def = this->table(table);
    // Columns not named keep the default values of a fresh Row sized to the table.
    return insert(table, fromNamed(def, values, Row(def.columns.size())));
}

void Database::update(std::string_view table, RowId id, const Row& row) {
    impl_->requireData();
    impl_->verifyBeforeWrite(impl_->table(table));
    impl_->operation([&] { impl_->updateRow(impl_->table(table), id, row); });
}

void Database::update(std::string_view table, std::span<const std::pair<RowId, Row>> rows) {
    impl_->requireData();
    impl_->verifyBeforeWrite(impl_->table(table));
    impl_->operation([&] {
        TableState& t = impl_->table(table);
        // One IndexChange per real index collects every row's key changes, and applyIndexChanges
        // runs them once after all rows are updated.
        std::vector<Impl::IndexChange> changes(t.realIndexes.size());
        for (const auto& [id, row] : rows)
            impl_->updateRow(t, id, row, &changes);
        impl_->applyIndexChanges(t, changes);
    });
}

void Database::update(std::string_view table, RowId id, const NamedValues& changes) {
    const TableDefinition& def = this->table(table);
    // The current row is read outside any operation, then the named values are laid over it, so
    // unnamed columns keep their stored values.
    update(table, id, fromNamed(def, changes, read(table, id)));
}

void Database::remove(std::string_view table, RowId id) {
    remove(table, std::span<const RowId>(&id, 1));
}

void Database::remove(std::string_view table, std::span<const RowId> ids) {
    impl_->requireData();
    impl_->verifyBeforeWrite(impl_->table(table));
    impl_->operation([&] { impl_->removeRows(impl_->table(table), ids); });
}

std::size_t Database::removeIf(std::string_view table, const std::function<bool(const Row&)>& match) {
    std::vector<RowId> ids;
    // Matching ids are gathered during the scan, and the rows are removed only after it ends, so
    // the scan never sees its own deletions.
    scan(table, [&](RowId id, const Row& r) {
        if (match(r))
            ids.push_back(id);
        return true;
    });
    // With no matches nothing is written, so a read-only database returns 0 here instead of
    // throwing ReadOnly.
    if (!ids.empty())
        remove(table, ids);
    return ids.size();
}

std::int32_t Database::lastAutoNumber(std::string_view table) const {
    // The stored counter is narrowed to int32, with no requireData check first.
    return std::int32_t(impl_->table(table).autoNumber);
}

CheckReport Database::check() const {
    return impl_->check();
}

} // namespace jet
