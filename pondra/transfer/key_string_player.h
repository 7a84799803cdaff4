#pragma once

#include "key_name_table.h"
#include "key_playback_hook.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace pondra {

class CKeyboardLayout;

// Types a key string into whichever window has the keyboard focus: parses it into a queue of virtual-key
// codes and hands the system one key event at a time through the playback hook.
class CKeyStringPlayer {
public:
    static constexpr int kQueueSize = 1024;

    // Result codes of Play.
    enum Result : int {
        Started = 1,
        NoClosingBrace = 2,
        UnknownKeyName = 3,
        NoClosingParenthesis = 4,
        ZeroCount = 5,
        QueueFull = 6,
        HookFailed = 7,
    };

    // The event the generator offers: virtual-key code, press or release, and whether the system would
    // treat it as a system key (Alt held without Ctrl).
    struct KeyEvent {
        int virtualKey = 0;
        bool down = false;
        bool systemKey = false;
        bool operator==(const KeyEvent&) const = default;
    };

    CKeyStringPlayer(CKeyboardLayout& layout, CKeyPlaybackHook& hook);
    ~CKeyStringPlayer();
    CKeyStringPlayer(const CKeyStringPlayer&) = delete;
    CKeyStringPlayer& operator=(const CKeyStringPlayer&) = delete;

    // Parses the whole key string and, when it parses, starts playing it. Callers check IsBusy first.
    int Play(std::string_view keys);
    bool IsBusy() const { return hookInstalled_; }

    // The playback procedure the hook calls (see CKeyPlaybackHook).
    long PlaybackProc(int code, std::uintptr_t wParam, EventMsg* event);

    // The platform gave up the playback by itself: end it so the player does not stay busy.
    void CancelPlayback();

    std::span<const int> Queue() const { return {queue_.data(), static_cast<std::size_t>(count_)}; }
    const KeyEvent& CurrentEvent() const { return state_.event; }
    const CKeyNameTable& KeyNames() const { return keyNames_; }

private:
    struct PlaybackState {
        int currentCode = 0;
        bool keyUpPending = false;
        bool shift = false;
        bool ctrl = false;
        bool alt = false;
        bool keySinceAlt = false;
        KeyEvent event;
        bool stampDue = false;
    };

    char At(std::size_t position) const { return position < keys_.size() ? keys_[position] : '\0'; }
    int ParseElement();
    int ParseBraces();
    bool Append(int code);
    bool AppendKey(int key);
    bool ProduceNextEvent();
    bool RemoveHook();

    CKeyboardLayout& layout_;
    CKeyPlaybackHook& hook_;
    bool hookInstalled_ = false;
    bool firstFetch_ = false;
    int readPosition_ = 0;
    int count_ = 0;
    std::size_t parsePosition_ = 0;
    std::string_view keys_;
    std::array<int, kQueueSize> queue_{};
    CKeyNameTable keyNames_;
    PlaybackState state_;
};

} // namespace pondra
