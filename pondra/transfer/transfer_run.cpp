#include "transfer_run.h"

namespace pondra {

TransferRefusal CheckTransfer(bool playerBusy, bool stopped, bool targetExists, bool targetInFront) {
    if (playerBusy)
        return TransferRefusal::PlayerBusy;
    if (stopped)
        return TransferRefusal::Stopped;
    if (!targetExists)
        return TransferRefusal::NoTarget;
    if (!targetInFront)
        return TransferRefusal::TargetNotInFront;
    return TransferRefusal::NotRefused;
}

void CTransferRun::Start(int triggerMode, int intervalSeconds) {
    triggerMode_ = triggerMode;
    interval_ = intervalSeconds;
    ticks_ = 0;
    stopped_ = false;
}

void CTransferRun::Stop() {
    stopped_ = true;
    ticks_ = 0;
}

bool CTransferRun::OnIntervalTick() {
    // The counter is compared with interval - 1 as an unsigned number, as the documents do: an
    // interval of 0 never requests.
    if (static_cast<unsigned>(ticks_) < static_cast<unsigned>(interval_ - 1)) {
        ++ticks_;
        return false;
    }
    ticks_ = 0;
    return true;
}

bool CTransferRun::OnTriggerKey() const {
    return triggerMode_ == 0;
}

} // namespace pondra
