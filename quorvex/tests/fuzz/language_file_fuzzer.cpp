// Language files (Language/*.ini beside the program) hold the texts Quorvex shows, also those with
// number sequences (%d, %02d). A damaged or hostile file must load without a crash, and its texts must
// never act as a format: filled in, they give text and the numbers, nothing read from elsewhere.
#include "quorvex/language_manager.h"
#include "quorvex/string_table.h"
#include "suite/testing/temp_dir.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    suite::testing::TempDir folder;
    std::filesystem::create_directory(folder / "Language");
    folder.writeFile("Language/Fuzz.ini", std::string(reinterpret_cast<const char*>(data), size));
    LanguageManager language({folder.path()}, folder.path() / "Quorvex.ini");
    for (const LanguageManager::Language& entry : language.Languages()) {
        language.Select(entry.displayName);
        for (int id : {ids::kTxFormat, ids::kRxFormat, ids::kMonitorNumber, ids::kIntegerBetween,
                       ids::kPortStatusPane, ids::kBuildSuffix, ids::kCurrentVersion}) {
            const std::string pattern = language.LoadString(id);
            const std::string text = FormatNumbers(pattern, {1234567, -42, 7});
            // Each sequence gives at most the longest number; no pattern grows the text beyond that.
            if (text.size() > pattern.size() * 8 + 64)
                std::abort();
        }
        (void)language.Translate("Offsets must be multiples of the number of bytes per line.");
    }
    return 0;
}
