#pragma once

#include <optional>

#include <QObject>

class QLineEdit;

namespace pondra {

// Makes a line edit a weight field: digits, a sign at the start and one decimal sign (comma or point); any
// other typed character sounds the error beep and is dropped. The edit keeps its own text; this reads the
// value from it.
class CNumberEdit : public QObject {
    Q_OBJECT
public:
    explicit CNumberEdit(QLineEdit* edit);

    QLineEdit* Edit() const { return edit_; }
    // Nothing while the trimmed text is empty.
    std::optional<double> Value() const;

signals:
    void refused(QChar key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
};

} // namespace pondra
