/*
 * Checks the icon resource. Every SVG under :/suite/icons must load through suite::icon at 16 and
 * 24 pixels and draw a figure that only partly fills its square. Coloured icons must lose most of
 * their saturation in Disabled mode, and unknown names must give null icons. summarise turns a
 * pixmap into a count of mostly opaque pixels and their mean saturation, and both drawing tests
 * compare these against thresholds. application() is called first in each test because pixmaps
 * need a QApplication.
 */
#include "suite/icons.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// argc and argv are static because QApplication keeps referring to them for its whole life; the
// application is created once, on the first call.
QApplication& application() {
    static int argc = 1;
    static char name[] = "icons_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

struct PixelSummary {
    int opaque = 0;        // pixels at least half covered
    double saturation = 0; // mean HSV saturation of those pixels, 0..1
};

PixelSummary summarise(const QPixmap& pixmap) {
    PixelSummary summary;
    // Conversion to ARGB32 gives every pixel an alpha value to test, whatever format the icon
    // engine returned.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    double total = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() < 128)
                continue;
            ++summary.opaque;
            total += colour.hsvSaturationF();
        }
    // A fully transparent pixmap keeps saturation 0 rather than dividing by zero.
    if (summary.opaque > 0)
        summary.saturation = total / summary.opaque;
    return summary;
}

QStringList allIconNames() {
    QStringList names;
    // chopped(4) removes ".svg", leaving the name that suite::icon takes.
    for (const QString& file : QDir(":/suite/icons").entryList({"*.svg"}, QDir::Files))
        names << file.chopped(4);
    return names;
}

} // namespace

TEST(SuiteIcons, EveryPictureDrawsAtToolbarAndMenuSizes) {
    application();
    const QStringList names = allIconNames();
    ASSERT_GE(names.size(), 40) << "the icon resource is not linked in";
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(suite::hasIcon(name));
        const QIcon icon = suite::icon(name);
        ASSERT_FALSE(icon.isNull());
        for (int size : {16, 24}) {
            const QPixmap pixmap = icon.pixmap(size, size);
            ASSERT_EQ(pixmap.size(), QSize(size, size));
            // Something is drawn, and it does not fill the whole square like a placeholder tile.
            const int opaque = summarise(pixmap).opaque;
            // At least a twelfth of the square must be drawn: 21 of 256 pixels at 16, and 48 of
            // 576 at 24.
            EXPECT_GT(opaque, size * size / 12);
            EXPECT_LT(opaque, size * size);
        }
    }
}

TEST(SuiteIcons, DisabledLookIsGreyed) {
    application();
    // The coloured pictures lose their colour when their command is disabled; "print" is the one whose
    // disabled look was once indistinguishable.
    for (const char* name : {"print", "run", "stop", "document-open", "connect", "zoom-x-enlarge", "hex"}) {
        SCOPED_TRACE(name);
        const QIcon icon = suite::icon(name);
        const PixelSummary normal = summarise(icon.pixmap(24, 24, QIcon::Normal));
        const PixelSummary disabled = summarise(icon.pixmap(24, 24, QIcon::Disabled));
        EXPECT_GT(normal.saturation, 0.2);
        // For example, a normal saturation of 0.6 requires the disabled look to stay below 0.2.
        EXPECT_LT(disabled.saturation, normal.saturation / 3);
    }
}

TEST(SuiteIcons, UnknownNameGivesNoPicture) {
    application();
    // The file name with its extension is refused, so names are given without ".svg".
    for (const char* name : {"", "no-such-icon", "run.svg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(suite::hasIcon(name));
        EXPECT_TRUE(suite::icon(name).isNull());
    }
}
