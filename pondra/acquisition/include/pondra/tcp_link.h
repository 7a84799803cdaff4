#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace pondra {

// One TCP/IP connection of one owner window. Exchanges run on the caller's thread.
class TcpLink {
public:
    // A reply is taken as it stands once a line end has come and the line has then been quiet this long,
    // or once 80 bytes are in. Without a line end the instrument gets half a second for its reply; when
    // nothing at all has come by then, the receive waits this much longer for the first bytes (a silent
    // instrument leaves the request unanswered).
    static constexpr std::chrono::milliseconds kLineQuiet{50};
    static constexpr std::chrono::milliseconds kSettleTime{500};
    static constexpr std::chrono::milliseconds kDefaultReceiveWait{2000};
    static constexpr std::size_t kReplyCapacity = 80;

    TcpLink() = default;
    ~TcpLink();
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    // Connects to "TCP/IP: a.b.c.d:port"; on any failure nothing stays open.
    bool Connect(std::string_view interfaceString);
    // Sends the command with CR LF and collects the reply, at most 80 bytes. Bytes that came in since the
    // last exchange (the end of a reply later than its wait) are dropped first, as a serial link purges
    // its input, so they are never taken for this request's reply. The reply is empty when nothing came,
    // and when the instrument has gone (see PeerGone).
    std::string Exchange(std::string_view command);
    void Close();

    bool IsConnected() const { return socket_ >= 0; }
    int Socket() const { return socket_; }
    int Port() const { return port_; }
    // The instrument closed or reset the connection during the last exchange: nothing more will come over
    // this socket. The socket stays open until Close.
    bool PeerGone() const { return peerGone_; }
    // The system's error number of the loss, or 0 when the instrument closed the connection in order.
    int PeerGoneError() const { return peerGoneError_; }
    // Which call met the loss: "send()" or "recv()".
    std::string_view PeerGoneStep() const { return peerGoneStep_; }

    void SetReceiveWait(std::chrono::milliseconds wait) { receiveWait_ = wait; }
    void SetSettleTime(std::chrono::milliseconds settle) { settle_ = settle; }

private:
    void peerGone(std::string_view step, int error);
    // Drops what is waiting to be read; false when that found the instrument gone.
    bool discardPending();

    int socket_ = -1;
    int port_ = 0;
    bool peerGone_ = false;
    bool closedAfterReply_ = false;
    int peerGoneError_ = 0;
    std::string_view peerGoneStep_;
    std::chrono::milliseconds settle_ = kSettleTime;
    std::chrono::milliseconds receiveWait_ = kDefaultReceiveWait;
};

} // namespace pondra
