#pragma once

#include "pondra/density_rules.h"

#include <functional>
#include <vector>

#include <QStringList>

class QPrinter;

namespace pondra {

// Left-aligned texts of one line keep at least `gap` between them: a text that the one before it would
// run into moves right. `width` measures a text in the report's units.
inline constexpr int kReportTextGap = 20;
std::vector<ReportText> KeepReportTextsApart(std::vector<ReportText> texts,
                                             const std::function<int(const ReportText&)>& width, int gap);

// Prints report texts placed in 0.1 mm on one page; false when the printer cannot be started.
bool PrintReportPage(QPrinter& printer, const std::vector<ReportText>& texts);

// The printed text log: 40 lines a page, the first 16 mm and the last 250 mm below the top, 20 mm from
// the left, in 0.01 mm.
inline constexpr int kTextLogLinesPerPage = 40;
inline constexpr int kTextLogFontHeight = 450;
int TextLogPageCount(int lines);
struct TextLogLinePlace {
    int x = 0;
    int y = 0; // from the top, downwards
};
TextLogLinePlace TextLogLinePosition(int lineOnPage);
// Prints the pages the printer asks for (all, or its page range).
bool PrintTextLog(QPrinter& printer, const QStringList& lines);

} // namespace pondra
