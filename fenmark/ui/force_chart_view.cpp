/*
 * A QCustomPlot chart of one force curve. The whole curve is kept in curve_, and before each
 * replot only a thinned set of points for the visible X range and pixel width goes into the first
 * graph. Points are kept sorted by X: setCurve drops null points and sorts, appendPoint inserts in
 * order, and every change passes through curveChanged, which forces the thinned set to be rebuilt
 * and updates the cursor. The crosshair cursor and its label snap to the nearest point of the
 * whole curve; while shown it takes the left button, and while recording all axis interaction is
 * off and the X range follows new points. Colours come in as Windows BGR longs.
 */
#include "force_chart_view.h"

#include "fenmark/chart_decimation.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace fenmark {
namespace {

// The five horizontal limit lines, which are the plot's first five items.
constexpr int kLimitLines = 5;
constexpr int kHintPixels = 6; // how near the mouse must be to a point for its hint

} // namespace

// The low byte is red: 0x0000FF gives red 255 and 0xFF0000 gives blue 255; toWindowsColour packs
// the channels back the same way.
QColor fromWindowsColour(long bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

long toWindowsColour(const QColor& colour) {
    return long(colour.red()) | long(colour.green()) << 8 | long(colour.blue()) << 16;
}

ForceChartView::ForceChartView(QWidget* parent) : QCustomPlot(parent) {
    setObjectName("iPlot2");
    // A new row 0 above the axis rect holds the title.
    plotLayout()->insertRow(0);
    QFont titleFont("Arial");
    titleFont.setPixelSize(19);
    titleFont.setBold(true);
    title_ = new QCPTextElement(this, "Test Name", titleFont);
    plotLayout()->addElement(0, 0, title_);
    // Three graphs are made, but only graph 0 is filled with the curve.
    for (const char* name : {"Channel 1", "Channel 2", "Channel 3"})
        addGraph()->setName(name);
    for (int i = 0; i < kLimitLines; ++i)
        new QCPItemStraightLine(this);
    legend->setVisible(false);

    // The cursor is placed on a point of the whole curve by hand: the plot holds only the drawn points.
    cursor_ = new QCPItemTracer(this);
    cursor_->setObjectName("Cursor 1");
    cursor_->setStyle(QCPItemTracer::tsCrosshair);
    cursor_->setVisible(false);
    cursorLabel_ = new QCPItemText(this);
    cursorLabel_->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
    cursorLabel_->position->setParentAnchor(cursor_->position);
    cursorLabel_->position->setCoords(6, -4);
    cursorLabel_->setVisible(false);
    cursorLabel_->setClipToAxisRect(false);

    // The X axis never starts below 0, whoever moves it.
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this](const QCPRange& r) {
        if (r.lower < 0)
            xAxis->setRange(0, r.size());
    });

    // Run before every replot, so pans and zooms get points for the new range.
    connect(this, &QCustomPlot::beforeReplot, this, &ForceChartView::updateDrawnPoints);
    // A thinned curve zigzags within each pixel column: stroked as one path, a wide line of it costs
    // tens of milliseconds per replot; drawn segment by segment it costs a few.
    setPlottingHint(QCP::phFastPolylines, true);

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
    // The label sits on the curve, often in the curve's own colour: it gets the plot's background and
    // the axis text colour inside a frame of the cursor's colour, so it reads on any curve.
    cursorLabel_->setColor(font);
    cursorLabel_->setBrush(QBrush(fromWindowsColour(c.backGround)));
    cursorLabel_->setPen(QPen(cursorColour));
    cursorLabel_->setPadding(QMargins(3, 1, 3, 1));
    // Fixed label decimals on Y.
    yAxis->setNumberFormat("f");
    yAxis->setNumberPrecision(setup.yDecimals);

    const long colours[kLimitLines] = {c.limit0, c.limit0, c.limit2, c.limit3, c.limit3};
    for (int i = 0; i < kLimitLines; ++i) {
        auto* line = static_cast<QCPItemStraightLine*>(item(i));
        // Two points with the same Y, at X 0 and 1, define a horizontal line without end.
        line->point1->setCoords(0, setup.limits[std::size_t(i)]);
        line->point2->setCoords(1, setup.limits[std::size_t(i)]);
        line->setPen(QPen(fromWindowsColour(colours[i])));
    }
    setXRange(setup.x);
    setYRange(setup.y);
    xAxis->setLabel(QString::fromStdString(setup.xTitle));
    // Without a Y title the axis keeps the label it has.
    if (setup.yTitle)
        yAxis->setLabel(QString::fromStdString(*setup.yTitle));
    updateCursor();
    replot();
}

void ForceChartView::setTitleText(const QString& text) {
    title_->setText(text);
}

QString ForceChartView::titleText() const {
    return title_->text();
}

void ForceChartView::setCurve(std::vector<CurvePoint> curve) {
    std::erase_if(curve, [](const CurvePoint& p) { return p.null; });
    // The stable sort keeps the order of points with equal X.
    if (!orderedByX(curve))
        std::stable_sort(curve.begin(), curve.end(),
                         [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
    curve_ = std::move(curve);
    curveChanged();
}

std::vector<CurvePoint> ForceChartView::takeCurve() {
    // The plot keeps showing the points it has until the curve comes back.
    std::vector<CurvePoint> curve = std::move(curve_);
    // Left empty and valid after the move, so later appends start a new curve.
    curve_.clear();
    return curve;
}

void ForceChartView::appendPoint(double x, double y) {
    // upper_bound places a point after any with the same X and before the first larger X: with X
    // values 1, 2, 3, a point at 2.5 goes between 2 and 3.
    if (curve_.empty() || curve_.back().x <= x)
        curve_.push_back({x, y, false});
    else // a recording only goes forward; an earlier X still keeps the curve ordered
        curve_.insert(std::upper_bound(curve_.begin(), curve_.end(), x,
                                       [](double key, const CurvePoint& p) { return key < p.x; }),
                      {x, y, false});
    curveChanged();
    if (recording_)
        setXRange(trackX(xRange(), x));
}

void ForceChartView::clearCurve() {
    curve_.clear();
    curveChanged();
}

void ForceChartView::curveChanged() {
    // NaN never compares equal, so the check in updateDrawnPoints fails and the points are rebuilt
    // even when the range is unchanged.
    drawnRange_ = QCPRange(qQNaN(), qQNaN());
    updateDrawnPoints();
    updateCursor();
}

void ForceChartView::updateDrawnPoints() {
    const QCPRange range = xAxis->range();
    // Columns of the whole widget, so a wider axis rect after the coming layout still has enough points.
    const int columns = std::max(1, int(width() * devicePixelRatioF()));
    if (range == drawnRange_ && columns == drawnColumns_)
        return;
    drawnRange_ = range;
    drawnColumns_ = columns;
    const std::vector<CurvePoint> drawn = pointsToDraw(curve_, range.lower, range.upper, columns);
    QVector<QCPGraphData> data(qsizetype(drawn.size()));
    for (std::size_t i = 0; i < drawn.size(); ++i)
        data[qsizetype(i)] = {drawn[i].x, drawn[i].y};
    // The points come from a sorted curve, so they are passed as already sorted.
    graph(0)->data()->set(data, true);
}

AxisRange ForceChartView::xRange() const {
    // AxisRange is a lower bound and a span, not a lower and upper bound.
    return {xAxis->range().lower, xAxis->range().size()};
}

AxisRange ForceChartView::yRange() const {
    return {yAxis->range().lower, yAxis->range().size()};
}

void ForceChartView::setXRange(AxisRange x) {
    x = clampXMin(x);
    // A span of 0 cannot be drawn: it is shown one unit wide.
    xAxis->setRange(x.min, x.span > 0 ? x.max() : x.min + 1);
}

void ForceChartView::setYRange(AxisRange y) {
    // Span 0 or less at 3 is shown from 2 to 4, centred on the value.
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
        // No dragging or wheel zoom while recording.
        setInteractions({});
        return;
    }
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    axisRect()->setRangeDragAxes(xAxis, nullptr);
    axisRect()->setRangeZoomAxes(xAxis, nullptr);
    // With the cursor shown the left button moves the cursor, so dragging is off and only the
    // wheel zoom stays.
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
    cursorKey_ = x;
    updateCursor();
    replot();
    emit cursorMoved(cursorPoint());
}

QPointF ForceChartView::cursorPoint() const {
    // An empty curve gives a null point.
    const std::optional<std::size_t> at = nearestPoint(curve_, cursorKey_);
    if (!at)
        return {};
    return {curve_[*at].x, curve_[*at].y};
}

void ForceChartView::updateCursor() {
    // The cursor and label are hidden when the curve is empty, even with the cursor switched on.
    const bool drawn = cursorShown_ && !curve_.empty();
    cursor_->setVisible(drawn);
    cursorLabel_->setVisible(drawn);
    if (!drawn)
        return;
    const QPointF p = cursorPoint();
    cursor_->position->setCoords(p);
    // Y is shown with the axis's decimals, the same as its tick labels.
    cursorLabel_->setText(QString("X:%1  Y:%2")
                              .arg(QString::fromStdString(curveNumber(p.x(), '.')))
                              .arg(p.y(), 0, 'f', yAxis->numberPrecision()));
}

void ForceChartView::mousePressEvent(QMouseEvent* event) {
    // Only a left press inside the axis rect moves the cursor; other presses go to the plot.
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
    // The hint is only shown with no button held, so a drag or cursor move does not show it.
    if (event->buttons() == Qt::NoButton)
        showHint(event->position().toPoint());
}

void ForceChartView::showHint(const QPoint& at) {
    // Data point hints: the value of the curve's point nearest to the mouse, when it is near enough.
    if (curve_.empty() || !axisRect()->rect().contains(at)) {
        QToolTip::hideText();
        return;
    }
    const auto byX = [](const CurvePoint& p, double x) { return p.x < x; };
    // The X range 6 pixels either side of the mouse; min and max keep the bounds in order even on
    // a reversed axis.
    const double lo = xAxis->pixelToCoord(at.x() - kHintPixels),
                 hi = xAxis->pixelToCoord(at.x() + kHintPixels);
    const auto first = std::lower_bound(curve_.begin(), curve_.end(), std::min(lo, hi), byX);
    // nextafter makes the upper bound inclusive: lower_bound on the next larger value stops after
    // any point exactly at the upper limit.
    const auto last = std::lower_bound(first, curve_.end(), std::nextafter(std::max(lo, hi), qInf()), byX);
    const CurvePoint* nearest = nullptr;
    double nearestDistance = qInf();
    for (auto it = first; it != last; ++it) {
        const double dx = xAxis->coordToPixel(it->x) - at.x(), dy = yAxis->coordToPixel(it->y) - at.y();
        // A point must be within 6 pixels on both axes, and the nearest by squared distance wins.
        if (std::abs(dx) <= kHintPixels && std::abs(dy) <= kHintPixels &&
            dx * dx + dy * dy < nearestDistance) {
            nearest = &*it;
            nearestDistance = dx * dx + dy * dy;
        }
    }
    if (!nearest) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(mapToGlobal(at),
                       QString("%1, %2")
                           .arg(QString::fromStdString(curveNumber(nearest->x, '.')))
                           .arg(nearest->y, 0, 'f', yAxis->numberPrecision()),
                       this);
}

void ForceChartView::beginProgress(const QString& caption, int maximum) {
    progressCaption_->setText(caption);
    progressBar_->setRange(0, maximum);
    progressBar_->setValue(0);
    progressPanel_->adjustSize();
    // Centred on the chart; resizeEvent centres it again after every resize.
    progressPanel_->move((width() - progressPanel_->width()) / 2, (height() - progressPanel_->height()) / 2);
    progressPanel_->show();
    progressPanel_->raise();
    // Lets the panel paint without handling user input, so clicks cannot act while the work runs.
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
