#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The user-interface language: every "Language/*.ini" below the base folder is a language, named by its
// "Info"/"Language" key; its "String" section maps English texts, exactly as the program uses them, to
// translations. A missing text stays English.
class LanguageManager {
public:
    struct Language {
        std::string displayName;
        std::filesystem::path file;
    };

    // `folders` are searched in order for "Language/"; the first that has one wins.
    LanguageManager(std::vector<std::filesystem::path> folders, std::filesystem::path settingsFile);

    const std::vector<Language>& Languages() const { return languages_; }
    const std::string& CurrentName() const { return currentName_; }
    const std::filesystem::path& CurrentFile() const { return currentFile_; }

    // The name the program starts with: the settings file's choice when that file existed at start,
    // otherwise the one the system language suggests.
    static std::string StartName(const std::filesystem::path& settingsFile, bool settingsFileExisted,
                                 std::string_view systemLocale);
    // Selects the language of that display name (else the file "English", else built-in English) and
    // writes the name back to the settings file.
    void Select(const std::string& displayName);

    std::string Translate(std::string_view english) const;
    std::string LoadString(int id) const;
    // Grows with every change of language, so holders of translated texts know to reload them.
    int Generation() const { return generation_; }

    // A translation value with its escapes turned into line breaks.
    static std::string Unescape(std::string value);

private:
    std::vector<Language> languages_;
    std::filesystem::path settingsFile_;
    std::string currentName_;
    std::filesystem::path currentFile_;
    std::map<std::string, std::string> strings_; // keys folded to lower case, as the file's lookup is
    int generation_ = 0;
};
