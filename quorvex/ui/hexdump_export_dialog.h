#pragma once

#include "quorvex/hex_dump.h"

#include <QDialog>

class LanguageManager;
class QCheckBox;
class QLineEdit;
class QRadioButton;

// What the export dialog edits.
struct HexDumpExportValues {
    HexDumpOptions options;
    int copyMode = 0; // 0 file, 1 clipboard
};

// Parses a "Bytes of perline" entry: a whole number from 16 to 256.
bool ValidBytesPerLine(const QString& text, int& value);

// Dialog 112 "Export hexdump".
class CHexDumpExportDlg : public QDialog {
    Q_OBJECT
public:
    CHexDumpExportDlg(const LanguageManager& language, const HexDumpExportValues& values,
                      QWidget* parent = nullptr);
    HexDumpExportValues Values() const { return values_; }

    void accept() override;

private:
    const LanguageManager& language_;
    HexDumpExportValues values_;
    QLineEdit* start_;
    QLineEdit* end_;
    QCheckBox* address_;
    QCheckBox* hex_;
    QCheckBox* chars_;
    QLineEdit* perLine_;
    QRadioButton* toFile_;
    QRadioButton* toClipboard_;
};
