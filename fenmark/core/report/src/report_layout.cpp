/*
 * Lays out a report template over pages for a set of records and produces a PreparedReport whose
 * pages hold positioned items with their text already expanded. prepareReport first gathers each
 * picture object's image, then builds a Layout. Layout parses every band's text once and walks the
 * records, moving a vertical position y_ in millimetres down the page. It places the page header,
 * title, column header and one detail band per record, then the summary and the page footer. Text
 * that uses page numbers is recorded in pending_ and expanded only after the last page exists,
 * when the total is known. PreparedReport::find and pageTexts then read the placed text back.
 */
#include "fenmark/report/report_layout.h"

#include "fenmark/report/field_text.h"

namespace fenmark {
namespace {

// Cancellation and progress are checked at records 0, 500, 1000 and so on, not on every record.
constexpr int kProgressStep = 500; // records between progress calls

// A band's text objects parsed once, against the data's columns.
struct ParsedBand {
    // Null when the template lacks this band kind; every user checks it before reading pieces.
    const ReportBand* band = nullptr;
    // Holds one entry per object, in the same order as band->objects, so index i in both refers to
    // the same object; non-text objects get an empty list.
    std::vector<std::vector<TextPiece>> pieces; // per object
    // True when any object's parsed text uses page numbers.
    bool pageNumbers = false;
};

// A null band yields a ParsedBand with no pieces and band left null.
ParsedBand parse(const ReportBand* band, const ReportData& data) {
    ParsedBand parsed;
    parsed.band = band;
    if (!band)
        return parsed;
    for (const ReportObject& o : band->objects) {
        parsed.pieces.push_back(o.kind == ObjectKind::Text ? parseFieldText(o.text, data)
                                                           : std::vector<TextPiece>{});
        parsed.pageNumbers = parsed.pageNumbers || hasPageNumbers(parsed.pieces.back());
    }
    return parsed;
}

// A detail band made for samples (it names a tcssj column) has nothing to show for records without
// them: in a chart print it would add one empty row under its column header.
bool namesSampleColumns(const ReportBand* band) {
    if (!band)
        return false;
    // Built once, on the first call, from an empty TestRecord; each field is parsed against its
    // columns so that isSampleColumn can classify it.
    static const ReportData sampleShaped = ReportData::fromTest(TestRecord{}, {});
    for (const ReportObject& o : band->objects) {
        if (o.kind != ObjectKind::Text)
            continue;
        for (const TextPiece& piece : parseFieldText(o.text, sampleShaped))
            if (piece.kind == TextPiece::Field && sampleShaped.isSampleColumn(piece.column))
                return true;
    }
    return false;
}

// Lays out one report. It is constructed and then run once, because run moves the built pages out
// of pages_.
class Layout {
public:
    Layout(const ReportTemplate& report, const ReportData& data, const PrepareOptions& options)
        : page_(report.page), data_(data), options_(options) {
        for (BandKind kind : kAllBandKinds)
            bands_[int(kind)] = parse(report.band(kind), data);
        const ParsedBand& footer = bands_[int(BandKind::PageFooter)];
        // The lowest y any band may reach, in millimetres. For example, with a page height of 297,
        // a bottom margin of 10 and an 8 mm footer, bands must end by 279, and finishPage draws
        // the footer from there.
        limit_ = page_.height - page_.bottom - (footer.band ? footer.band->height : 0);
        // The detail band is dropped only when the data has no sample columns and the band names
        // one.
        printsDetail_ = data.hasSampleColumns() || !namesSampleColumns(report.band(BandKind::Detail));
    }

    bool run(std::vector<PreparedPage>& pages) {
        const int count = data_.count();
        // With no records, record -1 is passed to the header, title and summary bands.
        startPage(count > 0 ? 0 : -1);
        place(BandKind::Title, count > 0 ? 0 : -1, true);
        const ParsedBand& detail = bands_[int(BandKind::Detail)];
        // A detail band without height would never fill a page; it prints nothing.
        if (detail.band && detail.band->height > 0 && printsDetail_) {
            for (int record = 0; record < count; ++record) {
                // The first record needs room for the column header as well as the detail.
                bool header = record == 0;
                // hasContent stops a band taller than the page body from forcing endless empty
                // pages: on a page that is still empty, the band is placed anyway and runs past
                // limit_.
                if (!fits(detail.band->height + (header ? columnHeaderHeight() : 0)) && hasContent()) {
                    newPage(record);
                    // Each new page repeats the column header above its first detail.
                    header = true;
                }
                if (header)
                    place(BandKind::ColumnHeader, record, false);
                place(BandKind::Detail, record, false);
                if (record % kProgressStep == 0) {
                    if (options_.cancel && options_.cancel->load())
                        return false;
                    if (options_.progress)
                        options_.progress(record, count);
                }
            }
        }
        // The summary is given the last record, or -1 when there are none, and may break to a new
        // page if it does not fit.
        place(BandKind::Summary, count > 0 ? count - 1 : -1, true);
        finishPage();
        // This runs after the last footer is placed, so all pending items are recorded and
        // pages_.size() is the final page count.
        fillPageNumbers();
        if (options_.progress)
            options_.progress(count, count);
        // On cancellation the function returned false earlier, leaving the caller's pages
        // untouched.
        pages = std::move(pages_);
        return true;
    }

private:
    double columnHeaderHeight() const {
        const ParsedBand& b = bands_[int(BandKind::ColumnHeader)];
        return b.band ? b.band->height : 0;
    }
    // The 1e-9 tolerance accepts a band that ends exactly at limit_ despite floating-point
    // rounding.
    bool fits(double height) const { return y_ + height <= limit_ + 1e-9; }
    // This is true once anything has been placed below the page header.
    bool hasContent() const { return y_ > bodyTop_ + 1e-9; }

    void startPage(int record) {
        pages_.emplace_back();
        // The footer of this page is later expanded with this record, the first one the page was
        // started for.
        pageRecord_ = record;
        y_ = page_.top;
        place(BandKind::PageHeader, record, false);
        bodyTop_ = y_;
    }
    void finishPage() {
        const ParsedBand& footer = bands_[int(BandKind::PageFooter)];
        if (footer.band) {
            // The footer is always drawn at limit_, the bottom of the body, whatever y_ has
            // reached.
            y_ = limit_;
            put(footer, pageRecord_);
        }
    }
    void newPage(int record) {
        finishPage();
        startPage(record);
    }

    // Places a band at the current position; `breakBefore` moves it to a new page when it does not fit
    // and the page already holds something.
    void place(BandKind kind, int record, bool breakBefore) {
        const ParsedBand& b = bands_[int(kind)];
        if (!b.band)
            return;
        // Only the title and the summary ask for this check. The detail band breaks in run, and
        // headers and footers never break.
        if (breakBefore && !fits(b.band->height) && hasContent())
            newPage(record);
        put(b, record);
        y_ += b.band->height;
    }

    void put(const ParsedBand& b, int record) {
        PreparedPage& page = pages_.back();
        TextContext context{&data_, record, 0, 0, options_.printed};
        for (std::size_t i = 0; i < b.band->objects.size(); ++i) {
            const ReportObject& o = b.band->objects[i];
            // Object rectangles are relative to the band, so they are shifted by the left margin
            // and the band's current top.
            PlacedItem item{&o, o.rect.translated(page_.left, y_), {}};
            if (o.kind == ObjectKind::Text) {
                if (hasPageNumbers(b.pieces[i]))
                    pending_.push_back({pages_.size() - 1, page.items.size(), &b.pieces[i], record});
                else
                    item.text = expandText(b.pieces[i], o.format, context);
            }
            page.items.push_back(std::move(item));
        }
    }

    void fillPageNumbers() {
        const int pages = int(pages_.size());
        for (const Pending& p : pending_) {
            PlacedItem& item = pages_[p.page].items[p.item];
            // Pages are numbered from 1. For example, the third of five pages is expanded with
            // page 3 and total 5.
            TextContext context{&data_, p.record, int(p.page) + 1, pages, options_.printed};
            item.text = expandText(*p.pieces, item.object->format, context);
        }
    }

    struct Pending {
        std::size_t page, item;
        const std::vector<TextPiece>* pieces;
        int record;
    };

    const PageSetup& page_;
    const ReportData& data_;
    const PrepareOptions& options_;
    ParsedBand bands_[std::size(kAllBandKinds)];
    std::vector<PreparedPage> pages_;
    std::vector<Pending> pending_;
    double y_ = 0, limit_ = 0, bodyTop_ = 0;
    int pageRecord_ = -1;
    bool printsDetail_ = true;
};

} // namespace

// The search starts at `from` itself, so that item can be returned again. It matches text
// case-insensitively and goes forward page by page. A negative page starts the search at page 0,
// and an empty needle finds nothing.
std::optional<PreparedReport::Hit> PreparedReport::find(const QString& needle, Hit from) const {
    if (needle.isEmpty())
        return std::nullopt;
    for (int p = std::max(0, from.page); p < int(pages.size()); ++p) {
        const auto& items = pages[std::size_t(p)].items;
        for (int i = p == from.page ? std::max(0, from.item) : 0; i < int(items.size()); ++i)
            if (items[std::size_t(i)].text.contains(needle, Qt::CaseInsensitive))
                return Hit{p, i};
    }
    return std::nullopt;
}

// Returns only the texts of text objects on that page; a page out of range gives an empty list.
QStringList PreparedReport::pageTexts(int page) const {
    QStringList texts;
    if (page >= 0 && page < int(pages.size()))
        for (const PlacedItem& item : pages[std::size_t(page)].items)
            if (item.object->kind == ObjectKind::Text)
                texts << item.text;
    return texts;
}

// A null template is replaced by an empty one. The result returns nullopt only when layout is
// cancelled.
std::optional<PreparedReport> prepareReport(std::shared_ptr<const ReportTemplate> report,
                                            const ReportData& data, const PrepareOptions& options) {
    PreparedReport prepared;
    if (!report)
        report = std::make_shared<const ReportTemplate>();
    prepared.report = report;
    for (const ReportBand& band : report->bands)
        for (const ReportObject& o : band.objects) {
            if (o.kind != ObjectKind::Picture)
                continue;
            const auto supplied = options.pictures.find(o.name);
            // A picture supplied in options by object name takes precedence over the bytes stored
            // in the template. Null images are not stored, so the painter skips them. Images are
            // keyed by object address, which stays valid because prepared.report keeps the
            // template alive.
            QImage image = supplied != options.pictures.end() ? supplied->second : QImage::fromData(o.image);
            if (!image.isNull())
                prepared.images.emplace(&o, std::move(image));
        }
    Layout layout(*report, data, options);
    if (!layout.run(prepared.pages))
        return std::nullopt;
    return prepared;
}

} // namespace fenmark
