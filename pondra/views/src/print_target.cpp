/*
 * Decides where print output goes. SessionPrinter holds the process-wide printer and page layout.
 * ChoosePrintTarget seeds a job's printer from it, then offers the print dialog when printers
 * exist, or a PDF save dialog when none do. RunPrintSetup edits the session printer's page layout
 * directly.
 */
#include "pondra/print_target.h"

#include "pondra/messages.h"
#include "pondra/resource_bundle.h"

#include <QDir>
#include <QFileDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace pondra {

namespace {

constexpr int kNoPrinterMessage = 17240;
constexpr int kPdfFilter = 17241;

void startFromSession(QPrinter& printer) {
    const QPrinter& session = SessionPrinter();
    // Nothing is copied when the caller passes the session printer itself.
    if (&printer == &session)
        return;
    // The printer name is carried over only when the session prints natively to a named printer.
    if (session.outputFormat() == QPrinter::NativeFormat && !session.printerName().isEmpty())
        printer.setPrinterName(session.printerName());
    printer.setPageLayout(session.pageLayout());
}

} // namespace

QPrinter& SessionPrinter() {
    // Created once on first call and never deleted; it falls back to PDF output if no printer
    // exists at that moment.
    static QPrinter* printer = [] {
        auto* made = new QPrinter(QPrinter::HighResolution);
        if (!PrinterAvailable())
            made->setOutputFormat(QPrinter::PdfFormat);
        return made;
    }();
    return *printer;
}

bool PrinterAvailable() {
    return !QPrinterInfo::availablePrinters().isEmpty();
}

bool ChoosePrintTarget(QPrinter& printer, QWidget* parent, const PrintTargetRequest& request) {
    startFromSession(printer);
    if (PrinterAvailable()) {
        QPrintDialog dialog(&printer, parent);
        // Printing to a PDF file stays offered beside the printers.
        dialog.setOptions(request.options | QAbstractPrintDialog::PrintToFile);
        dialog.setMinMax(request.minPage, request.maxPage);
        return dialog.exec() == QDialog::Accepted;
    }
    ShowMessageId(kNoPrinterMessage, suite::MessageIcon::Information);
    // Example: an empty suggestion proposes "print.pdf" in the current directory.
    QString suggested = request.suggestedName.isEmpty() ? QStringLiteral("print") : request.suggestedName;
    QFileDialog dialog(parent, QString(), QDir::current().filePath(suggested + ".pdf"),
                       Resources().String(kPdfFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("pdf");
    // On cancel, or when no file was chosen, the output format and file are left as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dialog.selectedFiles().front());
    return true;
}

void RunPrintSetup(QWidget* parent) {
    QPageSetupDialog dialog(&SessionPrinter(), parent);
    dialog.exec();
}

} // namespace pondra
