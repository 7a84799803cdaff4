/*
 * Edits a byte string of at most kLimit bytes as a hex grid: each line shows an eight-digit hex
 * offset, 16 bytes as two-digit hex and a character column. The caret is a byte index from 0 up to
 * the data's size, where the size itself is the append position, and highNibble_ tells whether the
 * next typed digit sets the upper or the lower half of the byte at the caret. Each key press
 * changes data_ and caret_, then refreshes the scroll range, scrolls the caret into view and
 * repaints. changed() is emitted for real edits and for every SetData.
 */
#include "hex_grid_edit.h"

#include <algorithm>
#include <cstdio>

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr int kPerLine = 16;
// The hex digits start after the eight offset digits and two blanks; the character column starts
// after 16 three-character cells and one blank, at column 59.
constexpr int kHexColumn = 10;
constexpr int kCharColumn = kHexColumn + 3 * kPerLine + 1;
} // namespace

CHexGridEdit::CHexGridEdit(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
}

void CHexGridEdit::SetData(std::string data) {
    data_ = std::move(data);
    // Data longer than kLimit is cut to its first kLimit bytes, and a caret past the new end is
    // pulled back to it.
    if (data_.size() > kLimit)
        data_.resize(kLimit);
    caret_ = std::min(caret_, data_.size());
    // A new buffer always starts typing at the upper digit.
    highNibble_ = true;
    UpdateScroll();
    viewport()->update();
    emit changed();
}

void CHexGridEdit::UpdateScroll() {
    const int lineHeight = fontMetrics().height();
    // One line more than the full lines, so the append position has a row of its own: 32 bytes
    // give 3 lines, 0 bytes give 1.
    const int lines = int((data_.size() + kPerLine) / kPerLine);
    const int visible = std::max(1, viewport()->height() / lineHeight);
    verticalScrollBar()->setRange(0, std::max(0, lines - visible));
    verticalScrollBar()->setPageStep(visible);
}

void CHexGridEdit::EnsureCaretVisible() {
    const int line = int(caret_ / kPerLine);
    const int visible = std::max(1, viewport()->height() / fontMetrics().height());
    if (line < verticalScrollBar()->value())
        verticalScrollBar()->setValue(line);
    else if (line >= verticalScrollBar()->value() + visible)
        verticalScrollBar()->setValue(line - visible + 1);
}

void CHexGridEdit::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScroll();
}

void CHexGridEdit::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const QFontMetrics fm = fontMetrics();
    const int cw = fm.horizontalAdvance(QChar('0'));
    const int lh = fm.height();
    const int first = verticalScrollBar()->value();
    // The extra row draws a partly visible last line.
    const int visible = viewport()->height() / lh + 1;
    for (int row = 0; row < visible; ++row) {
        const std::size_t offset = std::size_t(first + row) * kPerLine;
        // Using > rather than >= lets the row that starts exactly at the end be drawn, empty, so
        // the caret can show there.
        if (offset > data_.size())
            break;
        const int y = row * lh;
        char address[16];
        std::snprintf(address, sizeof address, "%08X", unsigned(offset));
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(0, y + fm.ascent(), address);
        for (int i = 0; i < kPerLine; ++i) {
            const std::size_t at = offset + std::size_t(i);
            // The caret cell is filled before its digit is drawn, so the digit stays readable;
            // after a high digit it moves one column right, onto the low digit, and it shows only
            // while the widget has the focus.
            if (at == caret_ && hasFocus()) {
                const int x = (kHexColumn + 3 * i + (highNibble_ ? 0 : 1)) * cw;
                p.fillRect(x, y, cw, lh, palette().color(QPalette::Highlight));
            }
            // At the append position the caret cell has been drawn but there is no byte to show.
            if (at >= data_.size())
                break;
            const unsigned char b = static_cast<unsigned char>(data_[at]);
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", b);
            p.setPen(palette().color(QPalette::Text));
            p.drawText((kHexColumn + 3 * i) * cw, y + fm.ascent(), hex);
            // Bytes below 0x20 show as a dot; every other byte value is drawn as the character
            // with that code.
            p.drawText((kCharColumn + i) * cw, y + fm.ascent(), QString(b < 0x20 ? QChar('.') : QChar(b)));
        }
    }
}

// Maps a click to a byte: in the character column by the column itself, in the hex area by cells
// of three, so column 16 gives (16 - 10) / 3 = 2. The result is kept within the line and the
// append position, and typing restarts at the upper digit.
void CHexGridEdit::mousePressEvent(QMouseEvent* event) {
    const QFontMetrics fm = fontMetrics();
    const int cw = std::max(1, fm.horizontalAdvance(QChar('0')));
    const int column = int(event->position().x()) / cw;
    const std::size_t row =
        std::size_t(verticalScrollBar()->value() + int(event->position().y()) / fm.height());
    int index = column >= kCharColumn ? column - kCharColumn : std::max(0, column - kHexColumn) / 3;
    index = std::clamp(index, 0, kPerLine - 1);
    caret_ = std::min(row * kPerLine + std::size_t(index), data_.size());
    highNibble_ = true;
    viewport()->update();
}

void CHexGridEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    bool edited = false;
    switch (event->key()) {
    case Qt::Key_Left:
        if (caret_ > 0)
            --caret_;
        highNibble_ = true;
        break;
    case Qt::Key_Right:
        caret_ = std::min(caret_ + 1, data_.size());
        highNibble_ = true;
        break;
    case Qt::Key_Up:
        // Up stays put on the first line and Down stops at the append position; unlike Left and
        // Right, neither resets highNibble_.
        caret_ = caret_ >= kPerLine ? caret_ - kPerLine : caret_;
        break;
    case Qt::Key_Down:
        caret_ = std::min(caret_ + kPerLine, data_.size());
        break;
    case Qt::Key_Home:
        caret_ = 0;
        break;
    case Qt::Key_End:
        caret_ = data_.size();
        break;
    case Qt::Key_Backspace:
        // Removes the byte before the caret, and the caret takes its place.
        if (!readOnly_ && caret_ > 0) {
            data_.erase(--caret_, 1);
            edited = true;
        }
        highNibble_ = true;
        break;
    case Qt::Key_Delete:
        if (!readOnly_ && caret_ < data_.size()) {
            data_.erase(caret_, 1);
            edited = true;
        }
        highNibble_ = true;
        break;
    default: {
        bool ok = false;
        // Only a single typed character that parses as a hex digit counts as a digit. Other keys,
        // and all typing while read-only, go to the base class, which scrolls for keys such as
        // PageDown, and they return before the refresh at the end.
        const int digit = text.size() == 1 ? QString(text).toInt(&ok, 16) : -1;
        if (!ok || readOnly_)
            return QAbstractScrollArea::keyPressEvent(event);
        // Typing at the append position first adds a zero byte; when the buffer is already full
        // the key is dropped.
        if (caret_ == data_.size()) {
            if (data_.size() >= kLimit)
                return;
            data_ += '\0';
        }
        unsigned char b = static_cast<unsigned char>(data_[caret_]);
        // A high digit keeps the byte's low half, so 0x3A with '7' gives 0x7A and the caret stays.
        // A low digit keeps the high half and moves the caret on, so a following 'C' gives 0x7C.
        if (highNibble_) {
            b = static_cast<unsigned char>((digit << 4) |
                                           (caret_ + 1 == data_.size() && b == 0 ? 0 : (b & 0x0F)));
            highNibble_ = false;
        } else {
            b = static_cast<unsigned char>((b & 0xF0) | digit);
            highNibble_ = true;
            ++caret_;
        }
        // After a low digit the caret has already moved on, so the byte written is the one before
        // it.
        data_[caret_ - (highNibble_ ? 1 : 0)] = char(b);
        edited = true;
        break;
    }
    }
    // Every handled key, whether it edits or only moves, refreshes the scroll range for a changed
    // size, brings the caret into view and repaints.
    UpdateScroll();
    EnsureCaretVisible();
    viewport()->update();
    if (edited)
        emit changed();
}
