#include "pondra/document_link.h"

#include "pondra/link_messages.h"
#include "pondra/messages.h"
#include "pondra/resource_bundle.h"
#include "pondra/tcp_exchange.h"
#include "suite/message_box.h"
#include "suite/tty_port.h"

#include <utility>

namespace pondra {

namespace {

// The reason given when the instrument hung up in order (the system has no error number for that).
constexpr int kPeerClosedText = 17244;

} // namespace

bool DocumentLink::Connect(const CDeviceRegistry::Device& device, QObject* owner,
                           SerialLink::Handler handler) {
    if (kind_ == kConnectionTcp) {
        if (!device || device->interface.empty() || tcp_.IsConnected())
            return false;
        if (!tcp_.Connect(device->interface)) {
            ShowMessageId(17100);
            return false;
        }
        tcpHandler_ = std::move(handler);
        return true;
    }
    if (kind_ == kConnectionSerial) {
        bool opened = device && !device->interface.empty() && owner &&
                      serial_.Open(owner, std::move(handler), device->interface, kOwnerEventMask,
                                   kOwnerWriteBufferSize);
        if (!opened || !serial_.StartMonitoring()) {
            serial_.Close();
            ShowMessageWithReason(17100, opened ? std::string() : serial_.OpenFailureReason());
            return false;
        }
        return true;
    }
    return false;
}

std::string DocumentLink::TcpLossText(const TcpLink& link) {
    std::string reason = link.PeerGoneError() != 0 ? suite::systemErrorText(link.PeerGoneError())
                                                   : LoadString(kPeerClosedText);
    return SerialLink::ErrorText(link.PeerGoneStep(), reason, link.Port());
}

void DocumentLink::Disconnect() {
    if (exchanging_) { // the exchange's thread still reads the socket: it closes when that is over
        closeAfterExchange_ = true;
        return;
    }
    tcp_.Close();
    tcpHandler_ = nullptr;
    if (serial_.IsOpen()) {
        serial_.Suspend();
        serial_.Close();
    }
}

std::optional<std::string> DocumentLink::Request(std::string_view command) {
    if (kind_ == kConnectionTcp && tcp_.IsConnected()) {
        if (exchanging_)
            return std::nullopt; // a timer or trigger during the reply wait asks nothing more
        exchanging_ = true;
        std::string reply = ExchangeWhileWindowsRun(tcp_, command);
        exchanging_ = false;
        if (closeAfterExchange_) {
            closeAfterExchange_ = false;
            Disconnect();
            return std::nullopt;
        }
        if (!tcp_.PeerGone())
            return reply;
        // Told once: the socket closes here, so later requests find no link and ask nothing.
        std::string text = TcpLossText(tcp_);
        const int port = tcp_.Port();
        tcp_.Close();
        suite::showMessage(text, SerialLink::kErrorCaption, suite::MessageIcon::Error);
        if (auto handler = tcpHandler_)
            handler(WM_LINK_LOST, 0, port); // last: the owner may close everything from here
        return std::nullopt;
    }
    if (kind_ == kConnectionSerial && serial_.IsOpen())
        serial_.Send(command);
    return std::nullopt;
}

} // namespace pondra
