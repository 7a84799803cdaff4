#pragma once

#include "quorvex/monitor/record_text.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace monitor {

// The records of the monitor list. The newest (up to 100) stay in memory; older ones go to two temporary
// files: "Mon…" holds their 32-byte headers one after another, "Dat…" their data blocks, each header's
// data offset telling where its block starts. The capture thread adds, the user-interface thread reads,
// clears and saves; one lock guards the counters, the records in memory and the files.
class CMonitorRecordStore {
public:
    static constexpr std::size_t kInMemory = 100;
    static constexpr int kNoSizeLimit = 4096;

    // Creates both files in `folder`; throws std::runtime_error when they cannot be made. `inMemory`
    // other than kInMemory is for tests that want records to reach the files sooner.
    explicit CMonitorRecordStore(const std::filesystem::path& folder = std::filesystem::temp_directory_path(),
                                 std::size_t inMemory = kInMemory);
    ~CMonitorRecordStore(); // deletes both files
    CMonitorRecordStore(const CMonitorRecordStore&) = delete;
    CMonitorRecordStore& operator=(const CMonitorRecordStore&) = delete;

    // Megabytes either file may reach before the list starts over (kNoSizeLimit: never).
    void SetMaxLogSizeMB(int megabytes);
    // Turns an open record's process id into the program's path; by default /proc/PID/exe.
    void SetProgramLookup(std::function<std::string(std::uint32_t pid)> lookup);

    // Adds one record as delivered by the helper (header + data); returns the new row count.
    std::size_t Add(const std::uint8_t* record, std::size_t size);

    std::size_t RowCount() const;
    // The number shown in the first column: discarded rows + row + 1.
    std::uint64_t RowNumber(std::size_t row) const;
    std::uint64_t Discarded() const;
    // The record of a row; nullopt past the end or when its file part cannot be read.
    std::optional<MonitorRecord> Row(std::size_t row) const;
    // Empties the list and both files.
    void Clear();

    bool PortOpened(int comNumber) const;
    std::uint64_t TotalAdded() const;
    // A monitoring run starts: the next record's time is kept as its first.
    void BeginRun();
    // The time of the first record of the monitoring run (both time words).
    std::optional<std::pair<std::int32_t, std::int32_t>> FirstTime() const;

    const std::filesystem::path& IndexFile() const { return indexFile_; }
    const std::filesystem::path& DataFile() const { return dataFile_; }

private:
    void MoveToFiles();
    std::optional<MonitorRecord> FileRow(std::size_t row) const;

    mutable std::mutex mutex_;
    std::filesystem::path indexFile_;
    std::filesystem::path dataFile_;
    int indexFd_ = -1;
    int dataFd_ = -1;
    std::uint64_t indexSize_ = 0;
    std::uint64_t dataSize_ = 0;
    std::size_t fileRows_ = 0;
    std::size_t inMemory_;
    std::vector<MonitorRecord> memory_;
    std::uint64_t discarded_ = 0;
    std::uint64_t added_ = 0;
    int maxLogSizeMB_ = 6;
    std::function<std::string(std::uint32_t)> lookup_;
    std::array<bool, 256> opened_{};
    std::optional<std::pair<std::int32_t, std::int32_t>> firstTime_;
};

// The path of a running program (/proc/PID/exe), empty when it cannot be read.
std::string ProgramPath(std::uint32_t pid);

} // namespace monitor
