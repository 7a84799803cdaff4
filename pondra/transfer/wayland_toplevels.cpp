#include "wayland_toplevels.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <cstring>

#include <wayland-client.h>

namespace pondra {
namespace {

constexpr std::uint32_t kActivated = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;

} // namespace

// A window as the compositor reports it: changes collect in `pending` and count once `done` comes.
struct CWaylandToplevels::Handle {
    CWaylandToplevels* list = nullptr;
    zwlr_foreign_toplevel_handle_v1* proxy = nullptr;
    WaylandWindow shown;
    WaylandWindow pending;
    bool closed = false;

    ~Handle() {
        if (proxy)
            zwlr_foreign_toplevel_handle_v1_destroy(proxy);
    }

    static Handle* of(void* data) { return static_cast<Handle*>(data); }
    static void title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* text) {
        of(data)->pending.title = text ? text : "";
    }
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* text) {
        of(data)->pending.appId = text ? text : "";
    }
    static void outputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void outputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        bool active = false;
        const auto* value = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i)
            active = active || value[i] == kActivated;
        of(data)->pending.active = active;
    }
    static void done(void* data, zwlr_foreign_toplevel_handle_v1*) {
        Handle* handle = of(data);
        handle->shown = handle->pending;
    }
    static void closedEvent(void* data, zwlr_foreign_toplevel_handle_v1*) { of(data)->closed = true; }
};

struct CWaylandToplevels::Globals {
    CWaylandToplevels* list = nullptr;
    wl_registry* registry = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t /*version*/) {
        auto* self = static_cast<Globals*>(data);
        if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 && !self->manager) {
            self->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, 1));
            static const zwlr_foreign_toplevel_manager_v1_listener listener{&Globals::toplevel,
                                                                            &Globals::finished};
            zwlr_foreign_toplevel_manager_v1_add_listener(self->manager, &listener, self);
        }
    }
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}

    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                         zwlr_foreign_toplevel_handle_v1* proxy) {
        CWaylandToplevels* list = static_cast<Globals*>(data)->list;
        auto handle = std::make_unique<Handle>();
        handle->list = list;
        handle->proxy = proxy;
        handle->pending.id = list->nextId_++;
        handle->shown.id = handle->pending.id;
        static const zwlr_foreign_toplevel_handle_v1_listener listener{
            &Handle::title, &Handle::appId, &Handle::outputEnter, &Handle::outputLeave,
            &Handle::state, &Handle::done,  &Handle::closedEvent};
        zwlr_foreign_toplevel_handle_v1_add_listener(proxy, &listener, handle.get());
        list->handles_[handle->pending.id] = std::move(handle);
    }
    static void finished(void*, zwlr_foreign_toplevel_manager_v1*) {}

    ~Globals() {
        if (manager)
            zwlr_foreign_toplevel_manager_v1_destroy(manager);
        if (registry)
            wl_registry_destroy(registry);
    }
};

std::unique_ptr<CWaylandToplevels> CWaylandToplevels::Open(std::string* reason,
                                                           const std::string& displayName) {
    auto fail = [&](const char* why) {
        if (reason)
            *reason = why;
        return nullptr;
    };
    std::unique_ptr<CWaylandToplevels> list(new CWaylandToplevels);
    list->display_ = wl_display_connect(displayName.empty() ? nullptr : displayName.c_str());
    if (!list->display_)
        return fail("no Wayland display");
    list->globals_ = std::make_unique<Globals>();
    list->globals_->list = list.get();
    static const wl_registry_listener listener{&Globals::global, &Globals::globalRemove};
    list->globals_->registry = wl_display_get_registry(list->display_);
    wl_registry_add_listener(list->globals_->registry, &listener, list->globals_.get());
    if (wl_display_roundtrip(list->display_) < 0)
        return fail("the Wayland display does not answer");
    if (!list->globals_->manager)
        return fail("the compositor offers no window list");
    // The second round trip brings the windows open now and their first states.
    if (wl_display_roundtrip(list->display_) < 0)
        return fail("the Wayland display does not answer");
    return list;
}

CWaylandToplevels::~CWaylandToplevels() {
    handles_.clear();
    globals_.reset();
    if (display_)
        wl_display_disconnect(display_);
}

bool CWaylandToplevels::refresh() {
    if (wl_display_roundtrip(display_) < 0)
        return false;
    std::erase_if(handles_, [](const auto& entry) { return entry.second->closed; });
    return true;
}

std::vector<WaylandWindow> CWaylandToplevels::Windows() {
    std::vector<WaylandWindow> windows;
    if (!refresh())
        return windows;
    for (const auto& [id, handle] : handles_)
        windows.push_back(handle->shown);
    return windows;
}

bool CWaylandToplevels::IsActive(std::uint64_t id) {
    if (!refresh())
        return false;
    auto found = handles_.find(id);
    return found != handles_.end() && found->second->shown.active;
}

bool CWaylandToplevels::Exists(std::uint64_t id) {
    return refresh() && handles_.contains(id);
}

} // namespace pondra
