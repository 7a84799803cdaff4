#include "pondra/language.h"
#include "pondra/resource_bundle.h"
#include "pondra/time_stamp.h"
#include "suite/testing/temp_dir.h"

#include <cstdlib>
#include <regex>

#include <gtest/gtest.h>

using namespace pondra;

namespace {

QString bundlePath(const char* name) {
    const char* dir = std::getenv("PONDRA_BUNDLE_DIR");
    return QString::fromLocal8Bit(dir ? dir : ".") + "/" + name;
}

std::vector<int> requiredStrings() {
    std::vector<int> ids{100, 150, 151, 152, 153, 1002, 11000, 11001, 18000, 61593};
    for (int id = 15000; id <= 15003; ++id)
        ids.push_back(id);
    for (int id = 17000; id <= 17008; ++id)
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
