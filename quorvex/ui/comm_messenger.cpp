#include "comm_messenger.h"

#include <QThread>

void CommMessenger::OnCommRxData(int wParam, int lParam) {
    if (QThread::currentThread() == thread())
        emit commRxDataDirect(wParam, lParam);
    else
        emit commRxData(wParam, lParam);
}

void CommMessenger::OnCommPoll(int wParam, int lParam) {
    if (QThread::currentThread() == thread())
        emit commPollDirect(wParam, lParam);
    else
        emit commPoll(wParam, lParam);
}

void CommMessenger::OnCommTxDone(int wParam, int lParam) {
    if (QThread::currentThread() == thread())
        emit commTxDoneDirect(wParam, lParam);
    else
        emit commTxDone(wParam, lParam);
}

void CommMessenger::OnConnectionLost() {
    if (QThread::currentThread() == thread())
        emit connectionLostDirect();
    else
        emit connectionLost();
}
