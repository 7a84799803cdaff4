#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace suite::testing {

// Chooses `path` in an open file dialog as a user would: its folder first, then the name typed into the
// name field, then the dialog's own accept. QFileDialog::selectFile leaves the name field alone while it
// has the keyboard focus, so with a window manager giving focus the dialog would accept its folder and
// stay open.
inline void chooseInFileDialog(QFileDialog& dialog, const QString& path) {
    const QFileInfo file(path);
    dialog.setDirectory(file.absolutePath());
    if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit"))
        name->setText(file.fileName());
    else
        dialog.selectFile(file.fileName());
    static_cast<QDialog&>(dialog).accept(); // QFileDialog keeps its override protected
}

} // namespace suite::testing
