#include "suite/manual_files.h"

#include "suite/program_folders.h"

// Set by the build from GNUInstallDirs: the manual's installed folder as seen from the binaries' folder.
#ifndef SUITE_BIN_TO_MANUALDIR
#define SUITE_BIN_TO_MANUALDIR "../share/doc/instrument-suite/manual"
#endif

namespace fs = std::filesystem;

namespace suite {

std::vector<fs::path> manualFolders(const fs::path& programDir) {
    std::vector<fs::path> folders{programDir / "manual"};
    if (isInstalledProgram(programDir))
        folders.push_back((programDir / SUITE_BIN_TO_MANUALDIR).lexically_normal());
    return folders;
}

std::optional<fs::path> findManual(const std::vector<fs::path>& folders, std::string_view manual,
                                   std::string_view language) {
    std::vector<std::string> names;
    if (!language.empty() && language != "en")
        names.push_back(std::string(manual) + "." + std::string(language) + ".md");
    names.push_back(std::string(manual) + ".md");
    // The wanted language wherever it is, before English anywhere.
    for (const std::string& name : names) {
        for (const fs::path& folder : folders) {
            std::error_code ec;
            if (fs::is_regular_file(folder / name, ec))
                return folder / name;
        }
    }
    return std::nullopt;
}

} // namespace suite
