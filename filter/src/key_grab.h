#pragma once

#include <cstdint>
#include <vector>

#include <xcb/xcb.h>

namespace filter {

// A passive grab of one key on the root window, under every combination of the lock modifiers, so the
// key reaches the grabbing connection whatever state Caps Lock, Num Lock and Scroll Lock are in.
class KeyGrab {
public:
    KeyGrab(xcb_connection_t* connection, xcb_window_t root) : connection_(connection), root_(root) {}
    ~KeyGrab() { release(); }
    KeyGrab(const KeyGrab&) = delete;
    KeyGrab& operator=(const KeyGrab&) = delete;

    enum class Result { Grabbed, NoSuchKey, Refused };

    // Grabs every key that types `keysym`. Refused when the server refuses any part (another client holds
    // the key); nothing stays grabbed then.
    Result grab(std::uint32_t keysym);
    void release();

    bool holds(xcb_keycode_t keycode) const;

private:
    struct Grab {
        xcb_keycode_t keycode;
        std::uint16_t modifiers;
    };

    std::vector<xcb_keycode_t> keycodesOf(std::uint32_t keysym) const;
    std::vector<std::uint16_t> lockCombinations() const;
    void sync() const;

    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::vector<Grab> grabs_;
};

} // namespace filter
