#pragma once

#include "pondra/measure_point.h"

#include <QTableView>

namespace pondra {

class CVoskBCDoc;
class CSeriesGridModel;

// The measurement grid of a series: one row per record, newest selected.
class CVoskBCView : public QTableView {
    Q_OBJECT
public:
    explicit CVoskBCView(CVoskBCDoc& document, QWidget* parent = nullptr);

    void OnInitialUpdate();
    void OnUpdate(int hint, const CMeasurePoint* record);
    int rowCount() const;
    // The texts of one row, for checks.
    QStringList RowTexts(int row) const;

private:
    void selectLast();

    CVoskBCDoc& document_;
    CSeriesGridModel* model_ = nullptr;
};

} // namespace pondra
