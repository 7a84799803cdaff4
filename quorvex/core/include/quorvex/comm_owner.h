#pragma once

// The window that receives the engine's messages. Every call comes from a worker thread and returns only
// after the owner has handled it, so the receive buffer is never overwritten before it was consumed.
constexpr int WM_USER = 0x0400;
constexpr int WM_COMM_RXDATA = WM_USER + 7;
constexpr int WM_COMM_POLL = WM_USER + 10;
constexpr int WM_COMM_ECHO = WM_USER + 11;
constexpr int WM_COMM_TXDONE = WM_USER + 105;

class CommOwner {
public:
    virtual ~CommOwner() = default;
    virtual void OnCommRxData(int wParam, int lParam) = 0;
    virtual void OnCommPoll(int wParam, int lParam) = 0;
    virtual void OnCommTxDone(int wParam, int lParam) = 0;
    // A worker thread found the port gone (unplugged adapter, hung-up line). Worker threads may not
    // show windows, so the owner shows "Error, connection failure!" on the engine's behalf.
    virtual void OnConnectionLost() = 0;
};
