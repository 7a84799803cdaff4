#include "pondra/language.h"

#include "suite/profile.h"

namespace pondra {

std::string ReadLanguage(const std::filesystem::path& languageFile) {
    suite::Profile profile(languageFile);
    std::string value = profile.readString("language", "language", kLanguageEnglish, 254);
    return value == kLanguageChinese ? kLanguageChinese : kLanguageEnglish;
}

bool WriteLanguage(const std::filesystem::path& languageFile, const std::string& language) {
    suite::Profile profile(languageFile);
    return profile.writeString("language", "language", language);
}

std::string BundleFileFor(const std::string& language) {
    return language == kLanguageChinese ? "chinese.dll" : "english.dll";
}

int OsKindFromVersion(unsigned versionWord) {
    unsigned major = versionWord & 0xFF;
    if (major == 5)
        return 5;
    if ((versionWord & 0x80000000u) == 0)
        return 1;
    if (major >= 4)
        return 2;
    return 3;
}

} // namespace pondra
