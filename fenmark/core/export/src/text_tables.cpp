// The text forms of an exported grid: CSV, tab-separated text, an HTML table and an RTF table. Each
// writes the cells' text as the grid shows it, titles first.
#include "export_progress.h"
#include "fenmark/export/export_formats.h"

#include <QStringBuilder>

namespace fenmark {
namespace {

template <class CellFn>
QString joinRows(const ExportTable& table, const QString& separator, CellFn&& cell,
                 const ExportProgress& progress) {
    const RowTicker tick(progress, table.rows.size());
    std::size_t done = 0;
    QString out;
    auto line = [&](auto&& textAt, std::size_t count) {
        for (std::size_t c = 0; c < count; ++c) {
            if (c)
                out += separator;
            out += cell(textAt(c));
        }
        out += QStringLiteral("\r\n");
    };
    const std::size_t columns = table.titles.size();
    line([&](std::size_t c) -> const QString& { return table.titles[c]; }, columns);
    static const QString empty;
    for (const auto& row : table.rows) {
        tick(done++);
        line([&](std::size_t c) -> const QString& { return c < row.size() ? row[c].text : empty; }, columns);
    }
    return out;
}

QString csvField(const QString& s) {
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\r') && !s.contains(u'\n'))
        return s;
    QString quoted = s;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// A tab or line break inside a cell would split it; it becomes a space.
QString textField(QString s) {
    for (QChar& c : s)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return s;
}

QString rtfText(const QString& s) {
    QString out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}')
            out += u'\\' + QString(c);
        else if (u == u'\n')
            out += QStringLiteral("\\line ");
        else if (u == u'\r')
            continue;
        else if (u == u'\t')
            out += QStringLiteral("\\tab ");
        else if (u < 0x80)
            out += c;
        else // \u takes a signed 16-bit number and a fallback character; its own group keeps readers
             // that mishandle the rest of the word after it right
            out += QStringLiteral("{\\u%1?}").arg(int(std::int16_t(u)));
    }
    return out;
}

} // namespace

QByteArray csvBytes(const ExportTable& table, const ExportProgress& progress) {
    // The byte-order mark tells spreadsheet programs the file is UTF-8; without it they take the
    // system's code page and garble every Chinese name.
    return QByteArray("\xEF\xBB\xBF") + joinRows(table, QStringLiteral(","), csvField, progress).toUtf8();
}

QByteArray textBytes(const ExportTable& table, const ExportProgress& progress) {
    return joinRows(table, QStringLiteral("\t"), textField, progress).toUtf8();
}

QByteArray htmlBytes(const ExportTable& table, const QString& title, const ExportProgress& progress) {
    const RowTicker tick(progress, table.rows.size());
    std::size_t done = 0;
    QString out =
        QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>") %
        title.toHtmlEscaped() %
        QStringLiteral(
            "</title>\r\n</head>\r\n<body>\r\n<table border=\"1\" cellspacing=\"0\">\r\n<thead>\r\n<tr>");
    for (const QString& t : table.titles)
        out += QStringLiteral("<th>") % t.toHtmlEscaped() % QStringLiteral("</th>");
    out += QStringLiteral("</tr>\r\n</thead>\r\n<tbody>\r\n");
    for (const auto& row : table.rows) {
        tick(done++);
        out += QStringLiteral("<tr>");
        for (std::size_t c = 0; c < table.titles.size(); ++c) {
            const QString text = c < row.size() ? row[c].text : QString();
            const bool number = c < row.size() && row[c].number.has_value();
            out += (number ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) %
                   text.toHtmlEscaped() % QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\r\n");
    }
    out += QStringLiteral("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n");
    return out.toUtf8();
}

// Each cell's text sits in a group of its own: readers then see where the cell's text starts even when
// it starts with an escaped or non-ASCII character.
QByteArray rtfBytes(const ExportTable& table, const ExportProgress& progress) {
    const RowTicker tick(progress, table.rows.size());
    std::size_t done = 0;
    // Cell right edges in twips (1/1440 inch); a grid pixel is taken as 1/96 inch.
    QString edges;
    int right = 0;
    for (std::size_t c = 0; c < table.titles.size(); ++c) {
        const int pixels = c < table.widths.size() && table.widths[c] > 0 ? table.widths[c] : 80;
        right += pixels * 15;
        edges += QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1")
                     .arg(right);
    }
    const QString rowStart = QStringLiteral("\\trowd\\trgaph60") + edges + QStringLiteral("\r\n");

    QString out =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                       "\\f0\\fs20\r\n");
    out += rowStart;
    for (const QString& t : table.titles)
        out += QStringLiteral("\\pard\\intbl{\\f0\\b ") % rtfText(t) % QStringLiteral("}\\cell\r\n");
    out += QStringLiteral("\\row\r\n");
    for (const auto& row : table.rows) {
        tick(done++);
        out += rowStart;
        for (std::size_t c = 0; c < table.titles.size(); ++c) {
            const bool number = c < row.size() && row[c].number.has_value();
            out +=
                (number ? QStringLiteral("\\pard\\intbl\\qr{\\f0 ") : QStringLiteral("\\pard\\intbl{\\f0 ")) %
                rtfText(c < row.size() ? row[c].text : QString()) % QStringLiteral("}\\cell\r\n");
        }
        out += QStringLiteral("\\row\r\n");
    }
    out += QStringLiteral("\\pard\\par\r\n}\r\n");
    return out.toLatin1(); // every character above 0x7F was written as \u
}

} // namespace fenmark
