// Some of Pondra's texts come from the resource bundle and are filled in: time formats (series export,
// density report, status bar) and messages with a file title. Whatever a bundle or a file name holds,
// only the program's own fields are filled; every other sequence is shown as it stands.
#include "pondra/messages.h"
#include "pondra/resource_bundle.h"
#include "pondra/time_stamp.h"
#include "suite/message_box.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace pondra {
namespace {

TEST(FormatSafetyTest, TimeFormatsFromTheBundleFillOnlyTimeFields) {
    const TimeStamp when = TimeStamp::FromCalendar(2026, 12, 13, 21, 5, 9, 250);
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"%d.%m.%Y %H:%M:%S", "13.12.2026 21:05:09"},
        {"%q%99d%", "%q%99d%"},
        {"%%s %%n 100%", "%s %n 100%"},
        {"%s ms", "250 ms"},
        {"%*d %-5s %.3f %p", "%*d %-5s %.3f PM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(when.Format(c.format), c.expected) << c.format;
    // A long pattern is cut where the callers' buffers end, not written past them.
    EXPECT_EQ(when.Format(std::string(400, 'x') + "%Y").size(), 127u);
}

TEST(FormatSafetyTest, FileTitleInAMessageIsShownLiterally) {
    if (!Resources().IsLoaded()) {
        const char* dir = std::getenv("PONDRA_BUNDLE_DIR");
        ASSERT_TRUE(Resources().Load(QString::fromLocal8Bit(dir ? dir : ".") + "/english.dll"));
    }
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService scoped(boxes);
    const QString title = QStringLiteral("%2 %1 %n %s 100%.vbc");
    AskToSaveChanges(title);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.last().text, "Save changes to %2 %1 %n %s 100%.vbc?");
}

} // namespace
} // namespace pondra
