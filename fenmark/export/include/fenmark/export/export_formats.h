#pragma once

#include "fenmark/export/export_table.h"

#include <QByteArray>
#include <QString>

namespace fenmark {

// The export formats in the order of the save dialog's filter.
enum class ExportFormat { Xls = 1, Csv, Htm, Rtf, Txt };

// The save dialog's filter; its entries are numbered from 1 in the order of ExportFormat.
QString exportFilter();
// The format of the 1-based filter entry, or Xls for a number out of range.
ExportFormat exportFormatOfFilter(int filterIndex);
// "xls", "csv", "htm", "rtf" or "txt".
QString exportExtension(ExportFormat format);
// Appends "." and the format's extension unless the name already ends in them (in any letter case).
QString exportFileName(const QString& chosenName, ExportFormat format);

// The whole file in the format. `title` names the table where the format has a place for it.
QByteArray exportBytes(const ExportTable& table, ExportFormat format, const QString& title);

// Writes the file (all or nothing: a failed write leaves an existing file as it was). Returns the
// system's error text, empty on success.
QString writeExport(const ExportTable& table, ExportFormat format, const QString& path);

// The individual writers.
QByteArray csvBytes(const ExportTable& table);  // RFC 4180: commas, CR LF, quotes doubled
QByteArray textBytes(const ExportTable& table); // tab-separated lines, CR LF
QByteArray htmlBytes(const ExportTable& table, const QString& title);
QByteArray rtfBytes(const ExportTable& table);
QByteArray xlsBytes(const ExportTable& table, const QString& sheetName); // Excel 97-2003 workbook

} // namespace fenmark
