/*
 * Writes a store's records to a log file through an AtomicFile, which is only committed at the
 * end. WriteMonitorLog may first write the header text built by MonitorLogHeaderText. It then
 * writes the column header and one LogLine per row, numbered by RowNumber. It reports whole-number
 * percent progress and stops early when cancel is set.
 */
#include "quorvex/monitor/monitor_log.h"

#include "suite/atomic_file.h"

namespace monitor {

std::string MonitorLogHeaderText(const MonitorLogHeader& h) {
    char created[64];
    std::tm local{};
    ::localtime_r(&h.created, &local);
    // Local time in the form "2024-01-31, 14:05:09"; every header line ends with CRLF.
    std::strftime(created, sizeof created, "%Y-%m-%d, %H:%M:%S", &local);
    return "Zerv ORVANTA LOG FILE - Monitor mode\r\n\r\n" + h.monitorLabel + ": COM" +
           std::to_string(h.comNumber) + "\r\n" + h.createTimeLabel + ": " + created + "\r\n" +
           h.computerNameLabel + ": " + h.computerName + "\r\n" + h.systemVersionLabel + ": " +
           h.systemVersion + "\r\n\r\n";
}

bool WriteMonitorLog(const CMonitorRecordStore& store, const std::filesystem::path& file,
                     const MonitorLogOptions& options, const std::function<void(int)>& progress,
                     const std::atomic<bool>& cancel, std::string* error) {
    suite::AtomicFile out(file);
    bool ok = out.open();
    if (ok && options.withHeader)
        ok = out.write(MonitorLogHeaderText(options.header));
    ok = ok && out.write(LogColumnHeader(options.dataTitle));
    const std::size_t rows = store.RowCount();
    // Once any write fails, ok stays false and the loop stops.
    for (std::size_t row = 0; ok && row < rows; ++row) {
        // A row that cannot be read back is skipped but still counts toward progress.
        if (auto record = store.Row(row))
            ok = out.write(LogLine(store.RowNumber(row), *record, options.hex));
        // Progress comes before the row counter moves on, so with 200 rows the last report is
        // 199*100/200 = 99, never 100.
        if (progress)
            progress(static_cast<int>(row * 100 / rows));
        // Cancel is checked after the row is written, so the current row is always kept.
        if (cancel)
            break;
    }
    // A cancelled log keeps the rows written so far.
    ok = ok && out.commit();
    if (!ok && error)
        *error = out.errorText();
    return ok;
}

} // namespace monitor
