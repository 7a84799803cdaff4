#include "hex_edit_view.h"

#include "quorvex/hex_dump.h"

#include <algorithm>

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// Columns of a line: "00000000:  " then 16 x "XX ", two blanks, then the characters.
constexpr int kHexColumn = 11;
constexpr int kCharColumn = kHexColumn + 3 * CHexEditView::kBytesPerLine + 2;
} // namespace

CHexEditView::CHexEditView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    follow_.setSingleShot(true);
    follow_.setInterval(20);
    connect(&follow_, &QTimer::timeout, this, &CHexEditView::FollowEnd);
}

int CHexEditView::VisibleLines() const {
    return std::max(1, viewport()->height() / fontMetrics().height());
}

void CHexEditView::UpdateScrollRange() {
    const std::size_t lines = (store_.Size() + kBytesPerLine - 1) / kBytesPerLine;
    const std::size_t top = lines > std::size_t(VisibleLines()) ? lines - std::size_t(VisibleLines()) : 0;
    verticalScrollBar()->setRange(0, int(std::min<std::size_t>(top, std::size_t(INT32_MAX))));
    verticalScrollBar()->setPageStep(VisibleLines());
    horizontalScrollBar()->setRange(
        0, std::max(0, fontMetrics().horizontalAdvance(QChar('0')) * (kCharColumn + kBytesPerLine) -
                           viewport()->width()));
}

void CHexEditView::ShowEnd() {
    // A fast stream brings many blocks per frame of the screen; moving the scroll bar and painting cost far
    // more than a block, so the blocks of one frame share them.
    if (!follow_.isActive())
        follow_.start();
}

void CHexEditView::FollowEnd() {
    // The end is followed while the view shows it; a user who scrolled up keeps the place, until scrolling
    // back to the end.
    UpdateScrollRange();
    if (followEnd_ || store_.Empty()) {
        following_ = true;
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        following_ = false;
    }
    viewport()->update();
}

void CHexEditView::keyPressEvent(QKeyEvent* event) {
    // Home and End, with or without Ctrl, go to the first and the last line; the base class moves by
    // lines and pages.
    switch (event->key()) {
    case Qt::Key_Home:
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        break;
    case Qt::Key_End:
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void CHexEditView::scrollContentsBy(int, int) {
    if (following_)
        return;
    followEnd_ = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    viewport()->update();
}

void CHexEditView::Clear() {
    store_.Clear();
    const bool had = HasSelection();
    selStart_ = selEnd_ = anchor_ = 0;
    followEnd_ = true;
    ShowEnd();
    if (had)
        emit selectionChanged();
}

void CHexEditView::SetSelection(std::size_t start, std::size_t end) {
    const bool had = HasSelection();
    selStart_ = std::min(start, store_.Size());
    selEnd_ = std::clamp(end, selStart_, store_.Size());
    viewport()->update();
    if (had != HasSelection())
        emit selectionChanged();
}

void CHexEditView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void CHexEditView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QFontMetrics fm = fontMetrics();
    const int cw = fm.horizontalAdvance(QChar('0'));
    const int lh = fm.height();
    const int dx = -horizontalScrollBar()->value();
    const std::size_t first = std::size_t(verticalScrollBar()->value());
    const QColor highlight = palette().color(QPalette::Highlight);
    for (int row = 0; row <= VisibleLines(); ++row) {
        const std::size_t offset = (first + std::size_t(row)) * kBytesPerLine;
        if (offset >= store_.Size())
            break;
        const int y = row * lh;
        for (int i = 0; i < kBytesPerLine; ++i) {
            const std::size_t at = offset + std::size_t(i);
            if (at >= selStart_ && at < selEnd_ && at < store_.Size()) {
                painter.fillRect(dx + (kHexColumn + 3 * i) * cw, y, 2 * cw, lh, highlight);
                painter.fillRect(dx + (kCharColumn + i) * cw, y, cw, lh, highlight);
            }
        }
        // Offset and hex digits as one text; each character in its own cell, so wide ones keep the columns.
        const std::string line = HexViewLine(store_, offset).substr(0, std::size_t(kCharColumn));
        painter.drawText(dx, y + fm.ascent(), QString::fromLatin1(line.data(), qsizetype(line.size())));
        const std::vector<QString> cells = CharacterColumn(offset);
        for (std::size_t i = 0; i < cells.size(); ++i)
            painter.drawText(dx + (kCharColumn + int(i)) * cw, y + fm.ascent(), cells[i]);
    }
}

std::size_t CHexEditView::ByteAt(const QPoint& p) const {
    const QFontMetrics fm = fontMetrics();
    const int cw = std::max(1, fm.horizontalAdvance(QChar('0')));
    const int column = (p.x() + horizontalScrollBar()->value()) / cw;
    const std::size_t row =
        std::size_t(verticalScrollBar()->value()) + std::size_t(std::max(0, p.y() / fm.height()));
    int index = 0;
    if (column >= kCharColumn)
        index = column - kCharColumn;
    else
        index = std::max(0, column - kHexColumn) / 3;
    index = std::clamp(index, 0, kBytesPerLine - 1);
    return std::min(row * kBytesPerLine + std::size_t(index), store_.Size());
}

void CHexEditView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    anchor_ = ByteAt(event->position().toPoint());
    SetSelection(anchor_, anchor_);
}

void CHexEditView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const std::size_t at = ByteAt(event->position().toPoint());
    SetSelection(std::min(anchor_, at), std::max(anchor_, at) + 1);
}
