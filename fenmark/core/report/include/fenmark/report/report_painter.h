#pragma once

#include "fenmark/report/report_layout.h"

#include <QImage>

class QPageLayout;
class QPainter;
class QPagedPaintDevice;

namespace fenmark {

// Draws one page with the painter's origin at the paper's top-left corner, at the resolution of the
// painter's device (fonts keep their point sizes). `highlight` marks an item (a find hit).
void paintReportPage(QPainter& painter, const PreparedReport& report, int page, int highlight = -1);

// Draws one object into `rect` (device pixels) at `pixelsPerMm`; the designer draws with it too.
void paintReportObject(QPainter& painter, const ReportObject& object, const QRectF& rect, double pixelsPerMm,
                       const QString& text, const QImage* image, bool highlight = false);

// The page as an image at `dpi` dots per inch, white paper.
QImage renderReportPage(const PreparedReport& report, int page, double dpi, int highlight = -1);

// Sets the device to the report's paper without margins and prints pages `from` to `to` (0-based,
// inclusive; -1 = the last). False when the device cannot be painted on.
bool printReport(const PreparedReport& report, QPagedPaintDevice& device, int from = 0, int to = -1);

// The paper of a page setup, for printers and PDF writers.
QPageLayout pageLayoutOf(const PageSetup& page);
// A page setup from a printer's paper and margins.
PageSetup pageSetupOf(const QPageLayout& layout);

} // namespace fenmark
