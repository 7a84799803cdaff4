/*
 * Works out where a program reads its shipped files and where it writes its own, judged by whether
 * its folder is named like the installed bin folder. An installed program also looks in a
 * per-program folder under the data or libexec tree relative to bin, with the program name
 * lowercased. Otherwise the program folder alone is used. programFolders pairs the read-only list
 * with a writable folder, which falls back to a per-program folder under dataHome.
 */
#include "suite/program_folders.h"

#include <algorithm>
#include <cctype>

#include <unistd.h>

// Set by the build from GNUInstallDirs: the data and helper folders as seen from the binaries' folder.
#ifndef SUITE_BIN_TO_DATADIR
#define SUITE_BIN_TO_DATADIR "../share"
#endif
#ifndef SUITE_BIN_TO_LIBEXECDIR
#define SUITE_BIN_TO_LIBEXECDIR "../libexec"
#endif
#ifndef SUITE_BINDIR_NAME
#define SUITE_BINDIR_NAME "bin"
#endif

namespace fs = std::filesystem;

namespace suite {
namespace {

std::string lowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

bool isInstalledProgram(const fs::path& programDir) {
    fs::path dir = programDir;
    // A trailing separator leaves an empty filename: "/usr/bin/" becomes "/usr/bin", whose
    // filename is "bin".
    if (!dir.has_filename())
        dir = dir.parent_path(); // "…/bin/"
    return dir.filename() == SUITE_BINDIR_NAME;
}

std::vector<fs::path> shippedFolders(const fs::path& programDir, std::string_view program) {
    std::vector<fs::path> folders{programDir};
    if (isInstalledProgram(programDir))
        folders.push_back((programDir / SUITE_BIN_TO_DATADIR / lowerCase(program)).lexically_normal());
    return folders;
}

fs::path writableFolder(const fs::path& programDir, std::string_view program, const fs::path& dataHome) {
    // Only an uninstalled program folder the user may write to is used for writing; an installed
    // one never is, even when writable.
    if (!isInstalledProgram(programDir) && ::access(programDir.c_str(), W_OK) == 0)
        return programDir;
    fs::path folder = dataHome / std::string(program);
    std::error_code ec;
    // Creation errors are ignored and the folder is returned either way, so a failure shows up
    // only when something is written there.
    fs::create_directories(folder, ec);
    return folder;
}

fs::path helperProgram(const fs::path& programDir, std::string_view program, const std::string& name) {
    std::vector<fs::path> folders{programDir};
    if (isInstalledProgram(programDir))
        folders.push_back((programDir / SUITE_BIN_TO_LIBEXECDIR / lowerCase(program)).lexically_normal());
    return firstExisting(folders, name);
}

fs::path firstExisting(const std::vector<fs::path>& folders, const fs::path& name) {
    for (const fs::path& folder : folders) {
        std::error_code ec;
        if (fs::exists(folder / name, ec))
            return folder / name;
    }
    // With nothing found, the name inside the first folder is returned; with no folders at all,
    // the bare name.
    return folders.empty() ? name : folders.front() / name;
}

ProgramFolders programFolders(const fs::path& programDir, std::string_view program,
                              const fs::path& dataHome) {
    return {shippedFolders(programDir, program), writableFolder(programDir, program, dataHome)};
}

} // namespace suite
