#pragma once

#include "pondra/measure_point.h"
#include "pondra/value_text.h"

#include <QWidget>

namespace pondra {

class CVoskBCDoc;

// Paints a big value: the value right-aligned in a font as tall as the area, the unit in the rightmost
// 100 pixels. Shared by the series window's big value view and the transfer's big value window.
void PaintBigValue(QPainter& painter, const QRect& client, BigValue& value);

// The series window's big value view: shows the newest record.
class CBigView : public QWidget {
    Q_OBJECT
public:
    explicit CBigView(CVoskBCDoc& document, QWidget* parent = nullptr);

    void OnInitialUpdate();
    void OnUpdate(int hint, const CMeasurePoint* record);
    void ShowRecord(const CMeasurePoint& record);
    // What the view shows now.
    QString ShownText() { return QString::fromStdString(value_.Text()); }
    QString ShownUnit() const { return QString::fromStdString(value_.unit); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CVoskBCDoc& document_;
    BigValue value_; // mode 3, 8 digits, 3 decimals
};

} // namespace pondra
