#pragma once

#include "legacy_text.h"
#include "quorvex/line_time.h"
#include "quorvex/receive_line_index.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QString>
#include <QTextLayout>

class ReceiveStore;

// The text receive view: a read-only view of the receive store decoded as UTF-8, with control characters
// and bytes that are not UTF-8 shown as "." (see ReceiveTextDecoder). It holds no text of its own: it
// indexes where lines start as the store grows and decodes and lays out only the lines on screen. Its
// selection is a range of store bytes.
class CTamselView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CTamselView(QWidget* parent = nullptr);

    // Shows the store up to its present end. The view follows the end unless the user has scrolled away
    // from it; scrolling back to the end follows again.
    void CatchUp(const ReceiveStore& store);
    // Puts each line's time before it, as the store recorded it.
    void SetTimestampMode(TimestampMode mode);
    TimestampMode Timestamps() const { return timestamps_; }
    // The code page that shows bytes which are not UTF-8.
    void SetCodePage(LegacyCodePage page);
    // One line as it is shown, its time included.
    QString ShownLine(int line) const;
    void ClearView();
    // How many bytes of the store are shown.
    std::size_t ShownLength() const { return shown_; }
    // Everything shown, in UTF-8 with "\n" line ends.
    QString ShownText() const;
    int LineCount() const { return int(index_.LineCount()); }

    bool HasSelection() const { return selEnd_ > selStart_; }
    std::size_t SelectionStart() const { return selStart_; }
    std::size_t SelectionEnd() const { return selEnd_; }
    // Store offsets; they are moved to the start of the character they fall in.
    void SetSelection(std::size_t start, std::size_t end);
    void SelectAll();
    // The selected text as shown, in UTF-8, with Windows line ends; with `limit`, only what makes up at
    // least that many bytes of it (a little more) is read and returned.
    std::string SelectedBytes(std::size_t limit = std::size_t(-1)) const;
    void ApplyLook(const QFont& font, const QColor& text, const QColor& background);

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // One line decoded and laid out at the view's width, with the store offset of each of its characters.
    struct LaidLine {
        std::size_t begin = 0;
        std::vector<std::size_t> offsets; // per UTF-16 position, plus the end
        std::unique_ptr<QTextLayout> layout;
        qreal height = 0;
    };
    LaidLine Lay(std::size_t line) const;
    std::size_t ByteAt(const QPoint& point) const;
    std::size_t CharacterStart(std::size_t offset) const;
    std::size_t EndTopLine() const;
    void UpdateScrollRange();
    std::string ShownUtf8(std::size_t begin, std::size_t end) const;

    const ReceiveStore* store_ = nullptr;
    ReceiveLineIndex index_;
    std::size_t shown_ = 0;
    std::size_t selStart_ = 0;
    std::size_t selEnd_ = 0;
    std::size_t anchor_ = 0;
    TimestampMode timestamps_ = TimestampMode::Off;
    LegacyCodePage codePage_ = LegacyCodePage::Windows1252;
};
