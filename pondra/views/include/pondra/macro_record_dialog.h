#pragma once

#include "macro_recorder.h"

#include <QDialog>

class QKeyEvent;
class QLineEdit;

namespace pondra {

class CX11KeyboardLayout;

// The recorder's edit 1060: takes every key itself (Tab, Enter and Esc included) and records it instead
// of editing; the text it shows is the recorded key string.
class CMacroKeyEdit : public QObject {
    Q_OBJECT
public:
    // `layout` names keys by the active X keyboard layout; without one (no X display) the key codes of
    // the toolkit stand in.
    CMacroKeyEdit(QLineEdit* edit, const CX11KeyboardLayout* layout);

    const CMacroRecorder& Recorder() const { return recorder_; }

signals:
    void finished(bool full);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keyDown(const QKeyEvent& event);
    int virtualKeyOf(const QKeyEvent& event) const;

    QLineEdit* edit_;
    const CX11KeyboardLayout* layout_;
    CMacroRecorder recorder_;
    bool done_ = false;
};

// Dialog 137: records one macro. Accepted with the recorded text (Backspace, the OK button, or the
// 17104 stop), or cancelled.
class CMacroRecordDlg : public QDialog {
    Q_OBJECT
public:
    CMacroRecordDlg(const CX11KeyboardLayout* layout, QWidget* parent = nullptr);
    QString Text() const;

private:
    CMacroKeyEdit* keys_ = nullptr;
};

} // namespace pondra
