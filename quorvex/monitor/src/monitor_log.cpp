/*
 * Builds a monitor log as CRLF-terminated text: an optional header block with the creation time in
 * local time, then a column header, then one line per stored record. The file is truncated and
 * rewritten each time. WriteMonitorLog reports progress after each row and stops after the current
 * row once `cancel` is set. The result tells whether the stream stayed good through the final
 * close.
 */
#include "monitor/monitor_log.h"

#include <fstream>

namespace monitor {

std::string MonitorLogHeaderText(const MonitorLogHeader& h) {
    char created[64];
    std::tm local{};
    ::localtime_r(&h.created, &local);
    std::strftime(created, sizeof created, "%Y-%m-%d, %H:%M:%S", &local);
    return "Zerv ORVANTA LOG FILE - Monitor mode\r\n\r\n" + h.monitorLabel + ": COM" +
           std::to_string(h.comNumber) + "\r\n" + h.createTimeLabel + ": " + created + "\r\n" +
           h.computerNameLabel + ": " + h.computerName + "\r\n" + h.systemVersionLabel + ": " +
           h.systemVersion + "\r\n\r\n";
}

bool WriteMonitorLog(const CMonitorRecordStore& store, const std::filesystem::path& file,
                     const MonitorLogOptions& options, const std::function<void(int)>& progress,
                     const std::atomic<bool>& cancel) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    if (options.withHeader)
        out << MonitorLogHeaderText(options.header);
    out << LogColumnHeader(options.dataTitle);
    const std::size_t rows = store.RowCount();
    for (std::size_t row = 0; row < rows; ++row) {
        // Rows for which Row gives nothing are skipped but still count toward progress.
        if (auto record = store.Row(row))
            out << LogLine(store.RowNumber(row), *record, options.hex);
        if (progress)
            progress(static_cast<int>(row * 100 / rows));
        if (cancel)
            break;
    }
    out.close();
    // close flushes the buffer, so a failed flush also makes this false.
    return static_cast<bool>(out);
}

} // namespace monitor
