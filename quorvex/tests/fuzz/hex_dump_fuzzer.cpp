// The hex dump export takes its range (start and end offsets, bytes per line) from fields the user types
// into. Any range over any received bytes must be refused or dumped without a crash, and the dump holds
// no more lines than the received bytes fill.
#include "quorvex/hex_dump.h"
#include "quorvex/receive_store.h"

#include <cstdint>
#include <cstdlib>

namespace {

std::uint32_t word(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 10)
        return 0;
    HexDumpOptions options;
    options.start = word(data);
    options.end = word(data + 4);
    options.bytesPerLine = int(data[8]) + (data[9] & 0x80 ? 0 : 1) - (data[9] & 0x40 ? 300 : 0);
    options.address = data[9] & 1;
    options.characters = data[9] & 2;
    // Small chunks: every dump crosses chunk boundaries, and no input pays for a megabyte chunk.
    ReceiveStore store(4);
    store.Append(reinterpret_cast<const char*>(data + 10), size - 10);
    for (std::size_t i = 0; i < 4 && i < store.Size(); ++i)
        (void)HexViewLine(store, i * 16);
    if (!HexDumpOffsetsValid(options) || store.Empty())
        return 0;
    const std::string dump = BuildHexDump(store, options);
    const std::size_t perLine = std::size_t(options.bytesPerLine);
    const std::size_t lines = store.Size() / perLine + 1;
    if (dump.size() > lines * (16 + 4 * perLine)) // address, hex and character columns, line end
        std::abort();
    return 0;
}
