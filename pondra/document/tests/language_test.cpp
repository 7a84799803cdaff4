/*
 * Tests how the interface language is chosen and stored, how system error texts follow that
 * language, the mapping from version word to OS kind, and the two resource bundles. The bundle
 * tests check that both bundles carry the same string numbers, dialog controls, menus and
 * pictures. They also check that bundle format texts use only time codes the formatter fills, and
 * that Chinese windows show no English words. Finally, a hand-built bundle is damaged one field at
 * a time to check that each kind of damage is refused with its own reason.
 */
#include "pondra/language.h"
#include "pondra/resource_bundle.h"
#include "pondra/time_stamp.h"
#include "suite/testing/temp_dir.h"
#include "suite/tty_port.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <regex>
#include <set>

#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace pondra;

namespace {

// Bundles are looked for in PONDRA_BUNDLE_DIR, or in the current directory when that variable is
// not set.
QString bundlePath(const char* name) {
    const char* dir = std::getenv("PONDRA_BUNDLE_DIR");
    return QString::fromLocal8Bit(dir ? dir : ".") + "/" + name;
}

std::vector<int> requiredStrings() {
    // These string numbers are looked up by the program. Every one must be non-empty in both
    // bundles.
    std::vector<int> ids{100, 150, 151, 152, 153, 1001, 1002, 11000, 11001, 18000, 61593};
    for (int id = 15000; id <= 15003; ++id)
        ids.push_back(id);
    for (int id = 17000; id <= 17008; ++id)
        ids.push_back(id);
    for (int id = 17020; id <= 17025; ++id)
        ids.push_back(id);
    for (int id = 17100; id <= 17104; ++id)
        ids.push_back(id);
    for (int id = 17110; id <= 17113; ++id)
        ids.push_back(id);
    for (int id = 17200; id <= 17212; ++id)
        ids.push_back(id);
    for (int id = 17220; id <= 17226; ++id)
        ids.push_back(id);
    return ids;
}

} // namespace

TEST(Language, FileChoosesTheBundle) {
    suite::testing::TempDir dir;
    auto file = dir / "language.ini";
    // A missing file falls back to "en-us".
    EXPECT_EQ(ReadLanguage(file), "en-us"); // missing file
    struct Case {
        const char* content;
        const char* language;
    };
    // Only "cn" is taken from the file. An unknown value or a missing key falls back to "en-us".
    for (Case c : {Case{"[language]\nlanguage=cn\n", "cn"}, Case{"[language]\nlanguage=de\n", "en-us"},
                   Case{"[language]\nother=cn\n", "en-us"}}) {
        dir.writeFile("language.ini", c.content);
        EXPECT_EQ(ReadLanguage(file), c.language) << c.content;
    }
    EXPECT_EQ(BundleFileFor("cn"), "chinese.dll");
    // A language without its own bundle uses the English one.
    EXPECT_EQ(BundleFileFor("de"), "english.dll");
    ASSERT_TRUE(WriteLanguage(file, "en-us"));
    EXPECT_EQ(ReadLanguage(file), "en-us");
}

// With the Chinese interface the system's reasons are Chinese too (where the system carries the C
// library's Chinese texts); going back to English restores the desktop's choice.
TEST(Language, SystemReasonsFollowTheInterfaceLanguage) {
    // Without the C library's Chinese catalogue there is no Chinese error text to compare against,
    // so the test is skipped.
    if (!std::filesystem::exists("/usr/share/locale/zh_CN/LC_MESSAGES/libc.mo"))
        GTEST_SKIP() << "the C library's Chinese texts are not installed (libc-l10n)";
    // The desktop's LANGUAGE is saved here so the test can check that switching back to English
    // restores it.
    const char* before = std::getenv("LANGUAGE");
    const std::string desktop = before ? before : "";
    UseSystemReasonsIn(kLanguageChinese);
    EXPECT_EQ(suite::systemErrorText(ENOSPC), "\xE8\xAE\xBE\xE5\xA4\x87\xE4\xB8\x8A\xE6\xB2\xA1\xE6\x9C\x89"
                                              "\xE7\xA9\xBA\xE9\x97\xB4"); // 设备上没有空间
    // If the second call saved the Chinese value as the desktop's, going back to English would
    // leave Chinese in place.
    UseSystemReasonsIn(kLanguageChinese); // a second call keeps the desktop's value saved
    UseSystemReasonsIn(kLanguageEnglish);
    const char* after = std::getenv("LANGUAGE");
    EXPECT_EQ(after ? after : "", desktop);
    // The English text is only checked when the desktop had no LANGUAGE of its own, since
    // otherwise that setting decides the language.
    if (desktop.empty())
        EXPECT_EQ(suite::systemErrorText(ENOSPC), "No space left on device");
}

TEST(Language, OsKindFromTheVersionWord) {
    // Pairs of version words and the kinds OsKindFromVersion must return for them.
    EXPECT_EQ(OsKindFromVersion(0x0105), 5);
    EXPECT_EQ(OsKindFromVersion(0x0006), 1);
    EXPECT_EQ(OsKindFromVersion(0x80000004), 2);
    EXPECT_EQ(OsKindFromVersion(0x80000003), 3);
}

TEST(ResourceBundle, BothBundlesLoadAndHoldEveryStringNumber) {
    CResourceBundle english;
    CResourceBundle chinese;
    ASSERT_TRUE(english.Load(bundlePath("english.dll")));
    ASSERT_TRUE(chinese.Load(bundlePath("chinese.dll")));
    for (int id : requiredStrings()) {
        EXPECT_FALSE(english.String(id).isEmpty()) << id;
        EXPECT_FALSE(chinese.String(id).isEmpty()) << id;
    }
    auto englishIds = english.StringIds();
    auto chineseIds = chinese.StringIds();
    // Both lists are sorted so that the order StringIds returns does not matter. Only the sets of
    // numbers must match.
    std::sort(englishIds.begin(), englishIds.end());
    std::sort(chineseIds.begin(), chineseIds.end());
    EXPECT_EQ(englishIds, chineseIds);
    // The CSV heading must start and end with a line break, because SeriesCsvText adds none around
    // it.
    EXPECT_EQ(english.String(153), "\nTime [s];Value;Unit\n");
    // This catches a Chinese bundle that is only a copy of the English one.
    EXPECT_NE(english.String(11000), chinese.String(11000));
}

// The numbered controls of a dialog template (the names the program finds them by).
std::set<QString> numberedControls(const QByteArray& ui) {
    // Only widgets whose name parses as an integer are collected. Named widgets such as layouts
    // are left out.
    std::set<QString> names;
    QXmlStreamReader xml(ui);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"widget") {
            QString name = xml.attributes().value("name").toString();
            bool number = false;
            name.toInt(&number);
            if (number)
                names.insert(name);
        }
    }
    return names;
}

TEST(ResourceBundle, BothBundlesHoldTheSameDialogsControlsMenusAndPictures) {
    CResourceBundle english;
    CResourceBundle chinese;
    ASSERT_TRUE(english.Load(bundlePath("english.dll")));
    ASSERT_TRUE(chinese.Load(bundlePath("chinese.dll")));
    // The two bundles may word their dialogs differently, but every numbered control must exist in
    // both.
    for (int id : {100, 101, 102, 103, 106, 130, 134, 136, 137, 140, 141, 145, 146, 149}) {
        QByteArray en = english.Data(QStringLiteral("dialogs/%1.ui").arg(id));
        QByteArray cn = chinese.Data(QStringLiteral("dialogs/%1.ui").arg(id));
        ASSERT_FALSE(en.isEmpty()) << "dialog " << id;
        ASSERT_FALSE(cn.isEmpty()) << "dialog " << id;
        EXPECT_EQ(numberedControls(en), numberedControls(cn)) << "dialog " << id;
    }
    // The page of what is typed uses every number from 1036 to 1057.
    auto controls = numberedControls(english.Data("dialogs/136.ui"));
    for (int id = 1036; id <= 1057; ++id)
        EXPECT_TRUE(controls.count(QString::number(id))) << id;
    // This captures the item number after "ITEM ", so the menus are compared by their numbers and
    // in order.
    std::regex item("ITEM (\\d+) ");
    for (int id : {128, 129, 131, 139, 143, 1001}) {
        std::string en = english.Data(QStringLiteral("menus/%1.menu").arg(id)).toStdString();
        std::string cn = chinese.Data(QStringLiteral("menus/%1.menu").arg(id)).toStdString();
        std::vector<std::string> enItems;
        std::vector<std::string> cnItems;
        for (auto it = std::sregex_iterator(en.begin(), en.end(), item); it != std::sregex_iterator(); ++it)
            enItems.push_back((*it)[1]);
        for (auto it = std::sregex_iterator(cn.begin(), cn.end(), item); it != std::sregex_iterator(); ++it)
            cnItems.push_back((*it)[1]);
        EXPECT_FALSE(enItems.empty()) << "menu " << id;
        EXPECT_EQ(enItems, cnItems) << "menu " << id;
    }
    // Both bundles must carry every picture the program loads.
    for (const char* picture : {"icons/128.png", "icons/132.png", "icons/133.png", "icons/144.png",
                                "icons/1001.png", "icons/1002.png", "cursors/130.png"}) {
        EXPECT_FALSE(english.Data(picture).isEmpty()) << picture;
        EXPECT_FALSE(chinese.Data(picture).isEmpty()) << picture;
    }
}

TEST(ResourceBundle, FormatTextsUseOnlyKnownTimeCodes) {
    // This captures the code character after '%' and an optional '#'. The known list covers the
    // calendar codes, the s, u and n extensions, and '%' itself.
    std::regex code("%#?([^#])");
    const std::string known = "aAbBcdHIjmMpSUwWxXyYzZsun%";
    for (const char* name : {"english.dll", "chinese.dll"}) {
        CResourceBundle bundle;
        ASSERT_TRUE(bundle.Load(bundlePath(name)));
        for (int id : {152, 18000, 17007, 17008}) {
            std::string text = bundle.String(id).toStdString();
            ASSERT_FALSE(text.empty()) << name << " " << id;
            for (auto it = std::sregex_iterator(text.begin(), text.end(), code); it != std::sregex_iterator();
                 ++it)
                EXPECT_NE(known.find((*it)[1].str()), std::string::npos) << name << " " << id << ": " << text;
            TimeStamp t = TimeStamp::FromCalendar(2026, 12, 13, 9, 5, 7);
            // No '%' may be left in the output, so every sequence in these strings must be one
            // that Format fills.
            EXPECT_EQ(t.Format(text).find('%'), std::string::npos) << text;
        }
    }
}

TEST(ResourceBundle, MissingFileAndStringTableParsing) {
    CResourceBundle bundle;
    EXPECT_FALSE(bundle.Load(bundlePath("klingon.dll")));
    // The input covers a comment line starting with '#', the escapes \t, \n and \\, a CR at the
    // end of a line, and a line without a number, which is skipped. That leaves two entries.
    auto table =
        CResourceBundle::ParseStringTable("# note\n17\ta\\tb\\nc\\\\\r\nbad line\n18\t\xe4\xb8\xad\n");
    EXPECT_EQ(table.size(), 2);
    EXPECT_EQ(table.value(17), "a\tb\nc\\");
    EXPECT_EQ(table.value(18), QString::fromUtf8("\xe4\xb8\xad"));
}

TEST(ResourceBundle, ChineseWindowsCarryNoEnglishWords) {
    CResourceBundle english;
    CResourceBundle chinese;
    ASSERT_TRUE(english.Load(bundlePath("english.dll")));
    ASSERT_TRUE(chinese.Load(bundlePath("chinese.dll")));
    // The texts the program builds its own windows from.
    for (int id = 17220; id <= 17226; ++id)
        EXPECT_NE(english.String(id), chinese.String(id)) << id;
    // Labels, buttons and check boxes of every dialog template.
    std::regex control(
        R"re(<widget class="(QLabel|QPushButton|QCheckBox)" name="[^"]*"><property name="text"><string>([^<]*)<)re");
    // This matches a text that is all printable ASCII and holds a run of at least three letters. A
    // label that mixes in Chinese characters does not match.
    std::regex englishWords(R"(^[\x20-\x7e]*[A-Za-z]{3,}[\x20-\x7e]*$)");
    int checked = 0;
    for (int id : {100, 101, 103, 130, 135, 138, 140, 141, 145, 149}) {
        std::string ui = chinese.Data(QStringLiteral("dialogs/%1.ui").arg(id)).toStdString();
        ASSERT_FALSE(ui.empty()) << id;
        for (auto it = std::sregex_iterator(ui.begin(), ui.end(), control); it != std::sregex_iterator();
             ++it) {
            ++checked;
            EXPECT_FALSE(std::regex_match((*it)[2].str(), englishWords)) << id << ": " << (*it)[2].str();
        }
    }
    // Makes sure the control pattern actually found labels, so the loop above cannot pass by
    // finding nothing.
    EXPECT_GT(checked, 40);
}

// A bundle as the resource compiler lays it out, small enough to damage field by field: a root folder
// holding one file "a" with the given contents.
class TinyBundle {
public:
    // The header's offset words for the entry table, data and names sit at 8, 12 and 16. kContents
    // is where the payload's length word starts, right after the 24-byte header.
    static constexpr std::size_t kTree = 8, kData = 12, kNames = 16;
    static constexpr std::size_t kContents = 24;

    // All words are big-endian. The header is "qres", the version at 4, the three offsets, and the
    // packing-method word at 20.
    explicit TinyBundle(const std::string& payload) {
        bytes_ = "qres";
        for (std::uint32_t word : {3u, 0u, 0u, 0u, 0u})
            append32(word);
        set32(kData, std::uint32_t(bytes_.size()));
        append32(std::uint32_t(payload.size()));
        bytes_ += payload;
        set32(kNames, std::uint32_t(bytes_.size()));
        bytes_ += std::string("\0\1\0\0\0\x61\0a", 8); // length 1, hash of "a", UTF-16 "a"
        set32(kTree, std::uint32_t(bytes_.size()));
        // Each entry is 22 bytes, which is why file() is root() + 22. Within an entry the flags
        // sit at +4 and the child count or locale field at +6. The first child or the contents
        // offset sits at +10.
        entry(0x02, 1, 1); // the root: one child, entry 1
        entry(0x00, 0, 0); // "a": contents at 0
    }
    // Offsets of the entries' fields.
    std::size_t root() const { return get32(kTree); }
    std::size_t file() const { return root() + 22; }
    // Written big-endian, high byte first.
    void set16(std::size_t at, std::uint16_t value) {
        bytes_[at] = char(value >> 8);
        bytes_[at + 1] = char(value);
    }
    void set32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes_[at + i] = char(value >> (24 - 8 * i));
    }
    std::uint32_t get32(std::size_t at) const {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | std::uint8_t(bytes_[at + i]);
        return value;
    }
    std::string& bytes() { return bytes_; }

private:
    void append32(std::uint32_t value) {
        bytes_.append(4, '\0');
        set32(bytes_.size() - 4, value);
    }
    void entry(std::uint16_t flags, std::uint32_t a, std::uint32_t b) {
        append32(0); // name offset
        bytes_.append(2, '\0');
        set16(bytes_.size() - 2, flags);
        if (flags & 0x02) {
            append32(a);
            append32(b);
        } else {
            bytes_ += std::string("\0\0\0\1", 4); // the locale fields as written for any language
            append32(b);
        }
        bytes_.append(8, '\0'); // modification time
    }

    std::string bytes_;
};

TEST(ResourceBundle, DamagedStructureIsRefusedWithTheReason) {
    // A zstd frame header (single segment, 8-byte content size) claiming 1 TiB, and a zlib block
    // claiming 4 GiB.
    const std::string zstdHuge("\x28\xb5\x2f\xfd\xe0\0\0\0\0\0\x01\0\0", 13);
    const std::string zlibHuge("\xff\xff\xff\xff\x78\x9c", 6);
    struct Case {
        const char* name;
        std::string payload;
        std::function<void(TinyBundle&)> damage;
        const char* problem;
    };
    // Each case damages one field of a fresh bundle and names a piece of text the loader's reason
    // must contain.
    const std::vector<Case> cases = {
        {"cut in the header", "x", [](TinyBundle& b) { b.bytes().resize(12); }, "not a resource bundle"},
        {"version", "x", [](TinyBundle& b) { b.set32(4, 7); }, "unknown bundle version 7"},
        {"packing methods", "x", [](TinyBundle& b) { b.set32(20, 0x80); }, "unknown packing method"},
        {"entry table", "x", [](TinyBundle& b) { b.set32(TinyBundle::kTree, 0x7fff0000); },
         "outside the file"},
        {"child count", "x", [](TinyBundle& b) { b.set32(b.root() + 6, 1000); }, "lists entries outside"},
        {"loop", "x", [](TinyBundle& b) { b.set32(b.root() + 10, 0); }, "entry 0 is listed twice"},
        {"root", "x", [](TinyBundle& b) { b.set16(b.root() + 4, 0); }, "root is not a folder"},
        {"name", "x", [](TinyBundle& b) { b.set32(b.file(), 0x100000); }, "entry 1 has its name outside"},
        {"name length", "x", [](TinyBundle& b) { b.set16(b.get32(TinyBundle::kNames), 500); },
         "name outside"},
        {"contents", "x", [](TinyBundle& b) { b.set32(b.file() + 10, 0x100000); }, "contents outside"},
        {"contents length", "x", [](TinyBundle& b) { b.set32(TinyBundle::kContents, 0x10000000); },
         "contents outside"},
        {"flags", "x", [](TinyBundle& b) { b.set16(b.file() + 4, 0x10); }, "entry 1 has unknown flags"},
        {"zstd size", zstdHuge, [](TinyBundle& b) { b.set16(b.file() + 4, 0x04); }, "unpacks to more"},
        {"zstd without size", std::string("\x28\xb5\x2f\xfd\x00\x48", 6),
         [](TinyBundle& b) { b.set16(b.file() + 4, 0x04); }, "packed without its size"},
        {"zlib size", zlibHuge, [](TinyBundle& b) { b.set16(b.file() + 4, 0x01); }, "unpacks to more"},
    };
    suite::testing::TempDir dir;
    {
        // The undamaged bundle must load and return its payload with no problem, so any failure
        // below comes from the damage alone.
        TinyBundle sound("payload");
        dir.writeFile("sound.dll", sound.bytes());
        CResourceBundle bundle;
        ASSERT_TRUE(bundle.Load(QString::fromStdString((dir / "sound.dll").string())))
            << bundle.Problem().toStdString();
        EXPECT_EQ(bundle.Data("a"), "payload");
        EXPECT_TRUE(bundle.Problem().isEmpty());
    }
    for (const Case& c : cases) {
        TinyBundle damaged(c.payload);
        c.damage(damaged);
        dir.writeFile("damaged.dll", damaged.bytes());
        CResourceBundle bundle;
        const QString file = QString::fromStdString((dir / "damaged.dll").string());
        EXPECT_FALSE(bundle.Load(file)) << c.name;
        EXPECT_FALSE(bundle.IsLoaded()) << c.name;
        // Every refusal reason starts with the file path and " is damaged: ".
        EXPECT_TRUE(bundle.Problem().startsWith(file + " is damaged: ")) << c.name;
        EXPECT_TRUE(bundle.Problem().contains(c.problem)) << c.name << ": " << bundle.Problem().toStdString();
    }

    // The input that crashed Qt's resource lookup (tree and child offsets inside, names outside).
    dir.writeFile("found.dll", QByteArray::fromBase64(
                                   "cXJlcwAAAAMAAABbAAAAGAAAAD8AAAAAAAAAIzE3MDAwCU5vdCBhIHNlcmllczogJTEK"
                                   "NjEyMDQJQ09NJWQKAAsEEyn0AHMAdAByAGkAbgBnAHMALgB0AHgAdAAAAAAAAgAAYwkA"
                                   "AAABAAAAAAAAAAAAAAAADAAAAAABAAAAAAAAAaJxaPEO")
                                   .toStdString());
    // For this input the test only asks that it be refused with some reason.
    CResourceBundle found;
    EXPECT_FALSE(found.Load(QString::fromStdString((dir / "found.dll").string())));
    EXPECT_FALSE(found.Problem().isEmpty());
}
