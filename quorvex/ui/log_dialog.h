#pragma once

#include "quorvex/receive_log.h"

#include <QDialog>

class LanguageManager;
class QCheckBox;
class QComboBox;
class QLineEdit;

// Asks where and how to log received data: the file name (with its variables), raw bytes or stamped
// text, and whether an existing file is appended to.
class CLogDialog : public QDialog {
    Q_OBJECT
public:
    CLogDialog(const LanguageManager& language, const LogSettings& settings, QWidget* parent = nullptr);
    LogSettings Settings() const;

private:
    QLineEdit* file_;
    QComboBox* content_;
    QCheckBox* append_;
};
