#pragma once

#include "legacy_text.h"
#include "quorvex/receive_store.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QTimer>

// The hex receive view. It owns the receive store and shows it as lines of 16 bytes: the offset, the
// bytes in upper-case hex and a character column. Only the visible lines are drawn, so the store may grow
// for hours.
class CHexEditView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kBytesPerLine = 16;

    explicit CHexEditView(QWidget* parent = nullptr);

    ReceiveStore& Store() { return store_; }
    const ReceiveStore& Store() const { return store_; }

    void Append(const char* data, std::size_t length) { store_.Append(data, length); }
    // Moves to the end of the store and repaints, within a frame of the screen.
    void ShowEnd();
    void Clear();
    // The code page of the character column for bytes that are not UTF-8.
    void SetCodePage(LegacyCodePage page) {
        codePage_ = page;
        viewport()->update();
    }
    // The character column of the line at `lineOffset`, one cell per byte.
    std::vector<QString> CharacterColumn(std::size_t lineOffset) const {
        return CharacterCells(store_.Copy(lineOffset, kBytesPerLine), codePage_);
    }

    bool HasSelection() const { return selEnd_ > selStart_; }
    std::size_t SelectionStart() const { return selStart_; }
    std::size_t SelectionEnd() const { return selEnd_; }
    void SetSelection(std::size_t start, std::size_t end);
    void SelectAll() { SetSelection(0, store_.Size()); }
    // The selected bytes, at most `limit` of them: a copy of a few kilobytes out of a large capture reads
    // only those.
    std::string SelectedBytes(std::size_t limit = std::size_t(-1)) const {
        return store_.Copy(selStart_, std::min(selEnd_ - selStart_, limit));
    }

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateScrollRange();
    void FollowEnd();
    std::size_t ByteAt(const QPoint& point) const;
    int VisibleLines() const;

    ReceiveStore store_;
    std::size_t selStart_ = 0;
    std::size_t selEnd_ = 0;
    std::size_t anchor_ = 0;
    // False while the user has scrolled away from the end.
    bool followEnd_ = true;
    LegacyCodePage codePage_ = LegacyCodePage::Windows1252;
    QTimer follow_;
    bool following_ = false;
};
