/*
 * Shows the receive store as text without copying it. CatchUp extends a line index over new bytes,
 * and each paint, hit test and scroll-range update lays out only the lines it needs through Lay.
 * Lay decodes one line's bytes and records, for each UTF-16 position, the store offset it came
 * from. The selection is a store byte range (selStart_, selEnd_, with anchor_ for drags). Painting
 * maps that range back to layout positions through those offsets, and copying decodes it again
 * through ShownUtf8. The scroll bar counts lines, and its maximum is the top line that still shows
 * the last line, so a bar at its maximum means the view follows the end.
 */
#include "tamsel_view.h"

#include "legacy_text.h"
#include "quorvex/receive_store.h"
#include "quorvex/receive_text_decoder.h"

#include <algorithm>
#include <cctype>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLine>

namespace {
// Left inset of the text in pixels. Layouts are drawn at this x and wrapped at the viewport width
// less twice this, and ByteAt subtracts it before turning x into a cursor position.
constexpr int kMargin = 4;

// Bytes 0x80 and up count as word bytes, so double-click selection never splits a multi-byte UTF-8
// character. Taking a std::uint8_t keeps negative char values away from std::isalnum.
bool IsWordByte(std::uint8_t b) {
    return b >= 0x80 || std::isalnum(b) || b == '_';
}
} // namespace

// The custom context menu policy leaves the menu to the owner. Strong focus lets keyPressEvent
// receive Ctrl+Home and Ctrl+End. The horizontal bar stays off because Lay wraps every line to the
// viewport width.
CTamselView::CTamselView(QWidget* parent) : QAbstractScrollArea(parent) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::IBeamCursor);
    horizontalScrollBar()->setRange(0, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CTamselView::CatchUp(const ReceiveStore& store) {
    const std::size_t total = store.Size();
    // A store that shrank below what is shown, or was emptied, is treated as new content: the
    // index and selection are reset and indexing starts from zero. Example: with shown_ 500 and
    // total 200, the view clears and then indexes 0..200 afresh.
    if (total == 0 || total < shown_)
        ClearView();
    if (total == 0)
        return;
    store_ = &store;
    // Nothing new to show: store_ is kept, but the range and the picture are left as they are.
    if (shown_ >= total)
        return;
    // Following is decided before the range grows. A bar at its maximum was showing the end and is
    // put back at the new maximum. A shown_ of 0 means a fresh view, which also starts at the end.
    const bool following = shown_ == 0 || verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    index_.Extend(store, total);
    shown_ = total;
    UpdateScrollRange();
    if (following)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

// A time prefix changes each line's text and so its wrapped height, so the scroll range is
// recomputed. The end stays in view if it was in view before.
void CTamselView::SetTimestampMode(TimestampMode mode) {
    if (mode == timestamps_)
        return;
    const bool atEnd = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    timestamps_ = mode;
    UpdateScrollRange();
    if (atEnd)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

// Lay reads codePage_ on every layout, so a repaint shows the new decoding.
void CTamselView::SetCodePage(LegacyCodePage page) {
    codePage_ = page;
    viewport()->update();
}

// Lays the line out just as painting does, so the result carries the time prefix and the dots. Any
// line outside the index, or a view without a store, gives an empty string.
QString CTamselView::ShownLine(int line) const {
    if (!store_ || shown_ == 0 || line < 0 || std::size_t(line) >= index_.LineCount())
        return QString();
    return Lay(std::size_t(line)).layout->text();
}

// Drops the index and the selection but keeps store_. selectionChanged is emitted only if a
// selection existed.
void CTamselView::ClearView() {
    const bool had = HasSelection();
    index_.Clear();
    shown_ = selStart_ = selEnd_ = anchor_ = 0;
    UpdateScrollRange();
    viewport()->update();
    if (had)
        emit selectionChanged();
}

std::string CTamselView::ShownUtf8(std::size_t begin, std::size_t end) const {
    std::string out;
    if (!store_ || begin >= end)
        return out;
    // One decoder is fed every piece of up to 65536 bytes in turn, so a character split across two
    // pieces is still decoded whole.
    ReceiveTextDecoder decoder;
    store_->ForEachPiece(begin, end, 65536,
                         [&](const char* p, std::size_t n) { out += decoder.Decode(p, n); });
    // A range ends before a character, so bytes still waiting are no character: shown as dots, unless
    // they are the end of what is shown, where the rest of their character may still come.
    if (end < shown_)
        out.append(decoder.Pending(), kShownForInvisible);
    return out;
}

QString CTamselView::ShownText() const {
    const std::string text = ShownUtf8(0, shown_);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Steps back over at most three UTF-8 continuation bytes (10xxxxxx), which is the most any
// character carries after its lead byte. Example: a 3-byte character at 10..12 and an offset of 12
// step to 11, then 10, where the byte is not a continuation and the loop stops. Offsets of 0 and
// offsets at or past shown_ are not moved, apart from the clamp to shown_.
std::size_t CTamselView::CharacterStart(std::size_t offset) const {
    offset = std::min(offset, shown_);
    for (int back = 0; back < 3 && offset > 0 && offset < shown_ && (store_->At(offset) & 0xC0) == 0x80;
         ++back)
        --offset;
    return offset;
}

// Both ends snap to character starts, so a selection never cuts a UTF-8 sequence. An end below the
// start is raised to the start, which gives an empty selection rather than a reversed one.
// selectionChanged fires only when the selection goes between empty and non-empty, not on every
// change of its extent.
void CTamselView::SetSelection(std::size_t start, std::size_t end) {
    const bool had = HasSelection();
    selStart_ = store_ ? CharacterStart(start) : 0;
    selEnd_ = std::max(selStart_, store_ ? CharacterStart(end) : 0);
    viewport()->update();
    if (had != HasSelection())
        emit selectionChanged();
}

void CTamselView::SelectAll() {
    const bool had = HasSelection();
    selStart_ = 0;
    // shown_ is taken as the end without snapping; CharacterStart would return it unchanged
    // anyway.
    selEnd_ = shown_;
    viewport()->update();
    if (had != HasSelection())
        emit selectionChanged();
}

std::string CTamselView::SelectedBytes(std::size_t limit) const {
    // Every byte read shows as at least one byte of text, so limit + 4 bytes (one whole character more)
    // give more than `limit` whenever the selection is longer.
    std::size_t end = selEnd_;
    // The selection is trimmed only when more than four bytes lie past the limit. Example: for a
    // selection 0..1000 with limit 100, decoding stops at the character start at or before byte
    // 104.
    if (limit < selEnd_ - selStart_ && selEnd_ - selStart_ - limit > 4)
        end = CharacterStart(selStart_ + limit + 4);
    const std::string text = ShownUtf8(selStart_, end);
    std::string out;
    // The extra 1/32 of room is for the CR inserted before each LF.
    out.reserve(text.size() + text.size() / 32);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void CTamselView::ApplyLook(const QFont& font, const QColor& text, const QColor& background) {
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, background);
    setPalette(p);
    // As after a catch-up: no selection, the end in view.
    SetSelection(shown_, shown_);
    // A new font changes line heights, so the range is recomputed before jumping to its maximum.
    UpdateScrollRange();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

// Builds one line's text and offsets in step: each UTF-16 unit appended gets one offset entry, and
// a last entry holds the byte after the laid text. Paint uses that last entry for its overlap
// test, and ByteAt uses it for clicks past the end.
CTamselView::LaidLine CTamselView::Lay(std::size_t line) const {
    LaidLine laid;
    laid.begin = index_.LineStart(line);
    // The text end is clamped to shown_, so bytes stored after the last catch-up are not laid.
    const std::size_t end = std::min(index_.TextEnd(*store_, line), shown_);
    const std::string bytes = store_->Copy(laid.begin, end - laid.begin);
    // The last indexed line is open and may still grow. An incomplete character at its end is left
    // out until its remaining bytes arrive.
    const bool open = line + 1 == index_.LineCount();
    QString text;
    text.reserve(qsizetype(bytes.size()));
    // The time goes before a line that begins after a line end; the rest of a line cut for its length
    // carries none.
    if (timestamps_ != TimestampMode::Off && store_->StartsLine(laid.begin)) {
        // A line with no recorded time falls back to the first line's time, and a first line with
        // no time falls back to 0. LineTimePrefix receives both values.
        const std::int64_t first = store_->LineTime(0).value_or(0);
        const std::int64_t began = store_->LineTime(laid.begin).value_or(first);
        for (const char c : LineTimePrefix(timestamps_, began, first)) {
            text += QLatin1Char(c);
            // Every prefix character maps to the line's first byte, so a click on the time lands
            // at the line start.
            laid.offsets.push_back(laid.begin);
        }
    }
    std::size_t i = 0;
    while (i < bytes.size()) {
        ShownUnit unit = ShownUnitAt(bytes.data(), bytes.size(), i);
        if (unit.length == 0) {
            // The rest of a character still to come waits on the open line; on a finished line it never
            // comes.
            if (open)
                break;
            unit = {1, true};
        }
        const std::size_t at = laid.begin + i;
        // Only a single dotted byte of 0x80 or more is tried against the legacy code page. Dotted
        // bytes below 0x80 stay dots.
        if (unit.dot && unit.length == 1 && std::uint8_t(bytes[i]) >= 0x80) {
            // A byte that is not UTF-8 may be a character of the legacy code page.
            const LegacyCharacter legacy = LegacyCharacterAt(codePage_, bytes.data(), bytes.size(), i);
            if (legacy.length > 0) {
                for (const QChar c : legacy.text) {
                    text += c;
                    laid.offsets.push_back(at);
                }
                // A legacy character may span several bytes and several QChars. Each of its QChars
                // maps to its first byte.
                i += legacy.length;
                continue;
            }
        }
        if (unit.dot || unit.length == 1) {
            text += unit.dot ? QChar(kShownForInvisible) : QChar(QLatin1Char(bytes[i]));
            laid.offsets.push_back(at);
        } else {
            // A four-byte UTF-8 character becomes two UTF-16 units, and both map to its first
            // byte. A selection boundary therefore falls before or after the pair, never inside
            // it.
            for (const QChar c : QString::fromUtf8(bytes.data() + i, qsizetype(unit.length))) {
                text += c;
                laid.offsets.push_back(at);
            }
        }
        i += unit.length;
    }
    laid.offsets.push_back(laid.begin + i);

    laid.layout = std::make_unique<QTextLayout>(text, font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid.layout->setTextOption(option);
    laid.layout->beginLayout();
    // The wrap width is at least one pixel, even in a collapsed viewport.
    const qreal width = std::max(1, viewport()->width() - 2 * kMargin);
    for (QTextLine row = laid.layout->createLine(); row.isValid(); row = laid.layout->createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, laid.height));
        laid.height += row.height();
    }
    laid.layout->endLayout();
    // An empty line still takes one font line of height, so it remains visible and clickable.
    laid.height = std::max<qreal>(laid.height, fontMetrics().height());
    return laid;
}

std::size_t CTamselView::EndTopLine() const {
    if (!store_ || shown_ == 0)
        return 0;
    const qreal height = viewport()->height();
    qreal filled = 0;
    for (std::size_t line = index_.LineCount(); line-- > 0;) {
        filled += Lay(line).height;
        if (filled > height)
            return std::min(line + 1, index_.LineCount() - 1);
    }
    return 0;
}

void CTamselView::UpdateScrollRange() {
    // The page step is the number of whole font lines that fit, at least 1. The maximum is capped
    // at INT32_MAX because the scroll bar takes an int.
    const int lines = std::max(1, viewport()->height() / std::max(1, fontMetrics().height()));
    verticalScrollBar()->setRange(0, int(std::min<std::size_t>(EndTopLine(), INT32_MAX)));
    verticalScrollBar()->setPageStep(lines);
    verticalScrollBar()->setSingleStep(1);
}

void CTamselView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A width change rewraps lines and moves the maximum, so the end is put back in view if it was
    // at the maximum before.
    const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    UpdateScrollRange();
    if (atEnd)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void CTamselView::paintEvent(QPaintEvent*) {
    if (!store_ || shown_ == 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    const qreal height = viewport()->height();
    qreal y = 0;
    // Lines are laid afresh from the scroll value downward until the viewport is filled.
    for (std::size_t line = std::size_t(verticalScrollBar()->value());
         line < index_.LineCount() && y < height; ++line) {
        const LaidLine laid = Lay(line);
        QList<QTextLayout::FormatRange> selections;
        // Each selection end goes through lower_bound to the first UTF-16 position whose offset is
        // at or past it. Example: a line starting at 10 holding "a", a four-byte character and "b"
        // has offsets [10,11,11,15,16]; selecting 11..15 covers positions 1 and 2, which is the
        // whole surrogate pair.
        if (HasSelection() && selStart_ < laid.offsets.back() + 1 && selEnd_ > laid.begin) {
            const auto first = std::lower_bound(laid.offsets.begin(), laid.offsets.end(), selStart_);
            const auto last = std::lower_bound(laid.offsets.begin(), laid.offsets.end(), selEnd_);
            if (last > first)
                selections.append({int(first - laid.offsets.begin()), int(last - first), selected});
        }
        laid.layout->draw(&painter, QPointF(kMargin, y), selections);
        y += laid.height;
    }
}

std::size_t CTamselView::ByteAt(const QPoint& point) const {
    if (!store_ || shown_ == 0)
        return 0;
    // A point above the viewport (a drag past the top) maps to the start of the top line.
    if (point.y() < 0)
        return index_.LineStart(std::size_t(verticalScrollBar()->value()));
    qreal y = 0;
    for (std::size_t line = std::size_t(verticalScrollBar()->value()); line < index_.LineCount(); ++line) {
        const LaidLine laid = Lay(line);
        if (point.y() < y + laid.height) {
            for (int i = 0; i < laid.layout->lineCount(); ++i) {
                const QTextLine row = laid.layout->lineAt(i);
                // The wrapped row under y, or else the line's last row, turns x into a cursor
                // position. That position is clamped into the offsets.
                if (point.y() < y + row.y() + row.height() || i + 1 == laid.layout->lineCount()) {
                    const int at = row.xToCursor(point.x() - kMargin);
                    return laid.offsets[std::size_t(std::clamp<int>(at, 0, int(laid.offsets.size()) - 1))];
                }
            }
        }
        y += laid.height;
        // The walk stops once the summed heights pass the viewport bottom by more than the line
        // just walked. A point that far down, or below all lines, yields shown_.
        if (y > viewport()->height() + laid.height)
            break;
    }
    return shown_;
}

void CTamselView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    // A left press sets the drag anchor and an empty selection at that byte. Other buttons go to
    // the base class.
    anchor_ = ByteAt(event->position().toPoint());
    SetSelection(anchor_, anchor_);
}

void CTamselView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Dragging past the top or bottom edge scrolls on.
    const QPoint p = event->position().toPoint();
    if (p.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (p.y() >= viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const std::size_t at = ByteAt(p);
    // The selection runs from the lower to the higher of the anchor and the pointer, so dragging
    // upward also works.
    SetSelection(std::min(anchor_, at), std::max(anchor_, at));
}

void CTamselView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !store_)
        return;
    // A word: letters, digits, "_" and anything beyond ASCII, within the line.
    const std::size_t at = ByteAt(event->position().toPoint());
    const std::size_t line = index_.LineOf(at);
    const std::size_t lineBegin = index_.LineStart(line);
    // The scan is held between the line's start and its clamped text end, so it never crosses into
    // the next line.
    const std::size_t lineEnd = std::min(index_.TextEnd(*store_, line), shown_);
    std::size_t begin = at;
    std::size_t end = at;
    while (begin > lineBegin && IsWordByte(store_->At(begin - 1)))
        --begin;
    while (end < lineEnd && IsWordByte(store_->At(end)))
        ++end;
    // The anchor moves to the word start, so a later drag extends from there.
    anchor_ = begin;
    SetSelection(begin, end);
}

void CTamselView::keyPressEvent(QKeyEvent* event) {
    // Page and line keys move the scroll bar (the base class); Ctrl+Home and Ctrl+End go to either end.
    if (event->matches(QKeySequence::MoveToStartOfDocument))
        verticalScrollBar()->setValue(0);
    else if (event->matches(QKeySequence::MoveToEndOfDocument))
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    else
        QAbstractScrollArea::keyPressEvent(event);
}
