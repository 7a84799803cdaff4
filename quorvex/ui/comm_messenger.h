#pragma once

#include "quorvex/comm_owner.h"

#include <functional>

#include <QObject>

// Turns the engine's messages into signals emitted on the messenger's own (the frame's) thread. A worker
// thread's message is posted there and the worker waits until it has been handled, so each arrives in
// order and the receive buffer is not overwritten before it was read. A message raised on the frame's own
// thread (a write started there) is handled at once.
class CommMessenger : public QObject, public CommOwner {
    Q_OBJECT
public:
    using QObject::QObject;

    // Called on the worker's thread each time a message has been posted and the worker is about to wait
    // for it: whoever waits for the workers on the frame's thread is woken to deliver it.
    void SetPostedHook(std::function<void()> posted) { posted_ = std::move(posted); }

    void OnCommRxData(int wParam, int lParam) override;
    void OnCommPoll(int wParam, int lParam) override;
    void OnCommTxDone(int wParam, int lParam) override;
    void OnConnectionLost() override;

signals:
    void commRxData(int wParam, int lParam);
    void commPoll(int wParam, int lParam);
    void commTxDone(int wParam, int lParam);
    void connectionLost();

private:
    void Deliver(const std::function<void()>& emitOnOwnThread);

    std::function<void()> posted_;
};
