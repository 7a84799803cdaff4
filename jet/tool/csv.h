#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jettool {

// One CSV field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line break.
std::string csvField(std::string_view text);

// Reads one record (which may span lines inside quotes). Nothing at the end of the input; throws
// std::runtime_error on an unterminated quote.
std::optional<std::vector<std::string>> readCsvRecord(std::istream& in);

} // namespace jettool
