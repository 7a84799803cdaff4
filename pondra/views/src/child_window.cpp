/*
 * Closes a view's frame through its MDI subwindow when it has one, else the frame itself,
 * returning whether the close went through.
 */
#include "pondra/child_window.h"

#include <QMdiSubWindow>

namespace pondra {

bool CloseWindow(QWidget& frame) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame.parentWidget()))
        return sub->close();
    return frame.close();
}

} // namespace pondra
