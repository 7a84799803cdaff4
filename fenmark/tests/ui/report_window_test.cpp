// The report designer and preview windows, driven through their controls on the offscreen platform.
#include "fenmark/report/template_file.h"
#include "report_designer.h"
#include "report_preview.h"
#include "suite/message_box.h"
#include "suite/testing/temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace fenmark;
using suite::testing::TempDir;

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "fenmark_report_window_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

std::shared_ptr<const ReportData> testData(int samples) {
    TestRecord t;
    t.sid = 3;
    t.csmc = "Spring A7";
    t.tsms = "force/time";
    t.cssj = jet::DateTime::fromCivil(2026, 12, 13, 9, 5, 30);
    std::vector<Sample> s;
    for (int i = 0; i < samples; ++i)
        s.push_back({0.1 * (i + 1), i * 0.5});
    return std::make_shared<const ReportData>(ReportData::fromTest(t, std::move(s)));
}

void trigger(QWidget& window, const char* action) {
    QAction* a = window.findChild<QAction*>(action);
    ASSERT_TRUE(a) << action;
    a->trigger();
}

// A left-button drag in the view, in scene coordinates.
void drag(QGraphicsView* view, QPointF fromScene, QPointF toScene) {
    QWidget* viewport = view->viewport();
    const QPoint from = view->mapFromScene(fromScene), to = view->mapFromScene(toScene);
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 5; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 5, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    QApplication::processEvents();
}

} // namespace

TEST(ReportDesigner, TemplateBuiltWithTheMouseAndPanelReopensIdentically) {
    application();
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService scoped(boxes);
    TempDir dir;
    const QString path = QString::fromStdString((dir / "print.rmf").string());
    auto designer = std::make_unique<ReportDesigner>(path, testData(5), std::map<QString, QImage>{});
    designer->show();
    EXPECT_TRUE(boxes.empty()) << "a missing template is not reported";
    EXPECT_TRUE(designer->editor().report().empty());

    // A title band, chosen in the panel and added.
    auto* bands = designer->findChild<QComboBox*>("cmb_currentband");
    bands->setCurrentIndex(bands->findData(int(BandKind::Title)));
    emit bands->activated(bands->currentIndex());
    designer->findChild<QPushButton*>("btn_addband")->click();
    designer->findChild<QDoubleSpinBox*>("spn_bandheight")->setValue(60);

    // A text in it holding a field picked from the list, made bold and larger.
    trigger(*designer, "act_addtext");
    ASSERT_TRUE(designer->selected());
    EXPECT_EQ(designer->selected()->band, BandKind::Title);
    auto* text = designer->findChild<QPlainTextEdit*>("edt_text");
    text->selectAll();
    QTest::keyClicks(text, "Test: ");
    auto* fields = designer->findChild<QListWidget*>("lst_fields");
    const auto found = fields->findItems("tcslist.csmc", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    emit fields->itemDoubleClicked(found.front());
    designer->findChild<QCheckBox*>("chk_bold")->setChecked(true);
    designer->findChild<QDoubleSpinBox*>("spn_fontsize")->setValue(14);
    designer->findChild<QLineEdit*>("edt_format")->setText("0.00");
    emit designer->findChild<QLineEdit*>("edt_format")->textEdited("0.00");

    // A picture renamed to "chart", moved with the mouse from the title to a detail band's object.
    trigger(*designer, "act_addpicture");
    auto* name = designer->findChild<QLineEdit*>("edt_name");
    name->selectAll();
    QTest::keyClicks(name, "chart");
    const ObjectKey picture = *designer->selected();
    EXPECT_EQ(designer->object(picture)->name, "chart");
    const QPointF grab =
        designer->scenePoint(BandKind::Title, designer->object(picture)->rect.topLeft() + QPointF(5, 5));
    drag(designer->view(), grab, grab + QPointF(20 * 4, 3 * 4)); // 20 mm right, 3 mm down
    QApplication::processEvents();
    ASSERT_TRUE(designer->selected());
    EXPECT_EQ(designer->object(*designer->selected())->rect.topLeft(), QPointF(20, 0) + QPointF(0, 3))
        << "moved on the grid";

    // A line and a rectangle; the rectangle filled, then one more text deleted again.
    trigger(*designer, "act_addline");
    trigger(*designer, "act_addrect");
    designer->findChild<QCheckBox*>("chk_fill")->setChecked(true);
    trigger(*designer, "act_addtext");
    trigger(*designer, "act_delete");

    const ReportTemplate built = designer->editor().report();
    ASSERT_EQ(built.bands.size(), 1u);
    ASSERT_EQ(built.bands[0].objects.size(), 4u);
    const ReportObject& t = built.bands[0].objects[0];
    EXPECT_EQ(t.text, "Test: [tcslist.csmc]");
    EXPECT_TRUE(t.font.bold);
    EXPECT_EQ(t.font.size, 14);
    EXPECT_EQ(t.font.family, "Arial") << "the substitute the font list shows is not written back";
    EXPECT_EQ(t.format, "0.00");
    EXPECT_TRUE(built.bands[0].objects[3].fill.isValid());

    trigger(*designer, "act_save");
    EXPECT_FALSE(designer->editor().modified());
    const QByteArray saved = QByteArray::fromStdString(dir.readFile("print.rmf"));
    designer.reset();

    ReportDesigner reopened(path, testData(5), {});
    EXPECT_EQ(reopened.editor().report(), built);
    EXPECT_TRUE(reopened.saveAs(path));
    EXPECT_EQ(QByteArray::fromStdString(dir.readFile("print.rmf")), saved);
    EXPECT_TRUE(boxes.empty());
}

TEST(ReportDesigner, DamagedTemplateIsReportedAndLeftAsItWasUntilSaved) {
    application();
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService scoped(boxes);
    TempDir dir;
    dir.writeFile("print.rmf", "<report version=\"1\"><band kind=\"detail\" height=\"5\"><text x=\"1");
    const QString path = QString::fromStdString((dir / "print.rmf").string());
    ReportDesigner designer(path, testData(1), {});
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.last().text.find("cannot be read"), std::string::npos) << boxes.last().text;
    EXPECT_NE(boxes.last().text.find("line 1"), std::string::npos) << boxes.last().text;
    EXPECT_TRUE(designer.editor().report().empty());
    EXPECT_EQ(dir.readFile("print.rmf").substr(0, 7), "<report");
}

TEST(ReportPreview, PagesArePreparedOffTheWindowThenTurnedFoundAndSavedAsPdf) {
    application();
    const TemplateLoad load = readTemplate(defaultTemplateBytes());
    ASSERT_TRUE(load.ok());
    QImage chart(400, 200, QImage::Format_RGB32);
    chart.fill(Qt::white);
    ReportPreview preview(std::make_shared<const ReportTemplate>(load.report), testData(300),
                          {{"chart", chart}});
    preview.show();
    QSignalSpy ready(&preview, &ReportPreview::preparationFinished);
    ASSERT_TRUE(preview.isPrepared() || ready.wait(30000));
    ASSERT_GT(preview.pageCount(), 3);
    EXPECT_EQ(preview.currentPage(), 0);

    trigger(preview, "act_next");
    EXPECT_EQ(preview.currentPage(), 1);
    trigger(preview, "act_last");
    EXPECT_EQ(preview.currentPage(), preview.pageCount() - 1);
    trigger(preview, "act_first");
    EXPECT_EQ(preview.currentPage(), 0);
    const double zoom = preview.zoom();
    trigger(preview, "act_zoomin");
    EXPECT_GT(preview.zoom(), zoom);

    // Find: the 250th sample's row, then nothing after it.
    auto* find = preview.findChild<QLineEdit*>("edt_find");
    find->setText("125.5");
    trigger(preview, "act_find");
    ASSERT_GT(preview.currentPage(), 0);
    const auto texts = preview.prepared()->pageTexts(preview.currentPage());
    EXPECT_TRUE(texts.contains("125.5"));
    EXPECT_FALSE(preview.findNext("125.5"));

    TempDir dir;
    const QString pdf = QString::fromStdString((dir / "preview.pdf").string());
    EXPECT_EQ(preview.saveAsPdf(pdf), QString());
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Spring A7"));
    EXPECT_TRUE(out.contains(QString("Page %1 of %1").arg(preview.pageCount())));

    // Landscape paper: laid out again, fewer rows fit on a page.
    const int portraitPages = preview.pageCount();
    PageSetup landscape = load.report.page;
    std::swap(landscape.width, landscape.height);
    preview.setPageSetup(landscape);
    ASSERT_TRUE(preview.isPrepared() || ready.wait(30000));
    EXPECT_GT(preview.pageCount(), portraitPages);
}

TEST(ReportPreview, ClosingWhileALongReportIsPreparedStopsTheWork) {
    application();
    const TemplateLoad load = readTemplate(defaultTemplateBytes());
    auto preview = std::make_unique<ReportPreview>(std::make_shared<const ReportTemplate>(load.report),
                                                   testData(100000), std::map<QString, QImage>{});
    preview->show();
    EXPECT_TRUE(preview->isPreparing());
    QApplication::processEvents();
    preview.reset(); // waits for the worker, which stops at its next check
    SUCCEED();
}
