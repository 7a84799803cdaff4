#pragma once

#include "pondra/commands.h"

#include <functional>
#include <optional>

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

// Reads an integer edit of a template within [low, high]; outside the range (or not a number) shows the
// standard range message, gives the edit the focus and returns nullopt. A missing control reads as low.
std::optional<int> ReadRangedField(QWidget* root, int id, int low, int high);
// The standard length message (17243) when `text` of `field` is longer than `maxChars`: the field gets
// the focus and the answer is false.
inline constexpr int kTextLengthMessage = 17243;
// "COM%1 (not present)": a port the settings name that the system does not have now.
inline constexpr int kPortMissingText = 17245;
bool CheckTextLength(QWidget* field, const QString& text, int maxChars);

using CommandHandler = std::function<void(Command)>;

// Menus from the bundle: "POPUP text" ... "END", "ITEM <command> <text>", "SEPARATOR". Every action
// carries its command number as data and object name and its shortcut from the command table.
void BuildMenuBar(QMenuBar* bar, int menuId, QObject* receiver, const CommandHandler& triggered);
// The command items of the menus the bar shows now.
QList<QAction*> MenuActions(const QMenuBar* bar);
// The text of a command's item in a menu resource, empty when the menu has no such item.
QString MenuItemText(int menuId, Command command);
// The first popup of a menu resource (device menu 139, key menu 143, tray menu 1001).
QMenu* BuildPopupMenu(int menuId, QWidget* parent, const CommandHandler& triggered);
// Toolbar 128 from the command table; each button reuses the menu action of its command where the menu
// shown has one (`actionFor` supplies the others).
void BuildToolBar(QToolBar* bar, const std::function<QAction*(Command)>& actionFor);

} // namespace pondra
