/*
 * Database::Impl's storage work: it loads and writes table definitions spread over chained pages,
 * reads the catalog, scans and fetches rows through moved-row pointers, and inserts, removes and
 * updates rows with their long values and index entries. Writes go through the page store. Touched
 * tables are noted in dirtyTables, and finish writes their definitions, marks new pages used in
 * the database page map and commits; abandon rolls back and rebuilds the cached state. Index
 * upkeep either streams keys that arrive in order into an IndexAppender, or gathers IndexChange
 * lists that applyIndexChanges merges into the stored index. insertPage and longValuePage
 * remember, per table, the page that new rows go to.
 */
#include "engine.h"
#include "text_codec.h"

#include <algorithm>
#include <set>

namespace jet {

using namespace detail;

namespace {

// Lowercases ASCII letters only and leaves other bytes unchanged; table and column names are
// matched through it.
std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The row number is narrowed to 8 bits; rawRow rejects row numbers above 255 before such ids are
// used.
RowPointer toPointer(RowId id) {
    return {id.page, std::uint8_t(id.row)};
}
RowId toId(RowPointer p) {
    return {p.page, p.row};
}

} // namespace

std::string_view typeName(ColumnType type) {
    switch (type) {
    case ColumnType::Boolean:
        return "Boolean";
    case ColumnType::Byte:
        return "Byte";
    case ColumnType::Integer:
        return "Integer";
    case ColumnType::Long:
        return "Long";
    case ColumnType::Money:
        return "Money";
    case ColumnType::Single:
        return "Single";
    case ColumnType::Double:
        return "Double";
    case ColumnType::DateTime:
        return "DateTime";
    case ColumnType::Binary:
        return "Binary";
    case ColumnType::Text:
        return "Text";
    case ColumnType::Ole:
        return "OLE";
    case ColumnType::Memo:
        return "Memo";
    case ColumnType::Guid:
        return "GUID";
    case ColumnType::Decimal:
        return "Decimal";
    }
    // Reached for values outside the listed enumerators.
    return "Unknown";
}

// Case-insensitive match; the first column that matches wins.
std::optional<std::size_t> TableDefinition::columnIndex(std::string_view columnName) const {
    const std::string want = lower(columnName);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (lower(columns[i].name) == want)
            return i;
    return std::nullopt;
}

const ColumnDefinition& TableDefinition::column(std::string_view columnName) const {
    if (auto i = columnIndex(columnName))
        return columns[*i];
    throw Error(ErrorKind::NotFound, "table " + name + " has no column " + std::string(columnName));
}

Database::Impl::Impl(const std::filesystem::path& file, bool writable, bool createNew,
                     std::chrono::milliseconds lockWait)
    : store(file, writable, createNew, lockWait) {}

void Database::Impl::requireData() const {
    if (!passwordAccepted)
        throw Error(ErrorKind::PasswordNeeded,
                    store.path().string() + " is protected by a database password");
}

// Follows the nextPage links from tdefPage until a zero link, and reports a repeated page as a
// loop. The first page goes into the stream whole; each later page adds only its bytes after
// tdef::continuation, so the parser sees one contiguous definition.
TableState Database::Impl::loadTable(std::uint32_t tdefPage, const std::string& name) {
    const std::string context = "table " + name + " (definition page " + std::to_string(tdefPage) + ")";
    ByteVec stream;
    std::vector<std::uint32_t> chain;
    std::set<std::uint32_t> seen;
    std::uint32_t page = tdefPage;
    while (page != 0) {
        if (!seen.insert(page).second)
            corrupt(context + ": definition pages form a loop");
        const Page& p = store.page(page);
        if (!isPageType(p, PageType::TableDefinition))
            corrupt(context + ": page " + std::to_string(page) + " is not a table definition page");
        if (chain.empty())
            stream.assign(p.begin(), p.end());
        else
            stream.insert(stream.end(), p.begin() + tdef::continuation, p.end());
        chain.push_back(page);
        page = le32(p.data() + tdef::nextPage);
    }
    TableState t = parseTableDefinition(stream, context);
    t.name = name;
    t.def.name = name;
    t.tdefPage = tdefPage;
    t.tdefPages = chain;
    return t;
}

// Splits the built definition the way loadTable joins it: the whole first page, then perPage bytes
// per continuation page. For example, a stream of kPageSize + perPage + 1 bytes needs 1 + 2 = 3
// pages. Existing definition pages are reused in order, and more are allocated only when needed.
void Database::Impl::writeTableDefinition(TableState& t) {
    const ByteVec stream = buildTableDefinition(t);
    const std::size_t perPage = kPageSize - tdef::continuation;
    const std::size_t pagesNeeded =
        stream.size() <= kPageSize ? 1 : 1 + (stream.size() - kPageSize + perPage - 1) / perPage;
    while (t.tdefPages.size() < pagesNeeded)
        t.tdefPages.push_back(store.allocate());
    std::size_t pos = 0;
    for (std::size_t k = 0; k < pagesNeeded; ++k) {
        Page& p = store.writable(t.tdefPages[k]);
        p.fill(0);
        std::size_t used;
        if (k == 0) {
            used = std::min(stream.size(), kPageSize);
            std::copy(stream.begin(), stream.begin() + std::ptrdiff_t(used), p.begin());
            pos = used;
        } else {
            const std::size_t take = std::min(stream.size() - pos, perPage);
            std::copy(stream.begin() + std::ptrdiff_t(pos), stream.begin() + std::ptrdiff_t(pos + take),
                      p.begin() + tdef::continuation);
            pos += take;
            used = tdef::continuation + take;
        }
        setPageType(p, PageType::TableDefinition);
        put16(p.data() + tdef::freeSpace, std::uint32_t(kPageSize - used));
        // Each page links to the next; the last gets 0, which ends loadTable's walk.
        put32(p.data() + tdef::nextPage, k + 1 < pagesNeeded ? t.tdefPages[k + 1] : 0);
    }
}

void Database::Impl::loadCatalog() {
    catalog.clear();
    tables.clear();
    // The catalog table is cached before the scan, so later table() calls for it use this copy.
    auto sys = std::make_unique<TableState>(loadTable(kCatalogPage, "MSysObjects"));
    TableState& objects = *sys;
    tables[lower("MSysObjects")] = std::move(sys);
    const auto idCol = objects.def.columnIndex("Id");
    const auto nameCol = objects.def.columnIndex("Name");
    const auto typeCol = objects.def.columnIndex("Type");
    const auto flagsCol = objects.def.columnIndex("Flags");
    if (!idCol || !nameCol || !typeCol)
        corrupt("the system catalog lacks the Id, Name or Type column");
    scanRaw(objects, [&](RowId, std::span<const std::uint8_t> bytes) {
        const Row row = decodeRow(store, objects, bytes, "system catalog");
        const auto* type = std::get_if<std::int16_t>(&row[*typeCol]);
        const auto* id = std::get_if<std::int32_t>(&row[*idCol]);
        const auto* name = std::get_if<std::string>(&row[*nameCol]);
        // Only rows with an int16 Type, an int32 Id and a string Name, whose type after the mask
        // is 1, become table entries; the rest are skipped.
        if (!type || !id || !name || (*type & 0x7FFF) != 1)
            return true;
        std::int32_t flags = 0;
        if (flagsCol)
            if (const auto* f = std::get_if<std::int32_t>(&row[*flagsCol]))
                flags = *f;
        // A name starting with MSys also makes the entry a system table.
        const bool system = (std::uint32_t(flags) & 0x80000002u) != 0 || name->rfind("MSys", 0) == 0;
        catalog.push_back({*name, std::uint32_t(*id) & 0x00FFFFFF, flags, system});
        return true;
    });
}

// The pointer points into the catalog vector and is no longer valid after loadCatalog clears it.
const Database::Impl::CatalogEntry* Database::Impl::findCatalog(std::string_view name) const {
    const std::string want = lower(name);
    for (const auto& e : catalog)
        if (lower(e.name) == want)
            return &e;
    return nullptr;
}

// Tables are cached by lowercased name and loaded on first use; each sits in a unique_ptr, so
// returned references stay valid as the map grows.
TableState& Database::Impl::table(std::string_view name) {
    const std::string key = lower(name);
    if (auto it = tables.find(key); it != tables.end())
        return *it->second;
    const CatalogEntry* e = findCatalog(name);
    if (!e)
        throw Error(ErrorKind::NotFound, "no table " + std::string(name) + " in " + store.path().string());
    auto t = std::make_unique<TableState>(loadTable(e->tdefPage, e->name));
    auto& ref = *t;
    tables[key] = std::move(t);
    return ref;
}

// Walks the table's pages in usage map order and skips pages it doesn't own, such as long value
// pages that share the map. Deleted slots are skipped. A pointer slot is followed one hop, and
// visit gets the home id with the target's bytes. A visit that returns false stops the scan.
void Database::Impl::scanRaw(TableState& t,
                             const std::function<bool(RowId, std::span<const std::uint8_t>)>& visit) {
    const std::string context = "table " + t.name;
    for (std::uint32_t page : readUsageMap(store, t.usedPages, context)) {
        if (page >= store.pageCount())
            corrupt(context + ": usage map names page " + std::to_string(page) +
                    " beyond the end of the file");
        const Page& p = store.page(page);
        if (!isPageType(p, PageType::Data) || le32(p.data() + data_page::owner) != t.tdefPage)
            continue;
        const unsigned count = rowCountOf(p);
        for (unsigned r = 0; r < count; ++r) {
            const RowSlot s = rowSlot(p, page, r);
            if (s.flags & data_page::rowDeleted)
                continue;
            if (s.flags & data_page::rowPointer) {
                if (s.bytes.size() < 4)
                    corrupt(context + ": moved-row pointer on page " + std::to_string(page) +
                            " is too short");
                // The pointer's layout is the one updateRow writes: byte 0 is the row, and the
                // next 3 bytes are the page.
                const RowPointer to{le24(s.bytes.data() + 1), s.bytes[0]};
                const Page& target = store.page(to.page);
                if (!isPageType(target, PageType::Data) ||
                    le32(target.data() + data_page::owner) != t.tdefPage)
                    corrupt(context + ": moved row points to page " + std::to_string(to.page) +
                            " which is not one of its data pages");
                const RowSlot moved = rowSlot(target, to.page, to.row);
                // A target that holds another live pointer is rejected, so chains never go past
                // one hop. updateRow stores moved rows with the deleted flag, so they are reached
                // only through their pointer.
                if ((moved.flags & data_page::rowPointer) && !(moved.flags & data_page::rowDeleted))
                    corrupt(context + ": moved row points to another pointer");
                if (!visit({page, std::uint16_t(r)}, moved.bytes))
                    return;
                continue;
            }
            if (!visit({page, std::uint16_t(r)}, s.bytes))
                return;
        }
    }
}

// dataAt receives the id where the bytes actually live: the id itself, or the pointer's target for
// a moved row.
std::span<const std::uint8_t> Database::Impl::rawRow(TableState& t, RowId id, RowId* dataAt) {
    if (id.page >= store.pageCount() || id.row > 255)
        throw Error(ErrorKind::NotFound, "no row at page " + std::to_string(id.page));
    const Page& p = store.page(id.page);
    if (!isPageType(p, PageType::Data) || le32(p.data() + data_page::owner) != t.tdefPage ||
        id.row >= rowCountOf(p))
        throw Error(ErrorKind::NotFound, "table " + t.name + " has no row at page " +
                                             std::to_string(id.page) + ", row " + std::to_string(id.row));
    const RowSlot s = rowSlot(p, id.page, id.row);
    if (s.flags & data_page::rowDeleted)
        throw Error(ErrorKind::NotFound, "the row at page " + std::to_string(id.page) + ", row " +
                                             std::to_string(id.row) + " of table " + t.name + " was deleted");
    if (dataAt)
        *dataAt = id;
    if (s.flags & data_page::rowPointer) {
        if (s.bytes.size() < 4)
            corrupt("table " + t.name + ": moved-row pointer too short");
        const RowPointer to{le24(s.bytes.data() + 1), s.bytes[0]};
        const Page& target = store.page(to.page);
        if (!isPageType(target, PageType::Data) || le32(target.data() + data_page::owner) != t.tdefPage)
            corrupt("table " + t.name + ": moved row points outside the table");
        if (dataAt)
            *dataAt = toId(to);
        return rowSlot(target, to.page, to.row).bytes;
    }
    return s.bytes;
}

void Database::Impl::markDirty(TableState& t) {
    if (std::find(dirtyTables.begin(), dirtyTables.end(), t.tdefPage) == dirtyTables.end())
        dirtyTables.push_back(t.tdefPage);
}

// Definitions are written first, because that can allocate pages. Every page from the committed
// count to the end, those included, is then marked used before the commit.
void Database::Impl::finish() {
    for (auto& [key, t] : tables)
        if (std::find(dirtyTables.begin(), dirtyTables.end(), t->tdefPage) != dirtyTables.end())
            writeTableDefinition(*t);
    dirtyTables.clear();
    markPagesUsedInGlobalMap(store, store.committedPageCount());
    store.commit();
}

// The cached insert pages and loaded tables may name pages the rollback dropped, so they are
// cleared and the catalog is read again. If that read fails, no tables stay cached.
void Database::Impl::abandon() {
    store.rollback();
    dirtyTables.clear();
    insertPage.clear();
    longValuePage.clear();
    try {
        loadCatalog();
    } catch (...) {
        tables.clear();
    }
}

// Coerces each value to its column's type. A null Long auto-number gets the next counter value; a
// positive given value raises the counter, so later numbers come after it. For example, with the
// counter at 5 a row giving 10 moves it to 10, and the next null gets 11. The required check runs
// after the auto-number is filled in.
Row Database::Impl::prepareRow(TableState& t, const Row& given) {
    if (given.size() != t.def.columns.size())
        throw Error(ErrorKind::InvalidArgument,
                    "table " + t.name + " has " + std::to_string(t.def.columns.size()) +
                        " columns, the row gives " + std::to_string(given.size()));
    Row row(given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        const ColumnDefinition& c = t.def.columns[i];
        row[i] = coerce(c, given[i]);
        if (c.autoNumber && c.type == ColumnType::Long) {
            if (isNull(row[i])) {
                // The counter stops at the largest int32, so it never wraps to a negative value.
                if (t.autoNumber >= 0x7FFFFFFF)
                    throw Error(ErrorKind::InvalidArgument, "table " + t.name + ": auto-numbers are used up");
                row[i] = std::int32_t(++t.autoNumber);
            } else {
                const std::int32_t v = std::get<std::int32_t>(row[i]);
                if (v > 0 && std::uint32_t(v) > t.autoNumber)
                    t.autoNumber = std::uint32_t(v);
            }
        }
        if (c.required && isNull(row[i]))
            throw Error(ErrorKind::InvalidArgument,
                        "table " + t.name + ": column " + c.name + " may not be empty");
    }
    return row;
}

RowPointer Database::Impl::placeRow(TableState& t, const ByteVec& bytes, std::uint16_t flags) {
    auto it = insertPage.find(t.tdefPage);
    if (it == insertPage.end()) {
        // Continue on the table's last data page.
        std::uint32_t last = 0;
        // On first use for a table, the last owned data page in map order becomes the insert page;
        // it stays 0 when the table has none.
        for (std::uint32_t page : readUsageMap(store, t.usedPages, "table " + t.name)) {
            const Page& p = store.page(page);
            if (isPageType(p, PageType::Data) && le32(p.data() + data_page::owner) == t.tdefPage)
                last = page;
        }
        it = insertPage.emplace(t.tdefPage, last).first;
    }
    if (it->second != 0) {
        if (auto r = addRow(store.writable(it->second), bytes, flags))
            return {it->second, *r};
        // A full page is cleared from the table's free-page map. A new owned page is added to both
        // the used and the free maps and becomes the insert page.
        setUsageMapBit(store, t.freePages, it->second, false);
    }
    const std::uint32_t page = store.allocate();
    initDataPage(store.writable(page), t.tdefPage);
    setUsageMapBit(store, t.usedPages, page, true);
    setUsageMapBit(store, t.freePages, page, true);
    it->second = page;
    auto r = addRow(store.writable(page), bytes, flags);
    if (!r)
        throw Error(ErrorKind::InvalidArgument, "row of table " + t.name + " does not fit on a page");
    return {page, *r};
}

// New long value rows are recorded in the column's own long value map if it has one, and in the
// table's page map otherwise. The current long value page is shared by all columns of a table. Its
// owner is lvalMarker, so row scans and placeRow pass over it.
RowPointer Database::Impl::placeLongValueRow(TableState& t, std::size_t column, const ByteVec& bytes) {
    const std::uint16_t number = t.def.columns[column].number;
    RowPointer map = t.usedPages;
    for (const auto& m : t.longValueMaps)
        if (m.column == number)
            map = m.usedPages;
    auto it = longValuePage.find(t.tdefPage);
    if (it != longValuePage.end() && it->second != 0)
        if (auto r = addRow(store.writable(it->second), bytes))
            return {it->second, *r};
    const std::uint32_t page = store.allocate();
    initDataPage(store.writable(page), data_page::lvalMarker);
    setUsageMapBit(store, map, page, true);
    longValuePage[t.tdefPage] = page;
    auto r = addRow(store.writable(page), bytes);
    if (!r)
        throw Error(ErrorKind::InvalidArgument, "long value row does not fit on a page");
    return {page, *r};
}

ByteVec Database::Impl::storeLongValue(TableState& t, std::size_t column, const ByteVec& data,
                                       bool mayInline) {
    // Returns the 12-byte field stored in the row. Values up to kMaxInline bytes, when inlining is
    // allowed, follow the field directly. Values up to kMaxRow go in one long value row, whose
    // pointer sits at byte 4. Larger values form a chain. The length word carries a different high
    // flag bit for each of the first two forms.
    constexpr std::size_t kMaxInline = 64;
    // Leaves room for the 2-byte offset entry and a 4-byte next-piece pointer, so any piece fits
    // on an empty page.
    constexpr std::size_t kMaxRow =
        kPageSize - data_page::rowOffsets - 2 - 4; // a chain row also keeps a pointer
    ByteVec field(12, 0);
    if (data.size() > 0x3FFFFFFF)
        throw Error(ErrorKind::InvalidArgument, "long value larger than 1 GiB");
    if (mayInline && data.size() <= kMaxInline) {
        put32(field.data(), std::uint32_t(data.size()) | 0x80000000u);
        field.insert(field.end(), data.begin(), data.end());
        return field;
    }
    if (data.size() <= kMaxRow) {
        const RowPointer at = placeLongValueRow(t, column, data);
        put32(field.data(), std::uint32_t(data.size()) | 0x40000000u);
        put32(field.data() + 4, at.encode());
        return field;
    }
    // A chain: written from the last piece back so each row knows the next.
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    // Pieces of kMaxRow bytes; for example, 2 * kMaxRow + 10 bytes gives three pieces, the last 10
    // bytes long.
    for (std::size_t pos = 0; pos < data.size(); pos += kMaxRow)
        pieces.emplace_back(pos, std::min(kMaxRow, data.size() - pos));
    RowPointer next{};
    // Each piece row is a 4-byte pointer to the next piece followed by its data. The last piece is
    // written first with a null pointer, so the loop ends holding the first piece's location.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        ByteVec row(4);
        put32(row.data(), next.encode());
        row.insert(row.end(), data.begin() + std::ptrdiff_t(it->first),
                   data.begin() + std::ptrdiff_t(it->first + it->second));
        next = placeLongValueRow(t, column, row);
    }
    put32(field.data(), std::uint32_t(data.size()));
    put32(field.data() + 4, next.encode());
    return field;
}

// Marks every row of each long value as deleted; the space stays on its page until a repack.
void Database::Impl::freeLongValues(TableState& t, std::span<const std::uint8_t> rowBytes) {
    const std::vector<ByteVec> fields = longValueFields(t, rowBytes);
    for (const auto& f : fields) {
        if (f.empty())
            continue;
        for (const RowPointer& at : longValueRows(store, f, "table " + t.name))
            markRowDeleted(store.writable(at.page), at.row);
    }
}

void Database::Impl::collectKeys(const TableState& t, const Row& row, RowPointer at,
                                 std::vector<IndexChange>& changes, bool adding) {
    // Resizes changes to one slot per real index and appends to the added or removed list. Rows
    // skipped under ignoreNulls add no entry. The required-index check applies only when adding,
    // so removing an old row never fails on it.
    changes.resize(t.realIndexes.size());
    for (std::size_t k = 0; k < t.realIndexes.size(); ++k) {
        const RealIndex& ri = t.realIndexes[k];
        const bool allNull = allKeyColumnsNull(t, ri, row);
        if (allNull && (ri.flags & real_index_entry::ignoreNulls))
            continue;
        if (adding && (ri.flags & real_index_entry::required)) {
            for (const auto& col : ri.columns) {
                const int pos = t.columnByNumber(col.number);
                if (pos >= 0 && isNull(row[std::size_t(pos)]))
                    throw Error(ErrorKind::InvalidArgument, "table " + t.name + ": key column " +
                                                                t.def.columns[std::size_t(pos)].name +
                                                                " of a required index may not be empty");
            }
        }
        IndexEntry e{encodeIndexKey(t, ri, row), at};
        (adding ? changes[k].added : changes[k].removed).push_back(std::move(e));
    }
}

// Names the last logical index that points at the real index, or nothing if none does.
Error Database::Impl::duplicateKey(const TableState& t, std::size_t realIndex) const {
    std::string name;
    for (const auto& li : t.logicalIndexes)
        if (li.realIndex == realIndex)
            name = li.name;
    return Error(ErrorKind::DuplicateKey, "table " + t.name + ": the key is already in the unique index " +
                                              name + "; nothing was written");
}

// Reads each index whose change lists are not empty. It drops entries equal to a removed one,
// matched on key and row together, and merges in the sorted added entries; when they all sort
// after the current last entry, a plain append replaces the merge. The rebuilt list is then
// checked for uniqueness and written.
void Database::Impl::applyIndexChanges(TableState& t, std::vector<IndexChange>& changes) {
    for (std::size_t k = 0; k < t.realIndexes.size() && k < changes.size(); ++k) {
        IndexChange& ch = changes[k];
        if (ch.added.empty() && ch.removed.empty())
            continue;
        RealIndex& ri = t.realIndexes[k];
        const std::string context = "table " + t.name + ", index " + std::to_string(k);
        StoredIndex old = readIndex(store, ri.rootPage, context);
        std::vector<IndexEntry> entries;
        entries.reserve(old.entries.size() + ch.added.size());
        if (!ch.removed.empty()) {
            std::sort(ch.removed.begin(), ch.removed.end());
            for (const auto& e : old.entries)
                if (!std::binary_search(ch.removed.begin(), ch.removed.end(), e))
                    entries.push_back(e);
        } else {
            entries = old.entries;
        }
        std::sort(ch.added.begin(), ch.added.end());
        const bool appendOnly = entries.empty() || ch.added.empty() || entries.back() < ch.added.front();
        const std::size_t before = entries.size();
        entries.insert(entries.end(), ch.added.begin(), ch.added.end());
        if (!appendOnly)
            std::inplace_merge(entries.begin(), entries.begin() + std::ptrdiff_t(before), entries.end());
        if (ri.flags & real_index_entry::unique) {
            // A unique key may appear once; an entry with every key column null does not count.
            for (std::size_t i = 1; i < entries.size(); ++i) {
                if (entries[i].key != entries[i - 1].key)
                    continue;
                // Equal neighbours are allowed only when the first byte for each key column, one
                // byte per column, is 0x00 or 0xFF.
                bool allNull = true;
                std::size_t pos = 0;
                for (std::size_t c = 0; c < ri.columns.size() && pos < entries[i].key.size(); ++c) {
                    const std::uint8_t flag = entries[i].key[pos];
                    if (flag != 0x00 && flag != 0xFF) {
                        allNull = false;
                        break;
                    }
                    ++pos;
                }
                if (!allNull)
                    throw duplicateKey(t, k);
            }
        }
        std::vector<std::uint32_t> pages, freed;
        // writeIndex returns the new root and reports the pages it used and the ones it freed.
        // Freed pages are cleared from the index's usage map, and only pages the old tree did not
        // hold are added.
        ri.rootPage = writeIndex(store, t.tdefPage, old, entries, pages, freed);
        ri.entryCount = std::uint32_t(entries.size());
        for (std::uint32_t p : freed)
            setUsageMapBit(store, ri.usedPages, p, false);
        std::set<std::uint32_t> had(old.leaves.begin(), old.leaves.end());
        had.insert(old.nodes.begin(), old.nodes.end());
        for (std::uint32_t p : pages)
            if (!had.count(p))
                setUsageMapBit(store, ri.usedPages, p, true);
        markDirty(t);
    }
}

// Adapts a list of rows to the generator form and collects their ids in order.
std::vector<RowId> Database::Impl::insertRows(TableState& t, std::span<const Row> rows, bool mayCheckpoint) {
    std::vector<RowId> ids;
    ids.reserve(rows.size());
    std::size_t next = 0;
    insertRows(
        t,
        [&](Row& row) {
            if (next == rows.size())
                return false;
            row = rows[next++];
            return true;
        },
        &ids, mayCheckpoint);
    return ids;
}

// Each row is prepared, encoded with its long values stored, placed, and its keys collected. While
// an index still streams, a key that sorts after the last one appended is appended directly. The
// first key that doesn't closes that appender, which writes its pages and updates the root, and
// the key goes to merged with all later keys for that index. At the end, the open appenders are
// finished before applyIndexChanges, so the merge reads an index that already holds the streamed
// entries.
std::size_t Database::Impl::insertRows(TableState& t, const std::function<bool(Row&)>& next,
                                       std::vector<RowId>* ids, bool mayCheckpoint) {
    // Rows whose keys come in index order (a test's samples, a sorted import) go straight into leaf pages;
    // an index that meets a key out of order collects the rest and merges them at the end.
    struct Feed {
        std::unique_ptr<IndexAppender> appender;
        bool streaming = true;
    };
    std::vector<Feed> feeds(t.realIndexes.size());
    std::vector<IndexChange> merged(t.realIndexes.size()), rowKeys;
    auto finishAppender = [&](std::size_t k) {
        Feed& feed = feeds[k];
        feed.streaming = false;
        if (!feed.appender || !feed.appender->changed())
            return;
        RealIndex& ri = t.realIndexes[k];
        std::vector<std::uint32_t> added, freed;
        ri.rootPage = feed.appender->finish(added, freed);
        ri.entryCount = feed.appender->entryCount();
        for (std::uint32_t p : freed)
            setUsageMapBit(store, ri.usedPages, p, false);
        for (std::uint32_t p : added)
            setUsageMapBit(store, ri.usedPages, p, true);
        feed.appender.reset();
    };
    Row given;
    std::size_t count = 0;
    while (next(given)) {
        const Row row = prepareRow(t, given);
        const ByteVec bytes = encodeRow(t, row, [&](std::size_t column, const ByteVec& data, bool mayInline) {
            return storeLongValue(t, column, data, mayInline);
        });
        const RowPointer at = placeRow(t, bytes);
        // rowKeys is reused across rows; collectKeys sizes it, and only added lists are filled
        // because adding is true.
        for (auto& keys : rowKeys)
            keys.added.clear();
        collectKeys(t, row, at, rowKeys, true);
        for (std::size_t k = 0; k < rowKeys.size(); ++k) {
            for (IndexEntry& e : rowKeys[k].added) {
                Feed& feed = feeds[k];
                const RealIndex& ri = t.realIndexes[k];
                if (feed.streaming && !feed.appender) {
                    feed.appender = std::make_unique<IndexAppender>(
                        store, t.tdefPage, ri.rootPage, "table " + t.name + ", index " + std::to_string(k));
                    // An appender that can't be used on this index turns streaming off, and every
                    // key for it goes to merged.
                    feed.streaming = feed.appender->usable();
                }
                if (feed.streaming && feed.appender->sortsAfterLast(e)) {
                    // Comparing only with the last appended key is enough, because streamed keys
                    // arrive in order and equal keys are neighbours.
                    if ((ri.flags & real_index_entry::unique) && feed.appender->sameKeyAsLast(e.key) &&
                        !allKeyColumnsNull(t, ri, row))
                        throw duplicateKey(t, k);
                    feed.appender->append(std::move(e));
                    continue;
                }
                if (feed.streaming)
                    finishAppender(k);
                merged[k].added.push_back(std::move(e));
            }
        }
        if (ids)
            ids->push_back(toId(at));
        ++t.rowCount;
        ++count;
        // Gives the store a checkpoint after each row when the caller allows it.
        if (mayCheckpoint)
            store.checkpoint();
    }
    for (std::size_t k = 0; k < feeds.size(); ++k)
        if (feeds[k].streaming)
            finishAppender(k);
    applyIndexChanges(t, merged);
    markDirty(t);
    return count;
}

// Repeated ids are handled once. The row's bytes are copied before any page is written, because
// the span points into the page. Index entries are removed under the home id, which is the id they
// were added with. Both the home slot and a moved row's target are marked deleted, and the row
// count never drops below zero.
void Database::Impl::removeRows(TableState& t, std::span<const RowId> ids) {
    std::vector<IndexChange> changes(t.realIndexes.size());
    std::set<RowId> done;
    for (const RowId id : ids) {
        if (!done.insert(id).second)
            continue;
        RowId dataAt;
        const auto bytes = rawRow(t, id, &dataAt);
        const ByteVec copy(bytes.begin(), bytes.end());
        const Row row = decodeRow(store, t, copy, "table " + t.name);
        collectKeys(t, row, toPointer(id), changes, false);
        freeLongValues(t, copy);
        markRowDeleted(store.writable(id.page), id.row);
        if (!(dataAt == id))
            markRowDeleted(store.writable(dataAt.page), dataAt.row);
        if (t.rowCount > 0)
            --t.rowCount;
    }
    applyIndexChanges(t, changes);
    markDirty(t);
}

// Index changes remove the old keys and add the new ones under the same home id. With pending, the
// caller collects the changes and applies them itself. The old long values are freed before the
// new ones are stored.
void Database::Impl::updateRow(TableState& t, RowId id, const Row& given, std::vector<IndexChange>* pending) {
    RowId dataAt;
    const auto bytes = rawRow(t, id, &dataAt);
    const ByteVec oldBytes(bytes.begin(), bytes.end());
    const Row oldRow = decodeRow(store, t, oldBytes, "table " + t.name);
    // An auto-number keeps its value.
    Row merged = given;
    // A null given for an auto-number column takes the old value, so prepareRow doesn't assign a
    // new number.
    for (std::size_t i = 0; i < t.def.columns.size() && i < merged.size(); ++i)
        if (t.def.columns[i].autoNumber && isNull(merged[i]))
            merged[i] = oldRow[i];
    const Row row = prepareRow(t, merged);
    std::vector<IndexChange> own(t.realIndexes.size());
    std::vector<IndexChange>& changes = pending ? *pending : own;
    collectKeys(t, oldRow, toPointer(id), changes, false);
    collectKeys(t, row, toPointer(id), changes, true);
    freeLongValues(t, oldBytes);
    const ByteVec newBytes = encodeRow(t, row, [&](std::size_t column, const ByteVec& data, bool mayInline) {
        return storeLongValue(t, column, data, mayInline);
    });
    const bool moved = !(dataAt == id);
    Page& home = store.writable(dataAt.page);
    // A row already moved keeps the deleted flag at its target, so scans still reach it only
    // through the pointer.
    if (!replaceRow(home, dataAt.row, newBytes, moved ? data_page::rowDeleted : 0)) {
        // No room on its page: keep the id and point from it to the row's new place.
        const RowPointer to = placeRow(t, newBytes, data_page::rowDeleted);
        if (moved)
            markRowDeleted(store.writable(dataAt.page), dataAt.row);
        ByteVec pointer(4);
        pointer[0] = to.row;
        put24(pointer.data() + 1, to.page);
        if (!replaceRow(store.writable(id.page), id.row, pointer, data_page::rowPointer))
            corrupt("table " + t.name + ": no room for a moved-row pointer on page " +
                    std::to_string(id.page));
    }
    if (!pending)
        applyIndexChanges(t, changes);
    markDirty(t);
}

} // namespace jet
