#pragma once

#include "pondra/measure_point.h"

#include <QTableWidget>

namespace pondra {

class CVoskBCDoc;

// The measurement grid of a series: one row per record, newest selected.
class CVoskBCView : public QTableWidget {
    Q_OBJECT
public:
    explicit CVoskBCView(CVoskBCDoc& document, QWidget* parent = nullptr);

    void OnInitialUpdate();
    void OnUpdate(int hint, const CMeasurePoint* record);
    // The texts of one row, for checks.
    QStringList RowTexts(int row) const;

private:
    void appendRow(const CMeasurePoint& record);
    void selectLast();

    CVoskBCDoc& document_;
};

} // namespace pondra
