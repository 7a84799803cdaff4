#include "pondra/document_link.h"

#include "pondra/link_messages.h"
#include "pondra/messages.h"

#include <utility>

namespace pondra {

bool DocumentLink::Connect(const CDeviceRegistry::Device& device, QObject* owner,
                           SerialLink::Handler handler) {
    if (kind_ == kConnectionTcp) {
        if (!device || device->interface.empty() || tcp_.IsConnected())
            return false;
        if (!tcp_.Connect(device->interface)) {
            ShowMessageId(17100);
            return false;
        }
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

void DocumentLink::Disconnect() {
    tcp_.Close();
    if (serial_.IsOpen()) {
        serial_.Suspend();
        serial_.Close();
    }
}

std::optional<std::string> DocumentLink::Request(std::string_view command) {
    if (kind_ == kConnectionTcp && tcp_.IsConnected())
        return tcp_.Exchange(command);
    if (kind_ == kConnectionSerial && serial_.IsOpen())
        serial_.Send(command);
    return std::nullopt;
}

} // namespace pondra
