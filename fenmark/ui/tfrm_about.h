#pragma once

#include <QDialog>

namespace fenmark {

// The about box: product name and file version of the program, and a "Close" button.
class Tfrm_about : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_about(QWidget* parent = nullptr);
};

} // namespace fenmark
