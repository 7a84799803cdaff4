#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct wl_display;

namespace pondra {

// One window of a Wayland desktop as its window list tells it.
struct WaylandWindow {
    std::uint64_t id = 0; // Pondra's own number for the window, never reused while the list is open
    std::string title;
    std::string appId;
    bool active = false;
};

// The desktop's list of open windows, where the compositor offers wlroots' foreign-toplevel protocol
// (sway, Hyprland, labwc, river, Wayfire): the only way a Wayland program can see other windows, and
// so the transfer's target there. Read on demand, so the answer is as fresh as a round trip.
class CWaylandToplevels {
public:
    // Null, with the reason, when there is no Wayland display or no window list. `displayName` empty
    // means $WAYLAND_DISPLAY.
    static std::unique_ptr<CWaylandToplevels> Open(std::string* reason, const std::string& displayName = {});
    ~CWaylandToplevels();
    CWaylandToplevels(const CWaylandToplevels&) = delete;
    CWaylandToplevels& operator=(const CWaylandToplevels&) = delete;

    // The open windows now, in the order they opened. Empty when the display has gone.
    std::vector<WaylandWindow> Windows();
    // Whether window `id` is open and has the focus now.
    bool IsActive(std::uint64_t id);
    // Whether window `id` is still open.
    bool Exists(std::uint64_t id);

    struct Handle;

private:
    CWaylandToplevels() = default;
    bool refresh();

    wl_display* display_ = nullptr;
    struct Globals;
    std::unique_ptr<Globals> globals_;
    std::map<std::uint64_t, std::unique_ptr<Handle>> handles_;
    std::uint64_t nextId_ = 1;
};

} // namespace pondra
