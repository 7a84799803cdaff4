#pragma once

#include <QDialog>

class QLineEdit;

namespace fenmark {

class Tfrm_tsms;

// What "New" asks for.
struct NewTestInput {
    QString name, batch, description;
    int mode = 0;
    QString valueText; // speed or area as decimal text (modes 1 and 2)
    QString unitText;
};

// The "New" dialog: name, batch, description and the graphic mode, changed through "Revise".
class Tfrm_newtest : public QDialog {
    Q_OBJECT
public:
    // The mode, its value and unit to start with; the speed and its unit, and the area (mm²) that the
    // graphic mode dialog starts with.
    Tfrm_newtest(const NewTestInput& preset, double speed, const QString& speedUnit, double area,
                 QWidget* parent = nullptr);

    NewTestInput input() const;
    // Takes the mode chosen in the graphic mode dialog.
    void applyTsms(const Tfrm_tsms& tsms);
    QString modeText() const;

    void done(int result) override;

private:
    void revise();
    void showMode();

    QLineEdit* name_;
    QLineEdit* batch_;
    QLineEdit* description_;
    QLineEdit* mode_;
    NewTestInput input_;
    double speed_, area_;
    QString speedUnit_;
};

// The "Graphic mode:" text: the mode name, and for modes 1 and 2 "(" + value + unit + ")".
QString graphicModeText(int mode, const QString& valueText, const QString& unitText);

} // namespace fenmark
