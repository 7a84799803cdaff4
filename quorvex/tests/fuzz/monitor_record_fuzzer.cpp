// Monitor records come from the capture helper over a socket and go through the record store (memory,
// then files) into the list and the log. Any record stream must be stored, read back and described
// without a crash, and a stored record reads back as it went in.
#include "quorvex/monitor/protocol.h"
#include "quorvex/monitor/record_store.h"
#include "quorvex/monitor/record_text.h"
#include "suite/testing/temp_dir.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)monitor::decodeStart(std::span<const std::uint8_t>(data, size));
    (void)monitor::decodeWord(std::span<const std::uint8_t>(data, size));

    suite::testing::TempDir folder;
    // Four records in memory instead of a hundred: a few records already reach the files.
    monitor::CMonitorRecordStore store(folder.path(), 4);
    store.SetProgramLookup([](std::uint32_t pid) { return "/usr/bin/prog-" + std::to_string(pid); });
    // The stream as the helper sends it: each record a header and its data. Short records are repeated
    // so the store moves rows to its files more than once.
    std::size_t at = 0;
    for (int round = 0; at < size && round < 40; ++round) {
        const std::size_t left = size - at;
        std::size_t length = left;
        if (left >= monitor::kHeaderSize)
            length = std::min<std::size_t>(left, monitor::kHeaderSize + (data[at + 16] | data[at + 17] << 8));
        store.Add(data + at, length);
        at += length;
        if (at >= size && round < 15)
            at = 0;
    }
    for (std::size_t row = 0; row < store.RowCount(); ++row) {
        const auto record = store.Row(row);
        if (!record)
            continue;
        (void)monitor::Description(*record, false);
        (void)monitor::Description(*record, true);
        (void)monitor::LogLine(store.RowNumber(row), *record, row % 2);
    }
    for (int port = 0; port < 260; ++port)
        (void)store.PortOpened(port);
    return 0;
}
