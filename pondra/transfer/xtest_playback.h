#pragma once

#include "key_playback_hook.h"

#include <chrono>
#include <set>

#include <QTimer>

struct _XDisplay;

namespace pondra {

class CX11KeyboardLayout;

// Plays the player's events into the X server through the XTest extension, in order, each one as soon as
// the server has taken the one before. Delivery runs from the event loop in short slices, so the program
// stays responsive and the player reports busy until the last event is through.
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

    _XDisplay* display_;
    const CX11KeyboardLayout& layout_;
    CKeyStringPlayer* player_ = nullptr;
    bool advancing_ = false;
    std::set<unsigned> held_;
    QTimer timer_;
};

} // namespace pondra
