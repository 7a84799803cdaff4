#pragma once

#include "key_playback_hook.h"
#include "key_string_player.h"

#include <vector>

namespace pondra::testing {

// Stands where the system's playback facility stands: once installed, the test drives it and it asks the
// player for events exactly as the system does (get the event, skip to the next) until it is removed.
class SystemHook final : public CKeyPlaybackHook {
public:
    bool Install(CKeyStringPlayer& player) override {
        ++installs;
        player_ = &player;
        return allowInstall;
    }
    bool Remove() override {
        ++removals;
        if (!allowRemove)
            return false;
        player_ = nullptr;
        return true;
    }
    long CallNext(int code, std::uintptr_t, EventMsg*) override {
        passedOn.push_back(code);
        return 42;
    }

    bool installed() const { return player_ != nullptr; }

    // Fetches and skips events until the player removes the hook (bounded, in case it never does).
    std::vector<EventMsg> Run(std::size_t limit = 10000) {
        std::vector<EventMsg> events;
        while (player_ && events.size() < limit) {
            EventMsg event;
            player_->PlaybackProc(HC_GETNEXT, 0, &event);
            events.push_back(event);
            player_->PlaybackProc(HC_SKIP, 0, nullptr);
        }
        return events;
    }

    bool allowInstall = true;
    bool allowRemove = true;
    int installs = 0;
    int removals = 0;
    std::vector<int> passedOn;

private:
    CKeyStringPlayer* player_ = nullptr;
};

} // namespace pondra::testing
