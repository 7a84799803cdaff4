#pragma once

#include "pondra/header_line_exchange.h"

#include <QDialog>

class QTableWidget;

namespace suite {
class ComPortCombo;
}

namespace pondra {

// Header lines (template 149): reads and writes the five header lines of an instrument over its own
// port settings.
class CHeaderLineDlg : public QDialog {
    Q_OBJECT
public:
    explicit CHeaderLineDlg(QWidget* parent = nullptr);

    HeaderPortSettings PortSettings() const;
    HeaderLines Lines() const;
    void SetLine(int index, const QString& text);

    void OnRead();
    void OnWrite();

private:
    void run(bool writing);

    QWidget* root_ = nullptr;
    QTableWidget* list_ = nullptr;
    // COM1 to COM4, those that exist.
    suite::ComPortCombo* ports_ = nullptr;
};

} // namespace pondra
