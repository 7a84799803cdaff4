/*
 * Table models for the main window's two grids. The test grid shows one row per TestRecord, and
 * the sample grid shows one row per Sample of a single test. Every column-dependent lookup of the
 * test grid (cell text, caption, width, field name, fitting width) indexes kTestColumns, so the
 * order of that table is the grid's column order. setTests and setSamples replace all rows with a
 * model reset, while append adds one sample row at the end without a reset. fittingFont and
 * fittingWidth size the test grid's font and columns from the same table.
 */
#include "test_grids.h"

#include "fenmark/curve_text.h"
#include "fenmark/test_modes.h"

#include <algorithm>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLocale>

namespace fenmark {
namespace {

// One test grid column: the TestRecord member it shows (matched by name in cell), its header
// caption and its stored width in pixels.
struct GridColumn {
    const char* field;
    const char* caption;
    int width;
};

// sid is the hidden first column.
constexpr GridColumn kTestColumns[] = {
    {"sid", "sid", 0},
    {"tsms", "Graphic mode", 71},
    {"csmc", "Test name", 63},
    {"cspc", "Batch", 55},
    {"xh", "Model", 55},
    {"cssj", "Test time", 83},
    {"dw", "Unit", 46},
    {"sx", "Up limit", 46},
    {"xx", "Down limit", 56},
    {"zljsd", "Gravitational acceleration", 129},
    {"ms", "Description", 84},
    {"tsdw", "Graphic unit", 72},
    {"ymax", "Maximum", 53},
    {"ymin", "Minimum", 57},
    {"fz", "Peak", 63},
    {"jmj", "Sectional area", 78},
    {"jmjdw", "Sectional area unit", 98},
    {"sd", "Speed", 57},
    {"sddw", "Speed unit", 55},
    {"wy", "Displace", 58},
    {"wydw", "Displace unit", 72},
};
// Counts the hidden sid column too, so it must be one more than kVisibleColumns; the static_assert
// stops the build when the table and the header constant disagree.
constexpr int kTestColumnCount = int(std::size(kTestColumns));
static_assert(kTestColumnCount - 1 == TestTableModel::kVisibleColumns);

// A missing value gives empty text, so an unset optional shows as a blank cell rather than as
// zero.
QString number(const std::optional<double>& v) {
    if (!v)
        return {};
    // The locale's decimal point is passed as a single Latin-1 character, the same separator
    // SampleTableModel::data uses.
    return QString::fromStdString(curveNumber(*v, QLocale().decimalPoint().at(0).toLatin1()));
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// The year is padded with zeros to four digits and every other field to two, which is the shape
// kWidestTime has; the seconds are cut to a whole number by int().
QString dateText(const std::optional<jet::DateTime>& d) {
    if (!d)
        return {};
    const auto c = d->toCivil();
    return QString("%1-%2-%3 %4:%5:%6")
        .arg(c.year, 4, 10, QChar('0'))
        .arg(c.month, 2, 10, QChar('0'))
        .arg(c.day, 2, 10, QChar('0'))
        .arg(c.hour, 2, 10, QChar('0'))
        .arg(c.minute, 2, 10, QChar('0'))
        .arg(int(c.second), 2, 10, QChar('0'));
}

// Picks the member by comparing the column's field name, so the order of kTestColumns alone
// decides what each column shows; a field name with no branch here gives an empty cell.
QString cell(const TestRecord& t, int column) {
    const std::string_view f = kTestColumns[column].field;
    if (f == "sid")
        return QString::number(t.sid);
    if (f == "tsms")
        return text(t.tsms);
    if (f == "csmc")
        return text(t.csmc);
    if (f == "cspc")
        return text(t.cspc);
    if (f == "xh")
        return text(t.xh);
    if (f == "cssj")
        return dateText(t.cssj);
    if (f == "dw")
        return text(t.dw);
    if (f == "sx")
        return number(t.sx);
    if (f == "xx")
        return number(t.xx);
    if (f == "zljsd")
        return number(t.zljsd);
    if (f == "ms")
        return text(t.ms);
    if (f == "tsdw")
        return text(t.tsdw);
    if (f == "ymax")
        return number(t.ymax);
    if (f == "ymin")
        return number(t.ymin);
    if (f == "fz")
        return number(t.fz);
    if (f == "jmj")
        return number(t.jmj);
    if (f == "jmjdw")
        return text(t.jmjdw);
    if (f == "sd")
        return number(t.sd);
    if (f == "sddw")
        return text(t.sddw);
    if (f == "wy")
        return text(t.wy);
    if (f == "wydw")
        return text(t.wydw);
    return {};
}

} // namespace

// A full model reset: attached views drop their selection and current index and read every row
// again.
void TestTableModel::setTests(std::vector<TestRecord> tests) {
    beginResetModel();
    tests_ = std::move(tests);
    endResetModel();
}

// Gives nullptr for any row outside the list, including -1, so at(rowOf(sid)) yields nullptr when
// no test has that sid.
const TestRecord* TestTableModel::at(int row) const {
    return row >= 0 && row < int(tests_.size()) ? &tests_[std::size_t(row)] : nullptr;
}

// Linear search that returns the first row holding that sid, or -1 when no row does.
int TestTableModel::rowOf(std::int32_t sid) const {
    for (std::size_t i = 0; i < tests_.size(); ++i)
        if (tests_[i].sid == sid)
            return int(i);
    return -1;
}

// A flat table: a valid parent would be a child level, which has no rows and no columns.
int TestTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(tests_.size());
}
int TestTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kTestColumnCount;
}

QVariant TestTableModel::data(const QModelIndex& index, int role) const {
    // The tooltip shows a cell whole where its column cuts it (a long test name keeps its stored width).
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid())
        return {};
    return cell(tests_[std::size_t(index.row())], index.column());
}

// Captions only for horizontal display headers within range; row numbers and every other role come
// from the base class.
QVariant TestTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kTestColumnCount)
        return QString(kTestColumns[section].caption);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// No range check, so column must lie in 0 to kTestColumnCount - 1; column 0, sid, has width 0.
int TestTableModel::columnWidth(int column) {
    return kTestColumns[column].width;
}
QString TestTableModel::columnField(int column) {
    return kTestColumns[column].field;
}

namespace {
// Room the header and the cell take around their text.
constexpr int kCellPadding = 10;
// A test time in the fixed shape dateText produces; it is only measured, never shown.
const QString kWidestTime = "2088-08-28 08:08:08";
} // namespace

QFont TestTableModel::fittingFont(const QFont& base) {
    constexpr int kLargest = 13, kSmallest = 8;
    // The base family is tried first at each size, then each of the narrow families that is
    // installed, in this list's order.
    QStringList families{base.family()};
    for (const char* narrow : {"Liberation Sans Narrow", "Nimbus Sans Narrow", "Arial Narrow"}) {
        if (QFontDatabase::hasFamily(narrow))
            families << narrow;
    }
    QFont font = base;
    // Sizes run from 13 down to 8 pixels, and each size is tried with every family before the next
    // smaller one, so a larger size in a narrow family wins over a smaller size in the base
    // family.
    for (int pixels = kLargest; pixels >= kSmallest; --pixels) {
        for (const QString& family : families) {
            font.setFamily(family);
            font.setPixelSize(pixels);
            bool fits = true;
            // Starts at 1 because sid is hidden. A column fits when fittingWidth did not widen it,
            // that is when its widest text plus kCellPadding is at most the stored width; for
            // example a caption measuring 50 in a column stored at 55 needs 60 and fails.
            for (int c = 1; fits && c < kTestColumnCount; ++c)
                fits = fittingWidth(c, font) == columnWidth(c);
            if (fits)
                return font;
        }
    }
    // When no combination fits, the smallest size in the last family tried is returned.
    return font;
}

int TestTableModel::fittingWidth(int column, const QFont& font) {
    const QFontMetrics metrics(font);
    int needed = metrics.horizontalAdvance(kTestColumns[column].caption);
    // Column 1 may show any of the three graphic mode names from gettsmsmc and column 5 a test
    // time, so their widest possible content is measured as well as the caption.
    if (column == 1) {
        for (int mode : {ForceTime, ForceDisplace, PressureTime})
            needed = std::max(needed, metrics.horizontalAdvance(QString::fromStdString(gettsmsmc(mode))));
    } else if (column == 5) {
        needed = std::max(needed, metrics.horizontalAdvance(kWidestTime));
    }
    // Never narrower than the stored width: for example a stored 83 with a measured time of 90
    // gives 100.
    return std::max(columnWidth(column), needed + kCellPadding);
}

// Also records the sid that column 0 shows on every row.
void SampleTableModel::setSamples(std::int32_t sid, std::vector<Sample> samples) {
    beginResetModel();
    sid_ = sid;
    samples_ = std::move(samples);
    endResetModel();
}

// Inserts at the end with begin/endInsertRows, so views add the one row and keep their selection
// instead of being reset.
void SampleTableModel::append(const Sample& sample) {
    const int row = int(samples_.size());
    beginInsertRows({}, row, row);
    samples_.push_back(sample);
    endInsertRows();
}

int SampleTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(samples_.size());
}
int SampleTableModel::columnCount(const QModelIndex& parent) const {
    // Four columns to match the four captions; the main window hides columns 0 and 3.
    return parent.isValid() ? 0 : 4;
}

QVariant SampleTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const Sample& s = samples_[std::size_t(index.row())];
    const char sep = QLocale().decimalPoint().at(0).toLatin1();
    switch (index.column()) {
    case 0:
        // Every row shows the one sid set by setSamples.
        return sid_;
    case 1:
        return QString::fromStdString(curveNumber(s.cstm, sep));
    case 2:
        return QString::fromStdString(curveNumber(s.cssj, sep));
    default:
        return {};
    }
}

QVariant SampleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const captions[] = {"sid", "Test point", "Test data", "fz"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return QString(captions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace fenmark
