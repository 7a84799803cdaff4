/*
 * Shows a scrolling chart of values over time as three widgets: a plot with grid, curves and a
 * horizontal scroll bar, a value axis on its left and a time axis below it. CRealTime holds the
 * PlotState, changes it as records arrive or the user scrolls, and then pushes the new ranges out
 * through horizontalChanged and verticalChanged. Each axis works out its tick step from its range
 * and its size in pixels. The plot takes its grid steps from the axes so grid lines fall on the
 * ticks. All three widgets paint into an off-screen image through paintBuffered and copy it to the
 * screen in one piece.
 */
#include "pondra/real_time_chart.h"

#include "pondra/resource_bundle.h"
#include "pondra/series_document.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>

namespace pondra {

namespace {

constexpr QColor kAxisGrey(180, 180, 180);
constexpr QColor kGridSilver(192, 192, 192);
constexpr const char* kStartTimeFormat = "%d.%m.%Y  %H:%M:%S";

// Takes a 0xRRGGBB value, so 0xFF8000 becomes (255, 128, 0). Bits above the lowest 24 are ignored.
QColor fromRgb(std::uint32_t rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Style 2 is dashed and 3 is dotted. Every other number, 0 included, draws a solid line.
Qt::PenStyle penStyle(int style) {
    switch (style) {
    case 2:
        return Qt::DashLine;
    case 3:
        return Qt::DotLine;
    default:
        return Qt::SolidLine;
    }
}

QFont arial(int pixelHeight, bool bold) {
    QFont font("Arial");
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// Fills `buffer` at the widget's size with `paint`, then copies it in one piece.
template <class Paint>
void paintBuffered(QWidget& widget, QImage& buffer, Paint paint) {
    // The image is reallocated only when the widget's size changes and is reused otherwise. A
    // widget of empty size yields a null image, and then nothing is painted.
    if (buffer.size() != widget.size())
        buffer = QImage(widget.size(), QImage::Format_RGB32);
    if (buffer.isNull())
        return;
    {
        // The inner painter closes at the brace, so the image is finished before it is copied to
        // the widget.
        QPainter painter(&buffer);
        paint(painter, buffer.size());
    }
    QPainter(&widget).drawImage(0, 0, buffer);
}

} // namespace

// Draws in the coordinates of the area it is given, from (0, 0). The background is always filled.
// Grid and curves are skipped when the area is empty, the view width is not positive or the value
// range is empty or inverted.
void PaintPlot(QPainter& painter, QSize size, const PlotState& state, double timeStep, double valueStep) {
    const int width = size.width();
    const int height = size.height();
    painter.fillRect(QRect(QPoint(0, 0), size), fromRgb(state.background));
    if (width <= 0 || height <= 0 || state.viewWidth <= 0 || state.valueMaximum <= state.valueMinimum)
        return;

    // Grid lines sit at the steps the caller passes in, which CRealTime takes from the axes.
    if (state.grid) {
        QPen grid(kGridSilver, 1, Qt::DotLine);
        painter.setPen(grid);
        for (double value : HorizontalGridValues(state.valueMinimum, state.valueMaximum, valueStep)) {
            int y = static_cast<int>(PlotY(state, value, height));
            painter.drawLine(0, y, width, y);
        }
        for (double time : VerticalGridTimes(state.viewStart, state.ViewEnd(), timeStep)) {
            int x = static_cast<int>(PlotX(state, time, width));
            painter.drawLine(x, 0, x, height);
        }
    }

    for (const auto& [number, curve] : state.curves) {
        if (!curve.drawn)
            continue;
        // Asks only for points between viewStart and ViewEnd.
        auto points = VisiblePoints(curve, state.viewStart, state.ViewEnd());
        if (points.empty())
            continue;
        QPolygonF line;
        line.reserve(static_cast<qsizetype>(points.size()));
        for (const auto& [time, value] : points)
            line << QPointF(static_cast<int>(PlotX(state, time, width)),
                            static_cast<int>(PlotY(state, value, height)));
        QColor colour = fromRgb(curve.colour);
        painter.setPen(QPen(colour, curve.penWidth, penStyle(curve.penStyle)));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
        if (curve.markers) {
            // A pen width of 1 gives dots with a radius of 3. The pen is removed so only the fill
            // shows. The brush is reset afterwards so the next curve's polyline is not filled.
            const int radius = curve.penWidth + 2;
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            for (const QPointF& point : line)
                painter.drawEllipse(point, radius, radius);
            painter.setBrush(Qt::NoBrush);
        }
    }
}

void PaintTimeAxis(QPainter& painter, QSize size, const AxisState& axis) {
    painter.fillRect(QRect(QPoint(0, 0), size), kAxisGrey);
    // An axis narrower than kNarrowestAxisRange shows only its grey background.
    if (axis.maximum - axis.minimum < kNarrowestAxisRange)
        return;
    painter.setPen(Qt::black);
    // The axis lies below the plot area, which starts after the plot's border.
    const int plotWidth = size.width() - 2 * kPlotBorder;
    const QFont labelFont = arial(10, false);
    for (double tick : TimeAxisTicks(axis.minimum, axis.maximum, axis.step)) {
        // The tick is mapped across the plot's width and offset by its border. With a width of 500
        // and a border of 5, plotWidth is 490, and a tick halfway along lands at 5 + 245 = 250.
        int x =
            kPlotBorder + static_cast<int>(plotWidth * (tick - axis.minimum) / (axis.maximum - axis.minimum));
        painter.drawLine(x, 1, x, 6);
        QString label = QString::fromStdString(TimeTickLabel(tick));
        // A tick without a label still gets its tick mark.
        if (label.isEmpty())
            continue;
        // Written upwards in a box 10 pixels wide around the tick, from y = 2 to 44.
        painter.save();
        painter.setClipRect(QRect(x - 5, 2, 10, 43));
        painter.setFont(labelFont);
        // The origin moves to the box's bottom left, and the -90° rotation makes text run upwards.
        // The 42 × 10 rectangle then covers x − 5 to x + 5 and y 2 to 44 on the widget.
        painter.translate(x - 5, 44);
        painter.rotate(-90);
        painter.drawText(QRect(0, 0, 42, 10), Qt::AlignLeft | Qt::AlignVCenter, label);
        painter.restore();
    }
    painter.setFont(arial(15, true));
    // The title, centred, and the start text, left-aligned, share the same strip from y 48 to 66.
    painter.drawText(QRect(0, 48, size.width(), 18), Qt::AlignHCenter | Qt::AlignTop, axis.title);
    painter.setFont(arial(15, false));
    painter.drawText(QRect(0, 48, size.width(), 18), Qt::AlignLeft | Qt::AlignTop, axis.startText);
}

void PaintValueAxis(QPainter& painter, QSize size, const AxisState& axis) {
    painter.fillRect(QRect(QPoint(0, 0), size), kAxisGrey);
    if (axis.maximum - axis.minimum < kNarrowestAxisRange)
        return;
    painter.setPen(Qt::black);
    painter.setFont(arial(12, false));
    const int textHeight = 14;
    // Each label is right-aligned in a 52-pixel column that ends just before the tick mark at x 54
    // to 59. It is centred vertically on the tick's y.
    for (double tick : ValueAxisTicks(axis.minimum, axis.maximum, axis.step)) {
        int y = ValueTickY(tick, axis.minimum, axis.maximum, size.height());
        painter.drawText(QRect(0, y - textHeight / 2, 52, textHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(ValueTickLabel(tick)));
        painter.drawLine(54, y, 59, y);
    }
    painter.save();
    painter.setFont(arial(15, true));
    // Rotating about the bottom-left corner turns the rectangle, which is as long as the widget is
    // high, into a vertical strip, so the title centres along the axis.
    painter.translate(3, size.height());
    painter.rotate(-90);
    painter.drawText(QRect(0, 0, size.height(), 18), Qt::AlignHCenter | Qt::AlignTop, axis.title);
    painter.restore();
}

CAxisWnd::CAxisWnd(int orientation, QWidget* parent) : QWidget(parent) {
    state_.orientation = orientation;
    // The buffered image covers the whole widget, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CAxisWnd::SetRange(double minimum, double maximum) {
    state_.minimum = minimum;
    state_.maximum = maximum;
    // The step depends on both range and size, so it is recomputed whenever the range changes.
    recomputeStep();
    update();
}

void CAxisWnd::SetTitle(const QString& title) {
    state_.title = title;
    update();
}

void CAxisWnd::SetStartText(const QString& text) {
    state_.startText = text;
    update();
}

void CAxisWnd::recomputeStep() {
    // A time axis spaces its ticks along its width and a value axis along its height, each with
    // its own pixels per tick.
    state_.step = state_.orientation == AxisState::Time
                      ? TickStep(state_.minimum, state_.maximum, width(), kTimePixelsPerTick)
                      : TickStep(state_.minimum, state_.maximum, height(), kValuePixelsPerTick);
}

void CAxisWnd::resizeEvent(QResizeEvent*) {
    // Keeps the step in line with the new size. The chart reads it through Step() when it sets the
    // grid.
    recomputeStep();
}

void CAxisWnd::paintEvent(QPaintEvent*) {
    paintBuffered(*this, buffer_, [this](QPainter& painter, QSize size) {
        if (state_.orientation == AxisState::Time)
            PaintTimeAxis(painter, size, state_);
        else
            PaintValueAxis(painter, size, state_);
    });
}

CPlotWnd::CPlotWnd(const PlotState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    scrollBar_ = new QScrollBar(Qt::Horizontal, this);
    scrollBar_->setObjectName("scrollBar");
    scrollBar_->setSingleStep(10);
    // Turns the bar's user actions into ScrollAction signals. Only a drag passes a position.
    connect(scrollBar_, &QScrollBar::actionTriggered, this, [this](int action) {
        // While UpdateScrollBar adjusts the bar, actions are ignored, so the chart does not scroll
        // in answer to its own update.
        if (updatingBar_)
            return;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            emit scrolled(ScrollAction::LineLeft, 0);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            emit scrolled(ScrollAction::LineRight, 0);
            break;
        case QAbstractSlider::SliderPageStepSub:
            emit scrolled(ScrollAction::PageLeft, 0);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            emit scrolled(ScrollAction::PageRight, 0);
            break;
        case QAbstractSlider::SliderMove:
            // actionTriggered comes before the value is set, but sliderPosition already holds the
            // dragged position.
            emit scrolled(ScrollAction::Drag, scrollBar_->sliderPosition());
            break;
        // Other actions, such as jumping to either end, emit nothing.
        default:
            break;
        }
    });
    UpdateScrollBar();
}

QRect CPlotWnd::PlotArea() const {
    // The rectangle is inset by the border on every side and leaves room for the scroll bar at the
    // bottom. Sizes stop at zero. With a border of 5 and a bar of 16, a 400 × 300 widget gives (5,
    // 5, 390, 274).
    return QRect(kPlotBorder, kPlotBorder, std::max(0, width() - 2 * kPlotBorder),
                 std::max(0, height() - 2 * kPlotBorder - kPlotScrollBarHeight));
}

void CPlotWnd::SetGridSteps(double timeStep, double valueStep) {
    timeStep_ = timeStep;
    valueStep_ = valueStep;
    update();
}

// QScrollBar's range covers positions of the slider's left edge, so its maximum is reduced by the
// page. With a minimum of 0, a maximum of 100 and a page of 20, the range is 0 to 80, and a
// position of 90 is clamped to 80.
void CPlotWnd::UpdateScrollBar() {
    ScrollBarSettings bar = ScrollBarFor(state_);
    updatingBar_ = true;
    int page = std::clamp(bar.page, 1, bar.maximum);
    scrollBar_->setRange(bar.minimum, bar.maximum - page);
    scrollBar_->setPageStep(page);
    scrollBar_->setSliderPosition(std::clamp(bar.position, 0, bar.maximum - page));
    // Sets the value to the clamped slider position so the two agree.
    scrollBar_->setValue(scrollBar_->sliderPosition());
    scrollBar_->setEnabled(bar.enabled);
    updatingBar_ = false;
}

void CPlotWnd::resizeEvent(QResizeEvent*) {
    // The bar sits under the plot area, inside the same border.
    scrollBar_->setGeometry(kPlotBorder, height() - kPlotBorder - kPlotScrollBarHeight,
                            std::max(0, width() - 2 * kPlotBorder), kPlotScrollBarHeight);
}

void CPlotWnd::paintEvent(QPaintEvent*) {
    paintBuffered(*this, buffer_, [this](QPainter& painter, QSize size) {
        // The widget's own frame is drawn in palette colours. The painter then moves to the plot
        // area's corner and clips to it, so PaintPlot works from (0, 0) and cannot draw over the
        // frame or the bar.
        painter.fillRect(QRect(QPoint(0, 0), size), palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
        QRect area = PlotArea();
        painter.translate(area.topLeft());
        painter.setClipRect(QRect(QPoint(0, 0), area.size()));
        PaintPlot(painter, area.size(), state_, timeStep_, valueStep_);
    });
}

// The axes get their ranges from the state as it stands, before any data. OnInitialUpdate sets
// them again once the state is prepared.
CRealTime::CRealTime(CVoskBCDoc& document, QWidget* parent) : QWidget(parent), document_(document) {
    setObjectName("CRealTime");
    plot_ = new CPlotWnd(state_, this);
    plot_->setObjectName("5555");
    valueAxis_ = new CAxisWnd(AxisState::Value, this);
    valueAxis_->setObjectName("5556");
    timeAxis_ = new CAxisWnd(AxisState::Time, this);
    timeAxis_->setObjectName("5557");
    valueAxis_->SetRange(state_.valueMinimum, state_.valueMaximum);
    timeAxis_->SetRange(state_.viewStart, state_.ViewEnd());
    connect(plot_, &CPlotWnd::scrolled, this, &CRealTime::OnScroll);
    connect(&document_, &CVoskBCDoc::updateAllViews, this, &CRealTime::OnUpdate);
}

void CRealTime::resizeEvent(QResizeEvent*) {
    const int w = width();
    const int h = height();
    // The value axis takes a column of kValueAxisWidth on the left and the time axis a strip of
    // kTimeAxisHeight along the bottom. The plot fills the rest.
    plot_->setGeometry(kValueAxisWidth, 0, std::max(0, w - kValueAxisWidth),
                       std::max(0, h - kTimeAxisHeight));
    valueAxis_->setGeometry(0, 0, kValueAxisWidth, std::max(0, h - kTimeAxisHeight));
    timeAxis_->setGeometry(kValueAxisWidth, std::max(0, h - kTimeAxisHeight),
                           std::max(0, w - kValueAxisWidth), kTimeAxisHeight);
    // The axes worked out their steps for the new size; the grid follows them.
    plot_->SetGridSteps(timeAxis_->Step(), valueAxis_->Step());
}

// The order matters: the state is prepared first, then the axes, titles and scroll bar follow it.
// The stored records are added after that, and the grid and a single repaint come last.
void CRealTime::OnInitialUpdate() {
    PrepareFirstDisplay(state_);
    valueAxis_->SetRange(state_.valueMinimum, state_.valueMaximum);
    rebuildValueTitle();
    timeAxis_->SetTitle(Resources().String(17003));
    rebuildStartText();
    horizontalChanged();
    // A whole series is loaded without following: it opens at its beginning and scrolls over its range.
    const SeriesData& data = document_.Data();
    for (const CMeasurePoint& record : data.records)
        addPoint(0, record.time, PlotValue(data.seriesUnit, record.unit, record.value), false, false);
    plot_->SetGridSteps(timeAxis_->Step(), valueAxis_->Step());
    plot_->update();
}

void CRealTime::OnUpdate(int hint, const CMeasurePoint* record) {
    // A connection refreshes only the start time shown under the time axis.
    if (hint == kHintConnected) {
        rebuildStartText();
        return;
    }
    if (hint != kHintNewRecord || !record)
        return;
    SeriesData& data = document_.Data();
    // The first record that carries a unit fixes the series unit, and the value axis title is
    // rebuilt to show it. A unit already set is never changed here.
    if (data.seriesUnit == 0 && record->unit != 0) {
        data.seriesUnit = record->unit;
        rebuildValueTitle();
    }
    AddPoint(0, record->time, PlotValue(data.seriesUnit, record->unit, record->value), true);
}

void CRealTime::AddPoint(int curve, double time, double value, bool redraw) {
    addPoint(curve, time, value, redraw, true);
}

void CRealTime::addPoint(int curve, double time, double value, bool redraw, bool follow) {
    // Calls the free function of the same name, not this member. It reports which of the two
    // ranges moved, and each one moved is passed on below.
    PointChange change = pondra::AddPoint(state_, curve, time, value, follow);
    if (change.vertical)
        verticalChanged();
    if (change.horizontal)
        horizontalChanged();
    if (redraw)
        plot_->update();
}

void CRealTime::OnScroll(ScrollAction action, int position) {
    Scroll(state_, action, position);
    horizontalChanged();
    plot_->update();
}

// The scroll bar comes first, then the time axis range, which recomputes its step, and only then
// the grid, so the grid uses the new step. Range notifications truncate their bounds to int.
void CRealTime::horizontalChanged() {
    plot_->UpdateScrollBar();
    timeAxis_->SetRange(state_.viewStart, state_.ViewEnd());
    plot_->SetGridSteps(timeAxis_->Step(), valueAxis_->Step());
    if (state_.rangeNotification)
        emit timeRangeNotified(static_cast<int>(state_.viewStart), static_cast<int>(state_.ViewEnd()));
}

void CRealTime::verticalChanged() {
    // Like horizontalChanged, the axis takes the range before the grid reads its step.
    valueAxis_->SetRange(state_.valueMinimum, state_.valueMaximum);
    plot_->SetGridSteps(timeAxis_->Step(), valueAxis_->Step());
    if (state_.rangeNotification)
        emit valueRangeNotified(static_cast<int>(state_.valueMinimum), static_cast<int>(state_.valueMaximum));
}

void CRealTime::rebuildValueTitle() {
    // Combines resource string 17004 with the series unit.
    valueAxis_->SetTitle(QString::fromStdString(
        ValueAxisTitle(Resources().String(17004).toStdString(), document_.Data().seriesUnit)));
}

void CRealTime::rebuildStartText() {
    // Shows the time of the first connection in kStartTimeFormat.
    timeAxis_->SetStartText(
        QString::fromStdString(document_.Data().firstConnection.Format(kStartTimeFormat)));
}

} // namespace pondra
