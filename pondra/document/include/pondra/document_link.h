#pragma once

#include "pondra/device_registry.h"
#include "pondra/serial_link.h"
#include "pondra/tcp_link.h"

#include <optional>
#include <string>
#include <string_view>

class QObject;

namespace pondra {

// Connection kinds a document's form offers.
inline constexpr int kConnectionTcp = 1;
inline constexpr int kConnectionSerial = 2;

// The device connection of one document: a TCP/IP or a serial link, chosen by the connection kind.
// What a document does around connecting (its signals, its own rules) stays with the document.
class DocumentLink {
public:
    DocumentLink() = default;
    DocumentLink(const DocumentLink&) = delete;
    DocumentLink& operator=(const DocumentLink&) = delete;

    int Kind() const { return kind_; }
    void SetKind(int kind) { kind_ = kind; }
    bool IsConnected() const { return tcp_.IsConnected() || serial_.IsOpen(); }

    // Connects to the device's interface over the link of the current kind; serial bytes go to
    // `handler` on `owner`'s thread. Shows 17100 when the link cannot be made (for a serial link also
    // when device, interface or owner is missing). Returns false without a word when there is no kind,
    // or for TCP/IP when device or interface is missing or the link is already up. An instrument that
    // goes away is reported once, the link closes and `handler` gets WM_LINK_LOST, over either kind.
    bool Connect(const CDeviceRegistry::Device& device, QObject* owner, SerialLink::Handler handler);
    // Closes whichever link is open.
    void Disconnect();
    // Sends the command over the open link of the current kind. A TCP/IP exchange returns its reply
    // (empty when nothing came); a serial reply arrives through the handler, so nothing is returned.
    // When the TCP/IP instrument has closed the connection, the loss is reported and handed to the
    // handler before this returns nothing; the handler may disconnect. The reply wait keeps the event
    // loop turning; a request made meanwhile (a timer) returns nothing and asks nothing.
    std::optional<std::string> Request(std::string_view command);

    // The words of the one box that reports a TCP/IP instrument gone, in the serial link's form.
    static std::string TcpLossText(const TcpLink& link);

private:
    int kind_ = 0;
    TcpLink tcp_;
    SerialLink::Handler tcpHandler_;
    bool exchanging_ = false;
    bool closeAfterExchange_ = false;
    SerialLink serial_;
};

} // namespace pondra
