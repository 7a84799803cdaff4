#pragma once

#include "fenmark/test_library.h"

#include <vector>

#include <QAbstractTableModel>
#include <QFont>

namespace fenmark {

// The test grid's rows (grdeh1): tcslist with its columns in grid order, sid first and hidden.
class TestTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTests(std::vector<TestRecord> tests);
    const std::vector<TestRecord>& tests() const { return tests_; }
    const TestRecord* at(int row) const;
    int rowOf(std::int32_t sid) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static constexpr int kVisibleColumns = 20; // every column but sid
    static int columnWidth(int column);
    static QString columnField(int column);
    // The grid's font: the largest size, from `base`'s family or a narrow one, at which every column
    // title and a test time fit the fixed column widths.
    static QFont fittingFont(const QFont& base);
    // The stored width, widened where the font cannot show the caption, a graphic mode or a whole test time.
    static int fittingWidth(int column, const QFont& font);

private:
    std::vector<TestRecord> tests_;
};

// The sample grid's rows (grdeh2): sid and fz hidden, "Test point" and "Test data".
class SampleTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setSamples(std::int32_t sid, std::vector<Sample> samples);
    void append(const Sample& sample);
    void clear() { setSamples(0, {}); }
    std::int32_t sid() const { return sid_; }
    const std::vector<Sample>& samples() const { return samples_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::int32_t sid_ = 0;
    std::vector<Sample> samples_;
};

} // namespace fenmark
