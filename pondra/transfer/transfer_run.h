#pragma once

namespace pondra {

// Why a reading was not typed.
enum class TransferRefusal {
    NotRefused,
    PlayerBusy,       // the previous key string is still being typed
    Stopped,          // no transfer run
    NoTarget,         // no target window chosen, or it is gone
    TargetNotInFront, // another application is in front
};

TransferRefusal CheckTransfer(bool playerBusy, bool stopped, bool targetExists, bool targetInFront);

// The timing of a transfer run: stopped or running, the seconds counted by the interval timer and
// whether the trigger key asks for a value.
class CTransferRun {
public:
    bool Stopped() const { return stopped_; }
    void Start(int triggerMode, int intervalSeconds);
    void Stop();

    // Timer 1, once a second: true when a request is due (every interval seconds).
    bool OnIntervalTick();
    // Timer 2, the trigger key: true when it asks for a value (trigger mode 0 only).
    bool OnTriggerKey() const;
    // Timer messages are ignored while stopped, and while there is neither a target nor a big display.
    static bool TimersCount(bool stopped, bool targetExists, bool bigViewOn) {
        return !stopped && (targetExists || bigViewOn);
    }
    int Ticks() const { return ticks_; }

    // After a hand-over: beep when the front window is the target or a big display is open, "Beep" is
    // on, and a value was typed or shown.
    static bool ShouldBeep(bool frontIsTargetOrBigDisplayOpen, bool beepOn, bool delivered) {
        return frontIsTargetOrBigDisplayOpen && beepOn && delivered;
    }

private:
    bool stopped_ = true;
    int triggerMode_ = 0;
    int interval_ = 1;
    int ticks_ = 0;
};

} // namespace pondra
