// language.ini names the language of the resource bundle to load. Whatever it holds, only the two known
// languages may come out of it, since the answer picks a file name.
#include "pondra/language.h"
#include "suite/testing/temp_dir.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    suite::testing::TempDir folder;
    const std::string name = pondra::kLanguageFile;
    folder.writeFile(name, std::string(reinterpret_cast<const char*>(data), size));
    const auto file = folder / name;
    const std::string language = pondra::ReadLanguage(file);
    if (language != pondra::kLanguageEnglish && language != pondra::kLanguageChinese)
        std::abort();
    const std::string bundle = pondra::BundleFileFor(language);
    if (bundle != "english.dll" && bundle != "chinese.dll")
        std::abort();
    return 0;
}
