// Every export format is written by our code and read back by a reader that shares none of it.
#include "fenmark/export/export_formats.h"
#include "suite/testing/temp_dir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

// gtest calls this overload to print a QString when an assertion fails. It sits inside Qt's
// namespace so that argument-dependent lookup finds it next to QString.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace fenmark {
namespace {

using suite::testing::TempDir;

// What the independent reader saw: sheets of rows of cells.
struct ReadBack {
    // Each Sheet holds one entry of the reader's JSON "sheets" array. Cells stay JSON objects, so
    // tests can look at "t" for text, "n" for a number and "date" for the date flag.
    struct Sheet {
        QString name;
        std::vector<std::vector<QJsonObject>> rows;
    };
    std::vector<Sheet> sheets;
};

// Runs the reader script named by EXPORT_READER under EXPORT_PYTHON (python3 when unset), passing
// the kind and the path, and waits up to 120 s. It parses stdout as {"sheets":[{"name",
// "rows":[[cell...]]}]}. The checks are EXPECT, so a failed run still returns. Its unparsable
// output then yields no sheets, and the callers' size assertions stop the test.
ReadBack readBack(const QString& kind, const QString& path) {
    QProcess p;
    p.start(qEnvironmentVariable("EXPORT_PYTHON", "python3"),
            {qEnvironmentVariable("EXPORT_READER"), kind, path});
    EXPECT_TRUE(p.waitForFinished(120000));
    // The reader's stderr is attached to the failure message.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    ReadBack result;
    for (const auto sheet : root["sheets"].toArray()) {
        ReadBack::Sheet s{sheet.toObject()["name"].toString(), {}};
        for (const auto row : sheet.toObject()["rows"].toArray()) {
            std::vector<QJsonObject> cells;
            for (const auto cell : row.toArray())
                cells.push_back(cell.toObject());
            s.rows.push_back(std::move(cells));
        }
        result.sheets.push_back(std::move(s));
    }
    return result;
}

// A text cell carries no numeric value, so every reader is expected to return it as text.
ExportCell text(const QString& t) {
    return {t, std::nullopt};
}
// A number cell keeps both the text the grid shows and the value. The text formats are checked
// against the shown text, the workbook against the value.
ExportCell number(const QString& shown, double v) {
    return {shown, v};
}

// Texts that break naive writers: separators, quotes, markup, RTF control characters, line breaks,
// characters outside Latin-1, and empty cells.
ExportTable awkwardTable() {
    ExportTable t;
    // The last title puts quotes and an umlaut into the header row itself.
    t.titles = {"Test name", "Test point", "Test data", QString::fromUtf8("Beschreibung \"ä\"")};
    t.widths = {63, 60, 69, 84};
    t.rows = {
        {text("plain"), number("0", 0), number("-12.5", -12.5), text("")},
        {text("a,b"), number("0.1", 0.1), number("1E-20", 1e-20), text("say \"hi\"")},
        {text("<b>&amp;</b>"), number("123456789.123", 123456789.123), number("-0.000001", -0.000001),
         text("{\\rtf} back\\slash")},
        {text(QString::fromUtf8("拉力测试 Ω")), number("3", 3), number("4", 4), text("line1\nline2")},
        {text(" lead and trail "), number("7", 7), number("8", 8), text("tab\there")},
    };
    return t;
}

// The text each format promises for a cell: tabs and line breaks cannot live inside a txt cell.
QString expectedText(const QString& kind, const QString& cell) {
    // Example: from a txt file "line1\nline2" is expected as "line1 line2" and "tab\there" as "tab
    // here". Every other kind keeps the text as given.
    QString s = cell;
    if (kind == "txt")
        s.replace('\t', ' ').replace('\n', ' ');
    return s;
}

QString readerText(const QString& kind, const QJsonObject& cell) {
    QString t = cell["t"].toString();
    if (kind == "rtf")
        t = t.simplified(); // unrtf pads cells and breaks lines in its own way
    return t;
}

TEST(Export, EachTextFormatReadsBackTitlesAndCellsAsTheGridShowsThem) {
    TempDir dir;
    const ExportTable table = awkwardTable();
    for (const ExportFormat format :
         {ExportFormat::Csv, ExportFormat::Txt, ExportFormat::Htm, ExportFormat::Rtf}) {
        const QString kind = exportExtension(format);
        SCOPED_TRACE(kind.toStdString());
        // Each format writes to its own file named by exportExtension, for example out.csv.
        const QString path = QString::fromStdString((dir / ("out." + kind.toStdString())).string());
        // writeExport returns an empty string on success and a message otherwise.
        ASSERT_EQ(writeExport(table, format, path), QString());
        if (format == ExportFormat::Csv) {
            QFile csv(path);
            ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
            EXPECT_TRUE(csv.read(3) == "\xEF\xBB\xBF") << "the byte-order mark spreadsheet programs read";
        }
        const ReadBack back = readBack(kind, path);
        ASSERT_EQ(back.sheets.size(), 1u);
        const auto& rows = back.sheets[0].rows;
        // One title row is read back ahead of the five data rows, so six rows in all.
        ASSERT_EQ(rows.size(), table.rows.size() + 1);
        ASSERT_EQ(rows[0].size(), table.titles.size());
        auto want = [&](const QString& cell) {
            const QString t = expectedText(kind, cell);
            // For rtf the expectation is simplified the same way as the reader's text. So " lead
            // and trail " is compared as "lead and trail", and an inner line break as a single
            // space.
            return kind == "rtf" ? t.simplified() : t;
        };
        for (std::size_t c = 0; c < table.titles.size(); ++c)
            EXPECT_EQ(readerText(kind, rows[0][c]), want(table.titles[c]));
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            ASSERT_EQ(rows[r + 1].size(), table.titles.size()) << "row " << r;
            for (std::size_t c = 0; c < table.titles.size(); ++c)
                EXPECT_EQ(readerText(kind, rows[r + 1][c]), want(table.rows[r][c].text))
                    << "row " << r << " column " << c;
        }
    }
}

TEST(Export, WorkbookKeepsNumbersAsNumbersAndTextAsText) {
    TempDir dir;
    const ExportTable table = awkwardTable();
    const QString path = QString::fromStdString((dir / "out.xls").string());
    ASSERT_EQ(writeExport(table, ExportFormat::Xls, path), QString());
    const ReadBack back = readBack("xls", path);
    ASSERT_EQ(back.sheets.size(), 1u);
    // The single sheet is expected to carry the file's base name, out.
    EXPECT_EQ(back.sheets[0].name, "out");
    const auto& rows = back.sheets[0].rows;
    ASSERT_EQ(rows.size(), table.rows.size() + 1);
    for (std::size_t c = 0; c < table.titles.size(); ++c)
        EXPECT_EQ(rows[0][c]["t"].toString(), table.titles[c]);
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        for (std::size_t c = 0; c < table.titles.size(); ++c) {
            const ExportCell& cell = table.rows[r][c];
            const QJsonObject& got = rows[r + 1][c];
            // Cells built with number() must come back as a numeric "n" equal to the exact double,
            // 1e-20 and 123456789.123 included. Text cells, the empty one too, must come back as
            // "t".
            if (cell.number) {
                ASSERT_TRUE(got.contains("n")) << "row " << r << " column " << c;
                EXPECT_EQ(got["n"].toDouble(), *cell.number);
            } else {
                EXPECT_EQ(got["t"].toString(), cell.text) << "row " << r << " column " << c;
            }
        }

    // A test time is a date cell: a day number with a date format, read back as that date and time.
    ExportTable times;
    times.titles = {"Test time"};
    // The third field marks the cell as a date. The second row is an empty text cell below it.
    times.rows = {{ExportCell{"2026-12-13 09:05:30", 46369.37881944444, true}}, {text("")}};
    // This write reuses the same path and replaces the first workbook.
    ASSERT_EQ(writeExport(times, ExportFormat::Xls, path), QString());
    const auto dates = readBack("xls", path).sheets.at(0).rows;
    ASSERT_EQ(dates.size(), 2u);
    // Index 1 is the first data row; index 0 holds the title.
    EXPECT_TRUE(dates[1][0]["date"].toBool());
    EXPECT_EQ(dates[1][0]["t"].toString(), "2026-12-13 09:05:30");
}

// Many distinct and long strings push the shared string table over several CONTINUE records, with
// strings split between them; more than 65535 rows go on a second sheet, and a file of more than
// 109 FAT sectors needs DIFAT sectors in the compound file.
TEST(Export, LargeWorkbookSpillsOverSheetsContinueRecordsAndDifatSectors) {
    ExportTable table;
    table.titles = {"Test point", "Note"};
    // 66000 data rows exceed the 65535 one sheet takes beside its title row. That leaves 465 rows
    // for the second sheet.
    const int rows = 66000;
    for (int r = 0; r < rows; ++r) {
        // Each note is distinct, so the shared string table cannot merge them. Row 7, for example,
        // gives "sample 000007 " four times.
        QString note = QStringLiteral("sample %1 ").arg(r, 6, 10, QChar(u'0')).repeated(4);
        if (r == 3)
            note = QString(5000, QChar(u'x')) + "end"; // longer than one record
        table.rows.push_back({number(QString::number(r * 0.5), r * 0.5), text(note)});
    }
    // The workbook is built in memory under a chosen sheet name and written to disk by hand below.
    const QByteArray bytes = xlsBytes(table, "Samples");
    // A 512-byte FAT sector lists 128 sectors, and the compound-file header holds 109 FAT sector
    // entries. Beyond 109*128*512 = 7,143,424 bytes, the file therefore needs DIFAT sectors.
    ASSERT_GT(bytes.size(), 109 * 128 * 512);

    TempDir dir;
    const QString path = QString::fromStdString((dir / "big.xls").string());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const ReadBack back = readBack("xls", path);
    ASSERT_EQ(back.sheets.size(), 2u);
    EXPECT_EQ(back.sheets[0].name, "Samples");
    EXPECT_EQ(back.sheets[1].name, "Samples (2)");
    // 65536 rows are the title plus 65535 data rows.
    EXPECT_EQ(back.sheets[0].rows.size(), 65536u);
    std::size_t r = 0;
    for (const auto& sheet : back.sheets) {
        ASSERT_FALSE(sheet.rows.empty());
        EXPECT_EQ(sheet.rows[0][0]["t"].toString(), "Test point");
        EXPECT_EQ(sheet.rows[0][1]["t"].toString(), "Note");
        // r counts data rows across both sheets. The second sheet's first data row is therefore
        // row 65535, with value 32767.5.
        for (std::size_t i = 1; i < sheet.rows.size(); ++i, ++r) {
            ASSERT_EQ(sheet.rows[i][0]["n"].toDouble(), r * 0.5);
            ASSERT_EQ(sheet.rows[i][1]["t"].toString(), table.rows[r][1].text) << "row " << r;
        }
    }
    EXPECT_EQ(r, std::size_t(rows));
}

TEST(Export, EmptyGridStillWritesItsTitles) {
    ExportTable table;
    table.titles = {"Test point", "Test data"};
    TempDir dir;
    for (const ExportFormat format : {ExportFormat::Xls, ExportFormat::Csv, ExportFormat::Htm}) {
        const QString kind = exportExtension(format);
        const QString path = QString::fromStdString((dir / ("empty." + kind.toStdString())).string());
        ASSERT_EQ(writeExport(table, format, path), QString());
        const ReadBack back = readBack(kind, path);
        // With no data rows, each format still yields exactly its header row.
        ASSERT_EQ(back.sheets.at(0).rows.size(), 1u) << kind.toStdString();
        EXPECT_EQ(back.sheets[0].rows[0][1]["t"].toString(), "Test data");
    }
}

TEST(Export, FileNameGetsTheFormatsExtensionUnlessItAlreadyEndsInIt) {
    struct Case {
        const char* chosen;
        ExportFormat format;
        const char* written;
    };
    // The extension is matched regardless of case and needs its dot, so "/tmp/a.CSV" is kept and
    // "/tmp/Htm" gains ".htm". Another format's extension stays part of the name, as a.csv does
    // for Txt.
    const Case cases[] = {
        {"/tmp/Lead-out document", ExportFormat::Xls, "/tmp/Lead-out document.xls"},
        {"/tmp/a.CSV", ExportFormat::Csv, "/tmp/a.CSV"},
        {"/tmp/a.csv", ExportFormat::Csv, "/tmp/a.csv"},
        {"/tmp/a", ExportFormat::Csv, "/tmp/a.csv"},
        {"/tmp/a.csv", ExportFormat::Txt, "/tmp/a.csv.txt"},
        {"/tmp/Htm", ExportFormat::Htm, "/tmp/Htm.htm"}, // three matching letters are not an extension
        {"/tmp/r.Rtf", ExportFormat::Rtf, "/tmp/r.Rtf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportFileName(c.chosen, c.format), c.written) << c.chosen;
    // Filter indexes 2 and 5 map to Csv and Txt.
    EXPECT_EQ(exportFormatOfFilter(2), ExportFormat::Csv);
    EXPECT_EQ(exportFormatOfFilter(5), ExportFormat::Txt);
}

// Both failures must return a non-empty message: a missing folder, and a directory standing where
// the file should be.
TEST(Export, FailedWriteReportsTheSystemsReason) {
    TempDir dir;
    ExportTable table;
    table.titles = {"a"};
    EXPECT_NE(writeExport(table, ExportFormat::Csv,
                          QString::fromStdString((dir / "no/such/folder/x.csv").string())),
              QString());
    std::filesystem::create_directory(dir / "taken.csv");
    EXPECT_NE(writeExport(table, ExportFormat::Csv, QString::fromStdString((dir / "taken.csv").string())),
              QString());
}

} // namespace
} // namespace fenmark
