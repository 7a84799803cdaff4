#include "general_sort_order.h"
#include "test_support.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>
#include <suite/hex.h>
#include <suite/testing/temp_dir.h>

using namespace jettest;

namespace {

std::string hex(const jet::detail::ByteVec& v) {
    return suite::hex::text(v, suite::hex::Case::Lower);
}

std::string keyOf(std::u16string_view text, bool ascending) {
    jet::detail::ByteVec out;
    const auto bad = jet::detail::appendGeneralSortKey(out, text, ascending);
    return bad ? "refused" : hex(out);
}

std::string utf8(char16_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

} // namespace

TEST(JetTextKeys, CompositionOfSortAccentAndPositionBytes) {
    const struct {
        std::u16string text;
        bool ascending;
        const char* key;
    } cases[] = {
        // As Access wrote it (jk_testUnicodeCompV2003.mdb): accents after the end of the text, 02 for
        // the letters between accented ones.
        {u"\u00e4\u00e4kk\u00f6si\u00e4", true, "4a4a5c5c646b594a01131302021302021300"},
        // Case does not count; letters without accent after the last accented one leave no bytes.
        {u"Caf\u00e9", true, "4d4a535101020202 0e00"},
        {u"caf\u00c9s", true, "4d4a53516b01020202 0e00"},
        // Two sort bytes for one character; the feminine ordinal keeps its 03 accent byte.
        {u"\u00df\u00e6\u00aa", true, "6b6b4a514a010202 0300"},
        // Apostrophe and hyphen have no sort bytes: three end marks, then 8000|(7+4*position), 06, code.
        {u"O'Brien-x", true, "644c695951627501010101 800b0680 801f068200"},
        // After an accented letter the positions still count the characters with sort bytes.
        {u"\u00e9-a", true, "514a010e01010180 0b068200"},
        // Descending: every byte up to a second end byte inverted, then the end byte.
        {u"\u00e9", false, "aefef1ff00"},
        {u"a b!~", true, "4a074c092b0f0100"},
        {u"", true, "0100"},
    };
    for (const auto& c : cases) {
        std::string want = c.key;
        std::erase(want, ' ');
        EXPECT_EQ(keyOf(c.text, c.ascending), want) << std::string(c.text.begin(), c.text.end());
    }
    for (char16_t c : {u'\t', u'\x01', u'\x7f', u'\x85', u'\u0100', u'\u03b1', u'\u20ac', u'\u6f22'})
        EXPECT_EQ(keyOf(std::u16string(u"ab") + c, true), "refused") << int(c);
}

TEST(JetTextKeys, EveryPrintableAsciiAndLatin1CharacterRoundTrips) {
    suite::testing::TempDir dir;
    const auto file = dir / "keys.mdb";
    jet::Database db = jet::Database::create(file);
    jet::TableDefinition t;
    t.name = "Words";
    t.columns = {{"id", jet::ColumnType::Long}, {"word", jet::ColumnType::Text, 255}};
    t.columns[0].autoNumber = true;
    t.indexes = {{"PrimaryKey", {{"id", true}}, true, true, false, true},
                 {"ByWord", {{"word", true}}},
                 {"ByWordDown", {{"word", false}}}};
    db.createTable(t);
    std::vector<jet::Row> rows;
    for (char16_t c = 0x20; c <= 0xFF; ++c) {
        if (c == 0x7F)
            c = 0xA0;
        rows.push_back({jet::Value{}, "k" + utf8(c) + "k"});
        if (c != u' ')
            rows.push_back({jet::Value{}, utf8(c)});
    }
    for (const char* w : {"caf\u00e9", "CAF\u00c9", "cafe", "na\u00efve", "O'Brien", "co-op", "coop",
                          "\u00c6r\u00f8sk\u00f8bing", "Stra\u00dfe", "\u00bd price", "\u00a0nbsp"})
        rows.push_back({jet::Value{}, std::string(w)});
    db.insert("Words", rows);
    const auto report = db.check();
    EXPECT_TRUE(report.ok());
    for (const auto& p : report.problems)
        ADD_FAILURE() << p;
    EXPECT_EQ(std::count(report.indexesCompared.begin(), report.indexesCompared.end(), "Words.ByWordDown"),
              1);

    // Case is not part of the key, accents and hyphens are.
    auto words = [&](const char* key) {
        std::multiset<std::string> out;
        for (const auto& [id, row] : db.findByIndex("Words", "ByWord", {std::string(key)}))
            out.insert(std::get<std::string>(row[1]));
        return out;
    };
    EXPECT_EQ(words("Caf\u00e9"), (std::multiset<std::string>{"caf\u00e9", "CAF\u00c9"}));
    EXPECT_EQ(words("cafe"), (std::multiset<std::string>{"cafe"}));
    EXPECT_EQ(words("CO-OP"), (std::multiset<std::string>{"co-op"}));
    EXPECT_EQ(words("k\u00fek"), (std::multiset<std::string>{"k\u00fek", "k\u00dek"}));
    expectReadersAgree(file);
}

TEST(JetTextKeys, UniqueTextIndexTreatsCaseAsEqualAndAccentsAsDifferent) {
    suite::testing::TempDir dir;
    const auto file = dir / "u.mdb";
    jet::Database db = jet::Database::create(file);
    jet::TableDefinition t;
    t.name = "Names";
    t.columns = {{"name", jet::ColumnType::Text}};
    t.indexes = {{"Name", {{"name", true}}, false, true}};
    db.createTable(t);
    db.insert("Names", jet::Row{std::string("M\u00fcller")});
    db.insert("Names", jet::Row{std::string("Muller")});
    const std::string before = fileBytes(file);
    try {
        db.insert("Names", jet::Row{std::string("M\u00dcLLER")});
        FAIL() << "a key equal in the General order was written twice";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), jet::ErrorKind::DuplicateKey) << e.what();
    }
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_TRUE(db.check().ok());
}
