#include "tfrm_newtest.h"

#include "fenmark/test_modes.h"
#include "suite/message_box.h"
#include "tfrm_tsms.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace fenmark {

QString graphicModeText(int mode, const QString& valueText, const QString& unitText) {
    QString text = QString::fromStdString(gettsmsmc(mode));
    if (mode == ForceDisplace || mode == PressureTime)
        text += "(" + valueText + unitText + ")";
    return text;
}

Tfrm_newtest::Tfrm_newtest(const NewTestInput& preset, double speed, const QString& speedUnit, double area,
                           QWidget* parent)
    : QDialog(parent), input_(preset), speed_(speed), area_(area), speedUnit_(speedUnit) {
    setObjectName("frm_newtest");
    setWindowTitle("New");
    auto* form = new QFormLayout(this);
    name_ = new QLineEdit;
    name_->setObjectName("edt_name");
    batch_ = new QLineEdit;
    batch_->setObjectName("edt_batch");
    description_ = new QLineEdit;
    description_->setObjectName("edt_description");
    mode_ = new QLineEdit;
    mode_->setObjectName("edt_mode");
    mode_->setReadOnly(true);
    auto* revise = new QPushButton("Revise");
    revise->setObjectName("btn_revise");
    connect(revise, &QPushButton::clicked, this, &Tfrm_newtest::revise);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(mode_, 1);
    modeRow->addWidget(revise);
    form->addRow("Test name:", name_);
    form->addRow("Test batch:", batch_);
    form->addRow("Description:", description_);
    form->addRow("Graphic mode:", modeRow);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("btn_ok");
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("btn_cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    showMode();
}

NewTestInput Tfrm_newtest::input() const {
    NewTestInput in = input_;
    in.name = name_->text();
    in.batch = batch_->text();
    in.description = description_->text();
    return in;
}

QString Tfrm_newtest::modeText() const {
    return mode_->text();
}

void Tfrm_newtest::showMode() {
    mode_->setText(graphicModeText(input_.mode, input_.valueText, input_.unitText));
    // The field is as wide as its text (at least as a usual speed's), so nothing of the mode is cut.
    const QFontMetrics metrics = mode_->fontMetrics();
    constexpr int kFrameAndMargins = 16;
    const int wanted = std::max(metrics.horizontalAdvance(mode_->text()),
                                metrics.horizontalAdvance("force/displace(1000.5mm/s)")) +
                       kFrameAndMargins;
    mode_->setMinimumWidth(wanted);
    mode_->setCursorPosition(0);
}

void Tfrm_newtest::applyTsms(const Tfrm_tsms& tsms) {
    input_.mode = tsms.mode();
    if (input_.mode != ForceTime) {
        input_.valueText = tsms.valueText();
        input_.unitText = tsms.unitText();
    }
    showMode();
}

void Tfrm_newtest::revise() {
    Tfrm_tsms tsms(this);
    tsms.preset(speed_, speedUnit_, area_);
    if (tsms.exec() == QDialog::Accepted)
        applyTsms(tsms);
}

void Tfrm_newtest::done(int result) {
    if (result == QDialog::Accepted && name_->text().isEmpty()) {
        suite::showMessage("请输入测试名称！", "提示", suite::MessageIcon::Information);
        return;
    }
    QDialog::done(result);
}

} // namespace fenmark
