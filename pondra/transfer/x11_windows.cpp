#include "x11_windows.h"

#include <cstdlib>
#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pondra::x11 {

namespace {

struct XFreeDeleter {
    void operator()(void* p) const {
        if (p)
            XFree(p);
    }
};
template <class T>
using XPtr = std::unique_ptr<T, XFreeDeleter>;

// One property read whole; null when the window has none of that type.
struct Property {
    XPtr<unsigned char> data;
    unsigned long items = 0;
    int format = 0;
};

Property readProperty(Display* display, Window window, const char* name, Atom type) {
    Property p;
    Atom actualType = None;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return p;
    if (XGetWindowProperty(display, window, atom, 0, 1L << 24, False, type, &actualType, &p.format, &p.items,
                           &after, &data) != Success)
        return p;
    p.data.reset(data);
    if (actualType == None || (type != AnyPropertyType && actualType != type)) {
        p.data.reset();
        p.items = 0;
    }
    return p;
}

bool hasWmState(Display* display, Window window) {
    return readProperty(display, window, "WM_STATE", AnyPropertyType).data != nullptr;
}

// Where a window sits in the tree: its root, its parent and its children.
struct TreeNode {
    bool ok = false;
    Window root = 0;
    Window parent = 0;
    std::vector<Window> children;
};

TreeNode queryTree(Display* display, Window window) {
    TreeNode node;
    Window* children = nullptr;
    unsigned int count = 0;
    node.ok = XQueryTree(display, window, &node.root, &node.parent, &children, &count) != 0;
    if (children) {
        node.children.assign(children, children + count);
        XFree(children);
    }
    return node;
}

// Breadth-first search below `window` for the client window carrying WM_STATE.
Window clientBelow(Display* display, Window window) {
    std::vector<Window> level{window};
    while (!level.empty()) {
        std::vector<Window> next;
        for (Window w : level) {
            if (hasWmState(display, w))
                return w;
            TreeNode node = queryTree(display, w);
            next.insert(next.end(), node.children.begin(), node.children.end());
        }
        level = std::move(next);
    }
    return 0;
}

// The X calls below fail with BadWindow when a window vanishes between two requests; that is not an
// error worth ending the program for.
class IgnoreXErrors {
public:
    explicit IgnoreXErrors(Display* display) : display_(display) {
        XSync(display_, False);
        previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~IgnoreXErrors() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    IgnoreXErrors(const IgnoreXErrors&) = delete;
    IgnoreXErrors& operator=(const IgnoreXErrors&) = delete;

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

Window transientOwner(Display* display, Window window) {
    Window owner = 0;
    if (XGetTransientForHint(display, window, &owner) && owner != 0 && owner != window)
        return owner;
    return 0;
}

} // namespace

WindowId TopLevelOf(_XDisplay* display, WindowId window) {
    if (!display || window == 0)
        return 0;
    IgnoreXErrors guard(display);
    // Up to the child of the root window (the window manager's frame, or the window itself)...
    Window current = window;
    Window rootChild = window;
    for (;;) {
        if (hasWmState(display, current))
            return current;
        TreeNode node = queryTree(display, current);
        if (!node.ok)
            return 0;
        if (node.parent == 0 || node.parent == node.root) {
            rootChild = current;
            break;
        }
        current = node.parent;
    }
    if (rootChild == DefaultRootWindow(display))
        return 0;
    // ... then down to the client inside the frame.
    Window client = clientBelow(display, rootChild);
    return client ? client : rootChild;
}

WindowId TopLevelUnderPointer(_XDisplay* display) {
    if (!display)
        return 0;
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask) ||
        child == 0)
        return 0;
    return TopLevelOf(display, child);
}

WindowId FrontTopLevel(_XDisplay* display) {
    if (!display)
        return 0;
    Window active = 0;
    {
        IgnoreXErrors guard(display);
        Property p = readProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        if (p.data && p.items >= 1 && p.format == 32)
            active = reinterpret_cast<const unsigned long*>(p.data.get())[0];
        if (active == 0) {
            int revert = 0;
            XGetInputFocus(display, &active, &revert);
            if (active == PointerRoot || active == None)
                return 0;
        }
    }
    Window top = TopLevelOf(display, active);
    IgnoreXErrors guard(display);
    for (int depth = 0; top != 0 && depth < 32; ++depth) {
        Window owner = transientOwner(display, top);
        if (owner == 0 || owner == DefaultRootWindow(display))
            break;
        top = owner;
    }
    return top;
}

bool WindowExists(_XDisplay* display, WindowId window) {
    if (!display || window == 0)
        return false;
    IgnoreXErrors guard(display);
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0;
}

namespace {

struct ImageDeleter {
    void operator()(XImage* image) const {
        if (image)
            XDestroyImage(image);
    }
};
using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;

// The picture of WM_HINTS (icon pixmap and mask), which older programs give instead of _NET_WM_ICON.
// A bitmap is black on white; a pixmap of the screen's depth is read as 8-bit RGB channels.
std::optional<WindowIcon> hintIcon(Display* display, Window window) {
    XPtr<XWMHints> hints(XGetWMHints(display, window));
    if (!hints || !(hints->flags & IconPixmapHint) || hints->icon_pixmap == None)
        return std::nullopt;
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XGetGeometry(display, hints->icon_pixmap, &root, &x, &y, &width, &height, &border, &depth) ||
        width == 0 || height == 0 || width > 512 || height > 512)
        return std::nullopt;
    ImagePtr image(XGetImage(display, hints->icon_pixmap, 0, 0, width, height, AllPlanes, ZPixmap));
    if (!image)
        return std::nullopt;
    ImagePtr mask;
    if ((hints->flags & IconMaskHint) && hints->icon_mask != None)
        mask.reset(XGetImage(display, hints->icon_mask, 0, 0, width, height, AllPlanes, ZPixmap));
    WindowIcon icon;
    icon.width = static_cast<int>(width);
    icon.height = static_cast<int>(height);
    icon.argb.reserve(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < icon.height; ++row) {
        for (int column = 0; column < icon.width; ++column) {
            unsigned long pixel = XGetPixel(image.get(), column, row);
            std::uint32_t rgb =
                depth == 1 ? (pixel ? 0x000000u : 0xFFFFFFu) : static_cast<std::uint32_t>(pixel & 0xFFFFFFu);
            bool opaque = !mask || XGetPixel(mask.get(), column, row) != 0;
            icon.argb.push_back((opaque ? 0xFF000000u : 0u) | rgb);
        }
    }
    return icon;
}

} // namespace

std::optional<WindowIcon> IconOf(_XDisplay* display, WindowId window) {
    if (!display || window == 0)
        return std::nullopt;
    IgnoreXErrors guard(display);
    Property p = readProperty(display, window, "_NET_WM_ICON", XA_CARDINAL);
    if (!p.data || p.format != 32)
        return hintIcon(display, window);
    // Xlib hands 32-bit items over as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(p.data.get());
    std::optional<WindowIcon> best;
    for (unsigned long i = 0; i + 2 <= p.items;) {
        unsigned long width = items[i];
        unsigned long height = items[i + 1];
        if (width == 0 || height == 0 || width > 1024 || height > 1024 || p.items - i - 2 < width * height)
            break;
        auto distance = [](unsigned long size) { return size > 32 ? size - 32 : 32 - size; };
        if (!best || distance(width) < distance(static_cast<unsigned long>(best->width))) {
            WindowIcon icon;
            icon.width = static_cast<int>(width);
            icon.height = static_cast<int>(height);
            icon.argb.reserve(width * height);
            for (unsigned long k = 0; k < width * height; ++k)
                icon.argb.push_back(static_cast<std::uint32_t>(items[i + 2 + k]));
            best = std::move(icon);
        }
        i += 2 + width * height;
    }
    return best;
}

std::string TitleOf(_XDisplay* display, WindowId window) {
    if (!display || window == 0)
        return {};
    IgnoreXErrors guard(display);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Property name = readProperty(display, window, "_NET_WM_NAME", utf8);
    if (name.data)
        return std::string(reinterpret_cast<const char*>(name.data.get()), name.items);
    XTextProperty text;
    if (!XGetWMName(display, window, &text) || !text.value)
        return {};
    XPtr<unsigned char> owned(text.value);
    char** list = nullptr;
    int count = 0;
    std::string title;
    if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && list && count > 0)
        title = list[0];
    else
        title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
    if (list)
        XFreeStringList(list);
    return title;
}

} // namespace pondra::x11
