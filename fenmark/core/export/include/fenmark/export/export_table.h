#pragma once

#include <optional>
#include <vector>

#include <QString>

namespace fenmark {

// One cell of an exported grid: the text the grid shows and, for a numeric column, the number behind it,
// so a workbook keeps numbers as numbers while the text forms show exactly what the user saw.
struct ExportCell {
    QString text;
    std::optional<double> number;
    // The number is a date and time: days since 1899-12-30 with the time of day as the fraction, as
    // spreadsheets count them.
    bool date = false;

    friend bool operator==(const ExportCell&, const ExportCell&) = default;
};

// What an export writes: the visible columns of a grid with their titles and all its rows.
struct ExportTable {
    std::vector<QString> titles;
    std::vector<int> widths; // column widths in pixels as the grid shows them; may be empty
    std::vector<std::vector<ExportCell>> rows;
};

} // namespace fenmark
