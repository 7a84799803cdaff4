#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace suite {

// Where a program finds the files it ships and where it keeps the files it writes.
//
// A program run from its build folder (or a copy of it somewhere the user may write) keeps everything
// beside itself, as it always has. An installed program sits in a `bin` folder: its shipped files are in
// `share/<program>` beside that folder, its helper programs in `libexec/<program>`, and everything it
// writes goes to the user's `$XDG_DATA_HOME/<Program>`, never into the installation, even for root.
// `program` is the name as the user sees it ("Fenmark"); the installed folders use it in lower case.

// True for a program in an installed layout (its folder is named `bin`).
bool isInstalledProgram(const std::filesystem::path& programDir);

// Looked up in this order: beside the program, then the installed data folder of an installed program.
std::vector<std::filesystem::path> shippedFolders(const std::filesystem::path& programDir,
                                                  std::string_view program);

// The program's own folder when it may write there and is not installed, else `dataHome/<program>`
// (`dataHome` is $XDG_DATA_HOME, ~/.local/share), which is created.
std::filesystem::path writableFolder(const std::filesystem::path& programDir, std::string_view program,
                                     const std::filesystem::path& dataHome);

// A helper program: beside the program when it is there, else in the installed helper folder.
std::filesystem::path helperProgram(const std::filesystem::path& programDir, std::string_view program,
                                    const std::string& name);

// The first of `folders` holding `name`; the copy in the first folder when none does, so a message about
// a missing file names a real place.
std::filesystem::path firstExisting(const std::vector<std::filesystem::path>& folders,
                                    const std::filesystem::path& name);

struct ProgramFolders {
    std::vector<std::filesystem::path> shipped;
    std::filesystem::path writable;

    std::filesystem::path shippedFile(const std::filesystem::path& name) const {
        return firstExisting(shipped, name);
    }
};

ProgramFolders programFolders(const std::filesystem::path& programDir, std::string_view program,
                              const std::filesystem::path& dataHome);

} // namespace suite
