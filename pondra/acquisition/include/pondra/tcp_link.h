#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace pondra {

// One TCP/IP connection of one owner window. Exchanges run on the caller's thread.
class TcpLink {
public:
    // The instrument gets half a second to answer before the one receive; that receive then waits at
    // most this long more for the first bytes (a silent instrument leaves the request unanswered).
    static constexpr std::chrono::milliseconds kSettleTime{500};
    static constexpr std::chrono::milliseconds kDefaultReceiveWait{2000};
    static constexpr std::size_t kReplyCapacity = 80;

    TcpLink() = default;
    ~TcpLink();
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    // Connects to "TCP/IP: a.b.c.d:port"; on any failure nothing stays open.
    bool Connect(std::string_view interfaceString);
    // Sends the command with CR LF, waits, receives once up to 80 bytes. The reply is empty when
    // nothing came (or the receive failed).
    std::string Exchange(std::string_view command);
    void Close();

    bool IsConnected() const { return socket_ >= 0; }
    int Socket() const { return socket_; }
    void SetReceiveWait(std::chrono::milliseconds wait) { receiveWait_ = wait; }
    void SetSettleTime(std::chrono::milliseconds settle) { settle_ = settle; }

private:
    int socket_ = -1;
    std::chrono::milliseconds settle_ = kSettleTime;
    std::chrono::milliseconds receiveWait_ = kDefaultReceiveWait;
};

} // namespace pondra
