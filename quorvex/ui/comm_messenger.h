#pragma once

#include "comm_owner.h"

#include <QObject>

// Turns the engine's messages into signals. The main frame connects them with
// Qt::BlockingQueuedConnection, so a worker thread waits until the frame has handled each one, in order.
// A message raised in the frame's own thread (a write started there) goes through the direct twin.
class CommMessenger : public QObject, public CommOwner {
    Q_OBJECT
public:
    using QObject::QObject;

    void OnCommRxData(int wParam, int lParam) override;
    void OnCommPoll(int wParam, int lParam) override;
    void OnCommTxDone(int wParam, int lParam) override;
    void OnConnectionLost() override;

signals:
    void commRxData(int wParam, int lParam);
    void commPoll(int wParam, int lParam);
    void commTxDone(int wParam, int lParam);
    void connectionLost();
    void commRxDataDirect(int wParam, int lParam);
    void commPollDirect(int wParam, int lParam);
    void commTxDoneDirect(int wParam, int lParam);
    void connectionLostDirect();
};
