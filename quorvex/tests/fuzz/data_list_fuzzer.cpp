// Data list and auto-acknowledge list files are loaded from anywhere. Any file must load without a
// crash, and what loaded must save and load back to the same items.
#include "quorvex/data_list.h"
#include "quorvex/send_data.h"
#include "suite/testing/temp_dir.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    suite::testing::TempDir folder;
    const std::string name = "list.txt";
    folder.writeFile(name, std::string(reinterpret_cast<const char*>(data), size));
    const auto file = folder / name;
    for (const bool autoAck : {false, true}) {
        const auto items = ReadDataListFile(file, autoAck);
        if (!items)
            continue;
        for (const DataItem& item : *items) {
            (void)TypeCellText(item.contentType);
            (void)ItemBytes(item.content, item.contentType);
        }
        if (autoAck)
            (void)FindAutoAck(*items, std::string(reinterpret_cast<const char*>(data), size));
        const auto saved = folder.path() / "saved.txt";
        if (!WriteDataListFile(saved, *items, autoAck))
            continue;
        const auto again = ReadDataListFile(saved, autoAck);
        if (!again || *again != *items)
            std::abort();
    }
    return 0;
}
