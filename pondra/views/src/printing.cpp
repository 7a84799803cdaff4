#include "pondra/printing.h"

#include <algorithm>

#include <QFont>
#include <QPainter>
#include <QPrinter>

namespace pondra {

namespace {

QFont arial(int height, bool bold) {
    QFont font("Arial");
    font.setPixelSize(height);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

// Makes one painter unit `unitsPerMillimetre` of a millimetre from the printable area's top left.
void scaleToUnits(QPainter& painter, const QPrinter& printer, double unitsPerMillimetre) {
    double dotsPerMillimetre = printer.resolution() / 25.4;
    painter.scale(dotsPerMillimetre / unitsPerMillimetre, dotsPerMillimetre / unitsPerMillimetre);
}

// Draws `text` with its top at `y`, starting at `x` or ending there.
void drawAt(QPainter& painter, int x, int y, const QString& text, bool rightAligned) {
    QFontMetrics metrics(painter.font());
    int width = metrics.horizontalAdvance(text);
    painter.drawText(rightAligned ? x - width : x, y + metrics.ascent(), text);
}

} // namespace

bool PrintReportPage(QPrinter& printer, const std::vector<ReportText>& texts) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    scaleToUnits(painter, printer, 10);
    painter.setPen(Qt::black);
    for (const ReportText& item : texts) {
        painter.setFont(arial(item.height, item.bold));
        drawAt(painter, item.x, item.y, QString::fromStdString(item.text), item.rightAligned);
    }
    return painter.end();
}

int TextLogPageCount(int lines) {
    return 1 + static_cast<int>(lines * 0.025);
}

TextLogLinePlace TextLogLinePosition(int lineOnPage) {
    // Placed upwards from the page's top as (39 - k) x 600 - 25000; measured downwards that is
    // 1600 + 600 k.
    int upwards = (kTextLogLinesPerPage - 1 - lineOnPage) * 600 - 25000;
    return {2000, -upwards};
}

bool PrintTextLog(QPrinter& printer, const QStringList& lines) {
    const int pages = TextLogPageCount(static_cast<int>(lines.size()));
    int first = 1;
    int last = pages;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(pages, printer.toPage() > 0 ? printer.toPage() : pages);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    scaleToUnits(painter, printer, 100);
    painter.setPen(Qt::black);
    painter.setFont(arial(kTextLogFontHeight, false));
    for (int page = first; page <= last; ++page) {
        if (page != first)
            printer.newPage();
        for (int k = 0; k < kTextLogLinesPerPage; ++k) {
            qsizetype index = static_cast<qsizetype>(page - 1) * kTextLogLinesPerPage + k;
            if (index >= lines.size())
                break;
            TextLogLinePlace place = TextLogLinePosition(k);
            drawAt(painter, place.x, place.y, lines[index], false);
        }
    }
    return painter.end();
}

} // namespace pondra
