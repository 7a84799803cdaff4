// The print.rmf file: XML, described in report/README.md.
#include "fenmark/report/template_file.h"

#include "fenmark/export/whole_file.h"

#include <cmath>
#include <optional>

#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace fenmark {
namespace {

// The name of the root element, checked on read and written on save.
const QString kRoot = QStringLiteral("report");

QString number(double v) {
    // Writes the shortest form that reads back as the same double, so values survive a save and
    // reload.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
QString boolean(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
QString colour(const QColor& c) {
    // Opaque colours are written as #RRGGBB, translucent ones as #AARRGGBB.
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// A name's index in each table is the enum value: choice returns Enum(i) and the writer indexes by
// int(enum), so the order must follow the enums.
const char* const kHAligns[] = {"left", "center", "right"};
const char* const kVAligns[] = {"top", "middle", "bottom"};
const char* const kObjectElements[] = {"text", "picture", "line", "rect"};

// XML 1.0 cannot carry control characters other than TAB and line breaks.
QString xmlSafe(QString s) {
    // Carriage returns are removed as well, since only tab and newline are kept below 0x20.
    s.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n'; });
    return s;
}

// Reads one element's attributes and reports the first bad one.
class Attributes {
public:
    // error is shared by every read on this element, and only its first failure is recorded.
    Attributes(const QXmlStreamReader& xml, QString& error) : attrs_(xml.attributes()), error_(error) {}

    double number(const QString& name, double fallback) {
        // A missing attribute quietly gives the fallback; text that is not a finite number records
        // an error and also gives the fallback.
        if (!attrs_.hasAttribute(name))
            return fallback;
        bool ok = false;
        const double v = attrs_.value(name).toDouble(&ok);
        if (!ok || !std::isfinite(v)) {
            fail(QStringLiteral("%1=\"%2\" is not a number").arg(name, attrs_.value(name)));
            return fallback;
        }
        return v;
    }
    bool flag(const QString& name, bool fallback) {
        if (!attrs_.hasAttribute(name))
            return fallback;
        const auto v = attrs_.value(name);
        // Only the exact lowercase words true and false are accepted.
        if (v == u"true")
            return true;
        if (v == u"false")
            return false;
        fail(QStringLiteral("%1=\"%2\" is neither true nor false").arg(name, v));
        return fallback;
    }
    QString text(const QString& name, const QString& fallback = {}) {
        return attrs_.hasAttribute(name) ? attrs_.value(name).toString() : fallback;
    }
    QColor color(const QString& name, const QColor& fallback) {
        if (!attrs_.hasAttribute(name))
            return fallback;
        // Any string QColor accepts is allowed, such as #ff0000 or a colour name.
        const QColor c(attrs_.value(name).toString());
        if (!c.isValid())
            fail(QStringLiteral("%1=\"%2\" is not a colour").arg(name, attrs_.value(name)));
        return c.isValid() ? c : fallback;
    }
    template <class Enum, std::size_t N>
    Enum choice(const QString& name, const char* const (&names)[N], Enum fallback) {
        if (!attrs_.hasAttribute(name))
            return fallback;
        for (std::size_t i = 0; i < N; ++i)
            if (attrs_.value(name) == QLatin1String(names[i]))
                return Enum(i);
        fail(QStringLiteral("%1=\"%2\" is not known").arg(name, attrs_.value(name)));
        return fallback;
    }

private:
    void fail(const QString& message) {
        if (error_.isEmpty())
            error_ = message;
    }
    QXmlStreamAttributes attrs_;
    QString& error_;
};

// Parses a template from bytes. The first error, prefixed with its position, goes into error_, and
// every loop stops once it is set.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : xml_(bytes) {}

    TemplateLoad read() {
        TemplateLoad result;
        // Fails when not even one start element can be read, because of an XML error or empty
        // input.
        if (!xml_.readNextStartElement()) {
            result.error = where(xml_.hasError() ? xml_.errorString() : QStringLiteral("the file is empty"));
            return result;
        }
        if (xml_.name() != kRoot) {
            result.error =
                where(QStringLiteral("this is not a report template (it starts with <%1>)").arg(xml_.name()));
            return result;
        }
        bool versionOk = false;
        const int version = xml_.attributes().value(QStringLiteral("version")).toInt(&versionOk);
        // Any integer version of 1 or more is accepted; elements and band kinds not recognised are
        // skipped below.
        if (!versionOk || version < 1) {
            result.error = where(QStringLiteral("the template has no valid version"));
            return result;
        }
        ReportTemplate report;
        while (error_.isEmpty() && xml_.readNextStartElement()) {
            if (xml_.name() == u"page")
                readPage(report.page);
            else if (xml_.name() == u"band")
                readBand(report);
            else
                xml_.skipCurrentElement(); // a later version's element
        }
        // A well-formedness error from the reader is reported only when no earlier error exists.
        if (error_.isEmpty() && xml_.hasError())
            error_ = where(xml_.errorString());
        if (error_.isEmpty()) {
            // Anything after the root element must still be well-formed.
            while (!xml_.atEnd())
                xml_.readNext();
            if (xml_.hasError())
                error_ = where(xml_.errorString());
        }
        if (!error_.isEmpty()) {
            result.error = error_;
            return result;
        }
        result.report = std::move(report);
        return result;
    }

private:
    QString where(const QString& message) const {
        // The position is where the reader is at the time of the call, which for attribute errors
        // is just after the start tag.
        return QStringLiteral("line %1, column %2: %3")
            .arg(xml_.lineNumber())
            .arg(xml_.columnNumber())
            .arg(message);
    }
    void check(const QString& attributeError) {
        if (!attributeError.isEmpty() && error_.isEmpty())
            error_ = where(attributeError);
    }

    void readPage(PageSetup& page) {
        QString bad;
        Attributes a(xml_, bad);
        // Each attribute defaults to the page's current value, so an omitted one keeps the
        // default.
        page.width = a.number("width", page.width);
        page.height = a.number("height", page.height);
        page.left = a.number("left", page.left);
        page.top = a.number("top", page.top);
        page.right = a.number("right", page.right);
        page.bottom = a.number("bottom", page.bottom);
        check(bad);
        if (error_.isEmpty() &&
            (page.left < 0 || page.top < 0 || page.right < 0 || page.bottom < 0 ||
             page.width - page.left - page.right <= 0 || page.height - page.top - page.bottom <= 0))
            error_ = where(QStringLiteral("the page leaves no room inside its margins"));
        // Consumes any child elements and the end tag.
        xml_.skipCurrentElement();
    }

    void readBand(ReportTemplate& report) {
        QString bad;
        Attributes a(xml_, bad);
        const QString kindName = a.text("kind");
        std::optional<BandKind> kind;
        for (BandKind k : kAllBandKinds)
            if (bandKindName(k) == kindName)
                kind = k;
        if (!kind) { // a band kind of a later version
            xml_.skipCurrentElement();
            return;
        }
        // A duplicate band stops reading with an error instead of merging or replacing the first.
        if (report.band(*kind)) {
            error_ = where(QStringLiteral("a second %1 band").arg(kindName));
            return;
        }
        // ensureBand keeps the bands ordered by kind whatever order the file lists them in.
        ReportBand& band = report.ensureBand(*kind);
        band.height = a.number("height", band.height);
        check(bad);
        if (error_.isEmpty() && band.height < 0)
            error_ = where(QStringLiteral("the %1 band has a negative height").arg(kindName));
        while (error_.isEmpty() && xml_.readNextStartElement()) {
            std::optional<ObjectKind> objectKind;
            // Maps the element name to an ObjectKind by its index in kObjectElements.
            for (int i = 0; i < 4; ++i)
                if (xml_.name() == QLatin1String(kObjectElements[i]))
                    objectKind = ObjectKind(i);
            if (objectKind) {
                // objects_ counts objects across all bands of the file, so the limit applies to
                // the whole template.
                if (++objects_ > kMostTemplateObjects) {
                    error_ = where(
                        QStringLiteral("the template holds more than %1 objects").arg(kMostTemplateObjects));
                    return;
                }
                band.objects.push_back(readObject(*objectKind));
            } else
                xml_.skipCurrentElement();
        }
    }

    ReportObject readObject(ObjectKind kind) {
        ReportObject o;
        o.kind = kind;
        QString bad;
        Attributes a(xml_, bad);
        o.name = a.text("name");
        // The rectangle's parts default to 0; the other attributes default to ReportObject's own
        // defaults.
        o.rect = QRectF(a.number("x", 0), a.number("y", 0), a.number("width", 0), a.number("height", 0));
        o.align = a.choice("align", kHAligns, o.align);
        o.valign = a.choice("valign", kVAligns, o.valign);
        o.wrap = a.flag("wrap", o.wrap);
        o.frame = a.flag("frame", o.frame);
        o.format = a.text("format");
        o.color = a.color("color", o.color);
        o.penWidth = a.number("pen", o.penWidth);
        // fill defaults to an invalid colour, meaning no fill, when the attribute is absent.
        o.fill = a.color("fill", QColor());
        o.keepAspect = a.flag("keep-aspect", o.keepAspect);
        check(bad);
        // Values whose magnitude exceeds kLargestTemplateMeasure, negative ones included, are
        // refused.
        const auto beyond = [](double v) { return std::fabs(v) > kLargestTemplateMeasure; };
        if (error_.isEmpty() && (beyond(o.rect.x()) || beyond(o.rect.y()) || beyond(o.rect.width()) ||
                                 beyond(o.rect.height()) || beyond(o.penWidth)))
            error_ = where(QStringLiteral("the object %1 is larger than any page").arg(o.name));
        while (error_.isEmpty() && xml_.readNextStartElement()) {
            if (xml_.name() == u"font") {
                QString fontBad;
                Attributes f(xml_, fontBad);
                o.font.family = f.text("family", o.font.family);
                o.font.size = f.number("size", o.font.size);
                o.font.bold = f.flag("bold", o.font.bold);
                o.font.italic = f.flag("italic", o.font.italic);
                o.font.underline = f.flag("underline", o.font.underline);
                check(fontBad);
                if (error_.isEmpty() && (o.font.size <= 0 || o.font.size > kLargestTemplateMeasure))
                    error_ = where(QStringLiteral("the font size must be above 0 and fit a page"));
                xml_.skipCurrentElement();
            } else if (xml_.name() == u"content") {
                // Child elements inside content are skipped and only their text is kept.
                o.text = xml_.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (xml_.name() == u"image") {
                const QString base64 = xml_.readElementText(QXmlStreamReader::SkipChildElements);
                // simplified() collapses whitespace runs into single spaces and remove() drops
                // them, so line-wrapped base64 still decodes. Any decoding error fails the whole
                // read.
                auto decoded = QByteArray::fromBase64Encoding(base64.simplified().remove(u' ').toLatin1(),
                                                              QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    error_ = where(QStringLiteral("the picture %1 holds no valid image data").arg(o.name));
                else
                    o.image = *decoded;
            } else {
                xml_.skipCurrentElement();
            }
        }
        return o;
    }

    QXmlStreamReader xml_;
    QString error_;
    std::size_t objects_ = 0;
};

// Writes the attributes every kind shares, then only those its kind uses; the ones left out read
// back as defaults.
void writeObject(QXmlStreamWriter& xml, const ReportObject& o) {
    xml.writeStartElement(QLatin1String(kObjectElements[int(o.kind)]));
    xml.writeAttribute("name", xmlSafe(o.name));
    xml.writeAttribute("x", number(o.rect.x()));
    xml.writeAttribute("y", number(o.rect.y()));
    xml.writeAttribute("width", number(o.rect.width()));
    xml.writeAttribute("height", number(o.rect.height()));
    switch (o.kind) {
    case ObjectKind::Text:
        xml.writeAttribute("align", QLatin1String(kHAligns[int(o.align)]));
        xml.writeAttribute("valign", QLatin1String(kVAligns[int(o.valign)]));
        xml.writeAttribute("wrap", boolean(o.wrap));
        xml.writeAttribute("frame", boolean(o.frame));
        xml.writeAttribute("format", xmlSafe(o.format));
        xml.writeAttribute("color", colour(o.color));
        xml.writeAttribute("pen", number(o.penWidth));
        xml.writeStartElement("font");
        xml.writeAttribute("family", xmlSafe(o.font.family));
        xml.writeAttribute("size", number(o.font.size));
        xml.writeAttribute("bold", boolean(o.font.bold));
        xml.writeAttribute("italic", boolean(o.font.italic));
        xml.writeAttribute("underline", boolean(o.font.underline));
        xml.writeEndElement();
        xml.writeTextElement("content", xmlSafe(o.text));
        break;
    case ObjectKind::Picture:
        xml.writeAttribute("keep-aspect", boolean(o.keepAspect));
        // Pictures without stored bytes get no image element.
        if (!o.image.isEmpty())
            xml.writeTextElement("image", QString::fromLatin1(o.image.toBase64()));
        break;
    case ObjectKind::Line:
        xml.writeAttribute("color", colour(o.color));
        xml.writeAttribute("pen", number(o.penWidth));
        break;
    case ObjectKind::Rect:
        xml.writeAttribute("color", colour(o.color));
        xml.writeAttribute("pen", number(o.penWidth));
        if (o.fill.isValid())
            xml.writeAttribute("fill", colour(o.fill));
        break;
    }
    xml.writeEndElement();
}

} // namespace

TemplateLoad readTemplate(const QByteArray& bytes) {
    return Reader(bytes).read();
}

TemplateLoad readTemplateFile(const QString& path) {
    QFile file(path);
    // A missing file gives a default TemplateLoad with an empty error.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    // Read in full only when it may be a template: a device or a huge file is refused before.
    if (!file.isSequential() && file.size() > kLargestTemplateFile)
        return {{},
                QStringLiteral("the file is larger than %1 MB")
                    .arg(kLargestTemplateFile / (qint64{1024} * 1024))};
    if (file.isSequential())
        return {{}, QStringLiteral("it is not a regular file")};
    return readTemplate(file.readAll());
}

QString templateErrorMessage(const QString& path, const QString& error) {
    return QStringLiteral("The report template %1 cannot be read (%2). The report is shown without it.")
        .arg(path, error);
}

// Writes the page and then every band in list order, under a root carrying kTemplateVersion,
// indented one space per level.
QByteArray writeTemplate(const ReportTemplate& report) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute("version", QString::number(kTemplateVersion));
    const PageSetup& p = report.page;
    xml.writeStartElement("page");
    xml.writeAttribute("width", number(p.width));
    xml.writeAttribute("height", number(p.height));
    xml.writeAttribute("left", number(p.left));
    xml.writeAttribute("top", number(p.top));
    xml.writeAttribute("right", number(p.right));
    xml.writeAttribute("bottom", number(p.bottom));
    xml.writeEndElement();
    for (const ReportBand& band : report.bands) {
        xml.writeStartElement("band");
        xml.writeAttribute("kind", bandKindName(band.kind));
        xml.writeAttribute("height", number(band.height));
        for (const ReportObject& o : band.objects)
            writeObject(xml, o);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QString writeTemplateFile(const ReportTemplate& report, const QString& path) {
    // The write yields an error message, empty on success.
    return writeWholeFile(path, writeTemplate(report));
}

QByteArray defaultTemplateBytes() {
    // The default template is read from the application's Qt resources; if it cannot be opened,
    // the result is empty bytes.
    QFile file(QStringLiteral(":/fenmark/report/default_print.rmf"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool installDefaultTemplate(const QString& path) {
    // An existing file is left untouched. The function fails when the default bytes are empty or
    // the write reports an error.
    if (QFile::exists(path))
        return true;
    const QByteArray bytes = defaultTemplateBytes();
    return !bytes.isEmpty() && writeWholeFile(path, bytes).isEmpty();
}

} // namespace fenmark
