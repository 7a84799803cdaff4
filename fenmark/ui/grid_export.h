#pragma once

#include "fenmark/export/export_formats.h"
#include "fenmark/export/export_table.h"

#include <functional>

#include <QDateTime>

class QTableView;

namespace fenmark {

// What an export of a grid writes: its visible columns with their titles and widths, and every row as
// the grid shows it. Cells of the columns `numeric` names also carry the number they show, those of the
// columns `date` names ("yyyy-MM-dd hh:mm:ss") the date and time as a spreadsheet's day number.
// `progress` is told of the rows read and may stop the reading (the table is then incomplete).
ExportTable exportTableOf(const QTableView& grid, const std::function<bool(int column)>& numeric,
                          const std::function<bool(int column)>& date = {},
                          const ExportProgress& progress = {});

// A date and time as a spreadsheet's day number (days since 1899-12-30, the time as the fraction).
double spreadsheetDay(const QDateTime& when);

} // namespace fenmark
