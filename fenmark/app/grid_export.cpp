/*
 * Turns a table view into an ExportTable from its visible columns: titles and widths from the
 * header and view, each cell's display text, and for columns the predicate marks numeric, that
 * text parsed back with the default locale.
 */
#include "grid_export.h"

#include <QLocale>
#include <QTableView>

namespace fenmark {

ExportTable exportTableOf(const QTableView& grid, const std::function<bool(int column)>& numeric) {
    ExportTable table;
    const QAbstractItemModel* model = grid.model();
    // Without a model the table comes back empty: no titles, widths or rows.
    if (!model)
        return table;
    // Model indices of the visible columns in order, so each row's cells line up with titles and
    // widths.
    std::vector<int> columns;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid.isColumnHidden(c))
            continue;
        columns.push_back(c);
        table.titles.push_back(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        table.widths.push_back(grid.columnWidth(c));
    }
    const QLocale locale;
    const int rows = model->rowCount();
    table.rows.reserve(std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
        std::vector<ExportCell> row;
        row.reserve(columns.size());
        for (int c : columns) {
            ExportCell cell{model->data(model->index(r, c), Qt::DisplayRole).toString(), std::nullopt};
            bool ok = false;
            // Text that does not parse, such as an empty cell, leaves number unset.
            const double value = numeric(c) ? locale.toDouble(cell.text, &ok) : 0;
            if (ok)
                cell.number = value; // the number the grid shows, so both agree
            row.push_back(std::move(cell));
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

} // namespace fenmark
