/*
 * Turns a table view into an export table. It first collects the titles and widths of the visible
 * columns, then reads every row's displayed text column by column. A cell also gets a number when
 * its column is numeric and the text parses in the user's locale, or a spreadsheet day number when
 * its column is a date column and the text is a date.
 */
#include "grid_export.h"

#include <QDateTime>
#include <QLocale>
#include <QTableView>

namespace fenmark {

double spreadsheetDay(const QDateTime& when) {
    // Adds the whole days since the spreadsheet epoch to the time of day as a fraction of 86400000
    // ms; e.g. 1900-01-01 12:00:00 gives 2 + 0.5 = 2.5.
    return double(QDate(1899, 12, 30).daysTo(when.date())) + when.time().msecsSinceStartOfDay() / 86400000.0;
}

ExportTable exportTableOf(const QTableView& grid, const std::function<bool(int column)>& numeric,
                          const std::function<bool(int column)>& date, const ExportProgress& progress) {
    ExportTable table;
    const QAbstractItemModel* model = grid.model();
    if (!model)
        return table;
    std::vector<int> columns;
    // Hidden columns are skipped, so titles, widths and each row's cells line up by their position
    // in `columns`, not by model column.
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
        // The callback is asked only every 4096 rows, starting at row 0; a false answer stops the
        // loop and the table keeps only the rows read so far.
        if (progress && r % 4096 == 0 && !progress(std::size_t(r), std::size_t(rows)))
            break;
        std::vector<ExportCell> row;
        row.reserve(columns.size());
        for (int c : columns) {
            ExportCell cell{model->data(model->index(r, c), Qt::DisplayRole).toString(), std::nullopt};
            bool ok = false;
            // Parsed with the default QLocale, so the grid's decimal separator counts; a
            // non-numeric column or unparsable text leaves ok false and the cell without a number.
            const double value = numeric(c) ? locale.toDouble(cell.text, &ok) : 0;
            if (ok)
                cell.number = value; // the number the grid shows, so both agree
            // `date` may be an empty function and is tested first; a parsed date replaces any
            // number set above, and text in another format stays a plain cell.
            if (date && date(c)) {
                const QDateTime when =
                    QDateTime::fromString(cell.text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                if (when.isValid()) {
                    cell.number = spreadsheetDay(when);
                    cell.date = true;
                }
            }
            row.push_back(std::move(cell));
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

} // namespace fenmark
