#pragma once

#include "pondra/value_text.h"

#include <functional>

#include <QDialog>

namespace pondra {

// The separate, resizable big value window (dialog 146) the transfer dialog opens when "BigView" is on:
// the last reading in a large font, mode 2 with 8 digits, on white.
class CBigValueDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBigValueDlg(QWidget* owner);

    // true: ".", false: ",".
    void SetDecimalPoint(bool point);
    void SetValue(double value);
    void SetUnit(const std::string& unit);
    // Told once when the user closes the window.
    void OnClosed(std::function<void()> closed) { closed_ = std::move(closed); }

    QString ShownText() { return QString::fromStdString(value_.Text()); }
    QString ShownUnit() const { return QString::fromStdString(value_.unit); }
    bool ReceivedValue() const { return received_; }

    // Esc closes the window like its close box.
    void reject() override { close(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    BigValue value_;
    bool received_ = false;
    std::function<void()> closed_;
};

} // namespace pondra
