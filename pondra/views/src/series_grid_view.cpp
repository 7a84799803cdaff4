/*
 * A read-only table view over the series document. It builds the grid model with three headers
 * taken from resources and applies a fixed, compact look once in OnInitialUpdate. On each
 * new-record update from the document it announces the appended rows, then selects, focuses and
 * scrolls to the last row.
 */
#include "pondra/series_grid_view.h"

#include "pondra/resource_bundle.h"
#include "pondra/series_document.h"
#include "pondra/series_grid_model.h"
#include "pondra/value_text.h"

#include <QHeaderView>

namespace pondra {

CVoskBCView::CVoskBCView(CVoskBCDoc& document, QWidget* parent) : QTableView(parent), document_(document) {
    setObjectName("100");
    model_ = new CSeriesGridModel(
        document_, {Resources().String(17003), Resources().String(17004), Resources().String(17005)}, this);
    setModel(model_);
    // The document's update signal drives OnUpdate, which acts only on the new-record hint with a
    // non-null record.
    connect(&document_, &CVoskBCDoc::updateAllViews, this, &CVoskBCView::OnUpdate);
}

void CVoskBCView::OnInitialUpdate() {
    document_.SetOwnerView(this);
    // Calls Reset on the model before any header or width settings below, which follow it.
    model_->Reset(); // first: a reset header forgets its column widths
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setStyleSheet(
        "QTableView { background-color: rgb(255, 255, 224); } QTableView::item { padding: 0px 1px; }");
    setTextElideMode(Qt::ElideNone);
    // The fixed column widths were made for a small dialog font; the time must fit in 65 pixels.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    horizontalHeader()->setFont(small);
    verticalHeader()->setDefaultSectionSize(18);
    setColumnWidth(0, 65);
    setColumnWidth(1, 60);
    setColumnWidth(2, 50);
    selectLast();
}

void CVoskBCView::OnUpdate(int hint, const CMeasurePoint* record) {
    if (hint != kHintNewRecord || !record)
        return;
    model_->ShowAppended();
    selectLast();
}

int CVoskBCView::rowCount() const {
    return model_->rowCount();
}

void CVoskBCView::selectLast() {
    // An empty table has no last row, so nothing is selected or scrolled.
    if (rowCount() == 0)
        return;
    selectRow(rowCount() - 1);
    setFocus();
    scrollTo(model_->index(rowCount() - 1, 0));
}

QStringList CVoskBCView::RowTexts(int row) const {
    QStringList texts;
    // Reads the texts through the model's display role, so they match what the grid shows. A row
    // outside the shown range gives an invalid index and empty strings.
    for (int c = 0; c < 3; ++c)
        texts << model_->index(row, c).data().toString();
    return texts;
}

} // namespace pondra
