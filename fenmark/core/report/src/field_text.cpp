/*
 * Splits a report text object's text into pieces once and expands them per record into display
 * text. parseFieldText resolves each bracketed name against the ReportData columns at parse time,
 * so expandText only looks up values by column index. Field values go through formatValue, which
 * chooses a number pattern, the curve text form or a date pattern by the value's type.
 * formatNumber reads the pattern itself and writes the digits with the current locale's
 * separators.
 */
#include "fenmark/report/field_text.h"

#include "fenmark/curve_text.h"

#include <cmath>

#include <QLocale>

namespace fenmark {
namespace {

// A format counts as numeric when it holds a digit placeholder; date patterns use neither
// character, so one format string can serve both kinds of value.
bool isNumberPattern(const QString& f) {
    return f.contains(u'0') || f.contains(u'#');
}

const QString kDefaultDate = QStringLiteral("yyyy-MM-dd hh:mm:ss");

} // namespace

// Collects literal characters until a "[" opens a reference, and resolves references to column
// indexes here. A name this data does not know adds no piece at all, so it prints nothing. A "]"
// without a "[" stays literal.
std::vector<TextPiece> parseFieldText(const QString& text, const ReportData& data) {
    std::vector<TextPiece> pieces;
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty())
            pieces.push_back({TextPiece::Literal, literal, -1});
        literal.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'[') {
            literal += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'[') {
            literal += u'[';
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(u']', i + 1);
        if (close < 0) { // an unmatched "[" is text
            literal += text.mid(i);
            break;
        }
        // Spaces inside the brackets are ignored, so "[ PAGE ]" is the page number; the loop
        // resumes after the "]".
        const QString name = text.mid(i + 1, close - i - 1).trimmed();
        i = close;
        flush();
        static const std::pair<const char*, TextPiece::Kind> own[] = {
            {"PAGE", TextPiece::Page},      {"PAGES", TextPiece::Pages}, {"DATE", TextPiece::Date},
            {"TIME", TextPiece::Time},      {"LINE", TextPiece::Line},   {"COUNT", TextPiece::Count},
            {"SAMPLES", TextPiece::Samples}};
        // The report's own words win over column names and match in any letter case.
        bool found = false;
        for (const auto& [word, kind] : own)
            if (name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
                pieces.push_back({kind, {}, -1});
                found = true;
            }
        if (!found)
            if (const auto column = data.column(name))
                pieces.push_back({TextPiece::Field, {}, *column});
    }
    flush();
    return pieces;
}

bool hasPageNumbers(const std::vector<TextPiece>& pieces) {
    for (const TextPiece& p : pieces)
        if (p.kind == TextPiece::Page || p.kind == TextPiece::Pages)
            return true;
    return false;
}

// Only field values use `format`; date and time always print in fixed forms. Without data or a
// record (record -1), fields, [LINE] and [SAMPLES] print nothing, while [PAGE] and [PAGES] print
// the context's numbers as they are.
QString expandText(const std::vector<TextPiece>& pieces, const QString& format, const TextContext& c) {
    QString out;
    for (const TextPiece& p : pieces) {
        switch (p.kind) {
        case TextPiece::Literal:
            out += p.literal;
            break;
        case TextPiece::Field:
            if (c.data && c.record >= 0)
                out += formatValue(c.data->value(c.record, p.column), format);
            break;
        case TextPiece::Page:
            out += QString::number(c.page);
            break;
        case TextPiece::Pages:
            out += QString::number(c.pages);
            break;
        case TextPiece::Date:
            out += c.printed.toString(QStringLiteral("yyyy-MM-dd"));
            break;
        case TextPiece::Time:
            out += c.printed.toString(QStringLiteral("hh:mm:ss"));
            break;
        case TextPiece::Line:
            // Records count from 0 here and from 1 on the page: record 4 prints "5".
            if (c.record >= 0)
                out += QString::number(c.record + 1);
            break;
        case TextPiece::Count:
            if (c.data)
                out += QString::number(c.data->count());
            break;
        case TextPiece::Samples:
            if (c.data && c.record >= 0)
                out += QString::number(c.data->sampleCount(c.record));
            break;
        }
    }
    return out;
}

// Doubles and ints take a number pattern when the format has one; otherwise doubles use the curve
// text form with the locale's decimal point, and ints use plain digits. A date uses the format
// only when it is a non-empty, non-number pattern. Strings and null values fall through to
// toString, so a null column prints empty.
QString formatValue(const QVariant& value, const QString& format) {
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double v = value.toDouble();
        if (isNumberPattern(format))
            return formatNumber(v, format);
        return QString::fromStdString(curveNumber(v, QLocale().decimalPoint().at(0).toLatin1()));
    }
    case QMetaType::Int:
        return isNumberPattern(format) ? formatNumber(value.toInt(), format) : QString::number(value.toInt());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(!format.isEmpty() && !isNumberPattern(format) ? format
                                                                                         : kDefaultDate);
    default:
        return value.toString();
    }
}

// The pattern's "," and "." only mark grouping and the decimal place; the output uses the locale's
// separators. For example, "#,##0.0#" with 12345.6 allows one to two fraction digits, so
// "12345.60" is trimmed to "12345.6" and then grouped to "12,345.6" in an English locale.
QString formatNumber(double value, const QString& pattern) {
    // Split the pattern into literal prefix, number part and literal suffix.
    auto isPatternChar = [](QChar c) { return c == u'0' || c == u'#' || c == u',' || c == u'.'; };
    // The number part starts at the first "0" or "#" and runs while pattern characters follow; the
    // text before it is the prefix and the text after it the suffix, so "0.000 N" has the suffix "
    // N".
    qsizetype first = 0;
    while (first < pattern.size() && !(pattern[first] == u'0' || pattern[first] == u'#'))
        ++first;
    qsizetype last = first;
    while (last < pattern.size() && isPatternChar(pattern[last]))
        ++last;
    const QString prefix = pattern.left(first), suffix = pattern.mid(last);
    const QString number = pattern.mid(first, last - first);
    const qsizetype point = number.indexOf(u'.');
    const QString integerPart = point < 0 ? number : number.left(point);
    const QString fractionPart = point < 0 ? QString() : number.mid(point + 1);
    const bool grouping = integerPart.contains(u',');
    const int minInteger = int(integerPart.count(u'0'));
    const int minFraction = int(fractionPart.count(u'0'));
    const int maxFraction = int(fractionPart.count(u'0') + fractionPart.count(u'#'));

    if (!std::isfinite(value))
        return prefix + QString::number(value) + suffix;
    QString digits = QString::number(std::fabs(value), 'f', maxFraction);
    bool negative = value < 0;
    // A digit string of only zeros and a point means the value rounded to zero: -0.0004 with
    // "0.000" prints "0.000" with no sign.
    if (negative && digits.count(u'0') + (digits.contains(u'.') ? 1 : 0) == digits.size())
        negative = false; // rounded to zero: no "-0"
    qsizetype dot = digits.indexOf(u'.');
    QString whole = dot < 0 ? digits : digits.left(dot);
    QString fraction = dot < 0 ? QString() : digits.mid(dot + 1);
    // Trailing zeros beyond the required ones are dropped, so 2.5 with "0.00#" prints "2.50".
    while (fraction.size() > minFraction && fraction.endsWith(u'0'))
        fraction.chop(1);
    // With no required integer digit, a lone zero is dropped: 0.5 with "#.00" prints ".50".
    if (whole == u"0" && minInteger == 0 && !fraction.isEmpty())
        whole.clear();
    while (whole.size() < minInteger)
        whole.prepend(u'0');
    const QLocale locale;
    if (grouping)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, locale.groupSeparator());
    QString out = whole;
    if (!fraction.isEmpty())
        out += locale.decimalPoint() + fraction;
    if (out.isEmpty())
        out = QStringLiteral("0");
    return prefix + (negative ? QStringLiteral("-") : QString()) + out + suffix;
}

} // namespace fenmark
