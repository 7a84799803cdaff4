/*
 * Tests the density dialogs' number entry, live results and temperature spinning, and printing of
 * density reports and text logs to PDF. Printed output is checked by converting the PDF back to
 * text, and the layout rule that keeps report texts apart is tested on its own. Without a printer,
 * printing falls back to a PDF file chosen in a save dialog. The fixture builds A4 PDF printers in
 * the test folder, reads them with pdftotext and pdfinfo, queues file-dialog answers, and types
 * into fields through real key events.
 */
#include "pondra/density_dialogs.h"
#include "pondra/number_edit.h"
#include "pondra/print_target.h"
#include "pondra/printing.h"
#include "pondra/text_document.h"
#include "pondra/text_log_frame.h"
#include "window_test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using namespace pondra;

namespace {

class Printing : public pondra::testing::WindowTest {
protected:
    // A PDF printer on A4 writing into the test folder.
    std::unique_ptr<QPrinter> PdfPrinter(const std::string& name) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setOutputFileName(QString::fromStdString((dir / name).string()));
        return printer;
    }
    // pdftotext -layout of one page (0: all pages).
    QString PdfText(const std::string& name, int page = 0) {
        // With a page above 0, -f and -l both name it so only that page is converted; "-" sends
        // the text to standard output.
        QStringList arguments{"-layout"};
        if (page > 0)
            arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
        arguments << QString::fromStdString((dir / name).string()) << "-";
        QProcess tool;
        tool.start("pdftotext", arguments);
        EXPECT_TRUE(tool.waitForFinished(20000));
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    // Reads the page count from pdfinfo's "Pages:" line, skipping its six characters; returns -1
    // when no such line appears.
    int PdfPages(const std::string& name) {
        QProcess tool;
        tool.start("pdfinfo", {QString::fromStdString((dir / name).string())});
        EXPECT_TRUE(tool.waitForFinished(20000));
        for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split('\n'))
            if (line.startsWith("Pages:"))
                return line.mid(6).trimmed().toInt();
        return -1;
    }
    void SaveDialogAnswers(const std::string& name) {
        pondra::testing::AnswerNextFileDialog(QString::fromStdString((dir / name).string()));
    }
    // The field is cleared by select-all and Backspace rather than setText, so its input checks
    // and change handling run as for a user.
    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
};

} // namespace

// The result updates on each keystroke and printing is enabled only while there is a result. With
// the first sinker, the inputs 32,5 and 22,5 give 1,00000 and the inputs 45.678 and 40.5 give
// 0,51780.
TEST_F(Printing, LiquidDensityFollowsEveryChangeAndPrintsOnlyWithAResult) {
    CLiquidDensityDlg dialog;
    dialog.show();
    auto* a = dialog.findChild<QLineEdit*>("1033");
    auto* b = dialog.findChild<QLineEdit*>("1034");
    auto* sinker = dialog.SinkerList();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1035")->text(), "");
    EXPECT_FALSE(dialog.CanPrint());

    Type(a, "32,5");
    EXPECT_FALSE(dialog.CanPrint());
    Type(b, "22,5");
    EXPECT_EQ(dialog.ResultText(), "1,00000");
    EXPECT_TRUE(dialog.PrintButton()->isEnabled());
    // The second sinker turns the same inputs into 0,10000.
    sinker->setCurrentIndex(1);
    EXPECT_EQ(dialog.ResultText(), "0,10000");
    sinker->setCurrentIndex(0);

    // A second decimal sign, comma or point, is refused and the text stays.
    QSignalSpy refused(&dialog.InAir(), &CNumberEdit::refused);
    // Position 4 is the end of "32,5", so each of the three typed characters is tried after the
    // existing comma.
    a->setCursorPosition(4);
    QTest::keyClicks(a, ".,x");
    EXPECT_EQ(a->text(), "32,5");
    // The point, the second comma and the letter are each refused with one signal.
    EXPECT_EQ(refused.size(), 3);
    // A typed point is a decimal sign too: 45.678 is not 45678.
    Type(b, "22.5");
    EXPECT_EQ(b->text(), "22.5");
    EXPECT_EQ(dialog.ResultText(), "1,00000");
    Type(a, "45.678");
    Type(b, "40.5");
    EXPECT_EQ(dialog.ResultText(), "0,51780");
    Type(a, "32,5");
    // A minus is accepted at the start, and Backspace right after it removes only the minus.
    QTest::keyClick(a, Qt::Key_Home);
    QTest::keyClick(a, '-');
    EXPECT_EQ(a->text(), "-32,5");
    QTest::keyClick(a, Qt::Key_Backspace);
    EXPECT_EQ(a->text(), "32,5");

    // An in-fluid value equal to the in-air one, zero, larger, or empty each leaves no result and
    // no printing.
    for (const char* inFluid : {"32,5", "0", "40", ""}) {
        Type(b, inFluid);
        EXPECT_EQ(dialog.ResultText(), "") << inFluid;
        EXPECT_FALSE(dialog.CanPrint()) << inFluid;
    }
}

// The temperature starts at 20,0 and moves in steps of 0,1 between 10,0 and 30,9. The result
// follows each step.
TEST_F(Printing, SolidDensitySpinsWithinTenToThirtyPointNineDegrees) {
    CSolidDensityDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.TemperatureDisplay(), "20,0");
    Type(dialog.findChild<QLineEdit*>("1033"), "10");
    Type(dialog.findChild<QLineEdit*>("1034"), "9");
    EXPECT_EQ(dialog.ResultText(), "9,98230");

    auto* up = dialog.findChild<QToolButton*>("up");
    auto* down = dialog.findChild<QToolButton*>("down");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    up->click();
    EXPECT_EQ(dialog.TemperatureDisplay(), "20,1");
    EXPECT_EQ(dialog.ResultText(), "9,98210");
    // 120 more steps from 20,1 would pass 30,9, so the display stops at the upper end.
    for (int i = 0; i < 120; ++i)
        up->click();
    EXPECT_EQ(dialog.TemperatureDisplay(), "30,9");
    EXPECT_EQ(dialog.ResultText(), "9,95400");
    // OnSpin(-3) lands on 10,0, the lower end.
    dialog.OnSpin(-3);
    EXPECT_EQ(dialog.TemperatureDisplay(), "10,0");
    EXPECT_EQ(dialog.ResultText(), "9,99730");
    down->click();
    // Position 0 belongs to 10,0; stepping down from there keeps it.
    EXPECT_EQ(dialog.TemperaturePosition(), 0);
    // The arrow keys on the temperature display step it too.
    auto* display = dialog.findChild<QLineEdit*>("1037");
    ASSERT_NE(display, nullptr);
    // Two Up keys from 10,0 give 10,2, and one Down gives 10,1.
    QTest::keyClick(display, Qt::Key_Up);
    QTest::keyClick(display, Qt::Key_Up);
    EXPECT_EQ(dialog.TemperatureDisplay(), "10,2");
    QTest::keyClick(display, Qt::Key_Down);
    EXPECT_EQ(dialog.TemperatureDisplay(), "10,1");

    // Escape in a field closes the whole dialog, not just its contents.
    QTest::keyClick(dialog.findChild<QLineEdit*>("1033"), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The printed report must contain every label resource and value, each row reading label, value
// and unit on one line. This covers both the liquid and the solid dialog.
TEST_F(Printing, DensityPagePrintsEveryTextOfTheReport) {
    CLiquidDensityDlg dialog;
    Type(dialog.findChild<QLineEdit*>("1033"), "32,5");
    Type(dialog.findChild<QLineEdit*>("1034"), "22,5");
    auto printer = PdfPrinter("density.pdf");
    ASSERT_TRUE(dialog.PrintTo(*printer));
    EXPECT_EQ(printer->docName(), "Dichte");
    EXPECT_EQ(PdfPages("density.pdf"), 1);
    QString text = PdfText("density.pdf");
    for (int id : {17205, 17206, 17207, 17208, 17209, 17006})
        EXPECT_TRUE(text.contains(Resources().String(id))) << id << "\n" << text.toStdString();
    for (const char* value : {"32,500", "22,500", "1,00000", "g/cm"})
        EXPECT_TRUE(text.contains(value)) << value;
    // Each row holds its label, value and unit on one line, in this order.
    QStringList lines = text.split('\n');
    // Finds the first line whose simplified text starts with the label, a space and a sign or
    // digit. The lambda reads lines by reference, so lines must be refilled before it is used on
    // another PDF.
    auto row = [&](const QString& label) {
        QRegularExpression labelAndNumber("^" + QRegularExpression::escape(label) + " [-+0-9]");
        for (const QString& line : lines)
            if (line.simplified().contains(labelAndNumber))
                return line.simplified();
        return QString();
    };
    EXPECT_EQ(row(Resources().String(17206)), Resources().String(17206) + " 32,500 g");
    EXPECT_EQ(row(Resources().String(17207)), Resources().String(17207) + " 22,500 g");
    EXPECT_TRUE(row(Resources().String(17209)).startsWith(Resources().String(17209) + " 1,00000 g/cm"));
    if (const char* shots = std::getenv("PONDRA_SCREENSHOT_DIR"))
        QFile::copy(printer->outputFileName(), QString::fromLocal8Bit(shots) + "/density-page.pdf");

    CSolidDensityDlg solid;
    Type(solid.findChild<QLineEdit*>("1033"), "10");
    Type(solid.findChild<QLineEdit*>("1034"), "9");
    auto solidPrinter = PdfPrinter("solid.pdf");
    ASSERT_TRUE(solid.PrintTo(*solidPrinter));
    text = PdfText("solid.pdf");
    // Refilled here because row still refers to the lines of the first PDF.
    lines = text.split('\n');
    EXPECT_EQ(row(Resources().String(17212)), Resources().String(17212) + " 20,0 \u00B0C");
    EXPECT_TRUE(text.contains("9,98230"));
}

TEST_F(Printing, TextLogPrintsFortyLinesAPage) {
    EXPECT_EQ(TextLogPageCount(0), 1);
    EXPECT_EQ(TextLogPageCount(39), 1);
    EXPECT_EQ(TextLogPageCount(40), 2);
    EXPECT_EQ(TextLogPageCount(85), 3);
    EXPECT_EQ(TextLogLinePosition(0).y, 1600);
    EXPECT_EQ(TextLogLinePosition(39).y, 25000);
    EXPECT_EQ(TextLogLinePosition(1).y - TextLogLinePosition(0).y, 600);
    EXPECT_EQ(TextLogLinePosition(7).x, 2000);

    devices.Add({"NV-ZE", "SI", "TCP/IP: 127.0.0.1:4001"});
    auto* document = new CTextFileDoc(devices, settings);
    document->OnNewDocument();
    document->SetTitle("Text1");
    CTextChildFrame frame(document, devices);
    QStringList lines;
    for (int i = 0; i < 55; ++i)
        lines << QStringLiteral("line %1\t+%2 kg").arg(i, 2, 10, QChar('0')).arg(i * 0.25, 0, 'f', 2);
    frame.View().TextArea()->setPlainText(lines.join('\n'));
    ASSERT_EQ(frame.View().Lines().size(), 55);

    auto printer = PdfPrinter("log.pdf");
    ASSERT_TRUE(frame.PrintTo(*printer));
    EXPECT_EQ(PdfPages("log.pdf"), 2);
    QString first = PdfText("log.pdf", 1);
    QString second = PdfText("log.pdf", 2);
    EXPECT_TRUE(first.contains("line 00")) << first.toStdString();
    EXPECT_TRUE(first.contains("line 39"));
    EXPECT_FALSE(first.contains("line 40"));
    EXPECT_TRUE(second.contains("line 40"));
    EXPECT_TRUE(second.contains("line 54"));
    // Lines keep their order down the page.
    EXPECT_LT(first.indexOf("line 00"), first.indexOf("line 01"));
    EXPECT_LT(first.indexOf("line 38"), first.indexOf("line 39"));
    if (const char* shots = std::getenv("PONDRA_SCREENSHOT_DIR"))
        QFile::copy(printer->outputFileName(), QString::fromLocal8Bit(shots) + "/text-log.pdf");

    // A page range prints only those pages.
    auto second_only = PdfPrinter("page2.pdf");
    second_only->setPrintRange(QPrinter::PageRange);
    second_only->setFromTo(2, 2);
    ASSERT_TRUE(frame.PrintTo(*second_only));
    EXPECT_EQ(PdfPages("page2.pdf"), 1);
    EXPECT_TRUE(PdfText("page2.pdf").contains("line 40"));
}

// With 10 units per character and a gap of 20, a text that would come within 20 of the next one on
// its row pushes it right.
TEST(ReportLayout, LabelsLongerThanTheirPlacePushTheirValuesAlong) {
    auto tenPerCharacter = [](const ReportText& item) { return static_cast<int>(item.text.size()) * 10; };
    std::vector<ReportText> footer{
        {300, 1800, 40, true, false, "Date"},        {700, 1800, 40, true, false, "Time [s]"},
        {440, 1800, 40, false, false, "14.12.2026"}, {800, 1800, 40, false, false, "16:48:33"},
        {1000, 900, 40, false, true, "20,0"},        {1010, 900, 40, false, false, "cm"}};
    std::vector<ReportText> placed = KeepReportTextsApart(footer, tenPerCharacter, 20);
    EXPECT_EQ(placed[0].x, 300); // "Date" ends at 340: the date keeps 440
    EXPECT_EQ(placed[2].x, 440);
    EXPECT_EQ(placed[1].x, 700); // the date ends at 540
    EXPECT_EQ(placed[3].x, 800); // "Time [s]" ends at 780, 20 before 800
    EXPECT_EQ(placed[4].x, 1000);
    EXPECT_EQ(placed[5].x, 1010); // right-aligned texts end where they are told

    // 19 characters take 190, ending at 890, so the time value moves to 890 + 20 = 910.
    footer[1].text = "Time of the day [s]"; // ends at 890
    placed = KeepReportTextsApart(footer, tenPerCharacter, 20);
    EXPECT_EQ(placed[3].x, 910);
}

// Runs only where no printer is available. Printing then asks for a PDF path through the queued
// file dialog answer and reports the result in a message box.
TEST_F(Printing, WithoutAPrinterTheDensityReportAndTheTextLogGoToPdfFiles) {
    if (PrinterAvailable())
        GTEST_SKIP() << "this machine has a printer";
    CSolidDensityDlg dialog;
    Type(dialog.findChild<QLineEdit*>("1033"), "45,678");
    Type(dialog.findChild<QLineEdit*>("1034"), "40,5");
    SaveDialogAnswers("report.pdf");
    // The push button named 1047 starts printing of the report.
    QTest::mouseClick(dialog.findChild<QPushButton*>("1047"), Qt::LeftButton);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.shown().front().text, LoadString(17240));
    ASSERT_TRUE(std::filesystem::exists(dir / "report.pdf")) << boxes.last().text;
    QString text = PdfText("report.pdf");
    EXPECT_TRUE(text.contains(dialog.ResultText())) << text.toStdString();
    // The footer: each label, then its value, none printed over another.
    QRegularExpression footer(
        QRegularExpression::escape(Resources().String(17006)) + " +\\d\\d\\.\\d\\d\\.\\d{4} +" +
        QRegularExpression::escape(Resources().String(17003)) + " +\\d\\d:\\d\\d:\\d\\d");
    // The footer must read label, date, label, time in that order, separated by spaces, which
    // fails if any two were printed over each other.
    EXPECT_TRUE(text.contains(footer)) << text.toStdString();
    if (const char* shots = std::getenv("PONDRA_SCREENSHOT_DIR"))
        QFile::copy(QString::fromStdString((dir / "report.pdf").string()),
                    QString::fromLocal8Bit(shots) + "/density-no-printer.pdf");

    devices.Add({"NV-ZE", "SI", "TCP/IP: 127.0.0.1:4001"});
    auto* document = new CTextFileDoc(devices, settings);
    document->OnNewDocument();
    document->SetTitle("Text1");
    CTextChildFrame frame(document, devices);
    frame.View().TextArea()->setPlainText("1 12.34\n1 12.35\n");
    SaveDialogAnswers("log.pdf");
    // The text log's print command takes the same PDF fallback.
    frame.OnCommand(Command::FilePrint);
    EXPECT_EQ(boxes.last().text, LoadString(17240));
    EXPECT_EQ(PdfPages("log.pdf"), 1);
    EXPECT_TRUE(PdfText("log.pdf").contains("1 12.35"));
    if (const char* shots = std::getenv("PONDRA_SCREENSHOT_DIR"))
        QFile::copy(QString::fromStdString((dir / "log.pdf").string()),
                    QString::fromLocal8Bit(shots) + "/text-log-no-printer.pdf");
}
