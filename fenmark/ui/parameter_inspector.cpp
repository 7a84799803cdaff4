/*
 * Builds a two-column tree with one bold, expanded group row, under which named items are added;
 * column 0 holds the caption and column 1 either plain text or an embedded line edit or combo box.
 * Items are looked up by name in a map, while a separate list keeps the order they were added in.
 * Each item caches its last set value and suffix. Only text items draw them into the row, through
 * refresh; edit and choice items show the value in their widget, and shownText adds the suffix.
 */
#include "parameter_inspector.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>

namespace fenmark {

ParameterInspector::ParameterInspector(const QString& groupCaption, QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setIndentation(12);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(true);
    group_ = new QTreeWidgetItem(this, {groupCaption});
    group_->setFirstColumnSpanned(true);
    QFont bold = font();
    bold.setBold(true);
    group_->setFont(0, bold);
    group_->setExpanded(true);
}

void ParameterInspector::addItem(const QString& name, const QString& caption, Kind kind,
                                 const QString& suffix) {
    Item item;
    // The row is a child of the group row; its name is stored in column 0 under Qt::UserRole
    // beside the caption that is shown.
    item.row = new QTreeWidgetItem(group_, {caption});
    item.row->setData(0, Qt::UserRole, name);
    item.kind = kind;
    item.suffix = suffix;
    if (kind == Kind::Edit) {
        item.edit = new QLineEdit;
        item.edit->setObjectName(name);
        item.edit->setReadOnly(true);
        item.edit->setFrame(false);
        setItemWidget(item.row, 1, item.edit);
    } else if (kind == Kind::Choice) {
        item.combo = new QComboBox;
        item.combo->setObjectName(name);
        item.combo->setEnabled(false);
        setItemWidget(item.row, 1, item.combo);
    }
    // A repeated name is listed twice in order_, and its map entry is replaced by the new item.
    order_.append(name);
    items_.insert(name, item);
    // A new text row starts empty, as its value is still empty.
    refresh(items_[name]);
}

QString ParameterInspector::value(const QString& name) const {
    const auto it = items_.constFind(name);
    if (it == items_.cend())
        return {};
    if (it->edit)
        return it->edit->text();
    if (it->combo)
        return it->combo->currentIndex() >= 0 ? it->combo->currentText() : it->value;
    return it->value;
}

void ParameterInspector::setValue(const QString& name, const QString& value) {
    auto it = items_.find(name);
    if (it == items_.end())
        return;
    it->value = value;
    if (it->edit)
        it->edit->setText(value);
    if (it->combo) {
        // A value that is not in the list is shown as it is, and the list stays as it was.
        // An empty placeholder would select the first entry, so it is set before the index.
        it->combo->setPlaceholderText(value);
        // findText gives -1 for a value missing from the list, which leaves no entry selected and
        // shows the placeholder, that is the value itself.
        it->combo->setCurrentIndex(value.isEmpty() ? -1 : it->combo->findText(value));
    }
    refresh(*it);
}

QString ParameterInspector::suffix(const QString& name) const {
    // An unknown name yields a default Item, hence an empty suffix.
    return items_.value(name).suffix;
}

void ParameterInspector::setSuffix(const QString& name, const QString& suffix) {
    auto it = items_.find(name);
    if (it == items_.end())
        return;
    it->suffix = suffix;
    refresh(*it);
}

QString ParameterInspector::shownText(const QString& name) const {
    const auto it = items_.constFind(name);
    if (it == items_.cend())
        return {};
    // A text row already holds value plus suffix, or nothing when the value is empty; for the
    // other kinds the widget's value and the suffix are joined here, so an empty value shows the
    // suffix alone.
    if (it->kind == Kind::Text)
        return it->row->text(1);
    return value(name) + it->suffix;
}

void ParameterInspector::setItemHidden(const QString& name, bool hidden) {
    if (auto it = items_.find(name); it != items_.end())
        it->row->setHidden(hidden);
}

bool ParameterInspector::isItemHidden(const QString& name) const {
    const auto it = items_.constFind(name);
    // An unknown name counts as hidden.
    return it == items_.cend() || it->row->isHidden();
}

void ParameterInspector::setEditable(const QString& name, bool editable) {
    auto it = items_.find(name);
    if (it == items_.end())
        return;
    if (it->edit)
        it->edit->setReadOnly(!editable);
    if (it->combo)
        it->combo->setEnabled(editable);
}

bool ParameterInspector::isEditable(const QString& name) const {
    const auto it = items_.constFind(name);
    if (it == items_.cend())
        return false;
    if (it->edit)
        return !it->edit->isReadOnly();
    if (it->combo)
        return it->combo->isEnabled();
    // Text items are never editable.
    return false;
}

void ParameterInspector::setChoices(const QString& name, const QStringList& choices) {
    auto it = items_.find(name);
    // Only choice items have a list; other kinds and unknown names are ignored.
    if (it == items_.end() || !it->combo)
        return;
    it->combo->clear();
    it->combo->addItems(choices);
    // Re-selects the cached value in the new list; if it is absent the index is -1 and the
    // placeholder set by setValue shows again.
    it->combo->setCurrentIndex(it->value.isEmpty() ? -1 : it->combo->findText(it->value));
}

QStringList ParameterInspector::choices(const QString& name) const {
    QStringList list;
    const auto it = items_.constFind(name);
    if (it != items_.cend() && it->combo)
        for (int i = 0; i < it->combo->count(); ++i)
            list.append(it->combo->itemText(i));
    return list;
}

void ParameterInspector::refresh(Item& item) {
    if (item.kind == Kind::Text)
        item.row->setText(1, item.value.isEmpty() ? QString{} : item.value + item.suffix);
}

} // namespace fenmark
