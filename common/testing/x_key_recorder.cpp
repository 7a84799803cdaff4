/*
 * Records key events for a small window of its own on an X display and injects keys through XTest.
 * The constructor waits until the window is mapped and then gives it the focus. poll drains queued
 * events into keys_ with each key's unshifted keysym and typed text, and text, describe and count
 * read that list. sync taps a marker key and waits for its release to come back, so every earlier
 * key event has been read by then.
 */
#include "suite/testing/x_key_recorder.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace suite::testing {

XKeyRecorder::XKeyRecorder(const char* displayName) {
    display_ = XOpenDisplay(displayName);
    if (!display_)
        throw std::runtime_error("cannot open the X display");
    const int screen = DefaultScreen(display_);
    // A 200 by 100 window at the origin of the default screen's root, with no border and a white
    // background.
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 200, 100, 0, 0,
                                  WhitePixel(display_, screen));
    XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapRaised(display_, window_);
    XEvent event;
    do {
        // Blocks until the server reports the map, because input focus cannot be given to a window
        // that is not yet viewable.
        XWindowEvent(display_, window_, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
    takeFocus();
}

XKeyRecorder::~XKeyRecorder() {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

void XKeyRecorder::takeFocus() {
    // XSync sends the request and waits for the server, so the focus is in place when takeFocus
    // returns.
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

void XKeyRecorder::poll() {
    // XPending flushes output and counts queued events without blocking, so poll returns as soon
    // as the queue is empty.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MappingNotify) {
            // Mapping changes are applied to the client's keyboard map so that later lookups use
            // the new layout.
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        if (event.type != KeyPress && event.type != KeyRelease)
            continue;
        Key key;
        key.press = event.type == KeyPress;
        key.keycode = event.xkey.keycode;
        key.state = event.xkey.state;
        // Group 0 and level 0 give the keysym without modifiers, so a Shift+a press is recorded as
        // a, which count and sync rely on.
        key.keysym = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(event.xkey.keycode), 0, 0);
        if (key.press) {
            char buffer[32];
            KeySym typed = NoSymbol;
            // XLookupString applies the event's modifier state, so the text is what the press
            // typed, e.g. A with Shift held.
            const int length = XLookupString(&event.xkey, buffer, sizeof buffer, &typed, nullptr);
            // Latin-1 letters as one byte each, whatever encoding the process locale would give them.
            if (typed >= 0xA0 && typed <= 0xFF)
                key.text.assign(1, static_cast<char>(typed));
            else
                key.text.assign(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
        }
        keys_.push_back(std::move(key));
    }
}

std::string XKeyRecorder::text() const {
    std::string all;
    for (const Key& key : keys_)
        all += key.text;
    return all;
}

std::vector<std::string> XKeyRecorder::describe() const {
    std::vector<std::string> out;
    for (const Key& key : keys_) {
        const char* name = XKeysymToString(key.keysym);
        out.push_back(std::string(key.press ? "+" : "-") + (name ? name : "?"));
    }
    return out;
}

// Matching uses the unshifted keysym, so a name such as "A" that needs Shift matches no recorded
// events.
int XKeyRecorder::count(const char* keysymName, bool press) const {
    const KeySym sym = XStringToKeysym(keysymName);
    int n = 0;
    for (const Key& key : keys_)
        n += key.keysym == sym && key.press == press ? 1 : 0;
    return n;
}

void XKeyRecorder::fakeKey(const char* keysymName, bool press) {
    // A keycode of 0 means no key in the current map produces that keysym.
    const KeyCode keycode = XKeysymToKeycode(display_, XStringToKeysym(keysymName));
    if (keycode == 0)
        throw std::runtime_error(std::string("no key for ") + keysymName);
    XTestFakeKeyEvent(display_, keycode, press ? True : False, CurrentTime);
    // XSync makes sure the fake event has reached the server before the call returns.
    XSync(display_, False);
}

void XKeyRecorder::tap(const char* keysymName) {
    fakeKey(keysymName, true);
    fakeKey(keysymName, false);
}

bool XKeyRecorder::sync(const char* keysymName, int timeoutMs) {
    // Counting the releases already seen lets sync tell the marker's new release apart from
    // earlier ones.
    const int before = count(keysymName, false);
    tap(keysymName);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        poll();
        if (count(keysymName, false) > before) {
            // The marker is not part of what the test looks at.
            const KeySym marker = XStringToKeysym(keysymName);
            // Drops every event with the marker's keysym, earlier ones included, so a test cannot
            // count that key across a sync.
            std::erase_if(keys_, [&](const Key& key) { return key.keysym == marker; });
            return true;
        }
        // The deadline bounds the whole wait; if the release never arrives, sync returns false and
        // keeps the events read so far.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace suite::testing
