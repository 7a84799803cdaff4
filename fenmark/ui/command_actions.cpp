/*
 * Makes one shared QAction per command-table row and puts those actions into menus and toolbars.
 * The constructor takes each action's name, text, icon, shortcut and checkable and visible flags
 * from the table, and its starting enabled state from the command rules for a default WindowState;
 * the actions are kept in a map keyed by command, which operator[] reads. fill adds the shared
 * action itself when a layout entry has no caption and is not hidden, and otherwise adds a copy
 * that follows the shared action through its changed signal and passes its triggers on to it.
 */
#include "command_actions.h"

#include "fenmark/action_rules.h"
#include "suite/icons.h"

#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QWidget>

namespace fenmark {

QIcon commandIcon(const char* name) {
    // A null or empty name gives a null icon.
    if (!name || !*name)
        return {};
    // A picture of the program's own replaces the suite's picture of that name.
    const QString file = QString(":/fenmark/icons/%1.svg").arg(name);
    if (QFile::exists(file))
        return QIcon(file);
    return suite::icon(name);
}

CommandActions::CommandActions(QObject* owner) {
    for (const CommandInfo& info : commandTable()) {
        // The owner is each action's parent, so all actions are deleted with it.
        auto* a = new QAction(info.text, owner);
        a->setObjectName(info.name);
        a->setIcon(commandIcon(info.icon));
        a->setShortcut(QKeySequence(info.key, QKeySequence::PortableText));
        a->setCheckable(info.checkable);
        a->setVisible(info.visible);
        // Commands the rules say nothing about start enabled.
        a->setEnabled(commandEnabled(info.command, WindowState{}).value_or(true));
        // emplace keeps the first action if the table names a command twice.
        actions_.emplace(info.command, a);
    }
}

void CommandActions::fill(QWidget* target, std::span<const LayoutEntry> layout, const QString& prefix) const {
    for (const LayoutEntry& entry : layout) {
        // An entry without a command becomes a separator, a new action each time.
        if (!entry.command) {
            auto* separator = new QAction(target);
            separator->setSeparator(true);
            target->addAction(separator);
            continue;
        }
        QAction* shared = (*this)[*entry.command];
        if (!entry.caption && !entry.hidden) {
            target->addAction(shared);
            continue;
        }
        // A copy is made for a caption of its own or for a hidden entry; its name is prefix plus
        // the shared name, so prefix "tb_" and action "act_save" give "tb_act_save".
        auto* own = new QAction(entry.caption ? QString(entry.caption) : shared->text(), target);
        own->setObjectName(prefix + shared->objectName());
        own->setIcon(shared->icon());
        own->setCheckable(shared->isCheckable());
        own->setEnabled(shared->isEnabled());
        own->setVisible(!entry.hidden && shared->isVisible());
        // The explanations are given to the shared action later; What's This asks the copy.
        QObject::connect(shared, &QAction::changed, own, [own, shared, hidden = entry.hidden] {
            own->setEnabled(shared->isEnabled());
            own->setVisible(!hidden && shared->isVisible());
            own->setChecked(shared->isChecked());
            own->setIcon(shared->icon());
            own->setWhatsThis(shared->whatsThis());
            own->setStatusTip(shared->statusTip());
        });
        // Triggering the copy triggers the shared action, so the command's handlers run once, on
        // the shared action only.
        QObject::connect(own, &QAction::triggered, shared, &QAction::trigger);
        target->addAction(own);
    }
}

} // namespace fenmark
