#pragma once

#include "fenmark/commands.h"

#include <map>

#include <QIcon>

class QAction;
class QObject;
class QWidget;

namespace fenmark {

// A picture of the command table by name: icons/NAME.svg among the program's resources when the file is
// there, else the suite's picture of that name (suite/icons.h).
QIcon commandIcon(const char* name);

// The main window's actions, one per row of the command table, made from the table.
class CommandActions {
public:
    explicit CommandActions(QObject* owner);
    QAction* operator[](Command command) const { return actions_.at(command); }

    // Fills a menu or toolbar from a layout; entries of their own are named prefix + action name.
    void fill(QWidget* menuOrToolbar, std::span<const LayoutEntry> layout, const QString& prefix) const;

private:
    std::map<Command, QAction*> actions_;
};

} // namespace fenmark
