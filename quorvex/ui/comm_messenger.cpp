/*
 * Forwards each engine callback as a signal through Deliver. On the messenger's thread the signal
 * is emitted at once. Any other thread queues the emit there, runs the posted hook and then blocks
 * until the emit has run.
 */
#include "comm_messenger.h"

#include <QSemaphore>
#include <QThread>

void CommMessenger::Deliver(const std::function<void()>& emitOnOwnThread) {
    if (QThread::currentThread() == thread()) {
        emitOnOwnThread();
        return;
    }
    QSemaphore handled;
    // The queued lambda refers to this stack's semaphore and emitter, which stay alive because
    // acquire below returns only after release.
    QMetaObject::invokeMethod(
        this,
        [&] {
            emitOnOwnThread();
            handled.release();
        },
        Qt::QueuedConnection);
    if (posted_)
        posted_();
    handled.acquire();
}

void CommMessenger::OnCommRxData(int wParam, int lParam) {
    Deliver([&] { emit commRxData(wParam, lParam); });
}

void CommMessenger::OnCommPoll(int wParam, int lParam) {
    Deliver([&] { emit commPoll(wParam, lParam); });
}

void CommMessenger::OnCommTxDone(int wParam, int lParam) {
    Deliver([&] { emit commTxDone(wParam, lParam); });
}

void CommMessenger::OnConnectionLost() {
    Deliver([&] { emit connectionLost(); });
}
