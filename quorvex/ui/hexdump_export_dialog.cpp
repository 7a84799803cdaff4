/*
 * Edits the hexdump export settings: the first and last line offsets in hex, the address and
 * character columns, the bytes per line, and whether the dump goes to a file or to the clipboard.
 * The constructor fills the controls from the given values. accept() checks the bytes per line and
 * only then writes every control back into values_, which Values() hands to the caller.
 */
#include "hexdump_export_dialog.h"

#include "qt_conversions.h"
#include "quorvex/language_manager.h"
#include "quorvex/string_table.h"
#include "suite/message_box.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Surrounding blanks are allowed. value is left untouched when the text is not a whole number from
// 16 to 256, such as "300" or "0x10".
bool ValidBytesPerLine(const QString& text, int& value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < 16 || v > 256)
        return false;
    value = v;
    return true;
}

CHexDumpExportDlg::CHexDumpExportDlg(const LanguageManager& language, const HexDumpExportValues& values,
                                     QWidget* parent)
    : QDialog(parent), language_(language), values_(values) {
    auto tr = [&](const char* english) { return Utf8(language.Translate(english)); };
    setWindowTitle(tr("Export hexdump"));
    auto* form = new QFormLayout;
    // Offsets are shown as upper-case hex without a prefix, so 4096 reads 1000.
    start_ = new QLineEdit(QString::number(values.options.start, 16).toUpper());
    end_ = new QLineEdit(QString::number(values.options.end, 16).toUpper());
    form->addRow(tr("Start at line with offset:"), start_);
    form->addRow(tr("Up to and including line with offset:"), end_);

    auto* columns = new QHBoxLayout;
    address_ = new QCheckBox(tr("Address"));
    address_->setChecked(values.options.address);
    hex_ = new QCheckBox(tr("Hex"));
    // The hex column is always part of the dump, so its box is checked and cannot be changed.
    hex_->setChecked(true);
    hex_->setEnabled(false);
    chars_ = new QCheckBox(tr("Char"));
    chars_->setChecked(values.options.characters);
    columns->addWidget(address_);
    columns->addWidget(hex_);
    columns->addWidget(chars_);
    form->addRow(columns);
    perLine_ = new QLineEdit(QString::number(values.options.bytesPerLine));
    form->addRow(tr("Bytes of perline"), perLine_);

    toFile_ = new QRadioButton(tr("Export to file"));
    toClipboard_ = new QRadioButton(tr("Export to clipboard"));
    (values.copyMode == 1 ? toClipboard_ : toFile_)->setChecked(true);
    form->addRow(toFile_);
    form->addRow(toClipboard_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CHexDumpExportDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CHexDumpExportDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CHexDumpExportDlg::accept() {
    int perLine = 0;
    // A bad entry keeps the dialog open with the focus on that field, and nothing is written to
    // values_.
    if (!ValidBytesPerLine(perLine_->text(), perLine)) {
        suite::showMessage(FormatRange(language_.LoadString(ids::kIntegerBetween), 16, 256), "Quorvex",
                           suite::MessageIcon::Warning);
        perLine_->setFocus();
        return;
    }
    // Offsets are read as hex, and text that does not parse gives 0. Whether they fit the bytes
    // per line is checked by the caller.
    values_.options.start = start_->text().trimmed().toUInt(nullptr, 16);
    values_.options.end = end_->text().trimmed().toUInt(nullptr, 16);
    values_.options.bytesPerLine = perLine;
    values_.options.address = address_->isChecked();
    values_.options.characters = chars_->isChecked();
    values_.copyMode = toClipboard_->isChecked() ? 1 : 0;
    QDialog::accept();
}
