/*
 * Filters typed characters in a numeric line edit. Each printable key press is checked by
 * NumberFieldAccepts against the text, the cursor and the selection it would replace. A refused
 * character beeps and emits refused instead of reaching the edit. Value parses the current text
 * through NumberFieldValue.
 */
#include "pondra/number_edit.h"

#include "pondra/density_rules.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace pondra {

CNumberEdit::CNumberEdit(QLineEdit* edit) : QObject(edit), edit_(edit) {
    edit_->installEventFilter(this);
}

std::optional<double> CNumberEdit::Value() const {
    return NumberFieldValue(edit_->text().toStdString());
}

bool CNumberEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Editing and moving keys carry no printable character; only typed characters are checked.
    if (text.size() != 1 || !text[0].isPrint() || (key->modifiers() & Qt::ControlModifier))
        return false;
    // Start and length give the span the typed character replaces, either the selection or a
    // zero-length span at the cursor; for example, "12.5" with "2." selected gives start 1, length
    // 2.
    int start = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
    int length = edit_->hasSelectedText() ? static_cast<int>(edit_->selectedText().size()) : 0;
    QChar typed = text[0];
    // Non-ASCII characters are refused without asking the rule.
    if (typed.unicode() < 128 &&
        NumberFieldAccepts(edit_->text().toStdString(), start, length, static_cast<char>(typed.unicode())))
        return false;
    QApplication::beep();
    emit refused(typed);
    return true;
}

} // namespace pondra
