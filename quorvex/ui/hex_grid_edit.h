#pragma once

#include <cstddef>
#include <string>

#include <QAbstractScrollArea>

// The transmit pane's byte editor: 16 bytes a line with offset, hex and characters. Hex digits type over
// the byte at the caret (appending at the end), Backspace and Delete remove bytes, arrows move.
class CHexGridEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr std::size_t kLimit = 131072;

    explicit CHexGridEdit(QWidget* parent = nullptr);

    const std::string& Data() const { return data_; }
    void SetData(std::string data);
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool IsReadOnly() const { return readOnly_; }
    std::size_t Caret() const { return caret_; }

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateScroll();
    void EnsureCaretVisible();

    std::string data_;
    std::size_t caret_ = 0;
    bool highNibble_ = true;
    bool readOnly_ = false;
};
