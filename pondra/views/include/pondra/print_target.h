#pragma once

#include <QAbstractPrintDialog>

class QPrinter;
class QWidget;

namespace pondra {

// The printer every print job of the session starts from: Print Setup changes its page, and a job
// copies the printer's name, page size and orientation from it.
QPrinter& SessionPrinter();

// Whether the system offers at least one printer.
bool PrinterAvailable();

// Where a job's pages go. With a printer: the print dialog (with its own PDF choice). Without one it
// says so (message 17240) and asks for a PDF file. False when the user gave up.
struct PrintTargetRequest {
    QAbstractPrintDialog::PrintDialogOptions options;
    int minPage = 1;
    int maxPage = 1;
    QString suggestedName; // of the PDF file, without folder and extension
};
bool ChoosePrintTarget(QPrinter& printer, QWidget* parent, const PrintTargetRequest& request);

// Said when a chosen printer or PDF file could not take the pages.
inline constexpr int kPrintFailedMessage = 17242;
// Printing from the command line: where the pages went without a printer, and why a series gives none.
inline constexpr int kPrintedToPdfMessage = 17246;
inline constexpr int kSeriesNotPrintedMessage = 17247;

// Print Setup (57606): the page set-up of the session printer, or of the PDF file when no printer exists.
void RunPrintSetup(QWidget* parent);

} // namespace pondra
