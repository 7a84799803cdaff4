// Creating databases and tables: the system catalog a new file needs, and the definition, maps and
// index pages of a new table.
#include "engine.h"

#include <algorithm>
#include <cstring>

namespace jet {

using namespace detail;

namespace {

// ParentId values of the catalog rows: the three containers hang under kContainersParent, MSysDb
// under the Databases container, and every table (system or user) under kTablesContainer.
// kSystemFlags is the sign bit alone, so as an int32 it reads as -2147483648; it is written to the
// Flags column of the catalog's own rows and kept as the catalog flags of system tables.
constexpr std::int32_t kTablesContainer = 0x0F000001;
constexpr std::int32_t kDatabasesContainer = 0x0F000002;
constexpr std::int32_t kRelationshipsContainer = 0x0F000003;
constexpr std::int32_t kContainersParent = 0x0F000000;
constexpr std::int32_t kMSysDbId = 0x10000000;
constexpr std::int32_t kSystemFlags = std::int32_t(0x80000000u);

// The owner and access control entries of the catalog objects. The security ids are the engine's
// built-in "admins" (648B), "users" (658B), "creator" (658E) and "engine" (6589) entries.
const Bytes kSidAdmins{0x64, 0x8B};
const Bytes kSidUsers{0x65, 0x8B};
const Bytes kSidCreator{0x65, 0x8E};
const Bytes kSidEngine{0x65, 0x89};

// One column of a system table with its layout given outright. Number, variable index, fixed
// offset and descriptor length are copied into the definition as they stand, not computed as
// createTableIn does. Length is in bytes, so a Text length of 510 means 255 characters.
struct SystemColumn {
    const char* name;
    ColumnType type;
    std::uint16_t number;
    std::uint16_t varIndex;
    std::uint16_t fixedOffset;
    std::uint16_t length;
};

// Columns are column numbers, not positions; create maps them back through columnByNumber. Every
// column is ascending, and the unique, ignore-nulls and required properties reported for the index
// are read back from these flag bits.
struct SystemIndex {
    const char* name;
    std::vector<std::uint16_t> columns;
    std::uint8_t flags;
    bool primaryKey;
};

struct SystemTable {
    const char* name;
    std::int32_t id;
    std::vector<SystemColumn> columns;
    std::vector<SystemIndex> indexes;
};

// The order matters: create allocates the definition pages in this order and later takes
// tdefPages[0..3] as MSysObjects, MSysACEs, MSysQueries and MSysRelationships. A Boolean keeps
// fixed offset 0 and the next fixed column does not move past it, the same rule createTableIn
// follows.
std::vector<SystemTable> systemTables() {
    using T = ColumnType;
    return {
        {"MSysObjects",
         2,
         {{"Id", T::Long, 0, 0, 0, 4},
          {"ParentId", T::Long, 1, 0, 4, 4},
          {"Name", T::Text, 2, 0, 0, 510},
          {"Type", T::Integer, 3, 1, 8, 2},
          {"DateCreate", T::DateTime, 4, 1, 10, 8},
          {"DateUpdate", T::DateTime, 5, 1, 18, 8},
          {"Owner", T::Binary, 6, 1, 0, 510},
          {"Flags", T::Long, 7, 2, 26, 4},
          {"Database", T::Memo, 8, 2, 0, 0},
          {"Connect", T::Memo, 9, 3, 0, 0},
          {"ForeignName", T::Text, 10, 4, 0, 510},
          {"RmtInfoShort", T::Binary, 11, 5, 0, 510},
          {"RmtInfoLong", T::Ole, 12, 6, 0, 0},
          {"Lv", T::Ole, 13, 7, 0, 0},
          {"LvProp", T::Ole, 14, 8, 0, 0},
          {"LvModule", T::Ole, 15, 9, 0, 0},
          {"LvExtra", T::Ole, 16, 10, 0, 0}},
         {{"ParentIdName", {1, 2}, 0x81, false}, {"Id", {0}, 0x81, true}}},
        {"MSysACEs",
         3,
         {{"ObjectId", T::Long, 0, 0, 0, 4},
          {"SID", T::Binary, 1, 0, 0, 510},
          {"ACM", T::Long, 2, 1, 4, 4},
          {"FInheritable", T::Boolean, 3, 1, 0, 1}},
         {{"ObjectId", {0}, 0x88, false}}},
        {"MSysQueries",
         4,
         {{"ObjectId", T::Long, 0, 0, 0, 4},
          {"Attribute", T::Byte, 1, 0, 4, 1},
          {"Order", T::Binary, 2, 0, 0, 510},
          {"Name1", T::Text, 3, 1, 0, 510},
          {"Name2", T::Text, 4, 2, 0, 510},
          {"Expression", T::Memo, 5, 3, 0, 0},
          {"Flag", T::Integer, 6, 4, 5, 2},
          {"LvExtra", T::Long, 7, 4, 7, 4}},
         {{"ObjectIdAttribute", {0, 1, 2}, 0x81, true}}},
        {"MSysRelationships",
         5,
         {{"szRelationship", T::Text, 0, 0, 0, 510},
          {"grbit", T::Long, 1, 1, 0, 4},
          {"ccolumn", T::Long, 2, 1, 4, 4},
          {"icolumn", T::Long, 3, 1, 8, 4},
          {"szObject", T::Text, 4, 1, 0, 510},
          {"szColumn", T::Text, 5, 2, 0, 510},
          {"szReferencedObject", T::Text, 6, 3, 0, 510},
          {"szReferencedColumn", T::Text, 7, 4, 0, 510}},
         {{"szRelationship", {0}, 0x82, false},
          {"szObject", {4}, 0x82, false},
          {"szReferencedObject", {6}, 0x82, false}}},
    };
}

// Folds only the ASCII letters A-Z; any other byte, including UTF-8 sequences, is left as is.
// Table keys, duplicate-column checks and the name sorts all go through it, so "ID" and "id" clash
// but accented letters that differ only in case do not.
std::string lowerAscii(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Lays out the maps and empty index pages of a new table and writes its definition.
void finishNewTable(Database::Impl& db, TableState& t, std::uint32_t& mapPage,
                    const std::vector<std::pair<std::vector<RealIndex::Column>, std::uint8_t>>& realIndexes) {
    // Maps are made in a fixed order: used pages, then free pages, then a used/free pair for each
    // Memo or Ole column, then one used map per real index. mapPage is passed by reference and
    // threaded from call to call, so successive tables share it as it moves on.
    t.usedPages = createUsageMap(db.store, mapPage);
    t.freePages = createUsageMap(db.store, mapPage);
    for (const auto& c : t.def.columns)
        if (c.type == ColumnType::Memo || c.type == ColumnType::Ole) {
            LongValueMaps m{c.number, createUsageMap(db.store, mapPage), {}};
            m.freePages = createUsageMap(db.store, mapPage);
            t.longValueMaps.push_back(m);
        }
    for (const auto& [columns, flags] : realIndexes) {
        RealIndex ri;
        ri.columns = columns;
        ri.flags = flags;
        ri.usedPages = createUsageMap(db.store, mapPage);
        t.realIndexes.push_back(ri);
    }
    // Root pages are allocated only after every map exists. Each gets an empty leaf that refers
    // back to the table definition page and is marked in its own index's used-page map.
    for (auto& ri : t.realIndexes) {
        ri.rootPage = db.store.allocate();
        initEmptyLeaf(db.store.writable(ri.rootPage), t.tdefPage);
        setUsageMapBit(db.store, ri.usedPages, ri.rootPage, true);
    }
    // Jet lists the logical indexes by name.
    std::sort(
        t.logicalIndexes.begin(), t.logicalIndexes.end(),
        [](const LogicalIndex& a, const LogicalIndex& b) { return lowerAscii(a.name) < lowerAscii(b.name); });
    // Written last, because the definition records the map locations and root pages set up above.
    db.writeTableDefinition(t);
}

} // namespace

// Validates the definition, assigns the storage layout of every column, pairs each index with one
// real and one logical index, and then registers the table. A nonzero tdefPage is used as given;
// zero allocates a fresh definition page.
void Database::Impl::createTableIn(const TableDefinition& def, bool system, std::int32_t,
                                   std::uint32_t& mapPage, std::uint32_t tdefPage) {
    if (def.columns.empty() || def.columns.size() > 255)
        throw Error(ErrorKind::InvalidArgument, "table " + def.name + " needs 1 to 255 columns");
    if (findCatalog(def.name))
        throw Error(ErrorKind::InvalidArgument, "table " + def.name + " already exists");
    auto t = std::make_unique<TableState>();
    t->name = def.name;
    t->system = system;
    t->tdefPage = tdefPage ? tdefPage : store.allocate();
    t->tdefPages = {t->tdefPage};
    t->def.name = def.name;
    std::uint16_t fixedOffset = 0, varIndex = 0;
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
        ColumnDefinition c = def.columns[i];
        // A case-insensitive pairwise check against all earlier columns, so it costs quadratic
        // time in the column count (at most 255).
        for (std::size_t k = 0; k < i; ++k)
            if (lowerAscii(def.columns[k].name) == lowerAscii(c.name))
                throw Error(ErrorKind::InvalidArgument,
                            "table " + def.name + " names column " + c.name + " twice");
        if (c.autoNumber && c.type != ColumnType::Long)
            throw Error(ErrorKind::InvalidArgument,
                        "column " + c.name + ": only Long columns can be auto-numbered");
        // The number is always the column's position; any number supplied in the input is ignored.
        c.number = std::uint16_t(i);
        c.fixedLength = isFixedType(c.type);
        if (c.type == ColumnType::Text) {
            // A Text maxLength of 0 becomes 50. storedLength is in bytes at two per character, so
            // 50 gives 100 and 255 gives 510; anything over 255 is refused.
            if (c.maxLength == 0)
                c.maxLength = 50;
            if (c.maxLength > 255)
                throw Error(ErrorKind::InvalidArgument,
                            "column " + c.name + ": text columns hold at most 255 characters");
            c.storedLength = std::uint16_t(c.maxLength * 2);
        } else if (c.type == ColumnType::Binary) {
            // Unlike Text, a Binary length of 0 or over 255 is not refused but quietly becomes
            // 255.
            if (c.maxLength == 0 || c.maxLength > 255)
                c.maxLength = 255;
            c.storedLength = c.maxLength;
        } else if (c.type == ColumnType::Decimal) {
            if (c.precision < 1 || c.precision > 28 || c.scale > c.precision)
                throw Error(ErrorKind::InvalidArgument,
                            "column " + c.name + ": decimal precision 1..28, scale up to it");
            // Decimal always takes 17 bytes, whatever its precision.
            c.storedLength = 17;
        } else {
            c.storedLength = c.type == ColumnType::Boolean ? 1 : fixedSizeOf(c.type);
        }
        // Fixed columns are laid out one after another in table order, except Booleans, which take
        // offset 0 and no space. Long, Boolean, Double gives offsets 0, 0 and 4, and the next
        // fixed column would start at 12.
        if (c.fixedLength) {
            c.fixedOffset = c.type == ColumnType::Boolean ? 0 : fixedOffset;
            if (c.type != ColumnType::Boolean)
                fixedOffset = std::uint16_t(fixedOffset + c.storedLength);
            c.variableIndex = 0;
        } else {
            c.fixedOffset = 0;
            // Variable columns are numbered 0, 1, 2 and so on in table order; variableColumns ends
            // up as their count.
            c.variableIndex = varIndex++;
        }
        // A column is nullable unless it is required.
        c.flags = std::uint8_t((c.fixedLength ? column_entry::fixedLength : 0x00) |
                               (c.required ? 0x00 : column_entry::nullable) |
                               (c.autoNumber ? column_entry::autoNumber : 0x00));
        // The compression request survives only on Text and Memo columns.
        if (!c.compressedUnicode || (c.type != ColumnType::Text && c.type != ColumnType::Memo))
            c.compressedUnicode = false;
        t->def.columns.push_back(c);
    }
    t->maxColumns = std::uint16_t(def.columns.size());
    t->variableColumns = varIndex;
    std::vector<std::pair<std::vector<RealIndex::Column>, std::uint8_t>> real;
    // Definition index k becomes real index k and logical index k, so the two numbers always agree
    // for a new table.
    for (std::size_t k = 0; k < def.indexes.size(); ++k) {
        const IndexDefinition& ix = def.indexes[k];
        if (ix.columns.empty() || ix.columns.size() > 10)
            throw Error(ErrorKind::InvalidArgument, "index " + ix.name + " needs 1 to 10 columns");
        std::vector<RealIndex::Column> cols;
        for (const auto& ic : ix.columns) {
            const auto pos = t->def.columnIndex(ic.column);
            if (!pos)
                throw Error(ErrorKind::NotFound, "index " + ix.name + " names unknown column " + ic.column);
            cols.push_back({t->def.columns[*pos].number, ic.ascending});
        }
        // A primary key sets the unique and required bits even when the definition leaves them
        // false.
        std::uint8_t flags = 0x80;
        if (ix.primaryKey || ix.unique)
            flags |= real_index_entry::unique;
        if (ix.ignoreNulls)
            flags |= real_index_entry::ignoreNulls;
        if (ix.primaryKey || ix.required)
            flags |= real_index_entry::required;
        real.emplace_back(cols, flags);
        LogicalIndex li;
        li.number = std::uint32_t(k);
        li.realIndex = std::uint32_t(k);
        li.cascadeUpdates = 0x04;
        li.cascadeDeletes = 0x04;
        li.type = ix.primaryKey ? logical_index_entry::primaryKey : 0;
        li.name = ix.name;
        t->logicalIndexes.push_back(li);
        // The reported definition repeats what the flags imply, so a primary key reads back as
        // unique and required.
        IndexDefinition pub = ix;
        if (ix.primaryKey)
            pub.unique = pub.required = true;
        t->def.indexes.push_back(pub);
    }
    finishNewTable(*this, *t, mapPage, real);
    markDirty(*t);
    // The catalog entry is added before t is moved into the map. The map key is the lower-case
    // name, which is what findCatalog and the later table() lookups depend on.
    catalog.push_back({t->name, t->tdefPage, system ? kSystemFlags : 0, system});
    std::string key = lowerAscii(t->name);
    tables[key] = std::move(t);
}

// The whole new file, from header and page map to system tables, catalog rows and access entries,
// is built inside one operation; the page numbers in the comments below assume allocate hands
// pages out in order.
Database Database::create(const std::filesystem::path& file, std::chrono::milliseconds lockWait) {
    auto impl = std::make_unique<Impl>(file, true, true, lockWait);
    Impl& db = *impl;
    const DateTime now = DateTime::nowLocal();
    db.operation([&] {
        writeNewHeader(db.store.writable(db.store.allocate()), now.days);
        // Page 1: the database-wide page map, every page free until the operation ends and records
        // the pages it made.
        const std::uint32_t globalMap = db.store.allocate();
        Page& gm = db.store.writable(globalMap);
        initDataPage(gm, 1);
        std::uint8_t row[69] = {};
        std::fill(row + 5, row + 69, 0xFF);
        addRow(gm, row);
        std::fill(row, row + 69, 0);
        addRow(gm, row);
        // Pages 2-5: the system tables' definitions, page 6 their maps.
        const auto sys = systemTables();
        std::vector<std::uint32_t> tdefPages;
        for (std::size_t i = 0; i < sys.size(); ++i)
            tdefPages.push_back(db.store.allocate());
        std::uint32_t mapPage = db.store.allocate();
        initDataPage(db.store.writable(mapPage), 0);
        // Cleared before any table is written, so the new file carries no database password.
        db.header.hasPassword = false;
        for (std::size_t i = 0; i < sys.size(); ++i) {
            const SystemTable& st = sys[i];
            auto t = std::make_unique<TableState>();
            t->name = st.name;
            t->def.name = st.name;
            t->system = true;
            t->tdefPage = tdefPages[i];
            t->tdefPages = {t->tdefPage};
            // The variable index of each column comes from the table above; varCount only counts
            // the non-fixed columns to set variableColumns.
            std::uint16_t varCount = 0;
            for (const auto& sc : st.columns) {
                ColumnDefinition c;
                c.name = sc.name;
                c.type = sc.type;
                c.number = sc.number;
                c.variableIndex = sc.varIndex;
                c.fixedOffset = sc.fixedOffset;
                c.storedLength = sc.length;
                c.fixedLength = isFixedType(sc.type);
                c.flags = sc.type == ColumnType::Binary ? 0x32 : c.fixedLength ? 0x13 : 0x12;
                c.compressedUnicode = false;
                if (sc.type == ColumnType::Text)
                    c.maxLength = std::uint16_t(sc.length / 2);
                if (sc.type == ColumnType::Binary)
                    c.maxLength = sc.length;
                if (!c.fixedLength)
                    ++varCount;
                t->def.columns.push_back(c);
            }
            t->maxColumns = std::uint16_t(st.columns.size());
            t->variableColumns = varCount;
            // The engine lists a system table's columns by name.
            std::vector<std::size_t> byName(st.columns.size());
            for (std::size_t k = 0; k < byName.size(); ++k)
                byName[k] = k;
            std::sort(byName.begin(), byName.end(), [&](std::size_t a, std::size_t b) {
                return lowerAscii(t->def.columns[a].name) < lowerAscii(t->def.columns[b].name);
            });
            // Stores column positions sorted by folded name. For MSysACEs (ObjectId, SID, ACM,
            // FInheritable) this gives 2, 3, 0, 1, that is ACM, FInheritable, ObjectId, SID.
            t->descriptorOrder = byName;
            std::vector<std::pair<std::vector<RealIndex::Column>, std::uint8_t>> real;
            for (std::size_t k = 0; k < st.indexes.size(); ++k) {
                const SystemIndex& si = st.indexes[k];
                std::vector<RealIndex::Column> cols;
                IndexDefinition pub;
                pub.name = si.name;
                pub.primaryKey = si.primaryKey;
                pub.unique = (si.flags & real_index_entry::unique) != 0;
                pub.ignoreNulls = (si.flags & real_index_entry::ignoreNulls) != 0;
                pub.required = (si.flags & real_index_entry::required) != 0;
                for (auto n : si.columns) {
                    cols.push_back({n, true});
                    // columnByNumber turns the stored column number back into a position, so the
                    // reported index names the real column.
                    pub.columns.push_back({t->def.columns[std::size_t(t->columnByNumber(n))].name, true});
                }
                real.emplace_back(cols, si.flags);
                LogicalIndex li;
                li.number = std::uint32_t(k);
                li.realIndex = std::uint32_t(k);
                li.cascadeUpdates = 0x04;
                li.cascadeDeletes = 0x04;
                li.type = si.primaryKey ? logical_index_entry::primaryKey : 0;
                li.name = si.name;
                t->logicalIndexes.push_back(li);
                t->def.indexes.push_back(pub);
            }
            // Every system table threads the same mapPage, which was prepared as a data page
            // above.
            finishNewTable(db, *t, mapPage, real);
            db.markDirty(*t);
            db.catalog.push_back({t->name, t->tdefPage, kSystemFlags, true});
            db.tables[lowerAscii(t->name)] = std::move(t);
        }
        // The catalog's own rows: the three containers, the database object and the system tables.
        auto object = [&](std::int32_t id, std::int32_t parent, const char* name, std::int16_t type,
                          const Bytes& owner) {
            TableState& objects = db.table("MSysObjects");
            Row r(objects.def.columns.size());
            r[0] = id;
            r[1] = parent;
            r[2] = std::string(name);
            r[3] = type;
            r[4] = now;
            r[5] = now;
            r[6] = owner;
            r[7] = kSystemFlags;
            return r;
        };
        std::vector<Row> objects{
            object(kTablesContainer, kContainersParent, "Tables", 3, kSidEngine),
            object(kDatabasesContainer, kContainersParent, "Databases", 3, kSidEngine),
            object(kRelationshipsContainer, kContainersParent, "Relationships", 3, kSidEngine),
            object(kMSysDbId, kDatabasesContainer, "MSysDb", 2, kSidAdmins),
        };
        // A table's object Id is its definition page number, the same rule createTable follows for
        // user tables.
        for (std::size_t i = 0; i < sys.size(); ++i)
            objects.push_back(
                object(std::int32_t(tdefPages[i]), kTablesContainer, sys[i].name, 1, kSidEngine));
        db.insertRows(db.table("MSysObjects"), objects);
        auto ace = [](std::int32_t objectId, const Bytes& sid, std::int32_t acm, bool inheritable) {
            return Row{objectId, sid, acm, inheritable};
        };
        // The indexes follow the order of systemTables: 0 is MSysObjects, 1 MSysACEs, 2
        // MSysQueries, 3 MSysRelationships.
        const auto objectsId = std::int32_t(tdefPages[0]), acesId = std::int32_t(tdefPages[1]);
        const auto queriesId = std::int32_t(tdefPages[2]), relsId = std::int32_t(tdefPages[3]);
        std::vector<Row> aces{
            ace(objectsId, kSidAdmins, 393216, false),
            ace(acesId, kSidAdmins, 393216, false),
            ace(queriesId, kSidAdmins, 393216, false),
            ace(relsId, kSidAdmins, 917504, false),
            ace(kTablesContainer, kSidCreator, 983294, true),
            ace(kTablesContainer, kSidAdmins, 393217, false),
            ace(kRelationshipsContainer, kSidCreator, 983294, true),
            ace(kRelationshipsContainer, kSidAdmins, 393217, false),
            ace(kDatabasesContainer, kSidAdmins, 393216, false),
            ace(kMSysDbId, kSidAdmins, 393230, false),
            ace(kMSysDbId, kSidUsers, 14, false),
            ace(queriesId, kSidUsers, 20, false),
            ace(relsId, kSidUsers, 20, false),
            ace(objectsId, kSidUsers, 20, false),
            ace(kTablesContainer, kSidUsers, 1048319, true),
            ace(kRelationshipsContainer, kSidUsers, 1048575, true),
        };
        db.insertRows(db.table("MSysACEs"), aces);
    });
    // Re-read once the operation has ended, so the in-memory header matches what was written to
    // page 0.
    db.header = readHeader(db.store.page(0));
    return Database(std::move(impl));
}

void Database::createTable(const TableDefinition& definition) {
    // Both checks run before the operation starts, so a refused write leaves nothing to undo.
    impl_->requireData();
    impl_->verifyBeforeWrite(impl_->table("MSysObjects"));
    impl_->operation([&] {
        std::uint32_t mapPage = 0;
        impl_->createTableIn(definition, false, 0, mapPage);
        TableState& t = impl_->table(definition.name);
        const DateTime now = DateTime::nowLocal();
        TableState& objects = impl_->table("MSysObjects");
        Row r(objects.def.columns.size());
        // Assigns by column name and skips any name the catalog table lacks; columns not set stay
        // null.
        auto set = [&](const char* column, Value v) {
            if (auto i = objects.def.columnIndex(column))
                r[*i] = std::move(v);
        };
        set("Id", std::int32_t(t.tdefPage));
        set("ParentId", kTablesContainer);
        set("Name", definition.name);
        set("Type", std::int16_t(1));
        set("DateCreate", now);
        set("DateUpdate", now);
        set("Owner", kSidAdmins);
        set("Flags", std::int32_t(0));
        impl_->insertRows(objects, std::vector<Row>{r});
        // The new table inherits the inheritable access entries of the tables container.
        TableState& aces = impl_->table("MSysACEs");
        const auto objectCol = aces.def.columnIndex("ObjectId");
        const auto inheritCol = aces.def.columnIndex("FInheritable");
        // If MSysACEs lacks either column, the new table gets no access entries.
        if (objectCol && inheritCol) {
            std::vector<Row> inherited;
            // Returning true keeps the scan going over every row. The copies are collected first
            // and inserted only after the scan, so the scan never sees its own inserts. A file
            // made by create holds two inheritable entries on the tables container, so a new table
            // receives two entries, each with ObjectId set to its definition page and FInheritable
            // set to false.
            impl_->scanRaw(aces, [&](RowId, std::span<const std::uint8_t> bytes) {
                Row a = decodeRow(impl_->store, aces, bytes, "MSysACEs");
                const auto* obj = std::get_if<std::int32_t>(&a[*objectCol]);
                const auto* inh = std::get_if<bool>(&a[*inheritCol]);
                if (obj && *obj == kTablesContainer && inh && *inh) {
                    a[*objectCol] = std::int32_t(t.tdefPage);
                    a[*inheritCol] = false;
                    inherited.push_back(std::move(a));
                }
                return true;
            });
            if (!inherited.empty())
                impl_->insertRows(aces, inherited);
        }
    });
}

} // namespace jet
