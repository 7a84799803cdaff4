#pragma once

#include "fenmark/report/report_data.h"

#include <vector>

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace fenmark {

// A text object's text, split once into literal parts and references: [table.column] or [column] for
// a field of the record, and the report's own values [PAGE], [PAGES], [DATE], [TIME], [LINE] (the
// record's number, from 1), [COUNT] (the number of records) and [SAMPLES] (the number of samples of the
// record's test, also in a chart print, whose one record is the test). "[[" is a literal "[". A
// reference to a column the data does not have prints nothing.
struct TextPiece {
    enum Kind { Literal, Field, Page, Pages, Date, Time, Line, Count, Samples };
    Kind kind = Literal;
    QString literal;
    int column = -1;
};

std::vector<TextPiece> parseFieldText(const QString& text, const ReportData& data);
bool hasPageNumbers(const std::vector<TextPiece>& pieces);

// What a text object shows for one record.
struct TextContext {
    const ReportData* data = nullptr;
    int record = -1; // -1: no record
    int page = 0, pages = 0;
    QDateTime printed;
};
QString expandText(const std::vector<TextPiece>& pieces, const QString& format, const TextContext& context);

// A value as text. Numbers take a pattern of "0" (digit), "#" (digit if needed), "," (thousands
// groups) and "." (decimal point), with literal text before and after ("0.000 N"); without one they
// show as the test grid does. Dates take a date pattern (yyyy, MM, dd, hh, mm, ss); without one
// "yyyy-MM-dd hh:mm:ss".
QString formatValue(const QVariant& value, const QString& format);
QString formatNumber(double value, const QString& pattern);

} // namespace fenmark
