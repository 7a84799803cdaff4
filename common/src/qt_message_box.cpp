#include "suite/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace suite {
namespace {

QMessageBox::Icon toQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton toQt(MessageAnswer answer) {
    switch (answer) {
    case MessageAnswer::Ok:
        return QMessageBox::Ok;
    case MessageAnswer::Cancel:
        return QMessageBox::Cancel;
    case MessageAnswer::Yes:
        return QMessageBox::Yes;
    case MessageAnswer::No:
        return QMessageBox::No;
    case MessageAnswer::Retry:
        return QMessageBox::Retry;
    case MessageAnswer::Abort:
        return QMessageBox::Abort;
    case MessageAnswer::Ignore:
        return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

// The window a box belongs to. Right after another window closed (a settings sheet) no window may be
// active yet; the box then goes with a visible window that stays on top, which it must not end up under.
QWidget* ownerWindow() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return window;
    }
    return nullptr;
}

bool anyWindowStaysOnTop() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return true;
    }
    return false;
}

} // namespace

MessageAnswer QtMessageBox::show(const MessageRequest& request) {
    QMessageBox box(toQt(request.icon), QString::fromUtf8(request.caption), QString::fromUtf8(request.text),
                    QMessageBox::NoButton, ownerWindow());
    // A box shown while one of the program's windows stays on top goes above it, and takes the keyboard
    // there, or the user sees a program that no longer answers.
    if (anyWindowStaysOnTop())
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    QPushButton* defaultButton = nullptr;
    for (int i = 0;; ++i) {
        MessageAnswer answer = answerForButton(request.buttons, i);
        if (i > 0 && answer == answerForButton(request.buttons, 0))
            break; // ran past the last button
        QPushButton* button = box.addButton(toQt(answer));
        if (i == request.defaultButton)
            defaultButton = button;
        if (i >= 2)
            break;
    }
    if (defaultButton)
        box.setDefaultButton(defaultButton);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (MessageAnswer answer :
         {MessageAnswer::Ok, MessageAnswer::Cancel, MessageAnswer::Yes, MessageAnswer::No,
          MessageAnswer::Retry, MessageAnswer::Abort, MessageAnswer::Ignore})
        if (toQt(answer) == pressed)
            return answer;
    // Closed with Escape or the window's close box: the Cancel/No/last button's meaning.
    return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

} // namespace suite
