/*
 * Shows a document's records as a read-only Qt table of three columns, with each cell's text taken
 * from GridRowTexts for that record. The model keeps its own count of shown rows instead of
 * reading the record count live. Views therefore learn of changes only when Reset or ShowAppended
 * is called, and between those calls data reads only rows below that count.
 */
#include "pondra/series_grid_model.h"

#include "pondra/series_document.h"
#include "pondra/value_text.h"

#include <limits>
#include <utility>

namespace pondra {

namespace {

constexpr int kColumns = 3;

// Clamps the record count to int, the type Qt uses for row numbers, so a count above INT_MAX shows
// as INT_MAX rows.
int recordCount(const CVoskBCDoc& document) {
    const std::size_t count = document.Data().records.size();
    return count > std::size_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                : static_cast<int>(count);
}

} // namespace

CSeriesGridModel::CSeriesGridModel(const CVoskBCDoc& document, QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), document_(document), headers_(std::move(headers)) {}

int CSeriesGridModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invisible root has children, and it reports the cached row
    // count, not the live one.
    return parent.isValid() ? 0 : shownRows_;
}

int CSeriesGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant CSeriesGridModel::data(const QModelIndex& index, int role) const {
    // Rows at or past shownRows_ are refused, so a record that has been appended but not yet
    // announced is never read.
    if (!index.isValid() || index.row() >= shownRows_ || index.column() >= kColumns)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // The text is built again on every call: the whole row's texts are made and one column is
        // picked from them.
        const auto texts = GridRowTexts(document_.Data().records[static_cast<std::size_t>(index.row())]);
        return QString::fromStdString(texts[static_cast<std::size_t>(index.column())]);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::UserRole:
        // Carries the row number itself as an unsigned 64-bit value.
        return QVariant::fromValue(static_cast<qulonglong>(index.row()));
    default:
        return {};
    }
}

QVariant CSeriesGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections beyond the header list fall back to Qt's default answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= headers_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return headers_[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

void CSeriesGridModel::Reset() {
    beginResetModel();
    shownRows_ = recordCount(document_);
    endResetModel();
}

void CSeriesGridModel::ShowAppended() {
    const int count = recordCount(document_);
    // Fewer records than shown rows means records were removed, which an insert cannot express, so
    // the whole model resets. Equal counts change nothing.
    if (count <= shownRows_) {
        if (count < shownRows_)
            Reset();
        return;
    }
    // For example, with 5 rows shown and 8 records, rows 5 through 7 are announced as inserted.
    beginInsertRows({}, shownRows_, count - 1);
    shownRows_ = count;
    endInsertRows();
}

} // namespace pondra
