#pragma once

#include <QLabel>

namespace fenmark {

// One LED-style reading on the black panel. A click switches its digit height between 20 and 24 pixels.
class LedDisplay : public QLabel {
    Q_OBJECT
public:
    LedDisplay(const QString& name, int digitHeight, QWidget* parent = nullptr);

    int digitHeight() const { return digitHeight_; }
    void toggleSize();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyFont();
    int digitHeight_;
};

} // namespace fenmark
