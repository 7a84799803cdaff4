#pragma once

#include "key_playback_hook.h"
#include "x11_spare_keycodes.h"

#include <chrono>
#include <set>

#include <QTimer>

struct _XDisplay;

namespace pondra {

class CX11KeyboardLayout;

// Plays the player's events into the X server through the XTest extension, in order, each one as soon as
// the server has taken the one before. Delivery runs from the event loop in short slices, so the program
// stays responsive and the player reports busy until the last event is through. A character the layout
// has no key for is typed on a spare keycode bound to it; the spare keycodes are emptied again once the
// player has been idle for a moment.
class CXTestPlayback final : public CKeyPlaybackHook {
public:
    CXTestPlayback(_XDisplay* display, const CX11KeyboardLayout& layout);
    ~CXTestPlayback() override;
    CXTestPlayback(const CXTestPlayback&) = delete;
    CXTestPlayback& operator=(const CXTestPlayback&) = delete;

    bool Install(CKeyStringPlayer& player) override;
    bool Remove() override;

    // Gives the running playback up: releases what it holds down and leaves the player idle.
    void Cancel();

private:
    void DeliverSlice();
    bool Deliver(const EventMsg& event);
    void ReleaseHeldKeys();
    unsigned keycodeOf(std::uint32_t paramL);

    _XDisplay* display_;
    const CX11KeyboardLayout& layout_;
    CKeyStringPlayer* player_ = nullptr;
    bool advancing_ = false;
    std::set<unsigned> held_;
    unsigned lastCharacterKeycode_ = 0;
    QTimer timer_;
    CX11SpareKeycodes spare_;
    QTimer restoreTimer_;

public:
    // How long after the last key string the spare keycodes stay bound.
    static constexpr std::chrono::milliseconds kRestoreDelay{1000};
    const CX11SpareKeycodes& SpareKeycodes() const { return spare_; }
};

} // namespace pondra
