/*
 * Keeps a QComboBox's list of COM ports current. The first fixedRows_ rows stay as the caller made
 * them, and the rows below are rebuilt from lister_ at construction and each time the user is
 * about to open the list. Each port row carries its number as item data. The chosen number is kept
 * across a rebuild, and a number with no port now gets a placeholder row from missingText_.
 */
#include "suite/com_port_combo.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>

namespace suite {

ComPortCombo::ComPortCombo(QComboBox* combo, int fixedRows, int maxNumber, Lister lister)
    : QObject(combo), combo_(combo), fixedRows_(fixedRows), maxNumber_(maxNumber),
      lister_(std::move(lister)) {
    if (!lister_)
        lister_ = [] { return listComPorts(); };
    combo_->installEventFilter(this);
    refresh();
}

void ComPortCombo::removePortRows() {
    while (combo_->count() > fixedRows_)
        combo_->removeItem(combo_->count() - 1);
}

void ComPortCombo::refresh() {
    // -1 when the current row carries no data, for example a fixed row; such a selection is not
    // restored.
    const int current = selected();
    removePortRows();
    for (const ComPortInfo& port : lister_()) {
        // Ports above maxNumber_ are not offered.
        if (port.number <= maxNumber_)
            combo_->addItem(QString::fromStdString(port.label()), port.number);
    }
    if (current >= 0)
        select(current);
}

void ComPortCombo::select(int number) {
    int row = combo_->findData(number);
    // Example: rows COM1, COM3 and COM8, then select(5) inserts a COM5 placeholder between COM3
    // and COM8. Outside 1..maxNumber_ the row stays -1 and the combo is left with no current row.
    if (row < 0 && number >= 1 && number <= maxNumber_) {
        // Not present now: shown as it is set, in number order among the others.
        row = fixedRows_;
        while (row < combo_->count() && combo_->itemData(row).toInt() < number)
            ++row;
        combo_->insertItem(row, missingText_.arg(number), number);
    }
    combo_->setCurrentIndex(row);
}

int ComPortCombo::selected() const {
    const QVariant data = combo_->currentData();
    return data.isValid() ? data.toInt() : -1;
}

bool ComPortCombo::eventFilter(QObject* watched, QEvent* event) {
    // The rebuild runs before the combo handles the event, so the popup opens on the fresh list;
    // the event is never swallowed.
    if (watched == combo_) {
        bool opens = false;
        if (event->type() == QEvent::MouseButtonPress)
            opens = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Left click, F4, Space and Alt+Up/Down are the inputs that open a combo's popup.
            opens = key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space ||
                    ((key->modifiers() & Qt::AltModifier) &&
                     (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up));
        }
        if (opens)
            refresh();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace suite
