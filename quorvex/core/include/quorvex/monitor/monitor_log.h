#pragma once

#include "quorvex/monitor/record_store.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

namespace monitor {

// The optional header of the monitor log, its labels already translated.
struct MonitorLogHeader {
    int comNumber = 0;
    std::time_t created = 0;
    std::string computerName;
    std::string systemVersion;
    std::string monitorLabel = "Monitor";
    std::string createTimeLabel = "Create Time";
    std::string computerNameLabel = "Computer Name";
    std::string systemVersionLabel = "System version";
};

struct MonitorLogOptions {
    bool withHeader = false; // "Enable insert log header" on and monitor mode active
    MonitorLogHeader header;
    std::string dataTitle; // the data column's title as the list shows it
    bool hex = false;
};

// Writes the monitor log of every row in `store` to `file`. `progress` gets the percentage after each
// row; `cancel` is looked at after each row (a cancelled log holds the rows written so far). The file is
// replaced only once the new one is complete: false, with the old file untouched and the reason in
// `error`, when it cannot be written.
bool WriteMonitorLog(const CMonitorRecordStore& store, const std::filesystem::path& file,
                     const MonitorLogOptions& options, const std::function<void(int percent)>& progress,
                     const std::atomic<bool>& cancel, std::string* error = nullptr);

// The header block: title line, monitored port, creation time, computer name, system version, blank line.
std::string MonitorLogHeaderText(const MonitorLogHeader& header);

} // namespace monitor
