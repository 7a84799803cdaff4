#pragma once

#include <QDialog>

namespace fenmark {

// Asked when the test library to open does not exist.
class Tfrm_dialog : public QDialog {
    Q_OBJECT
public:
    enum Choice { NewFolder, UseDefault, Reselect, Cancel };

    explicit Tfrm_dialog(QWidget* parent = nullptr);
    Choice choice() const { return choice_; }

private:
    Choice choice_ = Cancel;
};

} // namespace fenmark
