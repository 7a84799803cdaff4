/*
 * Presents the monitor record store as a five-column table and shows it in a view that can follow
 * the newest rows. The capture side calls SetRowCount, which either appends rows or resets the
 * model. data reads each record from the store when asked, so the model keeps no record copies,
 * only a row count, the store's discard count, the hex flag and the titles. The view restores
 * column widths from QSettings when built and saves them when destroyed, and FollowNewest pages
 * the view toward the newest row.
 */
#include "serial_monitor_view.h"

#include "qt_conversions.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSettings>

using monitor::RecordKind;

namespace {

// Indexed by Column (Number, Time, Function, Data, Note); used wherever no saved width is usable.
constexpr int kDefaultWidths[CMonitorListModel::ColumnCount] = {50, 70, 200, 400, 80};

} // namespace

CMonitorListModel::CMonitorListModel(const monitor::CMonitorRecordStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store), titles_{"#", "Time", "Function", "Data", "Note"} {}

void CMonitorListModel::SetRowCount(std::size_t rows) {
    const int count = static_cast<int>(rows);
    const std::uint64_t discarded = store_.Discarded();
    // A change in the store's discard count means the rows now start at another record, so only
    // growth with an unchanged count may be an insert. Example: 100 rows, 120 reported, same
    // count: rows 100..119 are inserted. Same size and same count: nothing is emitted.
    if (count > rows_ && discarded == discarded_) {
        // New rows at the end: selection and scroll position stay.
        beginInsertRows({}, rows_, count - 1);
        rows_ = count;
        endInsertRows();
    } else if (count != rows_ || discarded != discarded_) {
        // Cleared, or started over at the size limit: every row is another one now.
        beginResetModel();
        rows_ = count;
        discarded_ = discarded;
        endResetModel();
    }
}

void CMonitorListModel::SetHex(bool hex) {
    hex_ = hex;
    // Only the Data column depends on the hex flag; an empty model is skipped because index(-1,
    // Data) would be invalid.
    if (rows_ > 0)
        emit dataChanged(index(0, Data), index(rows_ - 1, Data));
}

void CMonitorListModel::SetTitles(const QStringList& titles) {
    titles_ = titles;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int CMonitorListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int CMonitorListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CMonitorListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_)
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (role == Qt::DisplayRole) {
        // The number comes from the store without fetching the record, and Note is always empty.
        if (index.column() == Number)
            return QString::number(store_.RowNumber(row));
        if (index.column() == Note)
            return QString();
        const auto record = store_.Row(row);
        if (!record)
            return {};
        switch (index.column()) {
        case Time:
            return Utf8(monitor::TimeText(record->header.time));
        case Function:
            return QString::fromLatin1(monitor::FunctionName(record->header.kind));
        case Data:
            return Utf8(monitor::Description(*record, hex_));
        default:
            return {};
        }
    }
    if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
        const auto record = store_.Row(row);
        if (!record)
            return {};
        const auto kind = record->header.kind;
        // Kinds numbered above SetLineControl count as unknown and get dark red text on pink.
        const bool unknown = kind > static_cast<std::uint8_t>(RecordKind::SetLineControl);
        if (role == Qt::ForegroundRole)
            return unknown ? QColor(139, 0, 0) : QColor(Qt::black);
        if (unknown)
            return QColor(255, 192, 203);
        if (kind == static_cast<std::uint8_t>(RecordKind::Read))
            return QColor(246, 231, 176);
        if (kind == static_cast<std::uint8_t>(RecordKind::Write))
            return QColor(211, 229, 250);
        return QColor(Qt::white);
    }
    return {};
}

QVariant CMonitorListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titles_.size())
        return titles_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

CSerialMonitorView::CSerialMonitorView(CMonitorListModel& model, QWidget* parent) : QTableView(parent) {
    setObjectName("CSerialMonitorView");
    setModel(&model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(true);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    // Many rows of the same height: no per-row measuring.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QSettings profile;
    const QStringList saved = profile.value("SerMonListCtrl/WP").toString().split(',');
    for (int column = 0; column < CMonitorListModel::ColumnCount; ++column) {
        bool ok = false;
        // A missing, non-numeric or non-positive entry falls back to the default: "60,,abc" gives
        // 60, 70, 200, 400, 80.
        const int width = column < saved.size() ? saved[column].toInt(&ok) : 0;
        setColumnWidth(column, ok && width > 0 ? width : kDefaultWidths[column]);
    }
    // Starts in the unfocused colour; the focus handlers switch it from then on.
    ApplySelectionColour(false);
}

CSerialMonitorView::~CSerialMonitorView() {
    SaveColumnWidths();
}

void CSerialMonitorView::SaveColumnWidths() const {
    QStringList widths;
    for (int column = 0; column < CMonitorListModel::ColumnCount; ++column)
        widths << QString::number(columnWidth(column));
    // Written as the comma-separated list the constructor parses, for example "50,70,200,400,80".
    QSettings().setValue("SerMonListCtrl/WP", widths.join(','));
}

void CSerialMonitorView::FollowNewest() {
    const int rows = model()->rowCount();
    if (rows == 0)
        return;
    if (!followed_) {
        followed_ = true;
        scrollToBottom();
        return;
    }
    // The row under the viewport's bottom pixel; -1 when that pixel lies below the last row.
    const int lastVisible = rowAt(viewport()->height() - 1);
    // Moves one page step at a time, clamped to the scroll maximum, rather than jumping to the
    // end; when the last row is already in view nothing moves.
    if (lastVisible >= 0 && lastVisible < rows - 1) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
    } else if (lastVisible < 0 && rowAt(0) < 0) {
        scrollToBottom();
    }
}

void CSerialMonitorView::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    ApplySelectionColour(true);
}

void CSerialMonitorView::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    ApplySelectionColour(false);
}

void CSerialMonitorView::ApplySelectionColour(bool focused) {
    QPalette p = palette();
    const QColor selection = focused ? QColor(0, 85, 230) : QColor(125, 150, 225);
    // Both groups get the colour, so it follows the view's focus and not whether the window is
    // active.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, selection);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(p);
}
