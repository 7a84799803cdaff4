#pragma once

#include "fenmark/export/export_table.h"

#include <functional>

class QTableView;

namespace fenmark {

// What an export of a grid writes: its visible columns with their titles and widths, and every row as
// the grid shows it. Cells of the columns `numeric` names also carry the number they show.
ExportTable exportTableOf(const QTableView& grid, const std::function<bool(int column)>& numeric);

} // namespace fenmark
