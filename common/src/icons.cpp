/*
 * Looks up SVG icons by name under the Qt resource folder; an empty or unknown name gives a null
 * QIcon.
 */
#include "suite/icons.h"

#include <QFile>

namespace suite {

QString iconPath(const QString& name) {
    return QStringLiteral(":/suite/icons/%1.svg").arg(name);
}

bool hasIcon(const QString& name) {
    return !name.isEmpty() && QFile::exists(iconPath(name));
}

QIcon icon(const QString& name) {
    return hasIcon(name) ? QIcon(iconPath(name)) : QIcon();
}

} // namespace suite
