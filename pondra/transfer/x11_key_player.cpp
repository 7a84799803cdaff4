#include "x11_key_player.h"

#include <X11/Xlib.h>

namespace pondra {

std::unique_ptr<CX11KeyPlayer> CX11KeyPlayer::Open(const char* displayName) {
    _XDisplay* display = XOpenDisplay(displayName);
    if (!display)
        return nullptr;
    return std::unique_ptr<CX11KeyPlayer>(new CX11KeyPlayer(display));
}

void CX11KeyPlayer::DisplayCloser::operator()(_XDisplay* display) const {
    XCloseDisplay(display);
}

CX11KeyPlayer::CX11KeyPlayer(_XDisplay* display)
    : display_(display), layout_(display), playback_(display, layout_), player_(layout_, playback_) {}

} // namespace pondra
