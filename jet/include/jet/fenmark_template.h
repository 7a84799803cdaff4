#pragma once

#include "jet/schema.h"

#include <filesystem>
#include <vector>

namespace jet {

// The two tables of the force gauge program's test library: tcslist (one row per test, auto-numbered
// sid as primary key) and tcssj (one row per sample, primary key sid + cstm).
std::vector<TableDefinition> fenmarkTables();

// Writes the empty test library (both tables, no rows) to `file`, replacing it.
void createFenmarkTemplate(const std::filesystem::path& file);

} // namespace jet
