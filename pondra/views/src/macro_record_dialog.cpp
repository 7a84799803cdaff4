/*
 * Records a keyboard macro by capturing each key press in a line edit and feeding it to a
 * CMacroRecorder as a virtual-key code plus an unshifted character. CMacroKeyEdit filters the
 * edit's events, translates each press, and rewrites the edit's text from the recorder after every
 * key. The first outcome other than Recorded emits finished, and only that once. CMacroRecordDlg
 * wraps its template's line edit in a CMacroKeyEdit and accepts when finished fires, showing a
 * message first if the recorder reported full.
 */
#include "pondra/macro_record_dialog.h"

#include "pondra/messages.h"
#include "pondra/resource_ui.h"
#include "virtual_keys.h"
#include "x11_keyboard_layout.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace pondra {

namespace {

// Keys the recorder knows by name, whatever the layout.
int namedKey(int qtKey) {
    // Tab and Backtab both map to Tab, Return and the keypad Enter both map to Return, and Alt
    // maps to Menu. Every other key returns 0, meaning it is not named here.
    switch (qtKey) {
    case Qt::Key_Backspace:
        return vk::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk::Return;
    case Qt::Key_Shift:
        return vk::Shift;
    case Qt::Key_Control:
        return vk::Control;
    case Qt::Key_Alt:
        return vk::Menu;
    case Qt::Key_Escape:
        return vk::Escape;
    case Qt::Key_PageUp:
        return vk::Prior;
    case Qt::Key_PageDown:
        return vk::Next;
    case Qt::Key_End:
        return vk::End;
    case Qt::Key_Home:
        return vk::Home;
    case Qt::Key_Left:
        return vk::Left;
    case Qt::Key_Up:
        return vk::Up;
    case Qt::Key_Right:
        return vk::Right;
    case Qt::Key_Down:
        return vk::Down;
    default:
        return 0;
    }
}

} // namespace

CMacroKeyEdit::CMacroKeyEdit(QLineEdit* edit, const CX11KeyboardLayout* layout)
    : QObject(edit), edit_(edit), layout_(layout) {
    // The filter is parented to the edit, so it lives exactly as long as the edit it watches.
    edit_->installEventFilter(this);
    edit_->setMaxLength(80);
}

int CMacroKeyEdit::virtualKeyOf(const QKeyEvent& event) const {
    // Named keys are checked before the layout, so Shift, Alt or the arrows give the same code
    // whatever layout is active.
    if (int named = namedKey(event.key()))
        return named;
    if (layout_)
        return layout_->VirtualKeyOf(event.nativeScanCode());
    // Without the X layout: letters and digits are their own virtual keys.
    int key = event.key();
    // Example: Qt::Key_Q (0x51) returns 0x51, while a key such as '!' returns 0.
    return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ? key : 0;
}

void CMacroKeyEdit::keyDown(const QKeyEvent& event) {
    const int key = virtualKeyOf(event);
    char unshifted = 0;
    // With a layout, the character comes from the layout for the virtual key. Without one, a Qt
    // key code from 0x20 to 0x5A is taken as the character itself; for example, Qt::Key_A (0x41)
    // gives 'A'.
    if (layout_ && key != 0)
        unshifted = static_cast<char>(layout_->UnshiftedChar(key));
    else if (!layout_ && event.key() >= 0x20 && event.key() <= 0x5A)
        unshifted = static_cast<char>(event.key());
    // A key pressed with Alt held is a system key, as is Alt itself.
    const bool system = key == vk::Menu || (event.modifiers() & Qt::AltModifier);
    CMacroRecorder::Outcome outcome =
        system ? recorder_.SystemKeyDown(key, unshifted) : recorder_.KeyDown(key, unshifted);
    // The edit shows what the recorder built, not what the key would have typed, and the cursor is
    // kept at the end.
    edit_->setText(QString::fromStdString(recorder_.Text()));
    edit_->setCursorPosition(static_cast<int>(edit_->text().size()));
    // done_ ensures finished is emitted once, even if more keys arrive before the dialog closes.
    if (outcome != CMacroRecorder::Outcome::Recorded && !done_) {
        done_ = true;
        emit finished(outcome == CMacroRecorder::Outcome::Full);
    }
}

bool CMacroKeyEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        event->accept(); // every key comes here as a key press, none becomes a shortcut
        return true;
    case QEvent::KeyPress:
        keyDown(*static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only the Shift release reaches the recorder; every other release is swallowed.
        if (key->key() == Qt::Key_Shift)
            recorder_.KeyUp(vk::Shift);
        return true;
    }
    case QEvent::InputMethod:
        // Input-method events are swallowed so composed text cannot enter the edit around the
        // recorder.
        return true;
    default:
        return false;
    }
}

CMacroRecordDlg::CMacroRecordDlg(const CX11KeyboardLayout* layout, QWidget* parent) : QDialog(parent) {
    setObjectName("CMacroRecordDlg");
    QWidget* root = EmbedTemplate(137, this);
    auto* edit = Control<QLineEdit>(root, 1060);
    // If the template has no control 1060, a plain edit stands in, so keys_ is never given a null
    // edit.
    if (!edit) {
        edit = new QLineEdit(this);
        edit->setObjectName("1060");
    }
    keys_ = new CMacroKeyEdit(edit, layout);
    connect(keys_, &CMacroKeyEdit::finished, this, [this](bool full) {
        if (full)
            ShowMessageId(17104);
        accept();
    });
    if (auto* ok = Control<QPushButton>(root, 1)) {
        // Both buttons are non-default and unfocusable, so Return, Space and Escape presses stay
        // in the edit and get recorded instead of triggering a button.
        ok->setAutoDefault(false);
        ok->setFocusPolicy(Qt::NoFocus);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
    if (auto* cancel = Control<QPushButton>(root, 2)) {
        cancel->setAutoDefault(false);
        cancel->setFocusPolicy(Qt::NoFocus);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    edit->setFocus();
}

QString CMacroRecordDlg::Text() const {
    return QString::fromStdString(keys_->Recorder().Text());
}

} // namespace pondra
