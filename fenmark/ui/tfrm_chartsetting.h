#pragma once

#include "fenmark/settings.h"

#include <array>
#include <functional>

#include <QDialog>

class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace fenmark {

// "Set": the chart's colours and curve width in an inspector group "Set chart color".
class Tfrm_chartsetting : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_chartsetting(const ChartColours& current, QWidget* parent = nullptr);

    // The eight colour items in the inspector's order.
    enum Item { Background, Word, Curve, DataLine, UpLimit, ZeroLine, DownLimit, Grid, ColourItems };

    ChartColours colours() const;
    void setColour(Item item, long bgr);
    long colour(Item item) const { return values_[std::size_t(item)]; }
    QTreeWidgetItem* treeItem(Item item) const { return items_[std::size_t(item)]; }
    QSpinBox* widthBox() const { return width_; }
    // "Default": every item back to the program's defaults.
    void setDefaults();

    // Asks for a colour; replaceable for tests. Returns an invalid colour when cancelled.
    void setColourPicker(std::function<QColor(const QColor&)> picker) { picker_ = std::move(picker); }

private:
    void show(const ChartColours& c);
    void pick(QTreeWidgetItem* item);

    QTreeWidget* inspector_ = nullptr;
    std::array<QTreeWidgetItem*, ColourItems> items_{};
    std::array<long, ColourItems> values_{};
    QSpinBox* width_ = nullptr;
    std::function<QColor(const QColor&)> picker_;
};

} // namespace fenmark
