/*
 * Draws a value right-aligned across most of a rectangle, with its unit in a 100-pixel strip at
 * the right and fonts scaled to the area. CBigView keeps a BigValue in step with a CVoskBCDoc. It
 * shows the last record on first display and each new record announced through updateAllViews.
 */
#include "pondra/big_view.h"

#include "pondra/series_document.h"

#include <QPainter>

namespace pondra {

void PaintBigValue(QPainter& painter, const QRect& client, BigValue& value) {
    QRect area = client.adjusted(1, 1, -1, -1);
    // The unit gets the rightmost 100 pixels and the value the rest, 0 pixels wide when the area
    // is narrower than 100.
    QRect unitArea(area.right() - 99, area.top(), 100, area.height());
    QRect valueArea(area.left(), area.top(), std::max(0, area.width() - 100), area.height());

    QFont valueFont("Arial");
    valueFont.setBold(true);
    valueFont.setPixelSize(std::max(1, valueArea.height()));
    // The character width is the area's width shared by the digits and two more places.
    QFontMetrics metrics(valueFont);
    // Example: a 500-pixel value area with 8 digits gives 50 pixels per character. With an average
    // width of 25, the stretch becomes 200, clamped to Qt's range 1..4000.
    int wanted = valueArea.width() / (value.digits + 2);
    int natural = std::max(1, metrics.averageCharWidth());
    valueFont.setStretch(std::clamp(wanted * 100 / natural, 1, 4000));
    painter.setFont(valueFont);
    painter.drawText(valueArea, Qt::AlignRight | Qt::AlignTop, QString::fromStdString(value.Text()));

    QFont unitFont("Arial");
    unitFont.setBold(true);
    // The unit text is a third of the height, at most 50 pixels.
    unitFont.setPixelSize(std::max(1, std::min(area.height() / 3, 50)));
    painter.setFont(unitFont);
    painter.drawText(unitArea, Qt::AlignRight | Qt::AlignTop, QString::fromStdString(value.unit));
}

CBigView::CBigView(CVoskBCDoc& document, QWidget* parent) : QWidget(parent), document_(document) {
    setObjectName("CBigView");
    setEnabled(false); // display only
    connect(&document_, &CVoskBCDoc::updateAllViews, this, &CBigView::OnUpdate);
}

void CBigView::OnInitialUpdate() {
    // An empty document leaves the default value shown.
    if (!document_.Data().records.empty())
        ShowRecord(document_.Data().records.back());
}

void CBigView::OnUpdate(int hint, const CMeasurePoint* record) {
    if (hint == kHintNewRecord && record)
        ShowRecord(*record);
}

void CBigView::ShowRecord(const CMeasurePoint& record) {
    value_.value = record.value;
    value_.decimals = record.decimals;
    std::string unit = GridRowTexts(record)[2];
    // The text "N/A" is shown as no unit.
    value_.unit = unit == "N/A" ? std::string() : unit;
    update();
}

void CBigView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
    PaintBigValue(painter, rect(), value_);
}

} // namespace pondra
