/*
 * Checks the report engine end to end: field text formatting and reference resolution, the record
 * sets each query builds from a test library, band layout across pages, and PDF output read back
 * with the external poppler tools. The layout tests build small templates in code and read each
 * page's printed texts with pageTexts. The PDF tests load the built-in default template, prepare a
 * report from test data, print it through QPdfWriter, and then inspect the text and a rasterised
 * page. Those tests call application() first, because painting text and images needs a
 * QGuiApplication.
 */
#include "fenmark/report/field_text.h"
#include "fenmark/report/report_layout.h"
#include "fenmark/report/report_painter.h"
#include "fenmark/report/template_file.h"
#include "jet/fenmark_template.h"
#include "suite/testing/temp_dir.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace fenmark;
using suite::testing::TempDir;

// PrintTo sits in Qt's namespace so googletest finds it by argument-dependent lookup and prints a
// failing QString as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Creates one QGuiApplication on the first call and keeps it for the rest of the run. argc and
// argv are static because Qt keeps references to them for the application's lifetime.
QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "fenmark_report_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// A test record with its fields filled. Tests below expect csmc "Spring A7" and cssj 2026-12-13
// 09:05:30 in the printed text.
TestRecord sampleTest() {
    TestRecord t;
    t.sid = 7;
    t.csmc = "Spring A7";
    t.cspc = "Lot 42";
    t.cssj = jet::DateTime::fromCivil(2026, 12, 13, 9, 5, 30);
    t.dw = "N";
    t.sx = 45;
    t.xx = 10;
    t.ms = "Tensile check";
    t.ymax = 12.5;
    t.ymin = -0.25;
    t.xh = "GS1-500";
    t.xsws = 2;
    t.zljsd = 9.8;
    t.tsms = "force/time";
    t.fz = 12.5;
    t.tsdw = "(N)";
    return t;
}

// Sample i gets cstm 0.05*(i+1) and cssj 0.25*i-1. For example, sample 8 (i = 7) is 0.4 and 0.75,
// and cstm rises with i.
std::vector<Sample> samplesOf(int n) {
    std::vector<Sample> samples;
    for (int i = 0; i < n; ++i)
        samples.push_back({0.05 * (i + 1), 0.25 * i - 1});
    return samples;
}

ReportObject textObject(const QString& name, const QString& text, QRectF rect) {
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = name;
    o.text = text;
    o.rect = rect;
    return o;
}

ReportBand bandOf(BandKind kind, double height, std::vector<ReportObject> objects) {
    ReportBand b;
    b.kind = kind;
    b.height = height;
    b.objects = std::move(objects);
    return b;
}

// A 100 x 100 mm page with 10 mm margins: header and footer 10 mm each leave 60 mm between them.
std::shared_ptr<const ReportTemplate> smallPages(double detailHeight = 5) {
    auto t = std::make_shared<ReportTemplate>();
    t->page = {100, 100, 10, 10, 10, 10};
    // Each band's text begins with its own word (Header, Title, Point Data, Row, Summary, Page),
    // so countStarting can tell the bands apart on a page. The detail reads sample columns through
    // the tcssj. prefix and the header reads tcslist.
    t->bands = {
        bandOf(BandKind::PageHeader, 10, {textObject("h", "Header [tcslist.csmc]", {0, 0, 80, 10})}),
        bandOf(BandKind::Title, 20, {textObject("t", "Title [csmc] [cssj]", {0, 0, 80, 10})}),
        bandOf(BandKind::ColumnHeader, 5, {textObject("c", "Point Data", {0, 0, 80, 5})}),
        bandOf(BandKind::Detail, detailHeight,
               {textObject("d", "Row [LINE] [tcssj.cstm] [tcssj.cssj]", {0, 0, 80, 5})}),
        bandOf(BandKind::Summary, 10, {textObject("s", "Summary [COUNT]", {0, 0, 80, 10})}),
        bandOf(BandKind::PageFooter, 10, {textObject("f", "Page [PAGE] of [PAGES]", {0, 0, 80, 10})}),
    };
    return t;
}

// Counts page texts by prefix. This is how the layout tests count the bands on a page.
int countStarting(const QStringList& texts, const QString& start) {
    return int(
        std::count_if(texts.begin(), texts.end(), [&](const QString& t) { return t.startsWith(start); }));
}

} // namespace

TEST(ReportFields, NumbersAndDatesFollowTheObjectsFormat) {
    struct Case {
        QVariant value;
        const char* format;
        const char* shown;
    };
    // A format of "0" pads to the given digits and "#" drops unneeded ones, and any text around
    // the number is kept. For example, -2.5 with "Peak: 0" shows -3, so halves round away from
    // zero. A string value is returned unchanged even with a numeric format.
    const Case cases[] = {
        {12.5, "", "12.5"},
        {-0.000001, "", "-1e-06"}, // as the sample grid shows it
        {12.5, "0.000", "12.500"},
        {12.5, "0.0## N", "12.5 N"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-0.004, "0.00", "0.00"}, // rounded to zero: no minus sign
        {-2.5, "Peak: 0", "Peak: -3"},
        {0.25, "#.##", ".25"},
        {7, "000", "007"},
        {7, "", "7"},
        {QDateTime(QDate(2026, 12, 13), QTime(9, 5, 30)), "", "2026-12-13 09:05:30"},
        {QDateTime(QDate(2026, 12, 13), QTime(9, 5, 30)), "dd.MM.yyyy", "13.12.2026"},
        {QString("a,b"), "0.00", "a,b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.value, c.format), c.shown) << c.format << " " << c.shown;
}

TEST(ReportFields, ReferencesResolveQualifiedBareAndOwnNames) {
    const ReportData data = ReportData::fromTest(sampleTest(), samplesOf(3));
    const auto pieces = parseFieldText(
        "[tcslist.csmc]|[CSMC]|[cssj]|[tcssj.cssj]|[LINE]/[COUNT]/[SAMPLES]|[[x]|[nosuch]|[unclosed", data);
    // The context sits on the second record, so [LINE] is 2 and [tcssj.cssj] is 0.25*1-1 = -0.75.
    // [COUNT] and [SAMPLES] are both 3. "[[x]" prints a literal "[x]", an unknown name prints
    // nothing, and an unclosed bracket stays as written.
    TextContext context{&data, 1, 0, 0, {}};
    EXPECT_EQ(expandText(pieces, {}, context),
              "Spring A7|Spring A7|2026-12-13 09:05:30|-0.75|2/3/3|[x]||[unclosed");
    EXPECT_EQ(data.columns().size(), 27);
    EXPECT_EQ(data.columns().back(), "tcssj.sid");
}

TEST(ReportData, RecordsFollowTheQueriesOfEachReport) {
    TempDir dir;
    jet::createFenmarkTemplate(dir / "lib.rmd");
    TestLibrary lib(dir / "lib.rmd");
    NewTestRow row;
    row.csmc = "first";
    row.cssj = jet::DateTime::fromCivil(2026, 1, 2, 3, 4, 5);
    row.tsms = "force/time";
    const auto sid1 = lib.addTest(row);
    row.csmc = "second";
    const auto sid2 = lib.addTest(row);
    // The samples are added out of cstm order, so the checks below show that each query sorts
    // them.
    lib.addSamples(sid1, {{0.3, 3}, {0.1, 1}, {0.2, 2}});
    lib.addSamples(sid2, {{0.15, 15}});

    // testReport lists only sid1's samples in cstm order: 0.1, 0.2 and 0.3 with cssj 1, 2 and 3.
    // Each row also carries its test's csmc.
    const ReportData report = ReportData::testReport(lib, sid1);
    ASSERT_EQ(report.count(), 3);
    const int x = *report.column("tcssj.cstm"), y = *report.column("tcssj.cssj"),
              name = *report.column("csmc");
    for (int r = 0; r < 3; ++r) {
        EXPECT_DOUBLE_EQ(report.value(r, x).toDouble(), 0.1 * (r + 1)) << "in cstm order";
        EXPECT_DOUBLE_EQ(report.value(r, y).toDouble(), r + 1);
        EXPECT_EQ(report.value(r, name).toString(), "first");
    }

    // allTests holds all four samples. Row 1 is the second test's 0.15 sample, which falls between
    // 0.1 and 0.2, so rows are ordered by cstm across tests rather than grouped by test.
    const ReportData all = ReportData::allTests(lib);
    ASSERT_EQ(all.count(), 4);
    EXPECT_EQ(all.value(1, name).toString(), "second");
    EXPECT_DOUBLE_EQ(all.value(1, y).toDouble(), 15);

    // chartPrint gives one record per test with no sample columns. sampleCount still reports that
    // test's samples: 1 for sid2 and 3 for sid1.
    const ReportData chart = ReportData::chartPrint(lib, sid2);
    ASSERT_EQ(chart.count(), 1);
    EXPECT_EQ(chart.value(0, name).toString(), "second");
    EXPECT_FALSE(chart.column("tcssj.cssj")) << "the chart print reads tcslist alone";
    EXPECT_EQ(chart.sampleCount(0), 1u) << "but knows its test's samples";
    EXPECT_EQ(ReportData::chartPrint(lib, sid1).sampleCount(0), 3u);
    EXPECT_EQ(all.sampleCount(0), 3u);
    EXPECT_EQ(all.sampleCount(1), 1u);
    // A sid with no test gives an empty record set rather than a failure.
    EXPECT_EQ(ReportData::chartPrint(lib, 0).count(), 0) << "sid 0 of an empty library";
    EXPECT_EQ(ReportData::testReport(lib, 99).count(), 0);
}

TEST(ReportLayout, RecordsFlowOverPagesWithHeadersFootersAndPageNumbers) {
    const auto report = prepareReport(smallPages(), ReportData::fromTest(sampleTest(), samplesOf(40)));
    ASSERT_TRUE(report);
    // Page 1: header 10 + title 20 leave 40 mm: column header and 7 rows. Then 11 rows a page; the
    // summary no longer fits under the 40th row and opens page 5.
    ASSERT_EQ(report->pages.size(), 5u);
    // After page 1, a page has 60 mm minus the 5 mm column header, which leaves 55 mm, or 11 rows
    // of 5 mm. The rows then split 7+11+11+11 = 40, so page 4 is exactly full. The 10 mm summary
    // therefore goes to page 5, which has no rows and so no column header.
    const int rowsPerPage[] = {7, 11, 11, 11, 0};
    for (int p = 0; p < 5; ++p) {
        SCOPED_TRACE(p);
        const QStringList texts = report->pageTexts(p);
        EXPECT_EQ(texts.front(), "Header Spring A7");
        EXPECT_EQ(texts.back(), QString("Page %1 of 5").arg(p + 1));
        EXPECT_EQ(countStarting(texts, "Title"), p == 0 ? 1 : 0);
        EXPECT_EQ(countStarting(texts, "Row "), rowsPerPage[p]);
        EXPECT_EQ(countStarting(texts, "Point Data"), rowsPerPage[p] ? 1 : 0);
        EXPECT_EQ(countStarting(texts, "Summary"), p == 4 ? 1 : 0);
    }
    EXPECT_TRUE(report->pageTexts(0).contains("Title Spring A7 2026-12-13 09:05:30"));
    // Row 8 is the first row on page index 1, after page 1's seven rows. Its sample (i = 7) prints
    // cstm 0.4 and cssj 0.75.
    EXPECT_TRUE(report->pageTexts(1).contains("Row 8 0.4 0.75"));
    EXPECT_TRUE(report->pageTexts(4).contains("Summary 40"));
    // The footer sits at the bottom margin, the first row of a later page under the column header.
    const auto& page2 = report->pages[1].items;
    // The footer's top is 100 mm page - 10 mm margin - 10 mm footer = 80. Item 2 is the first row
    // after the header and the column header: 10 mm margin + 10 mm header + 5 mm column header =
    // 25.
    EXPECT_DOUBLE_EQ(page2.back().rect.top(), 80);
    EXPECT_DOUBLE_EQ(page2[2].rect.top(), 25);

    // The lowercase query matches "Row 30", so the search ignores case. Rows 1-7, 8-18 and 19-29
    // fill pages 0-2, which puts row 30 on page 3. Searching from the next item finds nothing
    // more.
    const auto hit = report->find("row 30", {0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->page, 3);
    EXPECT_FALSE(report->find("row 30", {hit->page, hit->item + 1}));
}

TEST(ReportLayout, WithoutRecordsTheTemplatePrintsOnceWithEmptyFields) {
    const auto report = prepareReport(smallPages(), ReportData());
    ASSERT_TRUE(report);
    ASSERT_EQ(report->pages.size(), 1u);
    // With no records, the detail and column header bands print nothing and every field resolves
    // to empty text. This is why "Title  " ends in two spaces. [COUNT] gives 0.
    EXPECT_EQ(report->pageTexts(0), QStringList({"Header ", "Title  ", "Summary 0", "Page 1 of 1"}));
}

TEST(ReportLayout, BandsTallerThanThePageStillEndAndCancelStops) {
    // A 500 mm detail band is taller than any page's 60 mm of free space. Each of the 3 rows is
    // still placed, on later pages, so layout ends instead of looping.
    const auto tall = prepareReport(smallPages(500), ReportData::fromTest(sampleTest(), samplesOf(3)));
    ASSERT_TRUE(tall);
    EXPECT_EQ(countStarting(tall->pageTexts(0), "Row "), 0) << "the title's page has no room for a row";
    std::size_t rows = 0;
    for (std::size_t p = 0; p < tall->pages.size(); ++p)
        rows += std::size_t(countStarting(tall->pageTexts(int(p)), "Row "));
    EXPECT_EQ(rows, 3u);

    std::atomic_bool cancel = false;
    PrepareOptions options;
    options.cancel = &cancel;
    // The callback raises the cancel flag once 1000 records are reported done. The 5000-record
    // preparation then stops, and prepareReport returns an empty result.
    options.progress = [&](int done, int) {
        if (done >= 1000)
            cancel = true;
    };
    EXPECT_FALSE(prepareReport(smallPages(), ReportData::fromTest(sampleTest(), samplesOf(5000)), options));
}

// The default template printed to PDF: the test's fields, one line per sample, the chart picture on
// page 1. Read back with poppler, which shares nothing with Qt's PDF writer.
TEST(ReportPdf, DefaultTemplateHoldsTheTestsFieldsOneLinePerSampleAndTheChart) {
    application();
    const TemplateLoad load = readTemplate(defaultTemplateBytes());
    ASSERT_TRUE(load.ok());
    const auto samples = samplesOf(60);
    PrepareOptions options;
    QImage chart(800, 400, QImage::Format_RGB32);
    chart.fill(QColor(0, 128, 255));
    // The solid image is supplied under the name of the default template's "chart" picture. Its
    // single colour lets the raster check below find it on the page.
    options.pictures["chart"] = chart;
    const auto report = prepareReport(std::make_shared<const ReportTemplate>(load.report),
                                      ReportData::fromTest(sampleTest(), samples), options);
    ASSERT_TRUE(report);
    // 60 samples overflow the first page, which is why the footers "Page 1 of" and "Page 2 of" are
    // both expected.
    ASSERT_GE(report->pages.size(), 2u);

    TempDir dir;
    const QString pdf = QString::fromStdString((dir / "report.pdf").string());
    {
        QPdfWriter writer(pdf);
        ASSERT_TRUE(printReport(*report, writer));
    }
    QProcess text;
    // With -layout, pdftotext keeps each printed line's columns together on one text line. "-"
    // sends the text to standard output.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* field : {"Force test report", "Spring A7", "Lot 42", "GS1-500", "2026-12-13 09:05:30",
                              "force/time", "Tensile check", "Samples:", "60", "Page 1 of ", "Page 2 of "})
        EXPECT_TRUE(out.contains(field)) << field;
    const QStringList lines = out.split('\n');
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const QString x = formatValue(samples[i].cstm, {}), y = formatValue(samples[i].cssj, {});
        // Each sample must appear on exactly one line: its 1-based number, then cstm and cssj as
        // formatValue gives them with no format. Escaping keeps dots and minus signs literal in
        // the pattern.
        const QRegularExpression line(QString("^\\s*%1\\s+%2\\s+%3\\s*$")
                                          .arg(i + 1)
                                          .arg(QRegularExpression::escape(x), QRegularExpression::escape(y)));
        EXPECT_EQ(lines.filter(line).size(), 1) << "sample " << i + 1 << " " << x.toStdString();
    }

    QProcess raster;
    // Only page 1 is rendered, at 40 dpi, to page-1.png in the temporary folder.
    raster.start("pdftoppm", {"-r", "40", "-f", "1", "-l", "1", "-png", pdf,
                              QString::fromStdString((dir / "page").string())});
    ASSERT_TRUE(raster.waitForFinished(60000));
    const QImage page(QString::fromStdString((dir / "page-1.png").string()));
    ASSERT_FALSE(page.isNull());
    // The picture is centred 105 mm from the left and 121 mm from the top.
    const double dotsPerMm = 40 / 25.4;
    const QColor centre = page.pixelColor(int(105 * dotsPerMm), int(121 * dotsPerMm));
    EXPECT_NEAR(centre.red(), 0, 8);
    EXPECT_NEAR(centre.green(), 128, 8);
    EXPECT_NEAR(centre.blue(), 255, 8);
    const QColor paper = page.pixelColor(int(105 * dotsPerMm), int(71 * dotsPerMm));
    EXPECT_EQ(paper, QColor(Qt::white)) << "above the picture";
}

// "Print chart" with the default template: one tcslist record, so the sample table has nothing to list
// and the sample count is the test's, not the number of records.
TEST(ReportPdf, ChartPrintShowsTheTestsSampleCountAndNoEmptySampleRow) {
    application();
    TempDir dir;
    jet::createFenmarkTemplate(dir / "lib.rmd");
    TestLibrary lib(dir / "lib.rmd");
    const TestRecord shape = sampleTest();
    NewTestRow row;
    row.csmc = shape.csmc;
    row.tsms = shape.tsms;
    const auto sid = lib.addTest(row);
    // A real library holds one test with 93 samples, so the sample count differs from chartPrint's
    // one record.
    lib.addSamples(sid, samplesOf(93));
    const TemplateLoad load = readTemplate(defaultTemplateBytes());
    ASSERT_TRUE(load.ok());
    const auto report =
        prepareReport(std::make_shared<const ReportTemplate>(load.report), ReportData::chartPrint(lib, sid));
    ASSERT_TRUE(report);
    // chartPrint yields a single record, so the default template fits on one page.
    ASSERT_EQ(report->pages.size(), 1u);

    const QString pdf = QString::fromStdString((dir / "chart.pdf").string());
    {
        QPdfWriter writer(pdf);
        ASSERT_TRUE(printReport(*report, writer));
    }
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QString::fromStdString(shape.csmc))) << out.toStdString();
    const QStringList lines = out.split('\n');
    // The default template prints the sample count twice. Both must show the test's 93 samples,
    // and neither may show the record count of 1.
    EXPECT_EQ(lines.filter(QRegularExpression("Samples:\\s+93\\b")).size(), 2) << out.toStdString();
    EXPECT_TRUE(lines.filter(QRegularExpression("Samples:\\s+1\\b")).isEmpty()) << out.toStdString();
    // A line holding only "1" would be sample row 1 printed with empty values.
    EXPECT_TRUE(lines.filter(QRegularExpression("^\\s*1\\s*$")).isEmpty()) << "an empty sample row";
    EXPECT_FALSE(out.contains("Test point")) << "no column header without rows";
}
