#include "pondra/language.h"

#include "suite/profile.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <libintl.h>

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

namespace {

// What LANGUAGE was before Pondra changed it, kept in the environment so a restarted Pondra knows it;
// "-" when it was not set.
constexpr const char* kSavedLanguage = "PONDRA_DESKTOP_LANGUAGE";

} // namespace

// The C library keeps the texts it has looked up until this count changes (its manual asks programs
// that change LANGUAGE to raise it).
extern "C" int _nl_msg_cat_cntr;

void UseSystemReasonsIn(const std::string& language) {
    const char* saved = std::getenv(kSavedLanguage);
    if (language != kLanguageChinese) {
        if (saved) {
            if (std::strcmp(saved, "-") == 0)
                ::unsetenv("LANGUAGE");
            else
                ::setenv("LANGUAGE", saved, 1);
            ::unsetenv(kSavedLanguage);
            ++_nl_msg_cat_cntr;
        }
        return;
    }
    if (!saved) {
        const char* desktop = std::getenv("LANGUAGE");
        ::setenv(kSavedLanguage, desktop ? desktop : "-", 1);
    }
    // The C library takes LANGUAGE only under a locale other than "C".
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    ::setenv("LANGUAGE", "zh_CN", 1);
    // The texts are taken as UTF-8 whatever the character set of the locale (under "C", "?" each).
    ::bind_textdomain_codeset("libc", "UTF-8");
    ++_nl_msg_cat_cntr;
}

} // namespace pondra
