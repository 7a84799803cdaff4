#pragma once

#include "fenmark/curve_text.h"
#include "fenmark/force_chart.h"
#include "fenmark/settings.h"

#include <vector>

#include <qcustomplot.h>

class QLabel;
class QProgressBar;

namespace fenmark {

// The force chart (iPlot2): one curve on channel 1, five limit lines, a title, the data cursor and the
// progress panel of long operations. It only draws; the set-up and zoom rules come from force_chart.h.
// The whole curve is kept here; the plot is handed only the points each pixel column of the visible X
// range needs (chart_decimation.h), so a curve of a million points zooms as fast as a short one. The
// cursor and the hints look at the whole curve.
class ForceChartView : public QCustomPlot {
    Q_OBJECT
public:
    explicit ForceChartView(QWidget* parent = nullptr);

    void applySetup(const ChartSetup& setup, const ChartColours& colours);
    void setTitleText(const QString& text);
    QString titleText() const;
    QCPTextElement* titleElement() const { return title_; }

    // The curve, ordered by X; points without value are left out.
    void setCurve(std::vector<CurvePoint> curve);
    const std::vector<CurvePoint>& curve() const { return curve_; }
    // Hands the curve out for work on it in steps; the plot shows it as it was until setCurve.
    std::vector<CurvePoint> takeCurve();
    void appendPoint(double x, double y);
    void clearCurve();

    AxisRange xRange() const;
    AxisRange yRange() const;
    void setXRange(AxisRange x);
    void setYRange(AxisRange y);

    // While recording the X axis follows new points and takes no user input.
    void setRecording(bool recording);
    bool recording() const { return recording_; }

    // The data cursor: an X-Y value cursor that snaps to the curve's points.
    void setCursorVisible(bool visible);
    bool cursorVisible() const;
    void moveCursorTo(double x);
    QPointF cursorPoint() const;

    // The progress panel, centred over the plot. step() lets the window paint while the work goes on.
    void beginProgress(const QString& caption, int maximum);
    void step(int value);
    void endProgress();
    QWidget* progressPanel() const { return progressPanel_; }

signals:
    void cursorMoved(QPointF point);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Brings the plot's points up to the visible X range and the width, before each replot.
    void updateDrawnPoints();
    void curveChanged();
    void updateCursor();
    void updateInteractions();
    void showHint(const QPoint& at);

    std::vector<CurvePoint> curve_;
    // What the plot's points were made for; a NaN range means they must be made again.
    QCPRange drawnRange_{qQNaN(), qQNaN()};
    int drawnColumns_ = 0;
    double cursorKey_ = 0; // the cursor stands on the curve's point nearest to this X
    QCPTextElement* title_ = nullptr;
    QCPItemTracer* cursor_ = nullptr;
    QCPItemText* cursorLabel_ = nullptr;
    QWidget* progressPanel_ = nullptr;
    QLabel* progressCaption_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    bool recording_ = false;
    bool cursorShown_ = false; // the cursor is drawn only while the curve has points
};

// A Windows colour value (0x00BBGGRR) as a colour.
QColor fromWindowsColour(long bgr);
long toWindowsColour(const QColor& colour);

} // namespace fenmark
