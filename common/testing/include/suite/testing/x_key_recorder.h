#pragma once

#include <string>
#include <vector>

struct _XDisplay; // NOLINT(bugprone-reserved-identifier): Xlib's own name for Display

namespace suite::testing {

// A plain X client with one window of its own that holds the keyboard focus and records every key event
// it receives, for tests that type keys or take them away from applications. It also presses keys itself
// through XTest, as a user at the keyboard would.
class XKeyRecorder {
public:
    struct Key {
        bool press = false;
        unsigned keycode = 0;
        unsigned long keysym = 0; // what the key types without modifiers
        unsigned state = 0;       // modifier state at the event
        std::string text;         // what the key typed (presses only), Latin-1
    };

    // Throws std::runtime_error when the display cannot be opened. `displayName` null means $DISPLAY.
    explicit XKeyRecorder(const char* displayName = nullptr);
    ~XKeyRecorder();
    XKeyRecorder(const XKeyRecorder&) = delete;
    XKeyRecorder& operator=(const XKeyRecorder&) = delete;

    void takeFocus();
    // Reads the events that have arrived, without waiting.
    void poll();
    void clear() { keys_.clear(); }
    const std::vector<Key>& keys() const { return keys_; }

    // The text the presses typed, in order.
    std::string text() const;
    // Each event as "+Name" (press) or "-Name" (release) with the X name of the key's keysym.
    std::vector<std::string> describe() const;
    // The number of presses (or releases) of the key that types `keysymName` unshifted.
    int count(const char* keysymName, bool press) const;

    // Presses or releases the key that types `keysymName` unshifted.
    void fakeKey(const char* keysymName, bool press);
    void tap(const char* keysymName);
    // Taps `keysymName` and reads events until its release has arrived (all earlier events are in by then).
    bool sync(const char* keysymName = "Pause", int timeoutMs = 5000);

    _XDisplay* display() const { return display_; }
    unsigned long window() const { return window_; }

private:
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    std::vector<Key> keys_;
};

} // namespace suite::testing
