/*
 * Checks how the real-time chart draws and behaves. The free functions PaintPlot, PaintTimeAxis
 * and PaintValueAxis draw into an off-screen image, and the tests read its pixels one by one.
 * CRealTime is attached to a fresh document to test child window layout, scrolling, the series
 * unit and the range signals. Each render starts from a magenta fill, so any pixel the painter
 * left untouched shows up. The fixture calls OnNewDocument on each document before a chart is
 * built on it.
 */
#include "pondra/real_time_chart.h"
#include "pondra/series_document.h"
#include "window_test_support.h"

#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>

using namespace pondra;

namespace {

// These are compared with == against pixel(), so each must be the exact RGB value the painting
// code uses.
constexpr QRgb kBackground = qRgb(255, 255, 224);
constexpr QRgb kSilver = qRgb(192, 192, 192);
constexpr QRgb kGrey = qRgb(180, 180, 180);

// Format_RGB32 makes pixel() return opaque 0xffRRGGBB values, so they compare equal to qRgb
// constants. The magenta fill marks anything left unpainted, which the plot test counts.
QImage render(QSize size, const std::function<void(QPainter&)>& paint) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    paint(painter);
    return image;
}

// Silver (192) and the grey axis background (180) are well above 110, so only ink from ticks,
// text, curves and markers counts as dark.
bool isDark(QRgb pixel) {
    return qGray(pixel) < 110;
}

// Both bounds are inclusive because QRect::bottom() is top + height - 1, so QRect(0, 150, 90, 1)
// scans exactly the 90 pixels of row 150.
int countPixels(const QImage& image, QRect area, const std::function<bool(QRgb)>& test) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

class ChartWindow : public pondra::testing::WindowTest {
protected:
    // The caller owns the document. OnNewDocument must run before a CRealTime is built on it.
    std::unique_ptr<CVoskBCDoc> NewDocument() {
        auto document = std::make_unique<CVoskBCDoc>(devices, settings);
        document->OnNewDocument();
        return document;
    }
};

} // namespace

TEST_F(ChartWindow, PlotShowsBackgroundDottedGridCurveAndMarkers) {
    PlotState state;
    // The expected pixels put 0 s at x = 0, 20 s at x = 400, and 0.5 to -0.5 from top to bottom.
    // So (5 s, 0.25) lands at x = 5 * 20 = 100 and y = 150 - 0.25 * 300 = 75.
    state.curves[0].points = {{5, 0.25}, {10, -0.25}};
    QImage image = render({400, 300}, [&](QPainter& p) { PaintPlot(p, {400, 300}, state, 5, 0.5); });

    EXPECT_EQ(image.pixel(50, 50), kBackground);
    // The zero line at y = 150 is dotted silver: about every other pixel.
    int silver = countPixels(image, QRect(0, 150, 90, 1), [](QRgb p) { return p == kSilver; });
    int background = countPixels(image, QRect(0, 150, 90, 1), [](QRgb p) { return p == kBackground; });
    EXPECT_GT(silver, 20);
    EXPECT_GT(background, 20);
    // Because the two counts fill all 90 pixels, the dotted line holds only silver and background,
    // with no blended edge pixels.
    EXPECT_EQ(silver + background, 90);
    // Vertical grid lines at 5 s steps: x = 100, 200, 300.
    EXPECT_GT(countPixels(image, QRect(300, 0, 1, 140), [](QRgb p) { return p == kSilver; }), 30);
    // x = 250 lies halfway between two grid lines, so its column must hold no silver at all.
    EXPECT_EQ(countPixels(image, QRect(250, 0, 1, 140), [](QRgb p) { return p == kSilver; }), 0);

    // Markers of radius 3 (pen width 1 + 2) in black at (100, 75) and (200, 225), the line between them.
    EXPECT_EQ(image.pixel(100, 75), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(102, 75), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(98, 75), qRgb(0, 0, 0));
    // This pixel is more than the marker radius of 3 away from (100, 75), so it keeps the
    // background colour.
    EXPECT_EQ(image.pixel(107, 72), kBackground);
    EXPECT_EQ(image.pixel(200, 225), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(150, 150), qRgb(0, 0, 0));
    // No pixel may stay magenta, so the plot fill covers the whole size it is given.
    EXPECT_EQ(countPixels(image, QRect(0, 0, 400, 300), [](QRgb p) { return p == qRgb(255, 0, 255); }), 0);

    // No markers: only the one-pixel line.
    state.curves[0].markers = false;
    image = render({400, 300}, [&](QPainter& p) { PaintPlot(p, {400, 300}, state, 5, 0.5); });
    EXPECT_EQ(image.pixel(100, 75), qRgb(0, 0, 0));
    // The line from (100, 75) to (200, 225) falls to the right, so (98, 75) is only black while a
    // marker is drawn.
    EXPECT_NE(image.pixel(98, 75), qRgb(0, 0, 0));
}

TEST_F(ChartWindow, TimeAxisWritesWholeSecondLabelsUpwardsInTheirBoxes) {
    // Kind, minimum, maximum, tick step, title and start text, in that order. Here this gives
    // ticks every 5 s across 0 to 20 s.
    AxisState axis{AxisState::Time, 0, 20, 5, "Time [s]", "13.12.2026  10:00:00"};
    QImage image = render({402, 66}, [&](QPainter& p) { PaintTimeAxis(p, {402, 66}, axis); });
    EXPECT_EQ(image.pixel(60, 20), kGrey);
    // The 402 pixel wide axis maps 0 to 20 s with a one-pixel offset: 5 s goes to x = 1 + 5 * 20 =
    // 101, then 201 and 301.
    for (int x : {101, 201, 301}) {
        SCOPED_TRACE(x);
        // Tick mark from y = 1 to 6, label inside the 10 pixel box around the tick from y = 2 to 44.
        EXPECT_TRUE(isDark(image.pixel(x, 1)));
        EXPECT_TRUE(isDark(image.pixel(x, 6)));
        EXPECT_GT(countPixels(image, QRect(x - 5, 8, 10, 37), isDark), 30);
        // A vertical label is taller than wide.
        QRect box = QRect(x - 5, 8, 10, 37);
        // Top starts above any row and bottom below any row, so the first dark row sets both.
        int top = 100, bottom = -1;
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (countPixels(image, QRect(box.left(), y, box.width(), 1), isDark) > 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        // More than 25 rows of ink inside a box 10 pixels wide means the text runs vertically.
        EXPECT_GT(bottom - top, 25);
    }
    // Nothing between the labels above the titles.
    EXPECT_EQ(countPixels(image, QRect(108, 0, 86, 45), isDark), 0);
    // Start text at the left and the title in the middle, from y = 48.
    EXPECT_GT(countPixels(image, QRect(0, 48, 80, 18), isDark), 20);
    EXPECT_GT(countPixels(image, QRect(170, 48, 62, 18), isDark), 20);

    // Half-second ticks have a mark but no label.
    AxisState halves{AxisState::Time, 0, 2, 0.5, "", ""};
    // Over 0 to 2 s with 0.5 s steps, 0.5 s falls at x = 101 and 1 s at x = 201. Only the whole
    // second gets a label.
    image = render({402, 66}, [&](QPainter& p) { PaintTimeAxis(p, {402, 66}, halves); });
    EXPECT_TRUE(isDark(image.pixel(101, 3)));
    EXPECT_EQ(countPixels(image, QRect(96, 8, 10, 37), isDark), 0);
    EXPECT_GT(countPixels(image, QRect(196, 8, 10, 37), isDark), 30);
}

TEST_F(ChartWindow, ValueAxisLabelsSitRightAlignedBesideTheirTicks) {
    AxisState axis{AxisState::Value, -0.5, 0.5, 0.5, "Value / kg", ""};
    // The 318 pixel tall axis puts 0.5 at y = 1, 0 at y = 151 and -0.5 at y = 301, i.e. 150 pixels
    // per 0.5.
    QImage image = render({60, 318}, [&](QPainter& p) { PaintValueAxis(p, {60, 318}, axis); });
    // Ticks at -0.5 (y = 301) and 0 (y = 151): marks from x = 54 to 59.
    for (int y : {151, 301}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(isDark(image.pixel(54, y)));
        EXPECT_TRUE(isDark(image.pixel(59, y)));
        EXPECT_FALSE(isDark(image.pixel(53, y)));
        EXPECT_GT(countPixels(image, QRect(25, y - 7, 28, 14), isDark), 5);
        EXPECT_EQ(countPixels(image, QRect(53, y - 7, 1, 14), isDark), 0); // labels end before x = 53
    }
    // This band lies between the ticks at y = 1 and y = 151, so no label text may reach it.
    EXPECT_EQ(countPixels(image, QRect(25, 60, 28, 60), isDark), 0);
    EXPECT_GT(countPixels(image, QRect(0, 100, 20, 118), isDark), 30); // the title, written upwards

    // A range narrower than 0.001 leaves only the grey background.
    AxisState narrow{AxisState::Value, 1, 1.0005, 0, "Value", ""};
    image = render({60, 318}, [&](QPainter& p) { PaintValueAxis(p, {60, 318}, narrow); });
    // All 60 * 318 pixels must be grey: no tick, label or title is drawn.
    EXPECT_EQ(countPixels(image, image.rect(), [](QRgb p) { return p == kGrey; }), 60 * 318);
}

TEST_F(ChartWindow, ChildWindowsFollowTheViewSize) {
    auto document = NewDocument();
    CRealTime chart(*document);
    chart.resize(500, 400);
    chart.show();
    // The value axis keeps 60 pixels at the left and the time axis 66 pixels at the bottom. The
    // plot gets the rest: 500 - 60 = 440 by 400 - 66 = 334.
    EXPECT_EQ(chart.Plot().geometry(), QRect(60, 0, 440, 334));
    EXPECT_EQ(chart.ValueAxis().geometry(), QRect(0, 0, 60, 334));
    EXPECT_EQ(chart.TimeAxis().geometry(), QRect(60, 334, 440, 66));
    EXPECT_EQ(chart.Plot().objectName(), "5555");
    chart.resize(700, 300);
    EXPECT_EQ(chart.TimeAxis().geometry(), QRect(60, 234, 640, 66));
    // The plot area is inset one pixel from the plot window's left and top edges.
    EXPECT_EQ(chart.Plot().PlotArea(), QRect(1, 1, 638, 216));
    // Time ticks: 640 / 30 = 21 over 20 s gives 1 s; value ticks: 234 / 25 = 9 over 1 gives 0.1.
    EXPECT_DOUBLE_EQ(chart.TimeAxis().Step(), 1);
    EXPECT_DOUBLE_EQ(chart.ValueAxis().Step(), 0.1);
}

TEST_F(ChartWindow, SeriesFromAFileOpensAtItsStartAndScrollsToItsEnd) {
    auto document = NewDocument();
    // 500 readings at whole seconds from 0 to 499 s, with values 0 to 4.99 in steps of 0.01.
    for (int i = 0; i < 500; ++i)
        document->Data().records.push_back({static_cast<double>(i), i * 0.01, 1, 2});
    document->Data().seriesUnit = 1;
    CRealTime chart(*document);
    chart.resize(600, 400);
    chart.show();
    chart.OnInitialUpdate();
    EXPECT_EQ(chart.State().viewStart, 0);
    EXPECT_EQ(chart.TimeAxis().State().minimum, 0);
    EXPECT_EQ(chart.TimeAxis().State().maximum, 20);
    EXPECT_EQ(chart.State().curves.at(0).points.size(), 500u);
    EXPECT_EQ(chart.ValueAxis().State().title, Resources().String(17004) + " / kg");
    // The largest value is 4.99, and the value range must reach beyond it.
    EXPECT_GT(chart.State().valueMaximum, 4.99);

    QScrollBar* bar = chart.Plot().ScrollBar();
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->pageStep(), 40);
    bar->setSliderPosition(bar->maximum());
    // With the slider at its end, the 20 s view ends exactly at the latest time, and the time axis
    // starts where the view does.
    EXPECT_DOUBLE_EQ(chart.State().viewStart, chart.State().timeMaximum - 20);
    EXPECT_DOUBLE_EQ(chart.TimeAxis().State().minimum, chart.State().viewStart);
    double end = chart.State().viewStart;
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_DOUBLE_EQ(chart.State().viewStart, end - 10);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_DOUBLE_EQ(chart.State().viewStart, end - 10 + 0.2);
    // The bar's position must equal what ScrollBarFor works out from the chart state, so the bar
    // and the view stay in step.
    EXPECT_EQ(bar->value(), ScrollBarFor(chart.State()).position);
}

TEST_F(ChartWindow, FirstRecordWithAUnitGivesTheSeriesItsUnit) {
    auto document = NewDocument();
    CRealTime chart(*document);
    chart.resize(600, 400);
    chart.OnInitialUpdate();
    EXPECT_EQ(chart.ValueAxis().State().title, Resources().String(17004));
    EXPECT_EQ(chart.TimeAxis().State().title, Resources().String(17003));
    EXPECT_EQ(chart.TimeAxis().State().startText, "");

    CMeasurePoint none{0.5, 1.0, 0, 1};
    emit document->updateAllViews(kHintNewRecord, &none);
    // A reading with unit 0 leaves the series unit unset, so a later reading can still set it.
    EXPECT_EQ(document->Data().seriesUnit, 0);
    CMeasurePoint pounds{1.5, 12.5, 3, 1};
    emit document->updateAllViews(kHintNewRecord, &pounds);
    EXPECT_EQ(document->Data().seriesUnit, 3);
    EXPECT_EQ(chart.ValueAxis().State().title, Resources().String(17004) + " / lb");
    CMeasurePoint kilograms{2.5, 2.0, 1, 1};
    // Once the series has unit 3, a reading in unit 1 does not change it. The point is plotted as
    // 0.2, not the 2.0 it came with.
    emit document->updateAllViews(kHintNewRecord, &kilograms);
    EXPECT_EQ(document->Data().seriesUnit, 3);
    EXPECT_DOUBLE_EQ(chart.State().curves.at(0).points.at(2.5), 0.2);
    // With a largest value of 12.5, the expected maximum is 12.5 + 0.05 * 13 = 13.15.
    EXPECT_DOUBLE_EQ(chart.State().valueMaximum, 12.5 + 0.05 * 13);

    document->Data().firstConnection = TimeStamp::FromCalendar(2026, 12, 13, 9, 5, 7);
    emit document->updateAllViews(kHintConnected, nullptr);
    // The connection time is shown as day.month.year, two spaces, then the time of day.
    EXPECT_EQ(chart.TimeAxis().State().startText, "13.12.2026  09:05:07");
}

TEST_F(ChartWindow, RangeMessagesOnlyWhenAsked) {
    auto document = NewDocument();
    CRealTime chart(*document);
    chart.resize(600, 400);
    chart.OnInitialUpdate();
    QSignalSpy times(&chart, &CRealTime::timeRangeNotified);
    QSignalSpy values(&chart, &CRealTime::valueRangeNotified);
    // 25 points with value equal to time, from 0 to 24 s, added while notification is off, so
    // neither spy may record anything.
    for (int t = 0; t < 25; ++t)
        chart.AddPoint(0, t, t);
    EXPECT_EQ(times.size(), 0);
    EXPECT_EQ(values.size(), 0);
    chart.SetRangeNotification(true);
    chart.AddPoint(0, 25, 40);
    ASSERT_EQ(times.size(), 1);
    // After the point at 25 s, the reported time range is 7 to 27, the 20 s width of the view. The
    // reported value is 42 for a largest value of 40.
    EXPECT_EQ(times[0][0].toInt(), 7);
    EXPECT_EQ(times[0][1].toInt(), 27);
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0][1].toInt(), 42);
}
