#include "pondra/series_grid_view.h"

#include "pondra/resource_bundle.h"
#include "pondra/series_document.h"
#include "pondra/value_text.h"

#include <QHeaderView>

namespace pondra {

CVoskBCView::CVoskBCView(CVoskBCDoc& document, QWidget* parent) : QTableWidget(parent), document_(document) {
    setObjectName("100");
    connect(&document_, &CVoskBCDoc::updateAllViews, this, &CVoskBCView::OnUpdate);
}

void CVoskBCView::OnInitialUpdate() {
    document_.SetOwnerView(this);
    setColumnCount(3);
    setRowCount(0);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setStyleSheet(
        "QTableWidget { background-color: rgb(255, 255, 224); } QTableWidget::item { padding: 0px 1px; }");
    setTextElideMode(Qt::ElideNone);
    // The fixed column widths were made for a small dialog font; the time must fit in 65 pixels.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    horizontalHeader()->setFont(small);
    verticalHeader()->setDefaultSectionSize(18);
    QStringList headers{Resources().String(17003), Resources().String(17004), Resources().String(17005)};
    for (int c = 0; c < 3; ++c) {
        auto* item = new QTableWidgetItem(headers[c]);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setHorizontalHeaderItem(c, item);
    }
    setColumnWidth(0, 65);
    setColumnWidth(1, 60);
    setColumnWidth(2, 50);
    for (const auto& record : document_.Data().records)
        appendRow(record);
    selectLast();
}

void CVoskBCView::OnUpdate(int hint, const CMeasurePoint* record) {
    if (hint != kHintNewRecord || !record)
        return;
    appendRow(*record);
    selectLast();
}

void CVoskBCView::appendRow(const CMeasurePoint& record) {
    int row = rowCount();
    insertRow(row);
    auto texts = GridRowTexts(record);
    for (int c = 0; c < 3; ++c) {
        auto* item = new QTableWidgetItem(QString::fromStdString(texts[static_cast<std::size_t>(c)]));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<qulonglong>(row)));
        setItem(row, c, item);
    }
}

void CVoskBCView::selectLast() {
    if (rowCount() == 0)
        return;
    selectRow(rowCount() - 1);
    setFocus();
    scrollToItem(item(rowCount() - 1, 0));
}

QStringList CVoskBCView::RowTexts(int row) const {
    QStringList texts;
    for (int c = 0; c < 3; ++c)
        texts << (item(row, c) ? item(row, c)->text() : QString());
    return texts;
}

} // namespace pondra
