#pragma once

#include <vector>

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>

namespace fenmark {

// A report template (the print.rmf file): a page and its bands, each band holding objects placed in
// millimetres from the band's top-left corner inside the page margins. See report/README.md.

enum class BandKind { PageHeader, Title, ColumnHeader, Detail, Summary, PageFooter };
enum class ObjectKind { Text, Picture, Line, Rect };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    friend bool operator==(const ReportFont&, const ReportFont&) = default;
};

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect; // mm from the band's top-left; a line runs from the top-left to the bottom-right corner

    // Text: literal text with field references such as [tcslist.csmc] (see the README).
    QString text;
    ReportFont font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Middle;
    bool wrap = false;
    QString format; // number pattern ("0.000", "#,##0.0") or date pattern ("yyyy-MM-dd hh:mm")
    bool frame = false;

    QColor color = Qt::black; // text, line and outline colour
    double penWidth = 0.2;    // mm, lines, rectangles and text frames
    QColor fill;              // rectangles; invalid = not filled

    // Picture: an image of its own (PNG bytes), replaced by the program's picture of the same name
    // (the chart image goes into the picture named "chart").
    QByteArray image;
    bool keepAspect = true;

    friend bool operator==(const ReportObject&, const ReportObject&) = default;
};

struct ReportBand {
    BandKind kind = BandKind::Detail;
    double height = 10; // mm
    std::vector<ReportObject> objects;

    friend bool operator==(const ReportBand&, const ReportBand&) = default;
};

struct PageSetup {
    double width = 210, height = 297; // mm; wider than high is landscape
    double left = 15, top = 12, right = 15, bottom = 12;

    friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

struct ReportTemplate {
    PageSetup page;
    std::vector<ReportBand> bands; // at most one of each kind, in BandKind order

    const ReportBand* band(BandKind kind) const;
    ReportBand* band(BandKind kind);
    // The band of this kind, added in its place when missing.
    ReportBand& ensureBand(BandKind kind);
    bool empty() const { return bands.empty(); }

    friend bool operator==(const ReportTemplate&, const ReportTemplate&) = default;
};

// The name a band kind has in the file and in the designer.
QString bandKindName(BandKind kind);
QString bandKindTitle(BandKind kind);
constexpr BandKind kAllBandKinds[] = {BandKind::PageHeader, BandKind::Title,   BandKind::ColumnHeader,
                                      BandKind::Detail,     BandKind::Summary, BandKind::PageFooter};

} // namespace fenmark
