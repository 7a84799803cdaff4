#pragma once

#include <filesystem>

namespace jet::fuzzing {

// Writes a small, sound test library: both test tables with inline, single-page and chained curves,
// enough samples for a multi-level index, a deleted test, and a table of every column type with a text
// index. The fuzz targets damage parts of it, since damage is only meaningful against a sound file.
void writeSoundLibrary(const std::filesystem::path& file);

} // namespace jet::fuzzing
