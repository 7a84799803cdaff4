// Excel 97-2003 workbook (BIFF8) inside a compound file. The README of this folder describes the records
// written and why each is there.
#include "compound_file.h"
#include "export_progress.h"
#include "fenmark/export/export_formats.h"
#include "little_endian.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QHash>

namespace fenmark {
namespace {

enum Record : unsigned {
    Bof = 0x0809,
    Eof = 0x000A,
    Codepage = 0x0042,
    Window1 = 0x003D,
    Font = 0x0031,
    Xf = 0x00E0,
    Format = 0x041E,
    Style = 0x0293,
    BoundSheet = 0x0085,
    Sst = 0x00FC,
    Continue = 0x003C,
    ExtSst = 0x00FF,
    Dimensions = 0x0200,
    Window2 = 0x023E,
    ColInfo = 0x007D,
    LabelSst = 0x00FD,
    Number = 0x0203,
};

constexpr qsizetype kMaxRecordData = 8224;
constexpr int kMaxSheetRows = 65536; // rows 0..65535 of a BIFF8 sheet
constexpr int kMaxColumns = 256;
constexpr unsigned kCellXf = 15;      // the first XF after the 15 style XFs
constexpr unsigned kTitleXf = 16;     // cell XF with the bold font
constexpr unsigned kDateXf = 17;      // cell XF with the date format
constexpr unsigned kDateFormat = 164; // the first number format index a workbook defines itself
constexpr unsigned kBoldFont = 5;     // font index 4 does not exist in BIFF, so the fifth record is index 5

void putRecord(QByteArray& out, unsigned type, const QByteArray& data) {
    Q_ASSERT(data.size() <= kMaxRecordData);
    le::put16(out, type);
    le::put16(out, unsigned(data.size()));
    out.append(data);
}

// A string with a one-byte length, stored as UTF-16 (sheet and font names).
void putShortString(QByteArray& out, const QString& s) {
    le::put8(out, unsigned(s.size()));
    le::put8(out, 0x01);
    for (QChar c : s)
        le::put16(out, c.unicode());
}

QByteArray bof(unsigned kind) {
    QByteArray d;
    le::put16(d, 0x0600); // BIFF8
    le::put16(d, kind);
    le::put16(d, 0x0DBB); // build
    le::put16(d, 0x07CC); // year
    le::put32(d, 0);      // file history
    le::put32(d, 0x06);   // lowest version that can read the file
    return d;
}

QByteArray font(bool bold) {
    QByteArray d;
    le::put16(d, 200); // 10 points in twentieths
    le::put16(d, 0);
    le::put16(d, 0x7FFF); // automatic colour
    le::put16(d, bold ? 700 : 400);
    le::put16(d, 0); // no super- or subscript
    le::put8(d, 0);  // no underline
    le::put8(d, 0);  // family
    le::put8(d, 0);  // character set
    le::put8(d, 0);
    putShortString(d, "Arial");
    return d;
}

QByteArray xf(unsigned fontIndex, bool style, unsigned numberFormat = 0) {
    QByteArray d;
    le::put16(d, fontIndex);
    le::put16(d, numberFormat);            // 0: General
    le::put16(d, style ? 0xFFF5 : 0x0001); // locked; a style XF has no parent (0xFFF)
    le::put8(d, 0x20);                     // general horizontal, bottom vertical alignment
    le::put8(d, 0);                        // rotation
    le::put8(d, 0);                        // indent
    // Which attributes a cell XF sets itself; the number format only where it is not General.
    le::put8(d, style ? 0x00 : (numberFormat ? 0xFC : 0xF8));
    le::put32(d, 0);              // no borders
    le::put32(d, 0);              // no pattern
    le::put16(d, 64 | (65 << 7)); // system foreground and background colours
    return d;
}

// The shared string table, split over CONTINUE records as BIFF8 requires, with the bucket positions
// the EXTSST record indexes. A string's header is never split; its characters may be, and each
// continuation then starts again with the option byte.
struct SharedStrings {
    std::vector<QString> strings;
    QHash<QString, std::uint32_t> index;
    std::uint32_t references = 0;

    std::uint32_t add(const QString& s) {
        ++references;
        const auto found = index.constFind(s);
        if (found != index.constEnd())
            return *found;
        const auto next = std::uint32_t(strings.size());
        index.insert(s, next);
        strings.push_back(s);
        return next;
    }

    // Appends SST, its CONTINUE records and EXTSST to the stream `out`.
    void write(QByteArray& out) const {
        const std::uint32_t perBucket = std::max<std::uint32_t>(8, std::uint32_t(strings.size() / 128 + 1));
        struct Bucket {
            std::uint32_t streamPos;
            unsigned recordOffset;
        };
        std::vector<Bucket> buckets;

        std::vector<QByteArray> parts(1);
        le::put32(parts[0], references);
        le::put32(parts[0], std::uint32_t(strings.size()));
        std::vector<qsizetype> partStart{out.size()};
        auto room = [&] { return kMaxRecordData - parts.back().size(); };
        auto newPart = [&] {
            partStart.push_back(partStart.back() + 4 + parts.back().size());
            parts.emplace_back();
        };

        for (std::size_t i = 0; i < strings.size(); ++i) {
            const QString& s = strings[i];
            if (room() < 3 + (s.isEmpty() ? 0 : 2))
                newPart();
            if (i % perBucket == 0)
                buckets.push_back({std::uint32_t(partStart.back() + 4 + parts.back().size()),
                                   unsigned(4 + parts.back().size())});
            le::put16(parts.back(), unsigned(s.size()));
            le::put8(parts.back(), 0x01); // UTF-16 characters
            qsizetype done = 0;
            while (done < s.size()) {
                if (room() < 2) {
                    newPart();
                    le::put8(parts.back(), 0x01);
                }
                const qsizetype n = std::min<qsizetype>(s.size() - done, room() / 2);
                for (qsizetype k = 0; k < n; ++k)
                    le::put16(parts.back(), s[done + k].unicode());
                done += n;
            }
        }
        for (std::size_t p = 0; p < parts.size(); ++p)
            putRecord(out, p == 0 ? Sst : Continue, parts[p]);

        QByteArray ext;
        le::put16(ext, perBucket);
        for (const Bucket& b : buckets) {
            le::put32(ext, b.streamPos);
            le::put16(ext, b.recordOffset);
            le::put16(ext, 0);
        }
        putRecord(out, ExtSst, ext);
    }
};

QString sheetNameFrom(QString name, int part) {
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar& c : name)
        if (forbidden.contains(c) || c.unicode() < 0x20)
            c = u'_';
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Sheet");
    const QString suffix = part > 0 ? QStringLiteral(" (%1)").arg(part + 1) : QString();
    return name.left(31 - suffix.size()) + suffix;
}

QByteArray sheetStream(const ExportTable& table, std::size_t firstRow, std::size_t rowCount, int columns,
                       bool first, SharedStrings& sst, const RowTicker& tick) {
    QByteArray out;
    putRecord(out, Bof, bof(0x0010));

    QByteArray dim;
    le::put32(dim, 0);
    le::put32(dim, std::uint32_t(rowCount + 1)); // one past the last row: the titles plus the rows
    le::put16(dim, 0);
    le::put16(dim, unsigned(columns));
    le::put16(dim, 0);
    putRecord(out, Dimensions, dim);

    for (int c = 0; c < columns && c < int(table.widths.size()); ++c) {
        // Column width in 1/256 of a digit's width; a digit of the default font is about 7 pixels.
        const unsigned width =
            unsigned(std::clamp((table.widths[std::size_t(c)] + 6) * 256 / 7, 256, 255 * 256));
        QByteArray info;
        le::put16(info, unsigned(c));
        le::put16(info, unsigned(c));
        le::put16(info, width);
        le::put16(info, kCellXf);
        le::put16(info, 0);
        le::put16(info, 0);
        putRecord(out, ColInfo, info);
    }

    auto label = [&](unsigned row, unsigned column, unsigned xfIndex, const QString& text) {
        QByteArray d;
        le::put16(d, row);
        le::put16(d, column);
        le::put16(d, xfIndex);
        le::put32(d, sst.add(text));
        putRecord(out, LabelSst, d);
    };
    for (int c = 0; c < columns; ++c)
        label(0, unsigned(c), kTitleXf, table.titles[std::size_t(c)]);
    for (std::size_t r = 0; r < rowCount; ++r) {
        tick(firstRow + r);
        const auto& row = table.rows[firstRow + r];
        const auto sheetRow = unsigned(r + 1);
        for (int c = 0; c < columns && c < int(row.size()); ++c) {
            const ExportCell& cell = row[std::size_t(c)];
            if (cell.number && std::isfinite(*cell.number)) {
                QByteArray d;
                le::put16(d, sheetRow);
                le::put16(d, unsigned(c));
                le::put16(d, cell.date ? kDateXf : kCellXf);
                le::putDouble(d, *cell.number);
                putRecord(out, Number, d);
            } else if (!cell.text.isEmpty()) {
                label(sheetRow, unsigned(c), kCellXf, cell.text);
            }
        }
    }

    QByteArray w2;
    le::put16(w2, first ? 0x06B6 : 0x00B6); // grid lines, headers, zeros, outline; the first sheet selected
    le::put16(w2, 0);                       // top row
    le::put16(w2, 0);                       // left column
    le::put32(w2, 64);                      // grid line colour: automatic
    le::put16(w2, 0);
    le::put16(w2, 0);
    le::put32(w2, 0);
    putRecord(out, Window2, w2);
    putRecord(out, Eof, {});
    return out;
}

} // namespace

QByteArray xlsBytes(const ExportTable& table, const QString& sheetName, const ExportProgress& progress) {
    const RowTicker tick(progress, table.rows.size());
    const int columns = std::min<int>(int(table.titles.size()), kMaxColumns);
    // A BIFF8 sheet holds 65536 rows; longer tables go on on further sheets under the same titles.
    constexpr std::size_t kRowsPerSheet = kMaxSheetRows - 1;
    const std::size_t sheetCount =
        std::max<std::size_t>(1, (table.rows.size() + kRowsPerSheet - 1) / kRowsPerSheet);

    SharedStrings sst;
    std::vector<QByteArray> sheets;
    for (std::size_t s = 0; s < sheetCount; ++s) {
        const std::size_t first = s * kRowsPerSheet;
        const std::size_t count =
            std::min(kRowsPerSheet, table.rows.size() - std::min(first, table.rows.size()));
        sheets.push_back(sheetStream(table, first, count, columns, s == 0, sst, tick));
    }

    QByteArray out;
    putRecord(out, Bof, bof(0x0005));
    QByteArray codepage;
    le::put16(codepage, 1200); // strings are UTF-16
    putRecord(out, Codepage, codepage);
    QByteArray w1;
    for (unsigned v : {0u, 0u, 0x4000u, 0x2000u, 0x0038u, 0u, 0u, 1u, 0x0258u})
        le::put16(w1, v);
    putRecord(out, Window1, w1);
    for (int i = 0; i < 4; ++i)
        putRecord(out, Font, font(false));
    putRecord(out, Font, font(true));
    QByteArray dateFormat;
    const QString datePattern = QStringLiteral("yyyy\\-mm\\-dd\\ hh:mm:ss");
    le::put16(dateFormat, kDateFormat);
    le::put16(dateFormat, unsigned(datePattern.size()));
    le::put8(dateFormat, 0x01); // UTF-16 characters
    for (QChar c : datePattern)
        le::put16(dateFormat, c.unicode());
    putRecord(out, Format, dateFormat);
    for (int i = 0; i < 15; ++i)
        putRecord(out, Xf, xf(0, true));
    putRecord(out, Xf, xf(0, false));
    putRecord(out, Xf, xf(kBoldFont, false));
    putRecord(out, Xf, xf(0, false, kDateFormat));
    QByteArray style;
    le::put16(style, 0x8000); // built-in style on XF 0
    le::put8(style, 0);       // Normal
    le::put8(style, 0xFF);
    putRecord(out, Style, style);

    std::vector<qsizetype> sheetPositionAt;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        QByteArray d;
        le::put32(d, 0); // stream position of the sheet's BOF, set below
        le::put8(d, 0);  // visible
        le::put8(d, 0);  // worksheet
        putShortString(d, sheetNameFrom(sheetName, int(s)));
        sheetPositionAt.push_back(out.size() + 4);
        putRecord(out, BoundSheet, d);
    }
    sst.write(out);
    putRecord(out, Eof, {});

    for (std::size_t s = 0; s < sheets.size(); ++s) {
        le::set32(out, sheetPositionAt[s], std::uint32_t(out.size()));
        out.append(sheets[s]);
    }
    return compoundFile(QStringLiteral("Workbook"), std::move(out));
}

} // namespace fenmark
