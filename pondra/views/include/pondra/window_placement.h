#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace pondra {

// Where a new window of `size` goes so that it leaves `anchor` (the frame of the window that opened it)
// uncovered: right of it, else left, else below, else above, always inside `screen` (the available
// area), `gap` pixels apart. When no side has room, the side with the most room is taken and the window
// is kept on the screen; it covers as little of the anchor as it can then.
QPoint PlaceBeside(const QRect& anchor, const QSize& size, const QRect& screen, int gap);

// As PlaceBeside, and clear of `keepClear` too (the window values are typed into) where the screen has
// room for that; otherwise as PlaceBeside alone.
QPoint PlaceBesideClearOf(const QRect& anchor, const QRect& keepClear, const QSize& size, const QRect& screen,
                          int gap);

} // namespace pondra
