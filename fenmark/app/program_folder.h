#pragma once

#include <filesystem>

namespace fenmark {

// Where the files kept "beside the program" live (system.ini, data.rmd, tmp): the program's folder when
// it is writable and not an installed one, else $XDG_DATA_HOME/Fenmark (created on demand).
std::filesystem::path programFolder();

} // namespace fenmark
