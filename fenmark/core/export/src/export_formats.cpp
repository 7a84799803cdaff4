/*
 * Connects the save dialog to the writers. A 1-based filter index becomes a format, the format's
 * extension is added to the chosen name, and exportBytes sends the table to the matching writer.
 * When the progress callback stops a writer, ExportStopped is turned into an empty optional.
 * writeExport takes the file's base name as the title and only writes through writeWholeFile when
 * bytes came back.
 */
#include "fenmark/export/export_formats.h"

#include "export_progress.h"
#include "fenmark/export/whole_file.h"

#include <QFileInfo>

namespace fenmark {

QString exportFilter() {
    // Entries are description|pattern pairs in ExportFormat order, so entry 1 is xls and entry 5
    // is txt.
    return QStringLiteral("Microsoft Excel Workbook (*.xls)|*.XLS|Comma separated values (*.csv)|*.CSV|"
                          "HTML file (*.htm)|*.HTM|Rich Text Format (*.rtf)|*.RTF|Text files (*.txt)|*.TXT");
}

ExportFormat exportFormatOfFilter(int filterIndex) {
    // Out-of-range input such as 0 or 6 falls back to Xls, while 3 gives Htm.
    if (filterIndex < int(ExportFormat::Xls) || filterIndex > int(ExportFormat::Txt))
        return ExportFormat::Xls;
    return ExportFormat(filterIndex);
}

QString exportExtension(ExportFormat format) {
    switch (format) {
    case ExportFormat::Xls:
        return QStringLiteral("xls");
    case ExportFormat::Csv:
        return QStringLiteral("csv");
    case ExportFormat::Htm:
        return QStringLiteral("htm");
    case ExportFormat::Rtf:
        return QStringLiteral("rtf");
    case ExportFormat::Txt:
        return QStringLiteral("txt");
    }
    // Reached only for a value that is none of the five enumerators.
    return {};
}

QString exportFileName(const QString& chosenName, ExportFormat format) {
    // The name must end in the dot and the extension: "datacsv" is not a CSV file's name.
    const QString extension = exportExtension(format);
    // "Data.CSV" is kept as it is, while "data" becomes "data.csv".
    if (chosenName.endsWith(u'.' + extension, Qt::CaseInsensitive))
        return chosenName;
    return chosenName + u'.' + extension;
}

std::optional<QByteArray> exportBytes(const ExportTable& table, ExportFormat format, const QString& title,
                                      const ExportProgress& progress) {
    try {
        switch (format) {
        case ExportFormat::Xls:
            return xlsBytes(table, title, progress);
        case ExportFormat::Csv:
            return csvBytes(table, progress);
        case ExportFormat::Htm:
            return htmlBytes(table, title, progress);
        case ExportFormat::Rtf:
            return rtfBytes(table, progress);
        case ExportFormat::Txt:
            return textBytes(table, progress);
        }
    } catch (const ExportStopped&) {
        return std::nullopt;
    }
    // Reached only for a format outside the enumerators: an empty file's bytes, not a stop.
    return QByteArray();
}

QString writeExport(const ExportTable& table, ExportFormat format, const QString& path,
                    const ExportProgress& progress, bool* stopped) {
    const std::optional<QByteArray> bytes =
        exportBytes(table, format, QFileInfo(path).completeBaseName(), progress);
    // Set before the early return, because both a stop and a success return empty text.
    if (stopped)
        *stopped = !bytes;
    if (!bytes)
        return {};
    return writeWholeFile(path, *bytes);
}

} // namespace fenmark
