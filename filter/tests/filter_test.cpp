#include "filter.h"
#include "filter_trigger.h"
#include "suite/testing/temp_dir.h"
#include "suite/testing/x_key_recorder.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimerEvent>
#include <QWidget>

#include <dlfcn.h>
#include <gtest/gtest.h>

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace {

using suite::testing::XKeyRecorder;

constexpr unsigned long kF1 = 0x70;
constexpr unsigned long kF2 = 0x71;
constexpr unsigned long kF5 = 0x74;

// Stands for the transfer dialog: it counts the timers it receives.
class TargetWindow : public QWidget {
public:
    std::vector<int> timers;

protected:
    void timerEvent(QTimerEvent* event) override { timers.push_back(event->timerId()); }
};

// What the dialog's native event filter does: the filter's client message becomes the timer it names.
class TriggerEventFilter : public QAbstractNativeEventFilter {
public:
    explicit TriggerEventFilter(QWidget* target) : target_(target) {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11->connection();
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::strlen(FILTER_TRIGGER_ATOM), FILTER_TRIGGER_ATOM),
            nullptr);
        atom_ = reply->atom;
        std::free(reply);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const std::uint32_t timerId = FilterTriggerTimerId(event, atom_);
        if (timerId == 0)
            return false;
        if (reinterpret_cast<const xcb_client_message_event_t*>(event)->window == target_->winId())
            QCoreApplication::postEvent(target_, new QTimerEvent(static_cast<int>(timerId)));
        return true;
    }

private:
    QWidget* target_;
    xcb_atom_t atom_ = XCB_NONE;
};

class FilterTest : public ::testing::Test {
protected:
    FilterTest() : eventFilter(&target) {
        target.winId();
        qApp->installNativeEventFilter(&eventFilter);
        recorder.takeFocus();
        SetHotkey(kF2);
    }
    ~FilterTest() override {
        UninstallFilter();
        qApp->removeNativeEventFilter(&eventFilter);
    }

    // Taps the keys as the user would and waits until everything they caused has arrived: the recorder
    // has seen a marker key typed after them, and the target has taken the `triggersExpected` triggers
    // they cause (a test then checks that no others came).
    void press(const std::vector<const char*>& keys, std::size_t triggersExpected) {
        const std::size_t before = triggers();
        for (const char* key : keys)
            recorder.tap(key);
        ASSERT_TRUE(recorder.sync());
        ASSERT_TRUE(QTest::qWaitFor([&] { return triggers() >= before + triggersExpected; }, 10000));
        QCoreApplication::processEvents();
    }
    std::size_t triggers() const { return target.timers.size(); }

    TargetWindow target;
    TriggerEventFilter eventFilter;
    XKeyRecorder recorder;
};

TEST_F(FilterTest, SwallowsTheTriggerKeyAndTriggersOncePerPress) {
    ASSERT_EQ(InstallFilter(target.winId()), 1);
    press({"F2", "a", "F2", "F2", "b"}, 3);
    EXPECT_EQ(recorder.describe(), (std::vector<std::string>{"+a", "-a", "+b", "-b"}));
    EXPECT_EQ(target.timers, (std::vector<int>{2, 2, 2}));
}

TEST_F(FilterTest, SwallowsTheTriggerKeyWhateverLockIsOn) {
    ASSERT_EQ(InstallFilter(target.winId()), 1);
    for (const char* lock : {"Caps_Lock", "Num_Lock", "Caps_Lock", "Num_Lock"}) {
        recorder.tap(lock); // toggles one lock at a time: caps, caps+num, num, none
        recorder.clear();
        press({"F2"}, 1);
        EXPECT_EQ(recorder.count("F2", true) + recorder.count("F2", false), 0) << lock;
    }
    EXPECT_EQ(triggers(), 4u);
}

TEST_F(FilterTest, EachAutoRepeatPressTriggers) {
    ASSERT_EQ(InstallFilter(target.winId()), 1);
    // Held past the repeat delay, the server repeats the key: each repeat is one more press.
    recorder.fakeKey("F2", true);
    QTest::qWait(1500);
    recorder.fakeKey("F2", false);
    press({}, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return triggers() > 3; }, 10000));
    EXPECT_EQ(recorder.count("F2", true) + recorder.count("F2", false), 0);
    EXPECT_GT(triggers(), 3u);
}

TEST_F(FilterTest, HotkeyMovesTheGrabAndF1NeverTriggers) {
    ASSERT_EQ(InstallFilter(target.winId()), 1);
    SetHotkey(0x10000 | kF5); // only the low 16 bits count
    press({"F5", "F2"}, 1);
    EXPECT_EQ(recorder.describe(), (std::vector<std::string>{"+F2", "-F2"}));
    EXPECT_EQ(triggers(), 1u);

    recorder.clear();
    SetHotkey(kF1);
    press({"F1", "F5"}, 0);
    EXPECT_EQ(recorder.describe(), (std::vector<std::string>{"+F1", "-F1", "+F5", "-F5"}));
    EXPECT_EQ(triggers(), 1u);
}

TEST_F(FilterTest, UninstallGivesTheKeyBack) {
    EXPECT_EQ(UninstallFilter(), 0); // nothing installed yet
    ASSERT_EQ(InstallFilter(target.winId()), 1);
    EXPECT_EQ(UninstallFilter(), 1);
    EXPECT_EQ(UninstallFilter(), 0);
    press({"F2"}, 0);
    EXPECT_EQ(recorder.describe(), (std::vector<std::string>{"+F2", "-F2"}));
    EXPECT_EQ(triggers(), 0u);
    // The trigger key is kept across an uninstall.
    SetHotkey(kF5);
    UninstallFilter();
    ASSERT_EQ(InstallFilter(target.winId()), 1);
    press({"F5"}, 1);
    EXPECT_EQ(triggers(), 1u);
}

TEST_F(FilterTest, KeyHeldByAnotherClientCannotBeInstalled) {
    _XDisplay* other = recorder.display();
    const unsigned long root = XDefaultRootWindow(other);
    const int f2 = XKeysymToKeycode(other, XStringToKeysym("F2"));
    XGrabKey(other, f2, 0, root, False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    EXPECT_EQ(InstallFilter(target.winId()), 0);
    EXPECT_EQ(UninstallFilter(), 0);
    XUngrabKey(other, f2, 0, root);
    XSync(other, False);
    EXPECT_EQ(InstallFilter(target.winId()), 1);
}

TEST_F(FilterTest, NoDisplayMeansNotInstalled) {
    {
        suite::testing::ScopedEnv display("DISPLAY", ":999");
        EXPECT_EQ(InstallFilter(target.winId()), 0);
    }
    EXPECT_EQ(UninstallFilter(), 0);
    EXPECT_EQ(InstallFilter(target.winId()), 1);
}

TEST_F(FilterTest, KeyboardFuncDecidesByCodeKeyAndDirection) {
    ASSERT_EQ(InstallFilter(target.winId()), 1);
    struct Call {
        int code;
        unsigned long key;
        unsigned long flags;
        long result;
    };
    const Call calls[] = {
        {-1, kF2, 0, 0},         // negative codes pass on
        {0, kF2, 0, 1},          // press: swallowed, triggers
        {0, kF2, 0xC0000001, 1}, // release: swallowed, no trigger
        {3, kF2, 0, 1},          // a look-ahead read triggers as well
        {0, 0x41, 0, 0},         // any other key passes
        {0, kF1, 0, 0},
    };
    for (const Call& c : calls)
        EXPECT_EQ(KeyboardFunc(c.code, c.key, c.flags), c.result) << c.code << " " << c.key;
    SetHotkey(kF1);
    EXPECT_EQ(KeyboardFunc(0, kF1, 0), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return triggers() >= 2; }));
    QTest::qWait(150);
    EXPECT_EQ(triggers(), 2u);
}

TEST(FilterLibrary, ExportsTheFourEntryPointsOnly) {
    void* library = dlopen("libfilter.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    for (const char* name : {"InstallFilter", "UninstallFilter", "KeyboardFunc", "SetHotkey"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    EXPECT_EQ(dlsym(library, "_ZN6filter19keysymForVirtualKeyEj"), nullptr);
    dlclose(library);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
