#include "filter.h"

#include "filter_trigger.h"
#include "key_grab.h"
#include "virtual_key_keysym.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#define FILTER_EXPORT __attribute__((visibility("default")))

namespace filter {
namespace {

// Bit 31 of the keystroke flags: the key is going up.
constexpr unsigned long kKeyUp = 0x80000000ul;
constexpr unsigned long kPreviouslyDown = 0x40000000ul;

// What the library keeps between calls. Pondra writes the target window and the trigger key; the watcher
// thread only reads them.
struct Filter {
    std::atomic<std::uint32_t> targetWindow{0};
    std::atomic<std::uint16_t> triggerKey{0x71}; // F2

    std::mutex api; // one entry point at a time changes the grab
    xcb_connection_t* connection = nullptr;
    xcb_atom_t triggerAtom = XCB_NONE;
    std::unique_ptr<KeyGrab> grab;
    std::mutex grabLock; // the watcher asks the grab which keys it holds
    std::thread watcher;
    int wake = -1;

    ~Filter() { close(); }

    bool installed() const { return connection != nullptr; }
    bool open();
    void close();
    KeyGrab::Result grabTrigger();
    void watch();
    void postTrigger();
};

Filter& state() {
    static Filter filter;
    return filter;
}

bool Filter::open() {
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        connection = nullptr;
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    grab = std::make_unique<KeyGrab>(connection, screens.data->root);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::strlen(FILTER_TRIGGER_ATOM), FILTER_TRIGGER_ATOM),
            nullptr),
        &std::free);
    triggerAtom = atom ? atom->atom : XCB_NONE;
    wake = eventfd(0, EFD_CLOEXEC);
    watcher = std::thread([this] { watch(); });
    return true;
}

void Filter::close() {
    if (!connection)
        return;
    if (watcher.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
        watcher.join();
    }
    ::close(wake);
    wake = -1;
    {
        std::lock_guard lock(grabLock);
        grab.reset();
    }
    xcb_disconnect(connection);
    connection = nullptr;
}

KeyGrab::Result Filter::grabTrigger() {
    const unsigned key = triggerKey.load();
    std::lock_guard lock(grabLock);
    // F1 is never the trigger, so it is never taken away from the applications either.
    if (key == kF1) {
        grab->release();
        return KeyGrab::Result::NoSuchKey;
    }
    return grab->grab(keysymForVirtualKey(key));
}

// Runs on its own thread while the filter is installed: every grabbed key event goes through KeyboardFunc
// as the keystroke it stands for.
void Filter::watch() {
    pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            const auto type = event->response_type & 0x7F;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
                bool isTrigger = false;
                {
                    std::lock_guard lock(grabLock);
                    isTrigger = grab && grab->holds(key->detail);
                }
                const unsigned long flags = type == XCB_KEY_RELEASE ? (kKeyUp | kPreviouslyDown | 1) : 1;
                KeyboardFunc(0, isTrigger ? triggerKey.load() : 0, flags);
            } else if (type == XCB_MAPPING_NOTIFY) {
                // The keyboard mapping changed: the trigger may sit on another key now.
                grabTrigger();
            }
        }
        if (xcb_connection_has_error(connection))
            return;
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN)
            return;
    }
}

void Filter::postTrigger() {
    const std::uint32_t window = targetWindow.load();
    if (!connection || window == 0)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = triggerAtom;
    message.data.data32[0] = FILTER_TRIGGER_MESSAGE;
    message.data.data32[1] = FILTER_TRIGGER_TIMER_ID;
    message.data.data32[2] = 0;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

} // namespace
} // namespace filter

using filter::state;

extern "C" {

FILTER_EXPORT int InstallFilter(unsigned long targetWindow) {
    auto& f = state();
    std::lock_guard lock(f.api);
    f.targetWindow = static_cast<std::uint32_t>(targetWindow);
    if (!f.installed() && !f.open())
        return 0;
    if (f.grabTrigger() == filter::KeyGrab::Result::Refused) {
        f.close();
        return 0;
    }
    return 1;
}

FILTER_EXPORT int UninstallFilter(void) {
    auto& f = state();
    std::lock_guard lock(f.api);
    if (!f.installed())
        return 0;
    f.close();
    return 1;
}

FILTER_EXPORT long KeyboardFunc(int code, unsigned long virtualKey, unsigned long flags) {
    auto& f = state();
    // Handed on first, so F1 can never act as the trigger. Nothing watches after the filter: the key
    // goes on to the application.
    if (code < 0 || virtualKey == filter::kF1)
        return 0;
    if (virtualKey == f.triggerKey.load()) {
        if ((flags & filter::kKeyUp) == 0)
            f.postTrigger();
        return 1;
    }
    return 0;
}

FILTER_EXPORT void SetHotkey(unsigned long virtualKey) {
    auto& f = state();
    std::lock_guard lock(f.api);
    f.triggerKey = static_cast<std::uint16_t>(virtualKey & 0xFFFF);
    if (f.installed())
        f.grabTrigger();
}

} // extern "C"
