/*
 * Builds user interface from the resource bundle. It embeds .ui dialog templates in host widgets,
 * reads and checks field values and warns when they are wrong, and makes menu bars, popup menus
 * and toolbars. Menus come from line-based text files of POPUP, ITEM, SEPARATOR and END lines.
 * Each item becomes a QAction named after its command number, and triggering it calls the given
 * handler with the matching Command.
 */
#include "pondra/resource_ui.h"

#include "pondra/messages.h"
#include "pondra/resource_bundle.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QUiLoader>
#include <QVBoxLayout>

namespace pondra {

// Returns null when the bundle has no path, the file cannot be opened or loading fails. In those
// cases the host gets no layout.
QWidget* EmbedTemplate(int id, QWidget* host) {
    QString path = Resources().DialogPath(id);
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QUiLoader loader;
    QWidget* root = loader.load(&file, host);
    if (!root)
        return nullptr;
    root->setWindowFlags(Qt::Widget); // a dialog template becomes the host's content
    // The template still takes Escape and Enter as a dialog does; the host ends with it instead of
    // staying open around a hidden template.
    if (auto* inner = qobject_cast<QDialog*>(root))
        if (auto* outer = qobject_cast<QDialog*>(host))
            QObject::connect(inner, &QDialog::finished, outer, &QDialog::done);
    // The template fills the host with no margins, and the host takes the template's title and
    // size.
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    host->setWindowTitle(root->windowTitle());
    host->resize(root->size());
    return root;
}

std::optional<int> ReadRangedField(QWidget* root, int id, int low, int high) {
    // A missing control yields the lower bound, not an error.
    auto* edit = Control<QLineEdit>(root, id);
    if (!edit)
        return low;
    bool ok = false;
    // Surrounding spaces are allowed. With bounds 0 and 59, " 7 " gives 7, while "75" or "x" shows
    // the warning and gives no value.
    int value = edit->text().trimmed().toInt(&ok);
    if (ok && value >= low && value <= high)
        return value;
    suite::showMessage(Resources().String(17223).arg(low).arg(high).toStdString(), kProgramTitle,
                       suite::MessageIcon::Warning);
    // Focus and a selected text put the user straight back on the wrong field.
    edit->setFocus();
    edit->selectAll();
    return std::nullopt;
}

bool CheckTextLength(QWidget* field, const QString& text, int maxChars) {
    // Length counts QString UTF-16 units.
    if (text.size() <= maxChars)
        return true;
    suite::showMessage(Resources().String(kTextLengthMessage).arg(maxChars).toStdString(), kProgramTitle,
                       suite::MessageIcon::Warning);
    if (field)
        field->setFocus();
    return false;
}

namespace {

struct MenuLine {
    enum Kind { Popup, Item, Separator, End } kind;
    int id = 0;
    QString text;
};

// Reads menus/<id>.menu from the bundle. CRLF endings are accepted, and blank lines and lines
// starting with # are skipped. "ITEM 12 Open" becomes an item with id 12 and text "Open".
QList<MenuLine> readMenu(int menuId) {
    QList<MenuLine> lines;
    const QString text = QString::fromUtf8(Resources().Data(QStringLiteral("menus/%1.menu").arg(menuId)));
    for (QString line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith("POPUP "))
            lines.push_back({MenuLine::Popup, 0, line.mid(6)});
        else if (line == "END")
            lines.push_back({MenuLine::End, 0, {}});
        else if (line == "SEPARATOR")
            lines.push_back({MenuLine::Separator, 0, {}});
        else if (line.startsWith("ITEM ")) {
            int space = line.indexOf(' ', 5);
            lines.push_back({MenuLine::Item, line.mid(5, space - 5).toInt(), line.mid(space + 1)});
        }
    }
    return lines;
}

QAction* makeAction(QMenu* menu, const MenuLine& line, const CommandHandler& triggered) {
    QAction* action = menu->addAction(line.text);
    // The object name and the data both carry the command number.
    action->setObjectName(QString::number(line.id));
    action->setData(line.id);
    // The bundle names commands by number; this is where a number becomes a command.
    auto command = static_cast<Command>(line.id);
    // A shortcut is set only for a known command whose key text is not empty.
    if (const CommandInfo* info = FindCommand(line.id); info && *info->key)
        action->setShortcut(QKeySequence(QString::fromLatin1(info->key)));
    // The menu is the connection's context, so the handler is no longer called once the menu is
    // deleted.
    QObject::connect(action, &QAction::triggered, menu, [triggered, command] { triggered(command); });
    return action;
}

// Fills one level until its END. i is shared by reference, so after a nested popup returns, the
// caller continues past that popup's END. For example, POPUP A, ITEM 1, POPUP B, ITEM 2, END, ITEM
// 3, END gives A holding 1, B and 3, with B holding 2.
void fill(QMenu* root, const QList<MenuLine>& lines, qsizetype& i, const CommandHandler& triggered) {
    for (; i < lines.size(); ++i) {
        const MenuLine& line = lines[i];
        switch (line.kind) {
        case MenuLine::End:
            return;
        case MenuLine::Separator:
            root->addSeparator();
            break;
        case MenuLine::Item:
            makeAction(root, line, triggered);
            break;
        case MenuLine::Popup: {
            QMenu* sub = root->addMenu(line.text);
            // Steps past the POPUP line to the submenu's first entry.
            ++i;
            fill(sub, lines, i, triggered);
            break;
        }
        }
    }
}

} // namespace

void BuildMenuBar(QMenuBar* bar, int menuId, QObject*, const CommandHandler& triggered) {
    // Clearing the bar leaves the menus it owned alive; they go once the event that asked for the new
    // menu (perhaps one of their own items) is over.
    for (QMenu* old : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    bar->clear();
    auto lines = readMenu(menuId);
    // Only POPUP lines start menus at the top level. The loop's ++i steps past the END at which
    // fill stopped.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != MenuLine::Popup)
            continue;
        QMenu* menu = bar->addMenu(lines[i].text);
        ++i;
        fill(menu, lines, i, triggered);
    }
}

QList<QAction*> MenuActions(const QMenuBar* bar) {
    QList<QAction*> actions;
    // Flattens the bar into leaf actions, leaving out submenu entries and separators.
    std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& level) {
        for (QAction* action : level) {
            if (action->menu())
                collect(action->menu()->actions());
            else if (!action->isSeparator())
                actions << action;
        }
    };
    collect(bar->actions());
    return actions;
}

QString MenuItemText(int menuId, Command command) {
    // Reads the menu again on every call and returns the first matching item's text, or an empty
    // string.
    for (const MenuLine& line : readMenu(menuId)) {
        if (line.kind == MenuLine::Item && line.id == CommandNumber(command))
            return line.text;
    }
    return {};
}

QMenu* BuildPopupMenu(int menuId, QWidget* parent, const CommandHandler& triggered) {
    auto lines = readMenu(menuId);
    auto* menu = new QMenu(parent);
    // Only the first POPUP is used. It supplies the menu's title and contents, and the parent owns
    // the menu.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == MenuLine::Popup) {
            menu->setTitle(lines[i].text);
            ++i;
            fill(menu, lines, i, triggered);
            break;
        }
    }
    return menu;
}

void BuildToolBar(QToolBar* bar, const std::function<QAction*(Command)>& actionFor) {
    bar->clear();
    // An empty entry adds a separator. A command for which actionFor gives no action is left out.
    for (const std::optional<Command>& command : ToolbarCommands()) {
        if (!command)
            bar->addSeparator();
        else if (QAction* action = actionFor(*command))
            bar->addAction(action);
    }
}

} // namespace pondra
