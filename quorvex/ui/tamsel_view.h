#pragma once

#include <cstddef>
#include <string>

#include <QPlainTextEdit>

class ReceiveStore;

// The text receive view: a read-only view of the receive store, one character per byte and every NUL
// shown as ".". It holds no bytes of its own; it catches up by appending the part of the store beyond
// what it already shows.
class CTamselView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CTamselView(QWidget* parent = nullptr);

    void CatchUp(const ReceiveStore& store);
    void ClearView();
    // How many bytes of the store are shown.
    std::size_t ShownLength() const { return shown_; }
    // The selected text as bytes, one per character.
    std::string SelectedBytes() const;
    void ApplyLook(const QFont& font, const QColor& text, const QColor& background);

    // Text to show for a piece of the store: NUL as ".", line ends as paragraph breaks.
    static QString DisplayText(const std::string& bytes, bool& pendingCr);

private:
    std::size_t shown_ = 0;
    bool pendingCr_ = false;
};
