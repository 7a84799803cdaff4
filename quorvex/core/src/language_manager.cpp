/*
 * Finds the translation files, chooses one and translates English interface strings through it.
 * The constructor lists the languages once. Select loads one file's String section into a map
 * keyed by lowercased English text, stores the choice in the settings file and bumps generation_.
 * Translate and LoadString then look texts up, falling back to the English text, and StartName
 * picks the name to pass to Select at startup.
 */
#include "quorvex/language_manager.h"

#include "quorvex/string_table.h"
#include "suite/profile.h"

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kValueLimit = 1000;

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

} // namespace

LanguageManager::LanguageManager(std::vector<fs::path> folders, fs::path settingsFile)
    : settingsFile_(std::move(settingsFile)) {
    // Folders are tried in order, and the first whose Language subfolder yields any named language
    // is used alone; files are sorted by path and ones without an Info Language name are skipped.
    for (const fs::path& folder : folders) {
        std::error_code ec;
        const fs::path dir = folder / "Language";
        if (!fs::is_directory(dir, ec))
            continue;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const std::string ext = Lower(entry.path().extension().string());
            if (entry.is_regular_file(ec) && ext == ".ini")
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::string name = suite::Profile(file).readString("Info", "Language");
            if (!name.empty())
                languages_.push_back({name, file});
        }
        if (!languages_.empty())
            break;
    }
}

std::string LanguageManager::StartName(const fs::path& settingsFile, bool settingsFileExisted,
                                       std::string_view systemLocale) {
    // A settings file that existed decides, defaulting to English when it has no Language entry.
    if (settingsFileExisted)
        return suite::Profile(settingsFile).readString("Setting", "Language", "English");
    // Taiwan's Chinese is the traditional one; mainland China's the simplified one; other Chinese
    // locales and all other languages start in English.
    const std::string locale = Lower(systemLocale);
    if (locale.rfind("zh_tw", 0) == 0 || locale.rfind("zh-tw", 0) == 0)
        return "Chinese(Traditional)";
    // Only zh_cn and zh-cn prefixes and a bare zh pick simplified; the match ignores case.
    if (locale.rfind("zh_cn", 0) == 0 || locale.rfind("zh-cn", 0) == 0 || locale == "zh")
        return "Chinese(Simplified)";
    return "English";
}

void LanguageManager::Select(const std::string& displayName) {
    const Language* chosen = nullptr;
    // No break: when two files share a display name, the later one wins.
    for (const Language& l : languages_)
        if (l.displayName == displayName)
            chosen = &l;
    // An unknown name falls back to the file whose stem is english, in any case.
    if (!chosen)
        for (const Language& l : languages_)
            if (Lower(l.file.stem().string()) == "english")
                chosen = &l;
    strings_.clear();
    // With no file found, the requested name is kept and the map stays empty, so every text
    // translates to itself.
    currentName_ = displayName;
    currentFile_.clear();
    if (chosen) {
        currentName_ = chosen->displayName;
        currentFile_ = chosen->file;
        suite::Profile file(chosen->file);
        // Keys are lowercased to match the lookup in Translate.
        for (const std::string& key : file.keyNames("String"))
            strings_.emplace(Lower(key), file.readString("String", key, "", kValueLimit));
    }
    suite::Profile(settingsFile_).writeString("Setting", "Language", currentName_);
    ++generation_;
}

std::string LanguageManager::Unescape(std::string value) {
    // Escaped CR-LF pairs take precedence: when any is present, lone escaped line feeds are left
    // as typed.
    if (value.find("\\r\\n") != std::string::npos)
        ReplaceAll(value, "\\r\\n", "\r\n");
    else
        ReplaceAll(value, "\\n", "\n");
    return value;
}

std::string LanguageManager::Translate(std::string_view english) const {
    // Blanks and line ends around a text cannot stand in a language file's key or value; they are kept
    // from the English text (" Build %d", "Tx waiting for CTS signal.\r\n").
    const std::size_t first = english.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return std::string(english);
    const std::size_t last = english.find_last_not_of(" \t\r\n");
    // Example: " Build %d" looks up build %d, and the leading blank is put back around the
    // translation.
    auto it = strings_.find(Lower(english.substr(first, last - first + 1)));
    // A missing or empty translation returns the English text unchanged.
    if (it == strings_.end() || it->second.empty())
        return std::string(english);
    return std::string(english.substr(0, first)) + Unescape(it->second) +
           std::string(english.substr(last + 1));
}

std::string LanguageManager::LoadString(int id) const {
    return Translate(EnglishString(id));
}
