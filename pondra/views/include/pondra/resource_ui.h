#pragma once

#include <QString>
#include <QWidget>

class QMenu;
class QMenuBar;
class QToolBar;

namespace pondra {

// Loads dialog template `id` from the language bundle and lays it out inside `host` (which takes its
// title and size). Returns the template's root, or null when the bundle has no such template.
QWidget* EmbedTemplate(int id, QWidget* host);

// A control of a loaded template, found by its number.
template <class T>
T* Control(const QWidget* root, int id) {
    return root ? root->findChild<T*>(QString::number(id)) : nullptr;
}

// Menus from the bundle: "POPUP text" ... "END", "ITEM <command> <text>[TAB accelerator]", "SEPARATOR".
// Every action carries its command number as data and object name; `triggered` gets the number.
void BuildMenuBar(QMenuBar* bar, int menuId, QObject* receiver, const std::function<void(int)>& triggered);
// The first popup of a menu resource (device menu 139, key menu 143).
QMenu* BuildPopupMenu(int menuId, QWidget* parent, const std::function<void(int)>& triggered);
// Toolbar 128: the commands in order; each button reuses the menu action of the same number when given.
void BuildToolBar(QToolBar* bar, int toolbarId, const std::function<QAction*(int)>& actionFor);

} // namespace pondra
