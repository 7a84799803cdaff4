/*
 * Finds and adds the bands of a ReportTemplate, whose list is kept ordered by BandKind, and names
 * band kinds. bandKindName gives the identifiers used in template files, and bandKindTitle the
 * titles shown to people.
 */
#include "fenmark/report/report_template.h"

#include <algorithm>

namespace fenmark {

const ReportBand* ReportTemplate::band(BandKind kind) const {
    const auto it =
        std::find_if(bands.begin(), bands.end(), [kind](const ReportBand& b) { return b.kind == kind; });
    // The first band of that kind is returned, or null if there is none.
    return it == bands.end() ? nullptr : &*it;
}

ReportBand* ReportTemplate::band(BandKind kind) {
    return const_cast<ReportBand*>(std::as_const(*this).band(kind));
}

ReportBand& ReportTemplate::ensureBand(BandKind kind) {
    if (ReportBand* b = band(kind))
        return *b;
    // Inserting before the first band of a greater kind keeps the list sorted by kind, provided it
    // was sorted already.
    const auto at =
        std::find_if(bands.begin(), bands.end(), [kind](const ReportBand& b) { return b.kind > kind; });
    ReportBand added;
    added.kind = kind;
    // The returned reference points into bands, so a later insertion may invalidate it.
    return *bands.insert(at, std::move(added));
}

QString bandKindName(BandKind kind) {
    switch (kind) {
    case BandKind::PageHeader:
        return QStringLiteral("page-header");
    case BandKind::Title:
        return QStringLiteral("title");
    case BandKind::ColumnHeader:
        return QStringLiteral("column-header");
    case BandKind::Detail:
        return QStringLiteral("detail");
    case BandKind::Summary:
        return QStringLiteral("summary");
    case BandKind::PageFooter:
        return QStringLiteral("page-footer");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QString bandKindTitle(BandKind kind) {
    switch (kind) {
    case BandKind::PageHeader:
        return QStringLiteral("Page header");
    case BandKind::Title:
        return QStringLiteral("Title");
    case BandKind::ColumnHeader:
        return QStringLiteral("Column header");
    case BandKind::Detail:
        return QStringLiteral("Detail (once per record)");
    case BandKind::Summary:
        return QStringLiteral("Summary");
    case BandKind::PageFooter:
        return QStringLiteral("Page footer");
    }
    return {};
}

} // namespace fenmark
