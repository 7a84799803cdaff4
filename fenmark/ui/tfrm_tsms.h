#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace fenmark {

// "Graphic model": force/time, force/displacement with a speed, or pressure/time with an area. Changing
// a unit converts the number in its edit.
class Tfrm_tsms : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_tsms(QWidget* parent = nullptr);

    // Presets: speed and its unit (no selection when the unit is not in the list), area in mm2.
    void preset(double speed, const QString& speedUnit, double area);

    int mode() const;
    QString valueText() const; // the selected mode's number as decimal text
    QString unitText() const;  // the selected mode's unit

    QRadioButton* modeButton(int mode) const { return modes_[mode]; }
    QLineEdit* speedEdit() const { return speedEdit_; }
    QComboBox* speedUnit() const { return speedUnit_; }
    QLineEdit* areaEdit() const { return areaEdit_; }
    QComboBox* areaUnit() const { return areaUnit_; }

    void done(int result) override;

private:
    void updateEnabled();
    void unitChanged(bool speed);

    QRadioButton* modes_[3];
    QLineEdit* speedEdit_;
    QComboBox* speedUnit_;
    QLineEdit* areaEdit_;
    QComboBox* areaUnit_;
    double speedNumber_ = 0, areaNumber_ = 0;
    QString speedUnitWas_, areaUnitWas_;
};

// A number typed in the dialogs: either decimal separator; 0 when it is no number.
double dialogNumber(const QString& text);

} // namespace fenmark
