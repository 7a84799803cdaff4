#pragma once

#include "pondra/density_rules.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace pondra {

class CNumberEdit;

// What both calculators share: the weights A (1033) and B (1034), the result 1035 worked out on every
// change, and the print button 1047 that is enabled while a result is shown.
class CDensityDlg : public QDialog {
    Q_OBJECT
public:
    CNumberEdit& InAir() const { return *inAir_; }
    CNumberEdit& InFluid() const { return *inFluid_; }
    QString ResultText() const;
    bool CanPrint() const;
    QPushButton* PrintButton() const { return print_; }

    // The page the print button prints now.
    std::vector<ReportText> Report() const;
    // The print button: the print dialog, then the page.
    void OnPrint();
    // The page on a printer already chosen; the job is called "Dichte".
    bool PrintTo(QPrinter& printer) const;

protected:
    CDensityDlg(int templateId, bool liquid, QWidget* parent);
    void Recalculate();
    virtual std::optional<double> Calculate(std::optional<double> inAir,
                                            std::optional<double> inFluid) const = 0;
    // The text beside "cm³" or "°C" on the report.
    virtual QString ThirdValueText() const = 0;
    QWidget* Root() const { return root_; }

private:
    bool liquid_;
    QWidget* root_ = nullptr;
    CNumberEdit* inAir_ = nullptr;
    CNumberEdit* inFluid_ = nullptr;
    QLineEdit* result_ = nullptr;
    QPushButton* print_ = nullptr;
};

// Density of a liquid (template 138): sinker weighed in air and in the liquid, sinker volume list 1038.
class CLiquidDensityDlg : public CDensityDlg {
    Q_OBJECT
public:
    explicit CLiquidDensityDlg(QWidget* parent = nullptr);
    QComboBox* SinkerList() const { return sinker_; }

protected:
    std::optional<double> Calculate(std::optional<double> inAir,
                                    std::optional<double> inFluid) const override;
    QString ThirdValueText() const override;

private:
    QComboBox* sinker_ = nullptr;
};

// Density of a solid (template 135): weighed in air and in water at the temperature of spin 1036, shown
// in 1037.
class CSolidDensityDlg : public CDensityDlg {
    Q_OBJECT
public:
    explicit CSolidDensityDlg(QWidget* parent = nullptr);
    int TemperaturePosition() const { return position_; }
    // The spin's handler: moves to the position it asks for, kept within 0 to 209.
    void OnSpin(int newPosition);
    QString TemperatureDisplay() const;

protected:
    std::optional<double> Calculate(std::optional<double> inAir,
                                    std::optional<double> inFluid) const override;
    QString ThirdValueText() const override;
    // The arrow keys step the temperature while its display has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int position_ = kInitialTemperaturePosition;
    QLineEdit* display_ = nullptr;
};

} // namespace pondra
