/*
 * Holds captured monitor records. Up to inMemory_ of the newest are kept in memory and older ones
 * in two temporary files. The index file holds fixed-size encoded headers, and the data file holds
 * each record's bytes at the offset stored in its header. Add decodes a raw record, replaces an
 * Open record's pid with its program path, tracks which ports are open and spills memory into the
 * files once full; Row reads any row back from either place. When a size limit is set and reached,
 * a spill first empties both files and adds the lost rows to discarded_, so RowNumber keeps
 * counting on.
 */
#include "quorvex/monitor/record_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace monitor {

namespace {

// mkostemp replaces the XXXXXX with a unique name and opens the file, and the real name is
// returned through path.
int makeTemporary(const std::filesystem::path& folder, const char* prefix, std::filesystem::path& path) {
    std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot create a temporary file in " + folder.string() + ": " +
                                 std::strerror(errno));
    path = pattern;
    return fd;
}

// Runs pread or pwrite until all `size` bytes have moved.
template <typename Byte, typename Transfer>
bool transferAll(Transfer transfer, int fd, Byte* data, std::size_t size, std::uint64_t offset) {
    // Short transfers continue from the advanced offset and EINTR is retried; a zero result or any
    // other error fails.
    while (size > 0) {
        const ssize_t n = transfer(fd, data, size, static_cast<off_t>(offset));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    return transferAll(::pwrite, fd, data, size, offset);
}

bool readAll(int fd, std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    return transferAll(::pread, fd, data, size, offset);
}

} // namespace

// Reads the /proc/<pid>/exe link. readlink adds no terminator, so the returned length is used; pid
// 0 or an unreadable link gives an empty string.
std::string ProgramPath(std::uint32_t pid) {
    if (pid == 0)
        return {};
    char path[1024];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

CMonitorRecordStore::CMonitorRecordStore(const std::filesystem::path& folder, std::size_t inMemory)
    : inMemory_(std::max<std::size_t>(inMemory, 1)), lookup_(ProgramPath) {
    indexFd_ = makeTemporary(folder, "Mon", indexFile_);
    // A throwing constructor runs no destructor, so the first file is closed and removed here
    // before rethrowing.
    try {
        dataFd_ = makeTemporary(folder, "Dat", dataFile_);
    } catch (...) {
        ::close(indexFd_);
        ::unlink(indexFile_.c_str());
        throw;
    }
}

CMonitorRecordStore::~CMonitorRecordStore() {
    ::close(indexFd_);
    ::close(dataFd_);
    ::unlink(indexFile_.c_str());
    ::unlink(dataFile_.c_str());
}

void CMonitorRecordStore::SetMaxLogSizeMB(int megabytes) {
    std::lock_guard lock(mutex_);
    maxLogSizeMB_ = megabytes;
}

void CMonitorRecordStore::SetProgramLookup(std::function<std::string(std::uint32_t)> lookup) {
    std::lock_guard lock(mutex_);
    lookup_ = std::move(lookup);
}

std::size_t CMonitorRecordStore::Add(const std::uint8_t* bytes, std::size_t size) {
    // Input shorter than a header is dropped, and the unchanged row count is returned.
    if (size < kHeaderSize)
        return RowCount();
    MonitorRecord record;
    record.header = decodeHeader(bytes);
    // The length is capped at the bytes actually given: a header claiming 100 with 60 bytes after
    // it keeps 60 and rewrites dataLength to match.
    const std::size_t length = std::min<std::size_t>(record.header.dataLength, size - kHeaderSize);
    record.data.assign(bytes + kHeaderSize, bytes + kHeaderSize + length);
    record.header.dataLength = static_cast<std::uint32_t>(length);

    std::lock_guard lock(mutex_);
    // The spill happens before the push, so memory never holds more than inMemory_ records.
    if (memory_.size() >= inMemory_)
        MoveToFiles();
    if (record.header.kind == static_cast<std::uint8_t>(RecordKind::Open)) {
        // An Open record carries the pid in its first 4 bytes. That is replaced by the program
        // path, cut to 1023 bytes and followed by a zero.
        const std::uint32_t pid = record.data.size() >= 4 ? get32(record.data.data()) : 0;
        std::string path = lookup_ ? lookup_(pid) : std::string();
        path.resize(std::min<std::size_t>(path.size(), 1023));
        record.data.assign(path.begin(), path.end());
        record.data.push_back(0);
        record.header.dataLength = static_cast<std::uint32_t>(record.data.size());
    }
    ++added_;
    // Set once per run, until BeginRun or Clear resets it.
    if (!firstTime_)
        firstTime_ = {record.header.time, record.header.timeHigh};
    // The helper names the port in the third reserved word.
    const std::uint32_t port = get32(record.header.reserved.data() + 8);
    // Port numbers beyond opened_ are ignored.
    if (port < opened_.size() && record.header.kind == static_cast<std::uint8_t>(RecordKind::Open))
        opened_[port] = true;
    else if (port < opened_.size() && record.header.kind == static_cast<std::uint8_t>(RecordKind::Close))
        opened_[port] = false;
    memory_.push_back(std::move(record));
    return fileRows_ + memory_.size();
}

void CMonitorRecordStore::MoveToFiles() {
    // Megabytes to bytes, e.g. 10 gives 10485760. The limit is checked only when spilling, so the
    // files can pass it by one batch.
    const std::uint64_t limit = std::uint64_t(maxLogSizeMB_) * 1024 * 1024;
    if (maxLogSizeMB_ != kNoSizeLimit && (indexSize_ >= limit || dataSize_ >= limit)) {
        // The list starts over; row numbers go on from where it stopped.
        (void)!::ftruncate(indexFd_, 0);
        (void)!::ftruncate(dataFd_, 0);
        discarded_ += fileRows_;
        fileRows_ = 0;
        indexSize_ = dataSize_ = 0;
    }
    for (auto& record : memory_) {
        // The header records where this record's data begins in the data file.
        record.header.dataOffset = static_cast<std::uint32_t>(dataSize_);
        std::uint8_t header[kHeaderSize];
        encodeHeader(record.header, header);
        writeAll(indexFd_, header, kHeaderSize, indexSize_);
        writeAll(dataFd_, record.data.data(), record.data.size(), dataSize_);
        indexSize_ += kHeaderSize;
        dataSize_ += record.data.size();
        ++fileRows_;
    }
    memory_.clear();
}

std::size_t CMonitorRecordStore::RowCount() const {
    std::lock_guard lock(mutex_);
    return fileRows_ + memory_.size();
}

std::uint64_t CMonitorRecordStore::RowNumber(std::size_t row) const {
    std::lock_guard lock(mutex_);
    // Row indexes are 0-based within the kept rows, so with 500 rows discarded row 0 is number
    // 501.
    return discarded_ + row + 1;
}

std::uint64_t CMonitorRecordStore::Discarded() const {
    std::lock_guard lock(mutex_);
    return discarded_;
}

std::optional<MonitorRecord> CMonitorRecordStore::Row(std::size_t row) const {
    std::lock_guard lock(mutex_);
    // File rows come first, then the in-memory ones.
    if (row < fileRows_)
        return FileRow(row);
    row -= fileRows_;
    if (row < memory_.size())
        return memory_[row];
    return std::nullopt;
}

std::optional<MonitorRecord> CMonitorRecordStore::FileRow(std::size_t row) const {
    std::uint8_t header[kHeaderSize];
    // Every header is kHeaderSize bytes, so row n starts at n*kHeaderSize.
    if (!readAll(indexFd_, header, kHeaderSize, std::uint64_t(row) * kHeaderSize))
        return std::nullopt;
    MonitorRecord record;
    record.header = decodeHeader(header);
    // The header read from disk is checked before allocating, so a bad length or offset cannot
    // point past the written data.
    if (record.header.dataLength > kMaxRecordSize ||
        std::uint64_t(record.header.dataOffset) + record.header.dataLength > dataSize_)
        return std::nullopt;
    record.data.resize(record.header.dataLength);
    if (!readAll(dataFd_, record.data.data(), record.data.size(), record.header.dataOffset))
        return std::nullopt;
    return record;
}

// Row numbering starts over at 1; added_ and the open-port marks are kept.
void CMonitorRecordStore::Clear() {
    std::lock_guard lock(mutex_);
    (void)!::ftruncate(indexFd_, 0);
    (void)!::ftruncate(dataFd_, 0);
    indexSize_ = dataSize_ = 0;
    fileRows_ = 0;
    memory_.clear();
    discarded_ = 0;
    firstTime_.reset();
}

bool CMonitorRecordStore::PortOpened(int comNumber) const {
    std::lock_guard lock(mutex_);
    return comNumber >= 0 && comNumber < 256 && opened_[static_cast<std::size_t>(comNumber)];
}

// Only the run's first timestamp is reset; the rows stay.
void CMonitorRecordStore::BeginRun() {
    std::lock_guard lock(mutex_);
    firstTime_.reset();
}

std::uint64_t CMonitorRecordStore::TotalAdded() const {
    std::lock_guard lock(mutex_);
    return added_;
}

std::optional<std::pair<std::int32_t, std::int32_t>> CMonitorRecordStore::FirstTime() const {
    std::lock_guard lock(mutex_);
    return firstTime_;
}

} // namespace monitor
