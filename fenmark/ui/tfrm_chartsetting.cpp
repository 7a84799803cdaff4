/*
 * Dialog that edits the chart's colours and curve line width: eight colour rows and a spin box
 * under one tree group, each colour row showing a swatch and hex text in column 1. The colours
 * live in values_ as Windows-style longs and are converted only for display and for the picker.
 * show() loads a ChartColours into the rows, colours() builds one back from values_ and the spin
 * box, and pick() asks picker_ for a new colour when a colour row is clicked in column 1 or
 * double-clicked anywhere.
 */
#include "tfrm_chartsetting.h"

#include "force_chart_view.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace fenmark {
namespace {

// Indexed by Item, so the captions must stay in the enum's order.
constexpr const char* kCaptions[Tfrm_chartsetting::ColourItems] = {
    "Background color:",      "Word color:",          "Curve color:",
    "data line color:",       "Up limit data color:", "Zero graduation line color:",
    "Down limit data color:", "Grid color:"};

QIcon preview(const QColor& colour) {
    QPixmap swatch(28, 14);
    swatch.fill(colour);
    // Draws a one-pixel outline with the default pen; the temporary painter ends with the
    // statement, before the pixmap is copied into the icon.
    QPainter(&swatch).drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
    return QIcon(swatch);
}

} // namespace

Tfrm_chartsetting::Tfrm_chartsetting(const ChartColours& current, QWidget* parent) : QDialog(parent) {
    setObjectName("frm_chartsetting");
    setWindowTitle("Set");
    // The standard colour dialog over this one by default; setColourPicker replaces it.
    picker_ = [this](const QColor& initial) { return QColorDialog::getColor(initial, this); };

    auto* layout = new QVBoxLayout(this);
    inspector_ = new QTreeWidget;
    inspector_->setObjectName("inspector_chart");
    inspector_->setColumnCount(2);
    inspector_->setHeaderHidden(true);
    inspector_->setIconSize(QSize(28, 14));
    auto* group = new QTreeWidgetItem(inspector_, {"Set chart color"});
    group->setFirstColumnSpanned(true);
    for (int i = 0; i < ColourItems; ++i)
        items_[std::size_t(i)] = new QTreeWidgetItem(group, {kCaptions[i]});
    auto* widthItem = new QTreeWidgetItem(group, {"Test line thickness:"});
    group->setExpanded(true);
    width_ = new QSpinBox;
    width_->setObjectName("spn_width");
    // show() puts lineWidth into this range, and QSpinBox clamps anything outside 1 to 10.
    width_->setRange(1, 10);
    inspector_->setItemWidget(widthItem, 1, width_);
    inspector_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(inspector_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { pick(item); });
    connect(inspector_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 1)
            pick(item);
    });
    layout->addWidget(inspector_);

    auto* buttons = new QHBoxLayout;
    auto* defaults = new QPushButton("Default");
    defaults->setObjectName("btn_default");
    auto* ok = new QPushButton("OK");
    ok->setObjectName("btn_ok");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("btn_cancel");
    connect(defaults, &QPushButton::clicked, this, &Tfrm_chartsetting::setDefaults);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(defaults);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Called only after width_ exists, because show() also sets the spin box.
    show(current);
    resize(380, 330);
}

void Tfrm_chartsetting::show(const ChartColours& c) {
    // Same order as Item and kCaptions; colours() must map each item back to the same field, for
    // example ZeroLine to limit2 and DownLimit to limit3.
    const long values[ColourItems] = {c.backGround, c.font,   c.channel0, c.dataCursor,
                                      c.limit0,     c.limit2, c.limit3,   c.gridLine};
    for (int i = 0; i < ColourItems; ++i)
        setColour(Item(i), values[i]);
    width_->setValue(int(c.lineWidth));
}

void Tfrm_chartsetting::setColour(Item item, long bgr) {
    values_[std::size_t(item)] = bgr;
    const QColor colour = fromWindowsColour(bgr);
    QTreeWidgetItem* row = items_[std::size_t(item)];
    // Column 1 shows a swatch and the colour as upper-case #RRGGBB text.
    row->setIcon(1, preview(colour));
    row->setText(1, colour.name().toUpper());
}

void Tfrm_chartsetting::pick(QTreeWidgetItem* row) {
    // The group row and the width row match no item, so clicking them does nothing.
    for (int i = 0; i < ColourItems; ++i) {
        if (items_[std::size_t(i)] != row)
            continue;
        const QColor chosen = picker_(fromWindowsColour(values_[std::size_t(i)]));
        // A cancelled picker gives an invalid colour, and the old value stays.
        if (chosen.isValid())
            setColour(Item(i), toWindowsColour(chosen));
        return;
    }
}

void Tfrm_chartsetting::setDefaults() {
    // A default-constructed ChartColours holds the defaults, so the line width is reset along with
    // the colours.
    show(ChartColours{});
}

ChartColours Tfrm_chartsetting::colours() const {
    ChartColours c;
    c.backGround = values_[Background];
    c.font = values_[Word];
    c.channel0 = values_[Curve];
    c.dataCursor = values_[DataLine];
    c.limit0 = values_[UpLimit];
    c.limit2 = values_[ZeroLine];
    c.limit3 = values_[DownLimit];
    c.gridLine = values_[Grid];
    c.lineWidth = width_->value();
    return c;
}

} // namespace fenmark
