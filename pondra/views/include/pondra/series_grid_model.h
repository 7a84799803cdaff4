#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace pondra {

class CVoskBCDoc;

// The rows of a series grid, made from the series' records when they are shown: nothing is kept per
// row, so a series of a million readings costs the grid nothing beyond the records themselves.
class CSeriesGridModel : public QAbstractTableModel {
public:
    CSeriesGridModel(const CVoskBCDoc& document, QStringList headers, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Shows the records as they are now, all of them again.
    void Reset();
    // Shows the records appended since the last call.
    void ShowAppended();

private:
    const CVoskBCDoc& document_;
    QStringList headers_;
    int shownRows_ = 0;
};

} // namespace pondra
