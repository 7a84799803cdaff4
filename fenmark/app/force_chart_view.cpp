/*
 * Draws the force curve in a QCustomPlot that has a title row above the axes, three graphs of
 * which graph 0 carries the curve, five horizontal limit lines, a crosshair data cursor with a
 * coordinate label, and a progress panel overlaid in the middle. applySetup takes colours in
 * Windows BGR form together with the ranges and titles from a ChartSetup. setCurve, appendPoint
 * and clearCurve feed graph 0, and every change passes through updateCursor, which binds, hides or
 * relabels the cursor. The recording and cursor flags decide through updateInteractions whether
 * the X axis drags or zooms. Mouse events either move the cursor or show a hint for the point
 * under the mouse.
 */
#include "force_chart_view.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace fenmark {
namespace {

constexpr int kLimitLines = 5;
constexpr int kHintPixels = 6; // how near the mouse must be to a point for its hint

} // namespace

// Windows colour values keep red in the low byte and blue in bits 16-23; e.g. 0x0000FF gives (255,
// 0, 0).
QColor fromWindowsColour(long bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The inverse of fromWindowsColour; alpha is dropped.
long toWindowsColour(const QColor& colour) {
    return long(colour.red()) | long(colour.green()) << 8 | long(colour.blue()) << 16;
}

ForceChartView::ForceChartView(QWidget* parent) : QCustomPlot(parent) {
    setObjectName("iPlot2");
    // The new row 0 pushes the axis rect down, so the title sits above the plot.
    plotLayout()->insertRow(0);
    QFont titleFont("Arial");
    titleFont.setPixelSize(19);
    titleFont.setBold(true);
    title_ = new QCPTextElement(this, "Test Name", titleFont);
    plotLayout()->addElement(0, 0, title_);
    for (const char* name : {"Channel 1", "Channel 2", "Channel 3"})
        addGraph()->setName(name);
    // applySetup reaches these lines as item(0) to item(4), so they must be created before any
    // other item.
    for (int i = 0; i < kLimitLines; ++i)
        new QCPItemStraightLine(this);
    legend->setVisible(false);

    cursor_ = new QCPItemTracer(this);
    cursor_->setObjectName("Cursor 1");
    cursor_->setInterpolating(false); // snaps to the nearest point
    cursor_->setStyle(QCPItemTracer::tsCrosshair);
    cursor_->setVisible(false);
    cursorLabel_ = new QCPItemText(this);
    cursorLabel_->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    cursorLabel_->position->setParentAnchor(cursor_->position);
    cursorLabel_->position->setCoords(6, -4);
    cursorLabel_->setVisible(false);
    // The label is not clipped, so it still shows when the cursor sits near the edge of the axis
    // rect.
    cursorLabel_->setClipToAxisRect(false);

    // The X axis never starts below 0, whoever moves it.
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this](const QCPRange& r) {
        // Calling setRange here emits rangeChanged again, this time with lower 0, which stops the
        // recursion; the span is kept, e.g. -3..7 becomes 0..10.
        if (r.lower < 0)
            xAxis->setRange(0, r.size());
    });

    progressPanel_ = new QFrame(this);
    progressPanel_->setObjectName("rzpnl_gc");
    static_cast<QFrame*>(progressPanel_)->setFrameStyle(QFrame::Panel | QFrame::Raised);
    progressPanel_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(progressPanel_);
    progressCaption_ = new QLabel;
    progressCaption_->setObjectName("lbl_progress");
    progressBar_ = new QProgressBar;
    progressBar_->setObjectName("pb1");
    layout->addWidget(progressCaption_);
    layout->addWidget(progressBar_);
    progressPanel_->setFixedWidth(320);
    progressPanel_->hide();

    setMouseTracking(true);
    // Applies the initial state of the recording and cursor flags.
    updateInteractions();
}

void ForceChartView::applySetup(const ChartSetup& setup, const ChartColours& c) {
    setBackground(fromWindowsColour(c.backGround));
    const QColor font = fromWindowsColour(c.font);
    const QColor grid = fromWindowsColour(c.gridLine);
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->setLabelColor(font);
        axis->setTickLabelColor(font);
        axis->setBasePen(QPen(font));
        axis->setTickPen(QPen(font));
        axis->setSubTickPen(QPen(font));
        axis->grid()->setPen(QPen(grid, 0, Qt::DotLine));
        axis->grid()->setSubGridPen(QPen(grid, 0, Qt::DotLine));
        axis->grid()->setSubGridVisible(true);
    }
    title_->setTextColor(font);
    graph(0)->setPen(QPen(fromWindowsColour(c.channel0), double(c.lineWidth)));
    const QColor cursorColour = fromWindowsColour(c.dataCursor);
    cursor_->setPen(QPen(cursorColour, 1, Qt::DashLine));
    cursorLabel_->setColor(cursorColour);
    // Fixed label decimals on Y.
    yAxis->setNumberFormat("f");
    yAxis->setNumberPrecision(setup.yDecimals);

    const long colours[kLimitLines] = {c.limit0, c.limit0, c.limit2, c.limit3, c.limit3};
    for (int i = 0; i < kLimitLines; ++i) {
        auto* line = static_cast<QCPItemStraightLine*>(item(i));
        // A straight line through (0, y) and (1, y) is an endless horizontal line at y, whatever
        // the X range is.
        line->point1->setCoords(0, setup.limits[std::size_t(i)]);
        line->point2->setCoords(1, setup.limits[std::size_t(i)]);
        line->setPen(QPen(fromWindowsColour(colours[i])));
    }
    setXRange(setup.x);
    setYRange(setup.y);
    xAxis->setLabel(QString::fromStdString(setup.xTitle));
    if (setup.yTitle)
        yAxis->setLabel(QString::fromStdString(*setup.yTitle));
    // The cursor label is rebuilt after the Y precision above has changed, so it shows the new
    // number of decimals.
    updateCursor();
    replot();
}

void ForceChartView::setTitleText(const QString& text) {
    title_->setText(text);
}

QString ForceChartView::titleText() const {
    return title_->text();
}

void ForceChartView::setCurve(const std::vector<CurvePoint>& curve) {
    QVector<double> keys, values;
    keys.reserve(qsizetype(curve.size()));
    values.reserve(qsizetype(curve.size()));
    // Null points are skipped. sorted stays true only while the keys never decrease (0,1,1,2 yes;
    // 0,2,1 no), and passing it lets the graph skip its own sort.
    bool sorted = true;
    for (const CurvePoint& p : curve) {
        if (p.null)
            continue;
        sorted = sorted && (keys.isEmpty() || keys.back() <= p.x);
        keys.push_back(p.x);
        values.push_back(p.y);
    }
    graph(0)->setData(keys, values, sorted);
    updateCursor();
}

void ForceChartView::appendPoint(double x, double y) {
    graph(0)->addData(x, y);
    // While recording, trackX works out the X range from the current range and the new key, and
    // the result passes through setXRange's clamping.
    if (recording_)
        setXRange(trackX(xRange(), x));
}

void ForceChartView::clearCurve() {
    graph(0)->data()->clear();
    updateCursor();
}

AxisRange ForceChartView::xRange() const {
    return {xAxis->range().lower, xAxis->range().size()};
}

AxisRange ForceChartView::yRange() const {
    return {yAxis->range().lower, yAxis->range().size()};
}

void ForceChartView::setXRange(AxisRange x) {
    // After clampXMin, a zero span is drawn one unit wide, e.g. min 5 becomes 5..6.
    x = clampXMin(x);
    // A span of 0 cannot be drawn: it is shown one unit wide.
    xAxis->setRange(x.min, x.span > 0 ? x.max() : x.min + 1);
}

void ForceChartView::setYRange(AxisRange y) {
    // A span of 0 or below is shown as min±1, e.g. min 2 gives 1..3.
    if (y.span > 0)
        yAxis->setRange(y.min, y.max());
    else
        yAxis->setRange(y.min - 1, y.min + 1);
}

void ForceChartView::setRecording(bool recording) {
    recording_ = recording;
    updateInteractions();
}

void ForceChartView::updateInteractions() {
    // The user drags and wheels the X axis, except while recording; the cursor takes the left button.
    if (recording_) {
        // With no interactions left, nothing drags or zooms the axes during a recording.
        setInteractions({});
        return;
    }
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    axisRect()->setRangeDragAxes(xAxis, nullptr);
    axisRect()->setRangeZoomAxes(xAxis, nullptr);
    // While the cursor is shown the left button moves it, so dragging is off and only the wheel
    // zoom remains.
    setInteractions(cursorVisible() ? QCP::Interactions(QCP::iRangeZoom) : QCP::iRangeDrag | QCP::iRangeZoom);
}

void ForceChartView::setCursorVisible(bool visible) {
    cursorShown_ = visible;
    updateCursor();
    updateInteractions();
    replot();
}

bool ForceChartView::cursorVisible() const {
    return cursorShown_;
}

void ForceChartView::moveCursorTo(double x) {
    cursor_->setGraphKey(x);
    updateCursor();
    replot();
    // The signal carries the point the cursor snapped to, not the raw x.
    emit cursorMoved(cursorPoint());
}

QPointF ForceChartView::cursorPoint() const {
    // The cursor is unbound until the curve has points; until then, and for an empty curve, the
    // result is (0, 0).
    if (!cursor_->graph() || graph(0)->data()->isEmpty())
        return {};
    // Works out the snapped position now rather than waiting for the next replot.
    cursor_->updatePosition();
    return cursor_->position->coords();
}

void ForceChartView::updateCursor() {
    const bool drawn = cursorShown_ && !graph(0)->data()->isEmpty();
    // The cursor is bound the first time it is drawn and stays bound after that.
    if (drawn && !cursor_->graph())
        cursor_->setGraph(graph(0)); // bound once there are points to snap to
    cursor_->setVisible(drawn);
    cursorLabel_->setVisible(drawn);
    if (!drawn)
        return;
    const QPointF p = cursorPoint();
    // X is formatted by curveNumber with a '.' separator, and Y with the Y axis's decimals.
    cursorLabel_->setText(QString("X:%1  Y:%2")
                              .arg(QString::fromStdString(curveNumber(p.x(), '.')))
                              .arg(p.y(), 0, 'f', yAxis->numberPrecision()));
}

void ForceChartView::mousePressEvent(QMouseEvent* event) {
    // Only left clicks inside the axis rect move the cursor; all other presses go to QCustomPlot
    // for dragging.
    if (cursorVisible() && event->button() == Qt::LeftButton &&
        axisRect()->rect().contains(event->position().toPoint())) {
        moveCursorTo(xAxis->pixelToCoord(event->position().x()));
        event->accept();
        return;
    }
    QCustomPlot::mousePressEvent(event);
}

void ForceChartView::mouseMoveEvent(QMouseEvent* event) {
    if (cursorVisible() && (event->buttons() & Qt::LeftButton)) {
        moveCursorTo(xAxis->pixelToCoord(event->position().x()));
        event->accept();
        return;
    }
    QCustomPlot::mouseMoveEvent(event);
    // Hints are shown only while no button is held, so dragging never brings up tool tips.
    if (event->buttons() == Qt::NoButton)
        showHint(event->position().toPoint());
}

void ForceChartView::showHint(const QPoint& at) {
    // Data point hints: the value of the point under the mouse.
    const auto data = graph(0)->data();
    if (data->isEmpty() || !axisRect()->rect().contains(at)) {
        QToolTip::hideText();
        return;
    }
    const double key = xAxis->pixelToCoord(at.x());
    // With expandedRange set, findBegin starts at the point just before the key. The loop
    // therefore checks at most the points on either side of the mouse, and the first one within
    // kHintPixels on both axes wins; e.g. 4 px left and 3 px below is close enough.
    auto it = data->findBegin(key, true);
    QString hint;
    for (int i = 0; i < 2 && it != data->constEnd(); ++i, ++it) {
        const QPointF pixel(xAxis->coordToPixel(it->key), yAxis->coordToPixel(it->value));
        if (std::abs(pixel.x() - at.x()) <= kHintPixels && std::abs(pixel.y() - at.y()) <= kHintPixels) {
            hint = QString("%1, %2")
                       .arg(QString::fromStdString(curveNumber(it->key, '.')))
                       .arg(it->value, 0, 'f', yAxis->numberPrecision());
            break;
        }
    }
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(mapToGlobal(at), hint, this);
}

void ForceChartView::beginProgress(const QString& caption, int maximum) {
    progressCaption_->setText(caption);
    progressBar_->setRange(0, maximum);
    progressBar_->setValue(0);
    progressPanel_->adjustSize();
    // Centred over the plot; resizeEvent centres it again when the size changes.
    progressPanel_->move((width() - progressPanel_->width()) / 2, (height() - progressPanel_->height()) / 2);
    progressPanel_->show();
    progressPanel_->raise();
    // Paints the panel while the caller keeps the GUI thread busy. User input is left queued, so
    // clicks are not handled until the caller returns.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ForceChartView::step(int value) {
    progressBar_->setValue(value);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ForceChartView::endProgress() {
    progressPanel_->hide();
}

void ForceChartView::resizeEvent(QResizeEvent* event) {
    QCustomPlot::resizeEvent(event);
    progressPanel_->move((width() - progressPanel_->width()) / 2, (height() - progressPanel_->height()) / 2);
}

} // namespace fenmark
