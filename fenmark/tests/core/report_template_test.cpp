/*
 * Checks reading and writing of report template files. It covers exact round trips of every object
 * kind, file replacement, rejection of damaged or oversized input with a located message, tolerant
 * reading of later versions, failed saves under simulated disk faults, and installing the built-in
 * default template. everyKindOfObject builds the template that the round-trip, file and save tests
 * share. manyObjects produces raw XML near the object bound.
 */
#include "fenmark/report/template_file.h"
#include "suite/testing/save_faults.h"
#include "suite/testing/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace fenmark;
using suite::testing::TempDir;

// Lets googletest print a failing QString as quoted text, found by argument-dependent lookup in
// Qt's namespace.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Encodes a 4x3 one-colour image as PNG bytes, the form a picture object's image field holds.
QByteArray pngOf(QColor colour) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A template with every kind of object and values that do not survive a careless writer: fractions,
// markup and quotes in texts, leading spaces, a line break, colours with transparency, an image.
ReportTemplate everyKindOfObject() {
    ReportTemplate t;
    t.page = {297, 210, 10.5, 7.25, 10.5, 0.1};
    ReportBand& header = t.ensureBand(BandKind::PageHeader);
    header.height = 12.3;
    ReportObject text;
    text.kind = ObjectKind::Text;
    text.name = "Head";
    text.rect = QRectF(1.1, 2.2, 100.05, 7.7);
    text.text = "  <Test> & \"[tcslist.csmc]\"\nsecond line [[literal]";
    text.font = {"DejaVu Sans", 11.5, true, true, true};
    text.align = HAlign::Right;
    text.valign = VAlign::Bottom;
    text.wrap = true;
    text.frame = true;
    text.format = "#,##0.000 N";
    text.color = QColor(10, 20, 30);
    text.penWidth = 0.35;
    header.objects.push_back(text);
    ReportBand& detail = t.ensureBand(BandKind::Detail);
    detail.height = 4.5;
    ReportObject line;
    line.kind = ObjectKind::Line;
    line.name = "Rule";
    line.rect = QRectF(0, 4.5, 180, 0);
    line.color = QColor(0, 0, 255, 128);
    line.penWidth = 0.1;
    detail.objects.push_back(line);
    ReportObject rect;
    rect.kind = ObjectKind::Rect;
    rect.name = "Box";
    rect.rect = QRectF(5, 0.5, 20, 3);
    rect.fill = QColor(230, 230, 230);
    detail.objects.push_back(rect);
    ReportObject picture;
    picture.kind = ObjectKind::Picture;
    picture.name = "chart";
    picture.rect = QRectF(30, 0, 60, 4);
    picture.keepAspect = false;
    picture.image = pngOf(Qt::red);
    t.ensureBand(BandKind::Title).objects.push_back(picture);
    // A zero-height summary band still counts as a band, so zero must be written and read back,
    // not dropped.
    t.ensureBand(BandKind::Summary).height = 0;
    return t;
}

} // namespace

// The read-back template must equal the original, and writing it again must give identical bytes.
// Writing is therefore deterministic for a given template.
TEST(ReportTemplate, WrittenTemplateReadsBackEqualAndWritesTheSameBytesAgain) {
    const ReportTemplate t = everyKindOfObject();
    const QByteArray bytes = writeTemplate(t);
    const TemplateLoad back = readTemplate(bytes);
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    EXPECT_EQ(back.report, t);
    EXPECT_EQ(writeTemplate(back.report), bytes);
    // Detail was ensured before Title, yet Title is expected at index 1. Band order is therefore
    // not the order of the ensureBand calls.
    ASSERT_EQ(back.report.bands.size(), 4u);
    EXPECT_EQ(back.report.bands[1].kind, BandKind::Title) << "bands keep their order";
}

TEST(ReportTemplate, TemplateFileIsReplacedWholeAndAMissingOneIsEmptyWithoutError) {
    TempDir dir;
    const QString path = QString::fromStdString((dir / "print.rmf").string());
    // A missing file loads as an empty template without an error.
    const TemplateLoad missing = readTemplateFile(path);
    EXPECT_TRUE(missing.ok());
    EXPECT_TRUE(missing.report.empty());

    // writeTemplateFile returns an empty string on success and a message on failure. A path under
    // a folder that does not exist fails.
    ASSERT_EQ(writeTemplateFile(everyKindOfObject(), path), QString());
    const TemplateLoad read = readTemplateFile(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.report, everyKindOfObject());
    EXPECT_NE(
        writeTemplateFile(everyKindOfObject(), QString::fromStdString((dir / "no/folder/x.rmf").string())),
        QString());
}

namespace {

// A template of `count` small rectangles in its title band.
QByteArray manyObjects(std::size_t count) {
    // Every rect has no attributes. The version attribute is given because a report without one is
    // rejected.
    QByteArray xml = "<report version=\"1\"><band kind=\"title\">";
    for (std::size_t i = 0; i < count; ++i)
        xml += "<rect/>";
    return xml + "</band></report>";
}

} // namespace

TEST(ReportTemplate, DamagedTemplatesGiveAMessageWithTheirPlaceAndAnEmptyReport) {
    const QByteArray good = writeTemplate(everyKindOfObject());
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* expected; // part of the message
    };
    // XML syntax faults give a message naming a line. Bad values name the attribute or the kind of
    // value. Size limits reject objects and fonts that no page could hold.
    const Case cases[] = {
        {"empty file", "", "line"},
        {"cut short", good.left(good.size() / 2), "line"},
        {"not XML", "\x89PNG\r\n\x1a\n binary", "line 1"},
        {"another XML file", "<?xml version=\"1.0\"?><html/>", "not a report template"},
        {"no version", "<report><page/></report>", "version"},
        {"bad number", "<report version=\"1\"><band kind=\"detail\" height=\"ten\"/></report>",
         "height=\"ten\""},
        {"bad colour", "<report version=\"1\"><band kind=\"title\"><rect color=\"#zz\"/></band></report>",
         "colour"},
        {"bad alignment",
         "<report version=\"1\"><band kind=\"title\"><text align=\"middle\"/></band></report>", "align"},
        {"negative band", "<report version=\"1\"><band kind=\"title\" height=\"-1\"/></report>", "negative"},
        {"two detail bands", "<report version=\"1\"><band kind=\"detail\"/><band kind=\"detail\"/></report>",
         "second detail"},
        {"margins fill the page",
         "<report version=\"1\"><page width=\"100\" left=\"50\" right=\"50\"/></report>", "no room"},
        {"broken image",
         "<report version=\"1\"><band kind=\"title\"><picture "
         "name=\"p\"><image>!!</image></picture></band></report>",
         "image"},
        {"zero font",
         "<report version=\"1\"><band kind=\"title\"><text><font size=\"0\"/></text></band></report>",
         "font"},
        {"garbage after the end", good + "<extra", "line"},
        {"object beyond any page",
         "<report version=\"1\"><band kind=\"title\"><rect name=\"r\" width=\"1e12\"/></band></report>",
         "larger than any page"},
        {"font beyond any page",
         "<report version=\"1\"><band kind=\"title\"><text><font size=\"1e9\"/></text></band></report>",
         "font"},
        {"too many objects", manyObjects(kMostTemplateObjects + 1), "more than 5000 objects"},
    };
    for (const Case& c : cases) {
        const TemplateLoad load = readTemplate(c.bytes);
        EXPECT_FALSE(load.ok()) << c.what;
        EXPECT_TRUE(load.error.contains(c.expected)) << c.what << ": " << load.error.toStdString();
        // Every case must fail and leave the report empty, so a caller never gets part of a
        // damaged template.
        EXPECT_TRUE(load.report.empty()) << c.what;
    }
}

TEST(ReportTemplate, AsManyObjectsAsTheBoundAreRead) {
    // Exactly kMostTemplateObjects objects still load. One more fails with the message that names
    // 5000.
    const TemplateLoad load = readTemplate(manyObjects(kMostTemplateObjects));
    ASSERT_TRUE(load.ok()) << load.error.toStdString();
    EXPECT_EQ(load.report.band(BandKind::Title)->objects.size(), kMostTemplateObjects);
}

TEST(ReportTemplate, LaterVersionsAndUnknownElementsAreReadForWhatTheyHold) {
    const QByteArray later = R"(<?xml version="1.0"?>
<report version="7" author="someone">
 <stylesheet><whatever/></stylesheet>
 <band kind="watermark" height="5"><text/></band>
 <band kind="detail" height="5" repeat="2">
  <barcode name="b"/>
  <text name="t" x="1" y="2" width="3" height="4" rotation="90"><font size="8"/><content>[cstm]</content><shadow/></text>
 </band>
</report>)";
    // Version 7 is accepted. The unknown watermark band is dropped along with its text. Unknown
    // elements (stylesheet, barcode, shadow) and attributes (author, repeat, rotation) are
    // skipped, which leaves one band holding the one text object.
    const TemplateLoad load = readTemplate(later);
    ASSERT_TRUE(load.ok()) << load.error.toStdString();
    ASSERT_EQ(load.report.bands.size(), 1u);
    ASSERT_EQ(load.report.bands[0].objects.size(), 1u);
    const ReportObject& t = load.report.bands[0].objects[0];
    EXPECT_EQ(t.text, "[cstm]");
    EXPECT_EQ(t.font.size, 8);
    EXPECT_EQ(t.rect, QRectF(1, 2, 3, 4));
}

// A save that fails says why in the system's words and leaves the old template as it was.
TEST(ReportTemplate, AFailedSaveNamesTheSystemsReasonAndKeepsTheOldFile) {
    TempDir dir;
    const QString path = QString::fromStdString((dir / "print.rmf").string());
    dir.writeFile("print.rmf", "the template before");
    const struct {
        const char* fault;
        int error;
    } cases[] = {{"full disk", EFBIG}, {"read-only folder", EACCES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        QString error;
        if (c.error == EFBIG) {
            suite::testing::ScopedFileSizeLimit full(16);
            error = writeTemplateFile(everyKindOfObject(), path);
        } else {
            suite::testing::ScopedReadOnlyFolder readOnly(dir.path());
            error = writeTemplateFile(everyKindOfObject(), path);
        }
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(c.error)))) << error.toStdString();
        EXPECT_EQ(dir.readFile("print.rmf"), "the template before");
        // A single entry in the folder shows that the failed save left no temporary file beside
        // the template.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
            << "no temporary left";
    }
}

TEST(ReportTemplate, DefaultTemplateIsInstalledOnlyWhereThereIsNone) {
    const TemplateLoad builtIn = readTemplate(defaultTemplateBytes());
    ASSERT_TRUE(builtIn.ok()) << builtIn.error.toStdString();
    const ReportBand* title = builtIn.report.band(BandKind::Title);
    ASSERT_TRUE(title);
    EXPECT_TRUE(std::any_of(title->objects.begin(), title->objects.end(), [](const ReportObject& o) {
        return o.kind == ObjectKind::Picture && o.name == "chart";
    }));
    ASSERT_TRUE(builtIn.report.band(BandKind::Detail));

    TempDir dir;
    const QString path = QString::fromStdString((dir / "print.rmf").string());
    // installDefaultTemplate returns true both when it writes the built-in bytes to a missing file
    // and when it leaves an existing file untouched.
    EXPECT_TRUE(installDefaultTemplate(path));
    EXPECT_EQ(dir.readFile("print.rmf"), defaultTemplateBytes().toStdString());
    dir.writeFile("print.rmf", "the user's own");
    EXPECT_TRUE(installDefaultTemplate(path));
    EXPECT_EQ(dir.readFile("print.rmf"), "the user's own");
}
