/*
 * Checks where PlaceBeside puts a new window next to its opener, and where PlaceBesideClearOf puts
 * it next to a dialog while also avoiding a second target. Each placed window must lie on the
 * screen and overlap neither rectangle, with an 8-pixel gap passed in.
 */
#include "pondra/window_placement.h"

#include <gtest/gtest.h>

using namespace pondra;

// A 1280×1024 screen with a 30-pixel panel at the top; the new window is 520×190 with its frame.
TEST(WindowPlacement, NewWindowKeepsClearOfItsOpenerAndStaysOnTheScreen) {
    const QRect screen(0, 30, 1280, 994);
    const QSize size(520, 190);
    struct Case {
        const char* where = nullptr;
        QRect anchor;
        QPoint expected;
    };
    // Traced with the 8-pixel gap: an opener at x 100 with width 440 leaves 100+440+8 = 548 on its
    // right. At x 800 the right-hand place would end at 1768, past 1280, so the window goes left
    // to 800-8-520 = 272. A full-width opener sends it below, to 100+180+8 = 288, or above, to
    // 800-8-190 = 602. The y value is clamped to 1024-190 = 834 at the bottom and to the panel's
    // 30 at the top.
    const Case cases[] = {
        {"room on the right", {100, 100, 440, 180}, {548, 100}},
        {"right edge: left of it", {800, 100, 440, 180}, {272, 100}},
        {"wide opener: below it", {100, 100, 1100, 180}, {100, 288}},
        {"wide opener low down: above it", {100, 800, 1100, 180}, {100, 602}},
        {"near the bottom: raised to stay on the screen", {100, 950, 440, 74}, {548, 834}},
        {"near the top: kept below the panel", {700, 0, 440, 180}, {172, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        QPoint at = PlaceBeside(c.anchor, size, screen, 8);
        EXPECT_EQ(at, c.expected);
        QRect placed(at, size);
        EXPECT_TRUE(screen.contains(placed));
        EXPECT_FALSE(placed.intersects(c.anchor));
    }
}

TEST(WindowPlacement, WithoutRoomAnywhereTheWindowStaysOnTheScreen) {
    const QRect screen(0, 0, 800, 600);
    const QRect anchor(100, 100, 600, 400);
    // The opener leaves no 520×190 space on any side (708+520 > 800 and 508+190 > 600), so only
    // staying on the screen is checked, not the exact position.
    QPoint at = PlaceBeside(anchor, QSize(520, 190), screen, 8);
    EXPECT_TRUE(screen.contains(QRect(at, QSize(520, 190))));
}

TEST(WindowPlacement, BigDisplayAlsoKeepsClearOfTheTarget) {
    const QRect screen(0, 0, 1280, 1024);
    const QSize size(520, 190);
    const QRect dialog(20, 20, 440, 180);
    struct Case {
        const char* where = nullptr;
        QRect target;
    };
    const Case cases[] = {
        {"target right of the dialog", {480, 0, 800, 600}},
        {"target below the dialog", {0, 220, 1280, 500}},
        {"target beside and below", {560, 0, 720, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        QRect placed(PlaceBesideClearOf(dialog, c.target, size, screen, 8), size);
        EXPECT_TRUE(screen.contains(placed));
        EXPECT_FALSE(placed.intersects(dialog));
        EXPECT_FALSE(placed.intersects(c.target)) << placed.x() << "," << placed.y();
    }
    // A target that fills the screen cannot be kept clear of: the usual place beside the dialog.
    EXPECT_EQ(PlaceBesideClearOf(dialog, screen, size, screen, 8), PlaceBeside(dialog, size, screen, 8));
    // An empty target gives the same result as no target at all.
    EXPECT_EQ(PlaceBesideClearOf(dialog, QRect(), size, screen, 8), PlaceBeside(dialog, size, screen, 8));
}
