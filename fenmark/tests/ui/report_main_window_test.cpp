// Reports, chart print and grid exports from the main window, on a library with a test recorded from
// the gauge simulator. Exports and PDFs are read back by readers that share no code with ours.
#include "fenmark/export/export_formats.h"
#include "fenmark/report/template_file.h"
#include "force_chart_view.h"
#include "report_designer.h"
#include "report_preview.h"
#include "window_fixture.h"

#include <fstream>
#include <set>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <qcustomplot.h>

namespace {

// Each test starts the gauge simulator with a sine profile before the main window opens, so
// recordTest captures a moving curve. Message boxes go to boxes_ and export prompts go to asked_,
// and the tests read both afterwards.
class Reports : public MainWindowFixture {
protected:
    void SetUp() override {
        startSim({"--profile", "sine", "--amplitude", "20", "--period", "2"});
        openWindow();
    }
    // The helper goes online, records a test named as asked with a fixed lot and description for
    // the given number of ticks, and saves it. It then checks that the window has left its
    // new-test state, so later steps see a stored test.
    void recordTest(const QString& name, int ticks) {
        goOnline();
        ASSERT_NO_FATAL_FAILURE(runTest(NewTestInput{name, "lot 9", "spring check", 0, {}, {}}, ticks));
        act("act_save")->trigger();
        ASSERT_FALSE(window_->newtest());
    }
    // The helper replaces the export file prompt. Each call logs its title, filter and preset to
    // asked_ as "export:title|filter|preset" and answers with the given path and filter index. An
    // empty path acts as a cancelled dialog, as the cancel test relies on.
    void answerExport(const QString& path, int filter) {
        window_->prompts().exportFile = [this, path, filter](const QString& title, const QString& f,
                                                             const QString& preset) {
            asked_.push_back("export:" + title + "|" + f + "|" + preset);
            return ChosenFile{path, filter};
        };
    }
    // The rows an independent reader sees: [sheet 0] rows of cells as text (numbers as JSON numbers).
    std::vector<std::vector<QJsonValue>> readBack(const QString& kind, const QString& file) {
        // The reader runs as a separate interpreter process: EXPORT_PYTHON chooses the interpreter
        // (python3 by default) and EXPORT_READER names the script, which gets the format kind and
        // the file.
        QProcess p;
        p.start(qEnvironmentVariable("EXPORT_PYTHON", "python3"),
                {qEnvironmentVariable("EXPORT_READER"), kind, file});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        std::vector<std::vector<QJsonValue>> rows;
        // The reader prints JSON of the form {"sheets":[{"rows":[[cell,...],...]}]}. A cell
        // carries "n" for a number or "t" for text, and "date" is true for date cells. Only the
        // first sheet is read.
        const auto sheets = QJsonDocument::fromJson(p.readAllStandardOutput()).object()["sheets"].toArray();
        // With no sheets, which includes output that is not JSON, no rows come back and dateCells_
        // keeps whatever the previous call left in it.
        if (sheets.isEmpty())
            return rows;
        dateCells_.clear();
        for (const auto row : sheets[0].toObject()["rows"].toArray()) {
            std::vector<QJsonValue> cells;
            for (const auto cell : row.toArray()) {
                const QJsonObject c = cell.toObject();
                if (c["date"].toBool())
                    dateCells_.insert({int(rows.size()), int(cells.size())});
                cells.push_back(c.contains("n") ? c["n"] : c["t"]);
            }
            rows.push_back(std::move(cells));
        }
        return rows;
    }
    // Every visible column of a grid, title and cells, as the grid shows them.
    std::vector<std::vector<QString>> shown(QTableView* grid) {
        // Row 0 holds the header titles, and the data rows follow. Hidden columns are skipped in
        // both, so column positions line up with the reader's rows when the two are compared.
        std::vector<std::vector<QString>> rows(1);
        const auto* m = grid->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                rows[0].push_back(m->headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < m->rowCount(); ++r) {
            rows.emplace_back();
            for (int c = 0; c < m->columnCount(); ++c)
                if (!grid->isColumnHidden(c))
                    rows.back().push_back(m->data(m->index(r, c)).toString());
        }
        return rows;
    }
    ReportPreview* lastPreview() {
        // The newest preview is taken to be the last child found. If it is not yet prepared, the
        // helper waits up to 30 s for preparationFinished, so callers still check isPrepared in
        // case the wait timed out.
        const auto previews = window_->findChildren<ReportPreview*>();
        if (previews.isEmpty())
            return nullptr;
        ReportPreview* p = previews.back();
        if (!p->isPrepared()) {
            QSignalSpy ready(p, &ReportPreview::preparationFinished);
            ready.wait(30000);
        }
        return p;
    }
    std::set<std::pair<int, int>> dateCells_; // (row, column) of the cells the last readBack saw as dates
    QString pdfText(const QString& pdf) {
        QProcess p;
        // pdftotext with -layout keeps the columns of the page and writes to standard output
        // ("-"). Each printed sample row therefore comes out as one line that the regular
        // expression in the report test can match.
        p.start("pdftotext", {"-layout", pdf, "-"});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // A library file of tests whose curves are flat at the given levels, 93 samples each.
    void writeLibrary(const std::string& name, const std::vector<std::pair<std::string, double>>& tests) {
        // The library starts as a copy of the program's resource file, and then each test is added
        // with the same fixed fields. Its 93 samples run from x = 0.1 to 9.3, all at the given
        // level.
        ASSERT_TRUE(Tfrm_main::ResToFile("SRC1", "FILE1", dir_ / name));
        TestLibrary lib(dir_ / name);
        for (const auto& [csmc, level] : tests) {
            NewTestRow row;
            row.csmc = csmc;
            row.tsms = "force/time";
            row.dw = "N";
            row.sx = 30;
            row.xx = 10;
            row.xsws = 1;
            const std::int32_t sid = lib.addTest(row);
            std::vector<Sample> samples;
            std::vector<CurvePoint> curve;
            for (int i = 1; i <= 93; ++i) {
                samples.push_back({0.1 * i, level});
                curve.push_back({0.1 * i, level});
            }
            lib.addSamples(sid, samples);
            RunSettings run;
            run.unit = "N";
            // The summary is computed from the flat curve with '.' as the decimal separator, and
            // its fields are copied into the stored summary so the library holds a complete record
            // of the test.
            const auto s = summarise(curve, run, '.');
            ASSERT_TRUE(s);
            TestSummary summary;
            summary.ymax = s->ymax;
            summary.ymin = s->ymin;
            summary.fz = s->fz;
            summary.tsdw = s->tsdw;
            summary.chartdata.assign(s->chartdata.begin(), s->chartdata.end());
            lib.saveSummary(sid, summary);
        }
    }
    // The program's "chart" picture of a prepared report; null when it supplied none.
    static QImage chartImage(const ReportPreview* preview) {
        // Only the prepared image of the report object named "chart" counts. A default QImage,
        // which is null, means no picture.
        for (const auto& [object, image] : preview->prepared()->images)
            if (object->name == "chart")
                return image;
        return {};
    }
    // Where a picture's curve (the curve colour, green) lies: +1 above the picture's middle, -1 below,
    // 0 when there is no curve.
    static int curveSide(const QImage& picture) {
        int above = 0, below = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // A pixel counts as curve colour when green is above 150 and both red and blue are
                // below 100. Pixels on the middle row or below it count as below.
                if (c.green() > 150 && c.red() < 100 && c.blue() < 100)
                    ++(y < picture.height() / 2 ? above : below);
            }
        // Fewer than 20 such pixels are taken as no curve, so stray anti-aliased pixels cannot
        // decide a side. For example, a flat curve at -20 draws under the middle and yields -1.
        if (above + below < 20)
            return 0;
        return above > below ? 1 : -1;
    }
};

} // namespace

// A long export shows its progress and can be cancelled, leaving no file; an RTF table larger than
// word processors open is asked about first.
TEST_F(Reports, LongExportShowsProgressAndCancelsAndLargeRtfIsAskedFirst) {
    ASSERT_TRUE(Tfrm_main::ResToFile("SRC1", "FILE1", dir_ / "long.rmd"));
    // With 100001 samples, x runs from 0 to 1000 in steps of 0.01, and y climbs in steps of 0.1
    // from 0 to 19.9 and wraps every 200 samples.
    constexpr int kSamples = 100001;
    {
        TestLibrary lib(dir_ / "long.rmd");
        NewTestRow row;
        row.csmc = "long";
        const std::int32_t sid = lib.addTest(row);
        std::vector<Sample> samples;
        for (int i = 0; i < kSamples; ++i)
            samples.push_back({i * 0.01, (i % 200) * 0.1});
        lib.addSamples(sid, samples);
    }
    openAnswers_ = {path("long.rmd")};
    act("act_open_mdb")->trigger();
    act("act_viewdata")->trigger();
    ASSERT_EQ(child<QTableView>("grdeh2")->model()->rowCount(), kSamples);

    // The Cancel button of the progress dialog, pressed once the dialog is up.
    int shownMaximum = 0;
    bool cancelNext = true;
    // The timer checks the progress dialog every 5 ms. It can only fire while the export keeps
    // events moving, so the expectation on shownMaximum also shows that the dialog was really up.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = window_->findChild<QProgressDialog*>("dlg_exportprogress");
            dialog && dialog->isVisible()) {
            shownMaximum = dialog->maximum();
            // The timer cancels only after the dialog has advanced past 0, so the cancel lands in
            // the middle of the export.
            if (cancelNext && dialog->value() > 0)
                dialog->cancel();
        }
    });
    watch.start(5);
    answerExport(path("long"), int(ExportFormat::Csv));
    child<QPushButton>("btn_export")->click();
    // The dialog's maximum is two steps for each row: one pass reading the grid and one pass
    // writing the file.
    EXPECT_EQ(shownMaximum, 2 * kSamples) << "reading the grid, then writing";
    EXPECT_EQ(boxes_.last().text, "Cancel lead-out data!");
    EXPECT_FALSE(QFile::exists(path("long.csv"))) << "cancelled: nothing written";

    cancelNext = false;
    boxes_.clear();
    child<QPushButton>("btn_export")->click();
    EXPECT_EQ(boxes_.last().text, "Lead-out data successfully!");
    // The count is one CRLF-ended line for the header plus one for each of the 100001 samples.
    EXPECT_EQ(QString::fromStdString(dir_.readFile("long.csv")).count("\r\n"), kSamples + 1);

    boxes_.clear();
    // The size question is answered No, which must abort the RTF export: first comes the question,
    // then the cancel message, and no file is written.
    boxes_.answerNext(MessageAnswer::No);
    answerExport(path("long"), int(ExportFormat::Rtf));
    child<QPushButton>("btn_export")->click();
    ASSERT_EQ(boxes_.shown().size(), 2u);
    EXPECT_NE(boxes_.shown()[0].text.find("100001 rows, about 22 MB"), std::string::npos)
        << boxes_.shown()[0].text;
    EXPECT_EQ(boxes_.shown()[0].buttons, suite::MessageButtons::YesNo);
    EXPECT_EQ(boxes_.last().text, "Cancel lead-out data!");
    EXPECT_FALSE(QFile::exists(path("long.rtf")));
}

// The chart follows the library, and each report's picture is the curve of the test it prints, whatever
// the screen shows.
TEST_F(Reports, EveryReportShowsTheCurveOfTheTestItPrints) {
    // The "lab" library holds one test at +20. The "big" library holds a test at -20 first and one
    // at +20 second, so curveSide can tell which test a picture belongs to.
    writeLibrary("lab.rmd", {{"Lab up", 20}});
    writeLibrary("big.rmd", {{"Big down", -20}, {"Big up", 20}});
    QTableView* grid = child<QTableView>("grdeh1");
    openAnswers_ = {path("lab.rmd")};
    act("act_open_mdb")->trigger();
    act("act_openchart")->trigger();
    ASSERT_EQ(window_->curve().size(), 93u);
    EXPECT_EQ(window_->chart()->titleText(), "Lab up");

    openAnswers_ = {path("big.rmd")};
    act("act_open_mdb")->trigger();
    ASSERT_EQ(window_->testfile(), path("big.rmd"));
    // Opening another library clears the chart: it has no curve, its test id is 0 and it shows the
    // default title.
    EXPECT_TRUE(window_->curve().empty()) << "another library: the chart starts empty";
    EXPECT_EQ(window_->chartSid(), 0);
    EXPECT_EQ(window_->chart()->titleText(), "Test Name");

    // The designer's preview of "Big down" while the chart is empty.
    act("act_printformat")->trigger();
    ASSERT_TRUE(window_->designer());
    // The designer previews the current first row, "Big down", even though the chart on screen is
    // empty, so the report picture must come from the library rather than from the screen.
    ReportPreview* preview = window_->designer()->showPreview();
    QSignalSpy ready(preview, &ReportPreview::preparationFinished);
    ASSERT_TRUE(preview->isPrepared() || ready.wait(30000));
    EXPECT_TRUE(preview->prepared()->pageTexts(0).contains("Big down"));
    EXPECT_EQ(curveSide(chartImage(preview)), -1) << "the curve of Big down";

    // The chart shows "Big down"; a click selects "Big up" without opening it: the title says so.
    act("act_openchart")->trigger();
    // Index (1, 1) is the second test, "Big up". Selecting it does not reload the chart, and the
    // title marks the difference.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    EXPECT_EQ(window_->chart()->titleText(), "Big down  (not the selected test)");
    EXPECT_EQ(window_->curve().front().y, -20) << "the chart still shows Big down";

    act("act_printtestchart")->trigger();
    preview = lastPreview();
    ASSERT_TRUE(preview && preview->isPrepared());
    EXPECT_TRUE(preview->prepared()->pageTexts(0).contains("Big up"));
    EXPECT_EQ(curveSide(chartImage(preview)), 1) << "the picture is Big up's, not the chart on screen";
    EXPECT_EQ(window_->curve().front().y, -20) << "the screen's chart is left as it was";
    EXPECT_EQ(window_->chart()->titleText(), "Big down  (not the selected test)");

    // The open designer takes the records and the picture of the test asked for now.
    act("act_printformat")->trigger();
    preview = window_->designer()->showPreview();
    QSignalSpy again(preview, &ReportPreview::preparationFinished);
    ASSERT_TRUE(preview->isPrepared() || again.wait(30000));
    EXPECT_TRUE(preview->prepared()->pageTexts(0).contains("Big up"));
    EXPECT_EQ(curveSide(chartImage(preview)), 1);

    // Back on the shown test the mark goes; an empty library prints no curve at all.
    grid->setCurrentIndex(grid->model()->index(0, 1));
    EXPECT_EQ(window_->chart()->titleText(), "Big down");
    saveAnswers_ = {path("empty.rmd")};
    // saveAnswers_ supplies the new library's path, which leaves the window on a library with no
    // tests.
    act("act_newrmd")->trigger();
    ASSERT_EQ(window_->testfile(), path("empty.rmd"));
    act("act_print_chart")->trigger();
    preview = lastPreview();
    ASSERT_TRUE(preview && preview->isPrepared());
    EXPECT_TRUE(chartImage(preview).isNull()) << "no test, no curve";
    EXPECT_TRUE(boxes_.empty()) << boxes_.last().text;
}

// The data cursor is drawn in its own colour (magenta here): none of it reaches the printed page, and the
// screen's cursor is back afterwards.
TEST_F(Reports, PrintedChartsLeaveTheDataCursorOutAndPutItBack) {
    // The window is closed before system.ini is written, so that the reopened window reads the
    // configured cursor colour.
    window_.reset();
    std::ofstream(dir_ / "system.ini") << "[chart]\nDataCursor=16711935\n";
    openWindow();
    recordTest("Cursor", 30);
    act("act_openchart")->trigger();
    ForceChartView* chart = window_->chart();
    // Placing the cursor at x = 1.5, inside the 30 recorded ticks, makes it visible on the chart.
    chart->moveCursorTo(1.5);
    ASSERT_TRUE(chart->cursorVisible());
    const auto magenta = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // A one-pixel dashed line is smoothed over two pixel columns: pale magenta counts too.
                const QColor c = image.pixelColor(x, y);
                // A pixel counts when red and blue each exceed green by more than 60. Pure magenta
                // (255, 0, 255) counts, pale magenta (255, 180, 255) counts with a margin of 75,
                // and white or grey never counts.
                n += c.red() - c.green() > 60 && c.blue() - c.green() > 60;
            }
        return n;
    };
    ASSERT_GT(magenta(chart->toPixmap().toImage()), 50) << "the cursor shows on screen";

    for (const char* action : {"act_print_chart", "act_printdata"}) {
        SCOPED_TRACE(action);
        act(action)->trigger();
        ReportPreview* preview = lastPreview();
        ASSERT_TRUE(preview && preview->isPrepared());
        const QString pdf = path(std::string(action) + ".pdf");
        ASSERT_EQ(preview->saveAsPdf(pdf), QString());
        QProcess raster;
        // pdftoppm renders only page 1 at 100 dpi and names the picture after the prefix with
        // "-1.png" appended, which is the file read next.
        raster.start("pdftoppm", {"-r", "100", "-f", "1", "-l", "1", "-png", pdf, path(action)});
        ASSERT_TRUE(raster.waitForFinished(60000));
        const QImage page(path(std::string(action) + "-1.png"));
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(magenta(page), 0) << "no cursor line or label on paper";
        EXPECT_TRUE(chart->cursorVisible()) << "the cursor is back";
        preview->close();
    }
    EXPECT_GT(magenta(chart->toPixmap().toImage()), 50) << "and drawn again";
}

TEST_F(Reports, ExportsOfBothGridsReadBackEqualToTheGrids) {
    // The test name holds angle brackets, double quotes and a comma, so the HTML and CSV writers
    // must escape it for the read-back to match the grid.
    recordTest("Spring <A7>, \"left\"", 12);
    QTableView* tests = child<QTableView>("grdeh1");
    QTableView* samples = child<QTableView>("grdeh2");
    act("act_viewdata")->trigger();
    ASSERT_EQ(samples->model()->rowCount(), 12);

    // Filter indexes 1 to 5 choose the formats in this order, so each kind is taken from
    // kinds[filter - 1].
    const char* kinds[] = {"xls", "csv", "htm", "rtf", "txt"};
    for (int filter = 1; filter <= 5; ++filter) {
        for (QTableView* grid : {tests, samples}) {
            const bool sampleGrid = grid == samples;
            const QString kind = kinds[filter - 1];
            SCOPED_TRACE((kind + (sampleGrid ? " samples" : " tests")).toStdString());
            // Each grid and format writes its own base name, such as "samples3" for HTML, so no
            // export overwrites another.
            const QString base = path((sampleGrid ? "samples" : "tests") + std::to_string(filter));
            answerExport(base, filter);
            boxes_.clear();
            if (sampleGrid)
                child<QPushButton>("btn_export")->click();
            else
                act("act_exportdata")->trigger();
            // Each export must raise exactly one box, the success note, and must have asked
            // through the export prompt with the program's filter list.
            ASSERT_EQ(boxes_.shown().size(), 1u);
            EXPECT_EQ(boxes_.last().text, "Lead-out data successfully!");
            EXPECT_EQ(boxes_.last().caption, "NOte");
            EXPECT_EQ(asked_.back(), "export:The data be lead-out,please choose the position to save...|" +
                                         exportFilter() + "|Lead-out document");

            const auto expected = shown(grid);
            const auto got = readBack(kind, base + "." + kind);
            ASSERT_EQ(got.size(), expected.size());
            // The sample grid shows 2 visible columns and the test grid shows 20, and this pins
            // the layout that the comparison covers.
            EXPECT_EQ(expected[0].size(), sampleGrid ? 2u : 20u);
            for (std::size_t r = 0; r < expected.size(); ++r) {
                ASSERT_EQ(got[r].size(), expected[r].size()) << "row " << r;
                for (std::size_t c = 0; c < expected[r].size(); ++c) {
                    const QJsonValue& v = got[r][c];
                    // Numeric cells are compared as doubles with the grid's text converted to a
                    // number. RTF text is compared with its whitespace runs collapsed, and all
                    // other text must match exactly.
                    if (v.isDouble())
                        EXPECT_EQ(v.toDouble(), expected[r][c].toDouble()) << "row " << r << " column " << c;
                    else if (kind == "rtf")
                        EXPECT_EQ(v.toString().simplified(), expected[r][c].simplified()) << r << "," << c;
                    else
                        EXPECT_EQ(v.toString(), expected[r][c]) << "row " << r << " column " << c;
                }
            }
            if (kind == "xls" && sampleGrid) {
                EXPECT_TRUE(got[1][0].isDouble() && got[1][1].isDouble()) << "numbers stay numbers";
            }
            if (kind == "xls" && !sampleGrid) {
                EXPECT_TRUE(got[1][1].isString()) << "the test name stays text";
                EXPECT_TRUE(got[1][6].isDouble()) << "the up limit is a number";
                // (1, 4) is the first data row, fifth column, where the reader must report a date
                // cell.
                EXPECT_TRUE(dateCells_.contains({1, 4})) << "the test time is a date cell";
            }
        }
    }
}

TEST_F(Reports, ExportAsksCancelsAndKeepsAnExtensionInAnyCase) {
    // No test yet: the sample grid's query is not open.
    boxes_.clear();
    child<QPushButton>("btn_export")->click();
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.last().text, "No data will be lead-out");
    EXPECT_EQ(boxes_.last().caption, "Note");
    EXPECT_EQ(boxes_.last().icon, MessageIcon::Information);
    EXPECT_EQ(boxes_.last().buttons, suite::MessageButtons::Ok);

    recordTest("t", 3);
    // An empty path stands for a cancelled file dialog, so nothing is written and a cancel note is
    // shown.
    answerExport({}, 2);
    act("act_exportdata")->trigger();
    EXPECT_EQ(boxes_.last().text, "Cancel lead-out data!");
    EXPECT_EQ(boxes_.last().caption, "Note");
    EXPECT_EQ(boxes_.last().icon, MessageIcon::Information);

    // An extension given in upper case is kept as is, not appended to. A name without an extension
    // gets ".csv" from the chosen filter.
    answerExport(path("upper.CSV"), 2);
    act("act_exportdata")->trigger();
    EXPECT_TRUE(QFile::exists(path("upper.CSV")));
    EXPECT_FALSE(QFile::exists(path("upper.CSV.csv")));
    answerExport(path("plain"), 2);
    act("act_exportdata")->trigger();
    EXPECT_TRUE(QFile::exists(path("plain.csv")));
}

TEST_F(Reports, TestReportFromTheDefaultTemplateHoldsFieldsSamplesAndTheChart) {
    // The window size is set before the test is recorded, so the chart is drawn at a known size
    // before it is printed.
    window_->resize(1280, 1000);
    recordTest("Spring A7", 30);
    act("act_openchart")->trigger(); // the chart shows the test's curve
    // print.rmf must not exist yet, so that its creation can only come from the print action.
    ASSERT_FALSE(QFile::exists(path("print.rmf")));
    act("act_printdata")->trigger();
    EXPECT_TRUE(QFile::exists(path("print.rmf"))) << "the default template is installed on first use";
    ReportPreview* preview = lastPreview();
    ASSERT_TRUE(preview && preview->isPrepared());
    const QString pdf = path("report.pdf");
    ASSERT_EQ(preview->saveAsPdf(pdf), QString());

    const QString out = pdfText(pdf);
    const TestRecord test = window_->library()->tests().front();
    for (const std::string& field : {test.csmc, test.cspc, test.ms, test.xh, test.tsms, test.dw})
        EXPECT_TRUE(out.contains(QString::fromStdString(field))) << field;
    const QStringList lines = out.split('\n');
    const auto samples = window_->library()->samples(test.sid);
    ASSERT_EQ(samples.size(), 30u);
    QTableView* grid = child<QTableView>("grdeh2");
    act("act_viewdata")->trigger();
    for (int i = 0; i < 30; ++i) {
        const QString x = grid->model()->data(grid->model()->index(i, 1)).toString();
        const QString y = grid->model()->data(grid->model()->index(i, 2)).toString();
        // Each sample line must read as the row number, then x, then y, separated only by
        // whitespace. The grid texts are escaped because they contain '.', and each line must
        // match exactly once.
        const QRegularExpression line(QString("^\\s*%1\\s+%2\\s+%3\\s*$")
                                          .arg(i + 1)
                                          .arg(QRegularExpression::escape(x), QRegularExpression::escape(y)));
        EXPECT_EQ(lines.filter(line).size(), 1)
            << "sample " << i + 1 << ": " << x.toStdString() << " " << y.toStdString();
    }

    // Page 1 rendered: the chart picture sits in its frame, on white paper with its curve, lines and texts.
    QProcess raster;
    raster.start("pdftoppm", {"-r", "100", "-f", "1", "-l", "1", "-png", pdf, path("report")});
    ASSERT_TRUE(raster.waitForFinished(60000));
    const QImage page(path("report-1.png"));
    ASSERT_FALSE(page.isNull());
    if (!qEnvironmentVariableIsEmpty("FENMARK_SCREENSHOTS"))
        page.save(qEnvironmentVariable("FENMARK_SCREENSHOTS") + "/report-page1.png");
    // At 100 dpi a millimetre is about 3.937 pixels. The frame at 20 mm, 76 mm with size 170 × 88
    // mm becomes roughly x 78, y 299, 669 × 346 pixels.
    const double dotsPerMm = 100 / 25.4;
    const QRect picture(int(20 * dotsPerMm), int(76 * dotsPerMm), int(170 * dotsPerMm), int(88 * dotsPerMm));
    int marked = 0, light = 0;
    for (int y = picture.top(); y < picture.bottom(); ++y)
        for (int x = picture.left(); x < picture.right(); ++x) {
            const int grey = qGray(page.pixel(x, y));
            // The two thresholds overlap, so greys from 241 to 244 count as both marked and light.
            marked += grey < 245;
            light += grey > 240;
        }
    const int all = picture.width() * picture.height();
    EXPECT_GT(light, all / 2) << "the chart is printed on white";
    // For the 669 × 346 frame, all / 200 is about 1157 marked pixels, which is more than an empty
    // white frame would give.
    EXPECT_GT(marked, all / 200) << "curve, limit lines, grid and labels show (nothing without the picture)";

    // tmp.jpg stays beside the program: a progressive JPEG (SOF2 marker).
    QFile jpg(path("tmp.jpg"));
    ASSERT_TRUE(jpg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(jpg.readAll().contains(QByteArray("\xFF\xC2", 2)));
}

TEST_F(Reports, PrintChartRestoresTheChartAndPrintsTheTestsOneRecord) {
    recordTest("Chart me", 10);
    act("act_openchart")->trigger();
    QCustomPlot* chart = window_->chart();
    // Element (0, 0) of the plot layout is expected to be the title text element, whose text,
    // visibility and colour must survive printing.
    auto* title = qobject_cast<QCPTextElement*>(chart->plotLayout()->element(0, 0));
    ASSERT_TRUE(title);
    const QString titleText = title->text();
    const QColor titleColour = title->textColor();
    const QImage before = chart->toPixmap().toImage();
    const QColor xLabels = chart->xAxis->tickLabelColor(), yTitle = chart->yAxis->labelColor();

    act("act_print_chart")->trigger();
    EXPECT_EQ(title->text(), titleText);
    EXPECT_TRUE(title->visible());
    EXPECT_EQ(title->textColor(), titleColour);
    const QImage after = chart->toPixmap().toImage();
    EXPECT_EQ(after.pixelColor(3, 3), before.pixelColor(3, 3)) << "the screen background";
    // The whole screen image must equal the one taken before printing, so any colours or texts
    // switched for paper must be put back.
    EXPECT_EQ(after, before) << "the chart looks as before";
    EXPECT_EQ(chart->xAxis->tickLabelColor(), xLabels);
    EXPECT_EQ(chart->yAxis->labelColor(), yTitle);

    ReportPreview* preview = lastPreview();
    ASSERT_TRUE(preview && preview->isPrepared());
    ASSERT_EQ(preview->pageCount(), 1);
    const QStringList texts = preview->prepared()->pageTexts(0);
    EXPECT_TRUE(texts.contains("Chart me"));
    EXPECT_TRUE(texts.contains("10")) << "the test's samples";
    // A "1" would come from a record count or a first sample row, and neither may appear on the
    // chart report.
    EXPECT_FALSE(texts.contains("1")) << "neither the number of records nor a sample row";
    EXPECT_FALSE(chartImage(preview).isNull());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(Reports, PrintChartOfAnEmptyLibraryPrintsTheTemplateWithoutARecord) {
    act("act_print_chart")->trigger();
    ReportPreview* preview = lastPreview();
    ASSERT_TRUE(preview && preview->isPrepared());
    ASSERT_EQ(preview->pageCount(), 1);
    const QStringList texts = preview->prepared()->pageTexts(0);
    EXPECT_TRUE(texts.contains("Force test report"));
    EXPECT_TRUE(texts.contains("Test name:"));
    EXPECT_FALSE(texts.contains("1")) << "no records";
    // With no test, the template prints with empty fields and no chart picture, and no box is
    // shown.
    EXPECT_TRUE(chartImage(preview).isNull()) << "no curve under empty fields";
    EXPECT_TRUE(boxes_.empty()) << "nothing to report";
}

TEST_F(Reports, DamagedTemplateIsReportedAndTheReportShownEmpty) {
    recordTest("t", 3);
    // The height attribute cannot be read as a number, which makes the template fail to load.
    dir_.writeFile("print.rmf", "<report version=\"1\"><band kind=\"title\" height=\"oops\"/></report>");
    act("act_print_chart")->trigger();
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_NE(boxes_.last().text.find("print.rmf cannot be read (line 1"), std::string::npos)
        << boxes_.last().text;
    EXPECT_EQ(boxes_.last().icon, MessageIcon::Warning);
    ReportPreview* preview = lastPreview();
    ASSERT_TRUE(preview && preview->isPrepared());
    EXPECT_TRUE(preview->prepared()->pageTexts(0).isEmpty());
    // The file still starts with "<report", so the damaged template is left as it was written.
    EXPECT_EQ(dir_.readFile("print.rmf").substr(0, 7), "<report") << "the program never rewrites it";
}

TEST_F(Reports, PrintFormatDefinitionOpensTheDesignerOnTheReportsFields) {
    recordTest("t", 4);
    act("act_printformat")->trigger();
    ReportDesigner* designer = window_->designer();
    ASSERT_TRUE(designer);
    EXPECT_EQ(designer->templatePath(), path("print.rmf"));
    EXPECT_FALSE(designer->editor().report().empty()) << "the default template";
    auto* fields = designer->findChild<QListWidget*>("lst_fields");
    EXPECT_FALSE(fields->findItems("tcssj.cssj", Qt::MatchExactly).isEmpty());
    EXPECT_FALSE(fields->findItems("tcslist.csmc", Qt::MatchExactly).isEmpty());
    ReportPreview* preview = designer->showPreview();
    QSignalSpy ready(preview, &ReportPreview::preparationFinished);
    ASSERT_TRUE(preview->isPrepared() || ready.wait(30000));
    const QStringList texts = preview->prepared()->pageTexts(0);
    // The four recorded samples print as rows 1 to 4, and the absence of "5" shows that no extra
    // row is printed.
    for (const char* line : {"1", "2", "3", "4"})
        EXPECT_TRUE(texts.contains(line)) << "sample row " << line;
    EXPECT_FALSE(texts.contains("5"));
    act("act_printformat")->trigger();
    // Triggering the action again reuses the open designer rather than creating a second one.
    EXPECT_EQ(window_->findChildren<ReportDesigner*>().size(), 1) << "one designer at a time";
}
