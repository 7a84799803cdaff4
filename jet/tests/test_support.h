#pragma once

#include "jet/database.h"

#include <filesystem>
#include <string>
#include <vector>

namespace jettest {

std::filesystem::path samplesDir();
std::vector<std::filesystem::path> sampleFiles();
std::string env(const char* name);

// Runs a command (through /bin/sh) and returns its standard output; fails the test on a non-zero exit.
std::string run(const std::string& command, int* status = nullptr);
std::string quote(const std::string& text);

// A table as a reader sees it: rows of cells, cells in a common text form.
struct TableDump {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

// Cells as mdb-export prints them with "-H -Q -e -d TAB -b hex" and ISO date-times.
TableDump engineAsMdbtools(const jet::Database& db, const std::string& table);
TableDump mdbtoolsExport(const std::filesystem::path& file, const std::string& table);
// Every table as the mdb-reader dump script prints it.
std::vector<std::pair<std::string, TableDump>> mdbReaderDump(const std::filesystem::path& file);
TableDump engineAsMdbReader(const jet::Database& db, const std::string& table);

// Compares two dumps cell by cell, allowing for the readers' number and date formatting; returns the
// differences (empty when they agree).
std::vector<std::string> compareDumps(const jet::TableDefinition& def, const TableDump& mine,
                                      const TableDump& theirs, const std::string& reader);

// Both independent readers agree with the engine on every user table, and check() passes.
void expectReadersAgree(const std::filesystem::path& file);

std::string fileBytes(const std::filesystem::path& file);

} // namespace jettest
