// Interface strings ("COM1: baud=9600 ..." or "TCP/IP: a.b.c.d:port") come from Geraete.dat and the
// settings store. Any text must read without a crash, and the list indices it gives the dialog's
// controls must stay inside their lists.
#include "../acquisition/src/serial_port_config.h"
#include "pondra/interface_string.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

template <typename List>
void checkIndex(int index, const List& list) {
    if (index < -1 || index >= static_cast<int>(list.size()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const pondra::InterfaceSelection selection = pondra::ParseInterfaceString(text);
    checkIndex(selection.baudIndex, pondra::kBaudRates);
    checkIndex(selection.parityIndex, pondra::kParities);
    checkIndex(selection.dataIndex, pondra::kDataBits);
    checkIndex(selection.stopIndex, pondra::kStopBits);
    (void)pondra::BuildInterfaceString(selection);

    pondra::InterfaceSelection indices;
    pondra::ParseInterfaceIndices(text, indices);
    checkIndex(indices.baudIndex, pondra::kBaudRates);
    checkIndex(indices.parityIndex, pondra::kParities);
    checkIndex(indices.dataIndex, pondra::kDataBits);
    checkIndex(indices.stopIndex, pondra::kStopBits);

    pondra::TcpAddress address;
    if (pondra::ReadTcpAddress(text, address)) {
        for (int part : address.address)
            if (part < 0 || part > 255)
                std::abort();
        if (address.port < 0 || address.port > 65535)
            std::abort();
    }
    (void)pondra::ConnectionKindFor(text);
    pondra::detail::LineSettings settings;
    (void)pondra::detail::BuildLineSettings(text, settings);
    return 0;
}
