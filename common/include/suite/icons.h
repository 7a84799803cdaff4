#pragma once

#include <QIcon>
#include <QString>

namespace suite {

// The suite's own toolbar and menu pictures, one SVG file per name in common/icons ("document-open",
// "run", "zoom-x-enlarge", ...), compiled into every program. Disabled and active looks are generated
// from the drawing, so a disabled command shows a greyed picture.
QIcon icon(const QString& name);

// Whether a picture of that name exists; command tables are checked against it.
bool hasIcon(const QString& name);

// The resource path of the picture, for places that take a file name (style sheets, QPixmap).
QString iconPath(const QString& name);

} // namespace suite
