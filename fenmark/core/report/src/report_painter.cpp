/*
 * Paints prepared report pages with QPainter, either into an image or onto a paged device such as
 * a printer. Item rectangles are in millimetres and are scaled to device pixels by logical DPI /
 * 25.4. paintReportPage converts each item of a page and hands it to paintReportObject, which
 * draws one object. renderReportPage and printReport set up the device first. pageLayoutOf and
 * pageSetupOf convert between PageSetup and QPageLayout in millimetres.
 */
#include "fenmark/report/report_painter.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

namespace fenmark {
namespace {

constexpr double kMmPerInch = 25.4;

// A wrapping object gets word wrap; any other is drawn on a single line.
int alignmentFlags(const ReportObject& o) {
    int flags = 0;
    switch (o.align) {
    case HAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case HAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case HAlign::Right:
        flags |= Qt::AlignRight;
        break;
    }
    switch (o.valign) {
    case VAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case VAlign::Middle:
        flags |= Qt::AlignVCenter;
        break;
    case VAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    return flags | (o.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
}

// The point size set here is replaced in paintReportObject by one scaled to the drawing.
QFont fontOf(const ReportFont& f) {
    QFont font(f.family);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    return font;
}

} // namespace

void paintReportObject(QPainter& painter, const ReportObject& o, const QRectF& r, double pixelsPerMm,
                       const QString& text, const QImage* image, bool highlight) {
    auto pen = [&] {
        // The pen width is given in millimetres and becomes pixels; a negative width is treated as
        // 0. Flat caps stop lines from extending past their end points.
        QPen p(o.color, std::max(0.0, o.penWidth) * pixelsPerMm);
        p.setCapStyle(Qt::FlatCap);
        return p;
    };
    painter.save();
    switch (o.kind) {
    case ObjectKind::Text: {
        // normalized() turns rectangles with a negative width or height into positive ones before
        // they are filled, framed or clipped.
        const QRectF box = r.normalized();
        if (highlight)
            painter.fillRect(box, QColor(255, 230, 0, 160));
        if (o.frame && o.penWidth > 0) {
            painter.setPen(pen());
            painter.drawRect(box);
        }
        // Text is clipped to its box, widened by one pixel on each side so that glyphs touching
        // the frame are not cut.
        painter.setClipRect(box.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
        QFont font = fontOf(o.font);
        // Point sizes follow the device's resolution; the page may be drawn at another scale.
        const double deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96;
        // Turns the template's point size into a size on this device at this scale. For example,
        // 10 pt drawn at 8 px/mm on a 96 dpi device gives 10 × 8 × 25.4 / 96 ≈ 21.2 pt. When
        // pixelsPerMm equals the device's own DPI / 25.4, the size stays 10.
        font.setPointSizeF(o.font.size * pixelsPerMm * kMmPerInch / deviceDpi);
        painter.setFont(font);
        painter.setPen(o.color);
        painter.drawText(box, alignmentFlags(o), text);
        break;
    }
    case ObjectKind::Picture: {
        if (!image || image->isNull())
            break;
        QRectF target = r.normalized();
        const QSizeF size = image->size();
        if (o.keepAspect && !size.isEmpty()) {
            const QSizeF fitted = size.scaled(target.size(), Qt::KeepAspectRatio);
            // The fitted image is centred in the box. For example, a 200×100 image in a 50×50 box
            // becomes 50×25, offset 12.5 from the top.
            target = QRectF(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, *image);
        break;
    }
    case ObjectKind::Line:
        if (o.penWidth > 0) {
            painter.setPen(pen());
            // A line runs from the rectangle's top-left to its bottom-right corner, so a height of
            // 0 gives a horizontal line.
            painter.drawLine(r.topLeft(), r.bottomRight());
        }
        break;
    case ObjectKind::Rect:
        painter.setPen(o.penWidth > 0 ? pen() : QPen(Qt::NoPen));
        // An invalid fill colour leaves the rectangle unfilled.
        painter.setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
        painter.drawRect(r.normalized());
        break;
    }
    painter.restore();
}

// A page out of range draws nothing. highlight is the index of the item to mark; an index that no
// item has marks none.
void paintReportPage(QPainter& painter, const PreparedReport& report, int page, int highlight) {
    if (page < 0 || page >= int(report.pages.size()))
        return;
    // For example, 300 dpi gives about 11.81 device pixels per millimetre.
    const double scale = painter.device()->logicalDpiX() / kMmPerInch; // device pixels per mm
    const auto& items = report.pages[std::size_t(page)].items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PlacedItem& item = items[i];
        const QRectF mm = item.rect;
        const QRectF r(mm.x() * scale, mm.y() * scale, mm.width() * scale, mm.height() * scale);
        const auto image = report.images.find(item.object);
        paintReportObject(painter, *item.object, r, scale, item.text,
                          image == report.images.end() ? nullptr : &image->second, int(i) == highlight);
    }
}

QImage renderReportPage(const PreparedReport& report, int page, double dpi, int highlight) {
    const PageSetup setup = report.page();
    const double scale = dpi / kMmPerInch;
    // The image is the page size in pixels, rounded. For example, 210 mm at 150 dpi is 1240.16 and
    // becomes 1240.
    QImage image(QSize(int(setup.width * scale + 0.5), int(setup.height * scale + 0.5)),
                 QImage::Format_RGB32);
    // Sets the image's resolution to dpi, so that paintReportPage reads back the same scale from
    // logicalDpiX.
    const int dotsPerMeter = int(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintReportPage(painter, report, page, highlight);
    return image;
}

QPageLayout pageLayoutOf(const PageSetup& page) {
    // QPageSize is given the portrait dimensions, with orientation carrying the landscape case.
    // For example, 297×210 becomes size 210×297, Landscape. Margins are zero because the layout
    // already places items inside the report's own margins.
    const bool landscape = page.width > page.height;
    const QSizeF portrait = landscape ? QSizeF(page.height, page.width) : QSizeF(page.width, page.height);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

PageSetup pageSetupOf(const QPageLayout& layout) {
    PageSetup page;
    // fullRect gives the page size in its current orientation.
    const QSizeF size = layout.fullRect(QPageLayout::Millimeter).size();
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    page.width = size.width();
    page.height = size.height();
    page.left = margins.left();
    page.top = margins.top();
    page.right = margins.right();
    page.bottom = margins.bottom();
    return page;
}

bool printReport(const PreparedReport& report, QPagedPaintDevice& device, int from, int to) {
    const int last = int(report.pages.size()) - 1;
    // A negative `to`, or one past the end, prints through the last page; a negative `from` starts
    // at the first page.
    if (to < 0 || to > last)
        to = last;
    from = std::max(0, from);
    device.setPageLayout(pageLayoutOf(report.page()));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    for (int page = from; page <= to; ++page) {
        // A new page is started between pages only, never before the first one.
        if (page > from)
            device.newPage();
        paintReportPage(painter, report, page);
    }
    // The result reports whether the painter finished cleanly.
    return painter.end();
}

} // namespace fenmark
