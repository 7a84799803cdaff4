/*
 * Shows a right-aligned, green-on-black reading in a bold monospace font; each left click flips
 * the digit height between 20 and 24 pixels and re-applies the font.
 */
#include "led_display.h"

#include <QFont>
#include <QMouseEvent>

namespace fenmark {

LedDisplay::LedDisplay(const QString& name, int digitHeight, QWidget* parent)
    : QLabel(parent), digitHeight_(digitHeight) {
    setObjectName(name);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setStyleSheet("QLabel { background: black; color: #00ff00; }");
    setToolTip(tr("click it can change the size."));
    applyFont();
}

void LedDisplay::toggleSize() {
    // Any height other than 20, including an odd one given to the constructor, becomes 20.
    digitHeight_ = digitHeight_ == 20 ? 24 : 20;
    applyFont();
}

void LedDisplay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        toggleSize();
    QLabel::mousePressEvent(event);
}

void LedDisplay::applyFont() {
    QFont f(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
    f.setBold(true);
    f.setPixelSize(digitHeight_);
    setFont(f);
    // The minimum height follows the digit height plus 8 pixels, e.g. 32 for 24.
    setMinimumHeight(digitHeight_ + 8);
}

} // namespace fenmark
