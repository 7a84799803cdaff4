#pragma once

#include <filesystem>

namespace fenmark {

// Where the files kept "beside the program" live (system.ini, data.rmd, tmp): the program's folder when
// it is writable, else $XDG_DATA_HOME/Fenmark (created on demand).
std::filesystem::path programFolder();

} // namespace fenmark
