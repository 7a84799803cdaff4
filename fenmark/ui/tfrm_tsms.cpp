#include "tfrm_tsms.h"

#include "fenmark/curve_text.h"
#include "fenmark/test_modes.h"
#include "suite/message_box.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace fenmark {
namespace {

QString numberText(double value) {
    return QString::fromStdString(curveNumber(value, QLocale().decimalPoint().at(0).toLatin1()));
}

} // namespace

double dialogNumber(const QString& text) {
    QString t = text.trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

Tfrm_tsms::Tfrm_tsms(QWidget* parent) : QDialog(parent) {
    setObjectName("frm_tsms");
    setWindowTitle("Graphic model");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Graphic model");
    auto* grid = new QGridLayout(group);
    modes_[0] = new QRadioButton("Force/Time");
    modes_[1] = new QRadioButton("Force/Displace  Speed=");
    modes_[2] = new QRadioButton("Pressure/Time    area=");
    speedEdit_ = new QLineEdit;
    speedEdit_->setObjectName("edt_speed");
    speedUnit_ = new QComboBox;
    speedUnit_->setObjectName("cbb_speedunit");
    speedUnit_->addItems({"in/s", "mm/s", "cm/s", "m/s"});
    areaEdit_ = new QLineEdit;
    areaEdit_->setObjectName("edt_area");
    areaUnit_ = new QComboBox;
    areaUnit_->setObjectName("cbb_areaunit");
    areaUnit_->addItems({"mm2", "cm2", "m2"});
    for (int i = 0; i < 3; ++i) {
        modes_[i]->setObjectName(QString("rb_mode%1").arg(i));
        grid->addWidget(modes_[i], i, 0);
        connect(modes_[i], &QRadioButton::toggled, this, &Tfrm_tsms::updateEnabled);
    }
    grid->addWidget(speedEdit_, 1, 1);
    grid->addWidget(speedUnit_, 1, 2);
    grid->addWidget(areaEdit_, 2, 1);
    grid->addWidget(areaUnit_, 2, 2);
    modes_[0]->setChecked(true);
    layout->addWidget(group);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("btn_ok");
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("btn_cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(speedEdit_, &QLineEdit::textEdited, this,
            [this](const QString& t) { speedNumber_ = dialogNumber(t); });
    connect(areaEdit_, &QLineEdit::textEdited, this,
            [this](const QString& t) { areaNumber_ = dialogNumber(t); });
    connect(speedUnit_, &QComboBox::currentIndexChanged, this, [this] { unitChanged(true); });
    connect(areaUnit_, &QComboBox::currentIndexChanged, this, [this] { unitChanged(false); });
    updateEnabled();
}

void Tfrm_tsms::preset(double speed, const QString& speedUnit, double area) {
    speedUnitWas_.clear();
    areaUnitWas_.clear();
    speedUnit_->setCurrentIndex(speedUnit_->findText(speedUnit));
    areaUnit_->setCurrentIndex(areaUnit_->findText("mm2"));
    speedEdit_->setText(numberText(speed));
    areaEdit_->setText(numberText(area));
    speedNumber_ = speed;
    areaNumber_ = area;
    speedUnitWas_ = speedUnit_->currentText();
    areaUnitWas_ = areaUnit_->currentText();
}

void Tfrm_tsms::unitChanged(bool speed) {
    QComboBox* list = speed ? speedUnit_ : areaUnit_;
    QString& was = speed ? speedUnitWas_ : areaUnitWas_;
    double& number = speed ? speedNumber_ : areaNumber_;
    const QString now = list->currentText();
    // With no unit selected before, there is nothing to convert from.
    if (!was.isEmpty() && !now.isEmpty()) {
        number = speed ? convertSpeed(number, was.toStdString(), now.toStdString())
                       : convertArea(number, was.toStdString(), now.toStdString());
        (speed ? speedEdit_ : areaEdit_)->setText(numberText(number));
    }
    was = now;
}

void Tfrm_tsms::updateEnabled() {
    speedEdit_->setEnabled(modes_[1]->isChecked());
    speedUnit_->setEnabled(modes_[1]->isChecked());
    areaEdit_->setEnabled(modes_[2]->isChecked());
    areaUnit_->setEnabled(modes_[2]->isChecked());
}

int Tfrm_tsms::mode() const {
    for (int i = 0; i < 3; ++i)
        if (modes_[i]->isChecked())
            return i;
    return 0;
}

QString Tfrm_tsms::valueText() const {
    if (mode() == 0)
        return {};
    return numberText(dialogNumber((mode() == 1 ? speedEdit_ : areaEdit_)->text()));
}

QString Tfrm_tsms::unitText() const {
    if (mode() == 0)
        return {};
    return (mode() == 1 ? speedUnit_ : areaUnit_)->currentText();
}

void Tfrm_tsms::done(int result) {
    if (result == QDialog::Accepted && mode() != 0 &&
        dialogNumber((mode() == 1 ? speedEdit_ : areaEdit_)->text()) == 0) {
        suite::showMessage("请输入转换值！", "提示", suite::MessageIcon::Warning);
        return;
    }
    QDialog::done(result);
}

} // namespace fenmark
