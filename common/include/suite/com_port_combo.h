#pragma once

#include "suite/com_ports.h"

#include <functional>
#include <vector>

#include <QObject>
#include <QString>

class QComboBox;

namespace suite {

// Keeps a combo box's port rows to the COM ports that exist, each shown with its device and readable name
// and carrying its number (item data). The list is made again each time the user opens it, so a port
// plugged in while the program runs is there. Rows the combo holds in front (Pondra's "TCP/IP") stay;
// their item data is the caller's.
class ComPortCombo : public QObject {
public:
    using Lister = std::function<std::vector<ComPortInfo>()>;

    // Rows from `fixedRows` on are replaced by the ports numbered 1 to `maxNumber`. Without a lister the
    // system's ports are listed (listComPorts()).
    ComPortCombo(QComboBox* combo, int fixedRows, int maxNumber, Lister lister = {});

    void refresh();
    // Selects the row whose item data is `number`. A port number that is not present gets a row of its
    // own, marked so, rather than silently choosing another port.
    void select(int number);
    // The text of such a row, "%1" standing for the number; "COM%1 (not present)" unless set.
    void setMissingText(const QString& text) { missingText_ = text; }
    // The current row's item data, or -1 when nothing is selected.
    int selected() const;

    QComboBox* combo() const { return combo_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void removePortRows();

    QComboBox* combo_;
    int fixedRows_;
    int maxNumber_;
    Lister lister_;
    QString missingText_ = QStringLiteral("COM%1 (not present)");
};

} // namespace suite
