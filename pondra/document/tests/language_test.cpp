#include "pondra/language.h"
#include "pondra/resource_bundle.h"
#include "pondra/time_stamp.h"
#include "suite/testing/temp_dir.h"

#include <cstdlib>
#include <regex>
#include <set>

#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace pondra;

namespace {

QString bundlePath(const char* name) {
    const char* dir = std::getenv("PONDRA_BUNDLE_DIR");
    return QString::fromLocal8Bit(dir ? dir : ".") + "/" + name;
}

std::vector<int> requiredStrings() {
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
    EXPECT_EQ(ReadLanguage(file), "en-us"); // missing file
    struct Case {
        const char* content;
        const char* language;
    };
    for (Case c : {Case{"[language]\nlanguage=cn\n", "cn"}, Case{"[language]\nlanguage=de\n", "en-us"},
                   Case{"[language]\nother=cn\n", "en-us"}}) {
        dir.writeFile("language.ini", c.content);
        EXPECT_EQ(ReadLanguage(file), c.language) << c.content;
    }
    EXPECT_EQ(BundleFileFor("cn"), "chinese.dll");
    EXPECT_EQ(BundleFileFor("de"), "english.dll");
    ASSERT_TRUE(WriteLanguage(file, "en-us"));
    EXPECT_EQ(ReadLanguage(file), "en-us");
}

TEST(Language, OsKindFromTheVersionWord) {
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
    std::sort(englishIds.begin(), englishIds.end());
    std::sort(chineseIds.begin(), chineseIds.end());
    EXPECT_EQ(englishIds, chineseIds);
    EXPECT_EQ(english.String(153), "\nTime [s];Value;Unit\n");
    EXPECT_NE(english.String(11000), chinese.String(11000));
}

// The numbered controls of a dialog template (the names the program finds them by).
std::set<QString> numberedControls(const QByteArray& ui) {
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
    for (const char* picture : {"icons/128.png", "icons/132.png", "icons/133.png", "icons/144.png",
                                "icons/1001.png", "icons/1002.png", "cursors/130.png"}) {
        EXPECT_FALSE(english.Data(picture).isEmpty()) << picture;
        EXPECT_FALSE(chinese.Data(picture).isEmpty()) << picture;
    }
}

TEST(ResourceBundle, FormatTextsUseOnlyKnownTimeCodes) {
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
            EXPECT_EQ(t.Format(text).find('%'), std::string::npos) << text;
        }
    }
}

TEST(ResourceBundle, MissingFileAndStringTableParsing) {
    CResourceBundle bundle;
    EXPECT_FALSE(bundle.Load(bundlePath("klingon.dll")));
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
    EXPECT_GT(checked, 40);
}
