/*
 * Prints two kinds of output through Qt: a report page of placed texts and a text log spread over
 * several pages. Both open a QPainter on the printer and scale it so that coordinates count
 * fractions of a millimetre from the printable area's top left. The report uses tenths and the log
 * hundredths. Each text is drawn by drawAt with its top at the given point. Report texts first
 * pass through KeepReportTextsApart, which shifts left-aligned texts along a line so they do not
 * overlap. The log is cut into pages of kTextLogLinesPerPage lines and honours a page range set on
 * the printer.
 */
#include "pondra/printing.h"

#include <algorithm>
#include <utility>

#include <QFont>
#include <QPainter>
#include <QPrinter>

namespace pondra {

namespace {

// The height is a pixel size, so once scaleToUnits has run it counts in painter units. On the
// report a height of 35 is 3.5 mm.
QFont arial(int height, bool bold) {
    QFont font("Arial");
    font.setPixelSize(height);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// Makes one painter unit `unitsPerMillimetre` of a millimetre from the printable area's top left.
void scaleToUnits(QPainter& painter, const QPrinter& printer, double unitsPerMillimetre) {
    // resolution() is in dots per inch and an inch is 25.4 mm. At 600 dpi and 10 units per
    // millimetre the scale is 23.62 / 10 = 2.362, so 10 painter units span one millimetre.
    double dotsPerMillimetre = printer.resolution() / 25.4;
    painter.scale(dotsPerMillimetre / unitsPerMillimetre, dotsPerMillimetre / unitsPerMillimetre);
}

// Draws `text` with its top at `y`, starting at `x` or ending there.
void drawAt(QPainter& painter, int x, int y, const QString& text, bool rightAligned) {
    QFontMetrics metrics(painter.font());
    int width = metrics.horizontalAdvance(text);
    // drawText takes the baseline, so adding the ascent puts the text's top at y.
    painter.drawText(rightAligned ? x - width : x, y + metrics.ascent(), text);
}

} // namespace

// Walks the texts in line order through a separate index list, so the returned vector keeps the
// caller's order. Right-aligned texts are skipped and never become the one before. For example, a
// label at x 100 that is 300 wide, with a gap of 20, moves a value at x 350 on the same y to 420.
std::vector<ReportText> KeepReportTextsApart(std::vector<ReportText> texts,
                                             const std::function<int(const ReportText&)>& width, int gap) {
    std::vector<std::size_t> order(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // A stable sort lets texts at identical positions keep their input order.
    std::ranges::stable_sort(order, [&texts](std::size_t a, std::size_t b) {
        return std::pair(texts[a].y, texts[a].x) < std::pair(texts[b].y, texts[b].x);
    });
    // Points into texts, whose size never changes here, so the pointer stays valid.
    const ReportText* before = nullptr;
    for (std::size_t index : order) {
        ReportText& item = texts[index];
        if (item.rightAligned)
            continue;
        if (before && before->y == item.y) {
            int end = before->x + width(*before) + gap;
            // Texts are only ever pushed right. One already far enough along keeps its x.
            item.x = std::max(item.x, end);
        }
        before = &item;
    }
    return texts;
}

bool PrintReportPage(QPrinter& printer, const std::vector<ReportText>& placed) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Report coordinates are tenths of a millimetre.
    scaleToUnits(painter, printer, 10);
    painter.setPen(Qt::black);
    // A label longer than its place (a translated one, or "Time [s]") pushes its value along instead of
    // being printed over it.
    const std::vector<ReportText> texts = KeepReportTextsApart(
        placed,
        [](const ReportText& item) {
            // Widths are measured with the same font the drawing loop sets, so the spacing matches
            // what is printed.
            return QFontMetrics(arial(item.height, item.bold))
                .horizontalAdvance(QString::fromStdString(item.text));
        },
        kReportTextGap);
    for (const ReportText& item : texts) {
        painter.setFont(arial(item.height, item.bold));
        drawAt(painter, item.x, item.y, QString::fromStdString(item.text), item.rightAligned);
    }
    return painter.end();
}

int TextLogPageCount(int lines) {
    // Yields one page per 40 lines plus one. For example, 0 lines give 1 page, 39 lines give 1 and
    // 100 lines give 3.
    return 1 + static_cast<int>(lines * 0.025);
}

TextLogLinePlace TextLogLinePosition(int lineOnPage) {
    // Placed upwards from the page's top as (39 - k) x 600 - 25000; measured downwards that is
    // 1600 + 600 k.
    int upwards = (kTextLogLinesPerPage - 1 - lineOnPage) * 600 - 25000;
    // x 2000 is 20 mm from the left. The last line, k = 39, lands at y 25000, which is 250 mm
    // down.
    return {2000, -upwards};
}

bool PrintTextLog(QPrinter& printer, const QStringList& lines) {
    const int pages = TextLogPageCount(static_cast<int>(lines.size()));
    int first = 1;
    int last = pages;
    // A range applies only when its start is positive. A zero end means the last page, and both
    // ends are clamped to the page count. If first ends up past last, no page is drawn.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(pages, printer.toPage() > 0 ? printer.toPage() : pages);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Log coordinates are hundredths of a millimetre.
    scaleToUnits(painter, printer, 100);
    painter.setPen(Qt::black);
    painter.setFont(arial(kTextLogFontHeight, false));
    for (int page = first; page <= last; ++page) {
        // A new page is started between pages, never before the first one.
        if (page != first)
            printer.newPage();
        for (int k = 0; k < kTextLogLinesPerPage; ++k) {
            // This is the line's index in the whole log. Page 3 with k = 5 gives 2 × 40 + 5 = 85.
            qsizetype index = static_cast<qsizetype>(page - 1) * kTextLogLinesPerPage + k;
            // The last page may be only partly filled.
            if (index >= lines.size())
                break;
            TextLogLinePlace place = TextLogLinePosition(k);
            drawAt(painter, place.x, place.y, lines[index], false);
        }
    }
    return painter.end();
}

} // namespace pondra
