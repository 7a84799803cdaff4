#pragma once

#include "receive_text_decoder.h"

#include <cstddef>
#include <string>

#include <QPlainTextEdit>

class ReceiveStore;

// The text receive view: a read-only view of the receive store decoded as UTF-8, with control characters
// and bytes that are not UTF-8 shown as "." (see ReceiveTextDecoder). It holds no bytes of its own; it
// catches up by appending the part of the store beyond what it already shows.
class CTamselView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CTamselView(QWidget* parent = nullptr);

    void CatchUp(const ReceiveStore& store);
    void ClearView();
    // How many bytes of the store are shown.
    std::size_t ShownLength() const { return shown_; }
    // The selected text as shown, in UTF-8, with Windows line ends.
    std::string SelectedBytes() const;
    void ApplyLook(const QFont& font, const QColor& text, const QColor& background);

private:
    std::size_t shown_ = 0;
    ReceiveTextDecoder decoder_;
};
