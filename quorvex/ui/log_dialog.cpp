/*
 * A dialog that edits one LogSettings: the file name pattern, raw or stamped content, and
 * appending to an existing file. The controls are filled from the given settings, and Settings()
 * reads them back with the name trimmed. The combo's index 1 stands for stamped text in both
 * directions, so the items must stay in the order they are added.
 */
#include "log_dialog.h"

#include "qt_conversions.h"
#include "quorvex/language_manager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CLogDialog::CLogDialog(const LanguageManager& language, const LogSettings& settings, QWidget* parent)
    : QDialog(parent), file_(new QLineEdit(Utf8(settings.pattern), this)), content_(new QComboBox(this)),
      append_(new QCheckBox(this)) {
    auto tr = [&](const char* english) { return Utf8(language.Translate(english)); };
    setWindowTitle(tr("Log to File"));
    file_->setObjectName("LogFileEdit");
    content_->setObjectName("LogContentCombo");
    append_->setObjectName("LogAppendCheck");
    content_->addItem(tr("Raw bytes"));
    content_->addItem(tr("Text with timestamps"));
    content_->setCurrentIndex(settings.content == LogContent::Stamped ? 1 : 0);
    append_->setText(tr("Append to an existing file"));
    append_->setChecked(settings.append);

    auto* browse = new QPushButton(tr("Browse..."), this);
    // No overwrite prompt is shown, since the append box decides whether an existing file is
    // replaced or continued. A cancelled file dialog returns an empty name, which leaves the field
    // as it was.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getSaveFileName(this, QString(), file_->text(), "All files (*)",
                                                            nullptr, QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty())
            file_->setText(chosen);
    });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse);

    auto* form = new QFormLayout(this);
    form->addRow(tr("File:"), fileRow);
    auto* hint =
        new QLabel(tr("{port}, {date} and {time} in the name become the port, the date and the time; "
                      "with {date} a new file begins each day."),
                   this);
    hint->setWordWrap(true);
    form->addRow(hint);
    form->addRow(tr("Content:"), content_);
    form->addRow(append_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Start"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    // Start does nothing while the name is blank or only spaces, and the dialog stays open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!file_->text().trimmed().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // 480 pixels wide and as tall as the layout needs.
    resize(480, sizeHint().height());
}

LogSettings CLogDialog::Settings() const {
    return {file_->text().trimmed().toStdString(),
            content_->currentIndex() == 1 ? LogContent::Stamped : LogContent::Raw, append_->isChecked()};
}
