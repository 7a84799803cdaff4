#pragma once

#include <QMap>
#include <QStringList>
#include <QTreeWidget>

class QComboBox;
class QLineEdit;

namespace fenmark {

// The property inspector of the main window: one group of named items. An item shows its value followed
// by its suffix; a choice item is a drop-down list, an edit item a text field, both read-only until
// made editable.
class ParameterInspector : public QTreeWidget {
    Q_OBJECT
public:
    enum class Kind { Text, Edit, Choice };

    ParameterInspector(const QString& groupCaption, QWidget* parent = nullptr);

    void addItem(const QString& name, const QString& caption, Kind kind = Kind::Text,
                 const QString& suffix = {});

    QString value(const QString& name) const;
    void setValue(const QString& name, const QString& value);
    QString suffix(const QString& name) const;
    void setSuffix(const QString& name, const QString& suffix);
    QString shownText(const QString& name) const; // value and suffix as the user sees them
    void setItemHidden(const QString& name, bool hidden);
    bool isItemHidden(const QString& name) const;
    void setEditable(const QString& name, bool editable);
    bool isEditable(const QString& name) const;
    void setChoices(const QString& name, const QStringList& choices);
    QStringList choices(const QString& name) const;
    QStringList itemNames() const { return order_; }

    QTreeWidgetItem* group() const { return group_; }
    void setGroupExpanded(bool expanded) { group_->setExpanded(expanded); }

private:
    struct Item {
        QTreeWidgetItem* row = nullptr;
        Kind kind = Kind::Text;
        QString value;
        QString suffix;
        QLineEdit* edit = nullptr;
        QComboBox* combo = nullptr;
    };
    void refresh(Item& item);

    QTreeWidgetItem* group_;
    QMap<QString, Item> items_;
    QStringList order_;
};

} // namespace fenmark
