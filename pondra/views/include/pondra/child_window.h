#pragma once

class QWidget;

namespace pondra {

// Closes a document window as File > Close does: the subwindow that holds it when there is one (it asks
// the frame first and goes away with it), otherwise the frame itself. False when the frame refused.
bool CloseWindow(QWidget& frame);

} // namespace pondra
