// Texts from language files are patterns the program fills with numbers. Whatever a file puts in them,
// only the program's own fields are filled; every other "%" sequence is shown as it stands.
#include "quorvex/language_manager.h"
#include "quorvex/string_table.h"
#include "suite/testing/temp_dir.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

TEST(FormatSafetyTest, RangeMessageFillsOnlyItsTwoLimits) {
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"Please enter an integer between %1 and %2.", "Please enter an integer between 16 and 256."},
        {"%2 >= x >= %1", "256 >= x >= 16"},
        {"%s%n%x %d %3 %%1 100%", "%s%n%x %d %3 %16 100%"},
        {"%", "%"},
        {"%1%1%2%2", "1616256256"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatRange(c.pattern, 16, 256), c.expected) << c.pattern;
}

TEST(FormatSafetyTest, HostileLanguageFileTextsAreShownLiterally) {
    suite::testing::TempDir dir;
    std::filesystem::create_directory(dir / "Language");
    dir.writeFile("Language/Hostile.ini", "[Info]\r\nLanguage=Hostile\r\n[String]\r\n"
                                          "Tx %d=%s%n%x %d %99999d %p\r\n"
                                          "Please enter an integer between %1 and %2.=%n%2%s%1\r\n");
    LanguageManager language({dir.path()}, dir / "Quorvex.ini");
    language.Select("Hostile");
    ASSERT_EQ(language.CurrentName(), "Hostile");

    const std::string tx = language.LoadString(ids::kTxFormat);
    ASSERT_EQ(tx, "%s%n%x %d %99999d %p");
    EXPECT_EQ(FormatNumbers(tx, {12}), "%s%n%x 12 %99999d %p");
    EXPECT_EQ(FormatRange(language.LoadString(ids::kIntegerBetween), 1, 255), "%n255%s1");
}

} // namespace
