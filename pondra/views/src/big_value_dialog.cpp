/*
 * A resizable white dialog that paints one large value with its unit through PaintBigValue. Each
 * setter changes the held BigValue and schedules a repaint, and closing calls the stored closed_
 * callback at most once.
 */
#include "pondra/big_value_dialog.h"

#include "pondra/big_view.h"
#include "pondra/resource_bundle.h"
#include "pondra/resource_ui.h"

#include <QCloseEvent>
#include <QPainter>

namespace pondra {

CBigValueDlg::CBigValueDlg(QWidget* owner) : QDialog(owner) {
    setObjectName("CBigValueDlg");
    value_.mode = 2;
    // digits sets how many character widths PaintBigValue fits across the value area.
    value_.digits = 8;
    if (QWidget* root = EmbedTemplate(146, this))
        root->setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

void CBigValueDlg::SetDecimalPoint(bool point) {
    // false gives a comma.
    value_.decimalCharacter = point ? '.' : ',';
    update();
}

void CBigValueDlg::SetValue(double value) {
    value_.value = value;
    // received_ is set by any value, including 0.
    received_ = true;
    update();
}

void CBigValueDlg::SetUnit(const std::string& unit) {
    value_.unit = unit;
    update();
}

void CBigValueDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    PaintBigValue(painter, rect(), value_);
}

void CBigValueDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    update(); // the fonts follow the size: repaint all of it
}

void CBigValueDlg::closeEvent(QCloseEvent* event) {
    event->accept();
    // std::exchange clears closed_ before the call, so a second close does not call it again.
    if (auto closed = std::exchange(closed_, nullptr))
        closed();
}

} // namespace pondra
