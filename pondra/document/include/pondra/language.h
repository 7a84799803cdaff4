#pragma once

#include <filesystem>
#include <string>

namespace pondra {

inline constexpr const char* kLanguageEnglish = "en-us";
inline constexpr const char* kLanguageChinese = "cn";
inline constexpr const char* kLanguageFile = "language.ini";

// "cn" when the file says so, else "en-us" (missing file, missing key or any other value).
std::string ReadLanguage(const std::filesystem::path& languageFile);
bool WriteLanguage(const std::filesystem::path& languageFile, const std::string& language);

// The resource bundle for a language: "chinese.dll" for "cn", else "english.dll".
std::string BundleFileFor(const std::string& language);

// The system's reasons (the C library's error texts, as in "No space left on device") in the language
// of the interface: Chinese for "cn". For "en-us" whatever an earlier call changed is undone, so a
// restarted Pondra that switched back to English gives the desktop's own texts again.
void UseSystemReasonsIn(const std::string& language);

// The platform family from a version word (low byte the major version, top bit set outside the NT
// family): 5 for major version 5, 1 for the NT family, 2 for 4 or more, else 3.
int OsKindFromVersion(unsigned versionWord);
// This system counts as an NT-family system of a later major version, so splash bitmap 156 is shown
// and the transfer beep goes through the keyboard bell.
inline constexpr int kOsKind = 1;

} // namespace pondra
