#pragma once

#include "quorvex/monitor/record_store.h"

#include <functional>

#include <QAbstractTableModel>
#include <QTableView>

// The monitor list's rows: the records of the store, five columns. The row count grows only when the
// capture side reports it (SetRowCount), so the list never shows a row the store is still writing.
class CMonitorListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Time, Function, Data, Note, ColumnCount };

    explicit CMonitorListModel(const monitor::CMonitorRecordStore& store, QObject* parent = nullptr);

    void SetRowCount(std::size_t rows);
    void SetHex(bool hex);
    bool Hex() const { return hex_; }
    void SetTitles(const QStringList& titles);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const monitor::CMonitorRecordStore& store_;
    int rows_ = 0;
    std::uint64_t discarded_ = 0; // the store's count when the rows were last taken
    bool hex_ = false;
    QStringList titles_;
};

// The monitor list: full-row selection with grid lines, read rows and write rows on their own colours,
// the selection darker while the list has the focus. Column widths persist in "SerMonListCtrl"/"WP".
class CSerialMonitorView : public QTableView {
    Q_OBJECT
public:
    explicit CSerialMonitorView(CMonitorListModel& model, QWidget* parent = nullptr);
    ~CSerialMonitorView() override;

    // Follows the newest record: to the bottom the first time, then a page down whenever the newest row
    // is below the visible page.
    void FollowNewest();
    void ResetFollowing() { followed_ = false; }
    void SaveColumnWidths() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ApplySelectionColour(bool focused);
    bool followed_ = false;
};
