#pragma once

#include "key_playback_hook.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace pondra {

class CKeyboardLayout;

// Types into the focused window of a wlroots-family compositor through its virtual keyboard protocol.
// Before each key string it hands the compositor a keymap built for that string (so any character has
// a key), then presses and releases the keys in order from the event loop, as XTest delivery does.
class CWaylandVirtualKeyboard final : public CKeyPlaybackHook {
public:
    // Null, with the reason, when there is no Wayland display or the compositor offers no virtual
    // keyboard. `displayName` empty means $WAYLAND_DISPLAY.
    static std::unique_ptr<CWaylandVirtualKeyboard>
    Connect(const CKeyboardLayout& layout, std::string* reason, const std::string& displayName = {});
    ~CWaylandVirtualKeyboard() override;
    CWaylandVirtualKeyboard(const CWaylandVirtualKeyboard&) = delete;
    CWaylandVirtualKeyboard& operator=(const CWaylandVirtualKeyboard&) = delete;

    bool Install(CKeyStringPlayer& player) override;
    bool Remove() override;

    // Whether the compositor behind $WAYLAND_DISPLAY (or `displayName`) offers the virtual keyboard.
    static bool Offered(const std::string& displayName = {});

private:
    explicit CWaylandVirtualKeyboard(const CKeyboardLayout& layout);
    void DeliverSlice();
    bool sendKeymap();
    void releaseHeld();

    struct Globals;
    const CKeyboardLayout& layout_;
    wl_display* display_ = nullptr;
    std::unique_ptr<Globals> globals_;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    CKeyStringPlayer* player_ = nullptr;
    bool advancing_ = false;
    std::uint32_t modifiers_ = 0;
    std::vector<std::uint32_t> held_;
    std::map<int, std::uint32_t> keycodeOfCode_;
    QTimer timer_;
};

} // namespace pondra
