#pragma once

#include "pondra/chart_rules.h"
#include "pondra/measure_point.h"

#include <QImage>
#include <QString>
#include <QWidget>

class QPainter;
class QScrollBar;

namespace pondra {

class CVoskBCDoc;

// What an axis window shows.
struct AxisState {
    enum Orientation { Time = 1, Value = 2 };
    int orientation = Time;
    double minimum = 0;
    double maximum = 1;
    double step = 0;
    QString title;
    QString startText; // time axis only
};

// The drawing rules, for windows of the given size. Each fills the whole area.
void PaintPlot(QPainter& painter, QSize size, const PlotState& state, double timeStep, double valueStep);
void PaintTimeAxis(QPainter& painter, QSize size, const AxisState& axis);
void PaintValueAxis(QPainter& painter, QSize size, const AxisState& axis);

// Height of the plot's scroll bar and width of its border: the value axis lines its ticks up with the
// plot area between them.
inline constexpr int kPlotBorder = 1;
inline constexpr int kPlotScrollBarHeight = 16;

// An axis beside or below the plot; its tick step follows its size.
class CAxisWnd : public QWidget {
    Q_OBJECT
public:
    CAxisWnd(int orientation, QWidget* parent = nullptr);

    const AxisState& State() const { return state_; }
    void SetRange(double minimum, double maximum);
    void SetTitle(const QString& title);
    void SetStartText(const QString& text);
    double Step() const { return state_.step; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void recomputeStep();

    AxisState state_;
    QImage buffer_;
};

// The plot with its border and scroll bar; draws the chart's state with the axes' tick steps as grid.
class CPlotWnd : public QWidget {
    Q_OBJECT
public:
    CPlotWnd(const PlotState& state, QWidget* parent = nullptr);

    QScrollBar* ScrollBar() const { return scrollBar_; }
    QRect PlotArea() const;
    void SetGridSteps(double timeStep, double valueStep);
    // Brings the scroll bar to the state without echoing a scroll action.
    void UpdateScrollBar();

signals:
    void scrolled(pondra::ScrollAction action, int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const PlotState& state_;
    QScrollBar* scrollBar_ = nullptr;
    double timeStep_ = 0;
    double valueStep_ = 0;
    bool updatingBar_ = false;
    QImage buffer_;
};

// The series' real-time chart: value axis left, plot right of it, time axis below; follows the newest
// reading and grows its ranges as readings arrive.
class CRealTime : public QWidget {
    Q_OBJECT
public:
    static constexpr int kValueAxisWidth = 60;
    static constexpr int kTimeAxisHeight = 66;

    explicit CRealTime(CVoskBCDoc& document, QWidget* parent = nullptr);

    void OnInitialUpdate();
    void OnUpdate(int hint, const CMeasurePoint* record);
    // Adds a point to a curve and redraws when asked.
    void AddPoint(int curve, double time, double value, bool redraw = true);
    void OnScroll(ScrollAction action, int position = 0);
    void SetRangeNotification(bool on) { state_.rangeNotification = on; }

    const PlotState& State() const { return state_; }
    CPlotWnd& Plot() const { return *plot_; }
    CAxisWnd& ValueAxis() const { return *valueAxis_; }
    CAxisWnd& TimeAxis() const { return *timeAxis_; }

signals:
    // The range messages a parent can ask for: view start and end, value minimum and maximum.
    void timeRangeNotified(int start, int end);
    void valueRangeNotified(int minimum, int maximum);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addPoint(int curve, double time, double value, bool redraw, bool follow);
    void horizontalChanged();
    void verticalChanged();
    void rebuildValueTitle();
    void rebuildStartText();

    CVoskBCDoc& document_;
    PlotState state_;
    CPlotWnd* plot_ = nullptr;
    CAxisWnd* valueAxis_ = nullptr;
    CAxisWnd* timeAxis_ = nullptr;
};

} // namespace pondra
