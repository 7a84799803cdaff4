/*
 * Interactive file actions for a series document. Saving asks for a name when one is needed and
 * warns when the file changed on disk after it was read. Export goes to CSV through a save dialog,
 * and a separate step asks to save before a document is given up. Each function returns true when
 * its action went through or nothing had to be done. It returns false when the user cancelled or
 * the document call failed.
 */
#include "pondra/series_io.h"

#include "pondra/messages.h"
#include "pondra/resource_bundle.h"
#include "pondra/series_document.h"
#include "pondra/series_file.h"
#include "suite/message_box.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace pondra {

namespace {

constexpr int kChangedOnDiskMessage = 17248;

} // namespace

bool SaveSeriesInteractive(CVoskBCDoc& document, QWidget* parent, bool askName) {
    QString path = document.PathName();
    // A name is asked for on Save As and for a document that has no path yet. Cancelling the
    // dialog returns false without saving.
    if (askName || path.isEmpty()) {
        const QString proposed = QString::fromStdString(ProposedSaveName(document.Title().toStdString()));
        path = QFileDialog::getSaveFileName(parent, QString(), proposed,
                                            Resources().String(17224).arg(kSeriesExtension));
        if (path.isEmpty())
            return false;
    }
    // Another Pondra (or any program) wrote the file after this one read it: its readings would be lost
    // without a word, so the user decides.
    if (document.ChangedOnDisk(path) &&
        suite::showMessage(
            Resources().String(kChangedOnDiskMessage).arg(QDir::toNativeSeparators(path)).toStdString(),
            kProgramTitle, suite::MessageIcon::Warning,
            suite::MessageButtons::YesNo) != suite::MessageAnswer::Yes)
        return false;
    // The chosen path is passed to OnSaveDocument even when it differs from the current one.
    return document.OnSaveDocument(path);
}

bool ExportSeriesInteractive(CVoskBCDoc& document, QWidget* parent) {
    QFileDialog dialog(parent, Resources().String(150), QString(), Resources().String(151));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("csv");
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.selectFile(QString::fromStdString(ProposedExportName(document.Title().toStdString())));
    // A cancelled dialog, or one with no file chosen, exports nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor covers only the export call and is restored whatever that call returns.
    bool ok = document.ExportCsv(dialog.selectedFiles().front());
    QApplication::restoreOverrideCursor();
    return ok;
}

bool AskToSave(CVoskBCDoc& document, QWidget* parent) {
    if (!document.IsModified())
        return true;
    // Yes saves, under the current name if there is one. No drops the changes. Any other answer,
    // such as Cancel, returns false so the caller does not go on.
    switch (AskToSaveChanges(document.Title())) {
    case suite::MessageAnswer::Yes:
        return SaveSeriesInteractive(document, parent, false);
    case suite::MessageAnswer::No:
        return true;
    default:
        return false;
    }
}

} // namespace pondra
