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

QPoint PlaceBesideClearOf(const QRect& anchor, const QRect& keepClear, const QSize& size, const QRect& screen,
                          int gap) {
    const QPoint usual = PlaceBeside(anchor, size, screen, gap);
    auto fits = [&](QPoint at) {
        QRect placed(at, size);
        return screen.contains(placed) && !placed.intersects(anchor) &&
               (keepClear.isEmpty() || !placed.intersects(keepClear));
    };
    if (fits(usual))
        return usual;
    // Beside the opener and slid along it, then beside the target, then the screen's corners.
    const int w = size.width(), h = size.height();
    const std::array<int, 4> xs{anchor.right() + 1 + gap, anchor.left() - gap - w,
                                keepClear.right() + 1 + gap, keepClear.left() - gap - w};
    const std::array<int, 4> ys{anchor.bottom() + 1 + gap, anchor.top() - gap - h,
                                keepClear.bottom() + 1 + gap, keepClear.top() - gap - h};
    const std::array<int, 5> alongY{anchor.top(), keepClear.bottom() + 1 + gap, keepClear.top() - gap - h,
                                    screen.top(), screen.bottom() - h + 1};
    const std::array<int, 5> alongX{anchor.left(), keepClear.right() + 1 + gap, keepClear.left() - gap - w,
                                    screen.left(), screen.right() - w + 1};
    for (int x : xs)
        for (int y : alongY)
            if (fits({x, y}))
                return {x, y};
    for (int y : ys)
        for (int x : alongX)
            if (fits({x, y}))
                return {x, y};
    for (int x : {screen.left(), screen.right() - w + 1})
        for (int y : {screen.top(), screen.bottom() - h + 1})
            if (fits({x, y}))
                return {x, y};
    return usual; // the target fills the screen: nothing keeps clear of it
}

} // namespace pondra
