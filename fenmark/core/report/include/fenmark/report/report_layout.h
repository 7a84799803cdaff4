#pragma once

#include "fenmark/report/report_data.h"
#include "fenmark/report/report_template.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QImage>
#include <QString>

namespace fenmark {

// One object placed on a page, its text filled in.
struct PlacedItem {
    const ReportObject* object = nullptr; // kind and style; owned by the report's template
    QRectF rect;                          // mm from the page's top-left corner
    QString text;
};

struct PreparedPage {
    std::vector<PlacedItem> items;
};

// A report with all its pages laid out, ready to draw, print or search.
struct PreparedReport {
    std::shared_ptr<const ReportTemplate> report;
    std::vector<PreparedPage> pages;
    std::map<const ReportObject*, QImage> images; // what each picture object shows

    PageSetup page() const { return report ? report->page : PageSetup{}; }
    // The first text item at or after (page, item) whose text contains `needle`, ignoring case.
    struct Hit {
        int page = 0, item = 0;
    };
    std::optional<Hit> find(const QString& needle, Hit from) const;
    // All text of a page, item by item (tests and find).
    QStringList pageTexts(int page) const;
};

struct PrepareOptions {
    // Pictures the program supplies by object name (the chart's image for "chart").
    std::map<QString, QImage> pictures;
    QDateTime printed = QDateTime::currentDateTime();
    // Called now and then from the preparing thread with the records done so far and their number.
    std::function<void(int done, int total)> progress;
    const std::atomic_bool* cancel = nullptr; // set to stop early
};

// Lays out every page: the page header on top of each page, the title once, the column header above
// the records of each page, the detail band once per record, the summary after the last record and the
// page footer at the bottom of each page. A band that does not fit starts a new page. [PAGE] and
// [PAGES] are filled in once the number of pages is known. Safe to run off the UI thread: it reads
// only its arguments. Nothing when cancelled.
std::optional<PreparedReport> prepareReport(std::shared_ptr<const ReportTemplate> report,
                                            const ReportData& data, const PrepareOptions& options = {});

} // namespace fenmark
