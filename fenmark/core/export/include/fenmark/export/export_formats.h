#pragma once

#include "fenmark/export/export_table.h"

#include <cstddef>
#include <functional>
#include <optional>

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

// Told now and then how many of the rows are written; returning false stops the export.
using ExportProgress = std::function<bool(std::size_t rowsDone, std::size_t rows)>;

// The whole file in the format. `title` names the table where the format has a place for it. Nothing
// when `progress` stopped it.
std::optional<QByteArray> exportBytes(const ExportTable& table, ExportFormat format, const QString& title,
                                      const ExportProgress& progress = {});

// Writes the file (all or nothing: a failed or stopped export leaves an existing file as it was).
// Returns the system's error text, empty on success and when stopped (`stopped` is then set).
QString writeExport(const ExportTable& table, ExportFormat format, const QString& path,
                    const ExportProgress& progress = {}, bool* stopped = nullptr);

// Word processors give up on very large RTF tables (LibreOffice ran out of memory on the 221 MB table
// of 10^6 samples): exports of more cells than this ask first.
constexpr std::size_t kRtfCellsReadersOpen = 200000;

// The individual writers; `progress` may throw ExportStopped (caught by exportBytes).
QByteArray csvBytes(const ExportTable& table, const ExportProgress& progress = {});  // UTF-8 with BOM,
                                                                                     // RFC 4180, CR LF
QByteArray textBytes(const ExportTable& table, const ExportProgress& progress = {}); // TAB, CR LF
QByteArray htmlBytes(const ExportTable& table, const QString& title, const ExportProgress& progress = {});
QByteArray rtfBytes(const ExportTable& table, const ExportProgress& progress = {});
QByteArray xlsBytes(const ExportTable& table, const QString& sheetName,
                    const ExportProgress& progress = {}); // Excel 97-2003 workbook

} // namespace fenmark
