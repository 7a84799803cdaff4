#include "wayland_virtual_keyboard.h"

#include "key_string_player.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "virtual_keys.h"
#include "wayland_keymap.h"

#include <chrono>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace pondra {
namespace {

constexpr auto kSlice = std::chrono::milliseconds(10);
constexpr std::uint32_t kKeymapFormatXkbV1 = 1;
constexpr std::uint32_t kPressed = 1;
constexpr std::uint32_t kReleased = 0;

std::uint32_t timeStamp() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

struct CWaylandVirtualKeyboard::Globals {
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t /*version*/) {
        auto* self = static_cast<Globals*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat)
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 &&
                 !self->manager)
            self->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}

    // Binds what the compositor offers; false when it has no display connection.
    bool Read(wl_display* display) {
        static const wl_registry_listener listener{&Globals::global, &Globals::globalRemove};
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &listener, this);
        return wl_display_roundtrip(display) >= 0;
    }
    void Release() {
        if (manager)
            zwp_virtual_keyboard_manager_v1_destroy(manager);
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        manager = nullptr;
        seat = nullptr;
        registry = nullptr;
    }
};

bool CWaylandVirtualKeyboard::Offered(const std::string& displayName) {
    wl_display* display = wl_display_connect(displayName.empty() ? nullptr : displayName.c_str());
    if (!display)
        return false;
    Globals globals;
    const bool offered = globals.Read(display) && globals.seat && globals.manager;
    globals.Release();
    wl_display_disconnect(display);
    return offered;
}

CWaylandVirtualKeyboard::CWaylandVirtualKeyboard(const CKeyboardLayout& layout)
    : layout_(layout), globals_(std::make_unique<Globals>()) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { DeliverSlice(); });
}

std::unique_ptr<CWaylandVirtualKeyboard> CWaylandVirtualKeyboard::Connect(const CKeyboardLayout& layout,
                                                                          std::string* reason,
                                                                          const std::string& displayName) {
    auto fail = [&](const char* why) {
        if (reason)
            *reason = why;
        return nullptr;
    };
    std::unique_ptr<CWaylandVirtualKeyboard> keyboard(new CWaylandVirtualKeyboard(layout));
    keyboard->display_ = wl_display_connect(displayName.empty() ? nullptr : displayName.c_str());
    if (!keyboard->display_)
        return fail("no Wayland display");
    if (!keyboard->globals_->Read(keyboard->display_))
        return fail("the Wayland display does not answer");
    if (!keyboard->globals_->seat)
        return fail("the compositor has no seat");
    if (!keyboard->globals_->manager)
        return fail("the compositor offers no virtual keyboard");
    keyboard->keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard->globals_->manager,
                                                                                  keyboard->globals_->seat);
    if (wl_display_roundtrip(keyboard->display_) < 0)
        return fail("the compositor refused a virtual keyboard");
    return keyboard;
}

CWaylandVirtualKeyboard::~CWaylandVirtualKeyboard() {
    if (player_)
        player_->CancelPlayback();
    if (keyboard_)
        zwp_virtual_keyboard_v1_destroy(keyboard_);
    globals_->Release();
    if (display_) {
        wl_display_flush(display_);
        wl_display_disconnect(display_);
    }
}

bool CWaylandVirtualKeyboard::sendKeymap() {
    const WaylandKeymap keymap = BuildWaylandKeymap(player_->Queue(), layout_);
    const int fd = memfd_create("pondra-keymap", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    const std::size_t size = keymap.text.size() + 1; // the compositor reads a NUL-terminated text
    const bool written = write(fd, keymap.text.c_str(), size) == static_cast<ssize_t>(size);
    if (written)
        zwp_virtual_keyboard_v1_keymap(keyboard_, kKeymapFormatXkbV1, fd, static_cast<std::uint32_t>(size));
    close(fd);
    keycodeOfCode_ = keymap.keycodeOfCode;
    modifiers_ = 0;
    zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
    return written && wl_display_flush(display_) >= 0;
}

bool CWaylandVirtualKeyboard::Install(CKeyStringPlayer& player) {
    if (!keyboard_)
        return false;
    player_ = &player;
    held_.clear();
    if (!sendKeymap()) {
        player_ = nullptr;
        return false;
    }
    timer_.start();
    return true;
}

bool CWaylandVirtualKeyboard::Remove() {
    if (!advancing_)
        releaseHeld();
    timer_.stop();
    player_ = nullptr;
    wl_display_flush(display_);
    return true;
}

void CWaylandVirtualKeyboard::releaseHeld() {
    for (std::uint32_t keycode : held_)
        zwp_virtual_keyboard_v1_key(keyboard_, timeStamp(), keycode - 8, kReleased);
    held_.clear();
    if (modifiers_ != 0) {
        modifiers_ = 0;
        zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
    }
}

void CWaylandVirtualKeyboard::DeliverSlice() {
    const auto end = std::chrono::steady_clock::now() + kSlice;
    while (player_ && std::chrono::steady_clock::now() < end) {
        EventMsg event;
        player_->PlaybackProc(HC_GETNEXT, 0, &event);
        const auto code = static_cast<int>(
            vk::isCharacter(static_cast<int>(event.paramL)) ? event.paramL : event.paramL & 0xFF);
        const bool down = event.message == WM_KEYDOWN || event.message == WM_SYSKEYDOWN;
        if (auto found = keycodeOfCode_.find(code); found != keycodeOfCode_.end()) {
            const std::uint32_t keycode = found->second;
            zwp_virtual_keyboard_v1_key(keyboard_, timeStamp(), keycode - 8, down ? kPressed : kReleased);
            std::uint32_t mask = 0;
            if (code == vk::Shift)
                mask = WaylandKeymap::kShiftMask;
            else if (code == vk::Control)
                mask = WaylandKeymap::kControlMask;
            else if (code == vk::Menu)
                mask = WaylandKeymap::kAltMask;
            if (mask != 0) {
                modifiers_ = down ? (modifiers_ | mask) : (modifiers_ & ~mask);
                zwp_virtual_keyboard_v1_modifiers(keyboard_, modifiers_, 0, 0, 0);
            }
            if (down)
                held_.push_back(keycode);
            else
                std::erase(held_, keycode);
        }
        if (wl_display_flush(display_) < 0) {
            player_->CancelPlayback();
            return;
        }
        advancing_ = true;
        player_->PlaybackProc(HC_SKIP, 0, nullptr);
        advancing_ = false;
    }
}

} // namespace pondra
