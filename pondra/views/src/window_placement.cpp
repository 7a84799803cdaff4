#include "pondra/window_placement.h"

#include <algorithm>
#include <array>

namespace pondra {

namespace {

int clampInto(int position, int length, int low, int high) {
    // The window's start, so that [start, start + length) lies in [low, high] where that is possible.
    return std::max(low, std::min(position, high - length + 1));
}

} // namespace

QPoint PlaceBeside(const QRect& anchor, const QSize& size, const QRect& screen, int gap) {
    const int w = size.width(), h = size.height();
    // Room on each side of the anchor, in the order the sides are tried.
    const std::array<int, 4> room{
        screen.right() - anchor.right() - gap,   // right
        anchor.left() - screen.left() - gap,     // left
        screen.bottom() - anchor.bottom() - gap, // below
        anchor.top() - screen.top() - gap,       // above
    };
    const std::array<int, 4> needed{w, w, h, h};
    int side = 0;
    while (side < 4 && room[side] < needed[side])
        ++side;
    if (side == 4) {
        // Nowhere whole: the roomiest side, measured against what the window needs there.
        side = 0;
        for (int i = 1; i < 4; ++i) {
            if (room[i] - needed[i] > room[side] - needed[side])
                side = i;
        }
    }
    const int alongY = clampInto(anchor.top(), h, screen.top(), screen.bottom());
    const int alongX = clampInto(anchor.left(), w, screen.left(), screen.right());
    switch (side) {
    case 0:
        return {clampInto(anchor.right() + 1 + gap, w, screen.left(), screen.right()), alongY};
    case 1:
        return {clampInto(anchor.left() - gap - w, w, screen.left(), screen.right()), alongY};
    case 2:
        return {alongX, clampInto(anchor.bottom() + 1 + gap, h, screen.top(), screen.bottom())};
    default:
        return {alongX, clampInto(anchor.top() - gap - h, h, screen.top(), screen.bottom())};
    }
}

} // namespace pondra
