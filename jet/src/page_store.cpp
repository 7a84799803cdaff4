#include "page_store.h"

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet::detail {

namespace {

// The journal: a 16-byte header (magic, the page count before the operation, a check of both), then one
// record per original page image (page number, image, check). Records are appended while an operation
// runs; each is synced before its page is overwritten, so a torn last record belongs to a page the file
// still holds unchanged. Files of the first journal form (one block with a checksum at the end) are
// still rolled back.
constexpr char kJournalMagic[8] = {'J', 'E', 'T', 'J', 'R', 'N', 'L', '2'};
constexpr char kOldJournalMagic[8] = {'J', 'E', 'T', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kJournalHeader = 16;
constexpr std::size_t kRecordSize = 4 + kPageSize + 8;

[[noreturn]] void ioError(const std::string& what) {
    throw Error(ErrorKind::Io, what + ": " + std::strerror(errno));
}

std::uint64_t fnv1a(const std::uint8_t* p, std::size_t n, std::uint64_t h = 1469598103934665603ull) {
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

void writeAll(int fd, const std::uint8_t* p, std::size_t n, off_t offset, const std::string& what) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, offset);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            ioError(what);
        }
        p += w;
        n -= std::size_t(w);
        offset += w;
    }
}

bool readAll(int fd, std::uint8_t* p, std::size_t n, off_t offset) {
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, offset);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= std::size_t(r);
        offset += r;
    }
    return true;
}

void syncDirectory(const std::filesystem::path& file) {
    const auto dir = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::filesystem::path PageStore::journalPath(const std::filesystem::path& file) {
    return file.string() + "-journal";
}

PageStore::PageStore(std::filesystem::path file, bool writable, bool createNew,
                     std::chrono::milliseconds lockWait)
    : file_(std::move(file)), writable_(writable || createNew) {
    const auto deadline = std::chrono::steady_clock::now() + lockWait;
    // A FIFO or a device would block the open or never end: only regular files are databases.
    const auto refuseIrregular = [this](const struct stat& st) {
        if (!S_ISREG(st.st_mode))
            throw Error(ErrorKind::NotJet4, file_.string() + " is not a regular file");
    };
    if (struct stat named{}; !createNew && ::stat(file_.c_str(), &named) == 0)
        refuseIrregular(named);
    if (writable_)
        lock_ = std::make_unique<WriterLock>(file_, lockWait);
    int flags = O_CLOEXEC | O_NONBLOCK | (writable_ ? O_RDWR : O_RDONLY);
    if (createNew) {
        // A new file, not the old one cut short: a reader that has the old one open keeps it whole.
        ::unlink(file_.c_str());
        flags |= O_CREAT | O_TRUNC;
    }
    fd_ = ::open(file_.c_str(), flags, 0644);
    if (fd_ < 0)
        ioError("cannot open " + file_.string());
    if (struct stat opened{}; ::fstat(fd_, &opened) == 0 && !S_ISREG(opened.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        refuseIrregular(opened);
    }
    if (createNew) {
        std::error_code ec;
        std::filesystem::remove(journalPath(file_), ec);
    } else {
        recover(deadline);
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        ioError("cannot read the size of " + file_.string());
    pageCount_ = committedPageCount_ = std::uint32_t(std::uint64_t(st.st_size) / kPageSize);
}

PageStore::~PageStore() {
    closeJournal(false);
    if (fd_ >= 0)
        ::close(fd_);
}

void PageStore::recover(std::chrono::steady_clock::time_point readerDeadline) {
    const auto journal = journalPath(file_);
    int jfd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    // A reader that meets the journal of a writer at work waits (within its bound) for it to finish.
    while (jfd >= 0 && !writable_ && std::chrono::steady_clock::now() < readerDeadline &&
           WriterLock::holder(file_)) {
        ::close(jfd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        jfd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (jfd < 0)
        return;
    std::uint8_t head[kJournalHeader];
    const bool readHead = readAll(jfd, head, kJournalHeader, 0);
    const bool current = readHead && std::memcmp(head, kJournalMagic, 8) == 0 &&
                         std::uint32_t(fnv1a(head, 12)) == le32(head + 12);
    const bool old = readHead && std::memcmp(head, kOldJournalMagic, 8) == 0;
    std::vector<std::uint8_t> data; // the whole journal of the first form
    std::uint32_t originalPages = 0, entries = 0;
    bool valid = current;
    if (old) {
        struct stat st {};
        ::fstat(jfd, &st);
        data.resize(std::size_t(st.st_size));
        const std::size_t entrySize = 4 + kPageSize;
        valid = readAll(jfd, data.data(), data.size(), 0) && data.size() >= 24;
        if (valid) {
            entries = le32(data.data() + 12);
            valid = data.size() == 16 + std::size_t(entries) * entrySize + 8 &&
                    fnv1a(data.data(), data.size() - 8) == le64(data.data() + data.size() - 8);
        }
    }
    if (!valid) {
        // The journal itself was cut short: the file was not touched yet.
        ::close(jfd);
        if (writable_) {
            ::unlink(journal.c_str());
            syncDirectory(file_);
            recovery_.journalFound = true;
        }
        return;
    }
    if (!writable_) {
        ::close(jfd);
        if (const auto holder = WriterLock::holder(file_))
            throw Error(ErrorKind::InUse,
                        file_.string() + " is being written by " + holder->text() + "; try again later");
        throw Error(ErrorKind::Io, file_.string() +
                                       " has an unfinished write; roll it back with \"jettool recover " +
                                       file_.string() + "\" or by opening it for writing");
    }
    try {
        if (old) {
            originalPages = le32(data.data() + 8);
            for (std::uint32_t i = 0; i < entries; ++i) {
                const std::uint8_t* e = data.data() + 16 + std::size_t(i) * (4 + kPageSize);
                writeAll(fd_, e + 4, kPageSize, off_t(le32(e)) * off_t(kPageSize),
                         "cannot roll back " + file_.string());
            }
            recovery_.pagesRestored = entries;
        } else {
            originalPages = le32(head + 8);
            recovery_.pagesRestored = restoreFromJournal(jfd);
        }
    } catch (...) {
        ::close(jfd);
        throw;
    }
    ::close(jfd);
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && std::uint64_t(st.st_size) / kPageSize > originalPages)
        recovery_.pagesCut = std::uint32_t(std::uint64_t(st.st_size) / kPageSize - originalPages);
    recovery_.journalFound = true;
    if (::ftruncate(fd_, off_t(originalPages) * off_t(kPageSize)) != 0)
        ioError("cannot roll back " + file_.string());
    if (::fsync(fd_) != 0)
        ioError("cannot sync " + file_.string());
    ::unlink(journal.c_str());
    syncDirectory(file_);
}

std::size_t PageStore::restoreFromJournal(int jfd) {
    std::size_t restored = 0;
    std::vector<std::uint8_t> record(kRecordSize);
    for (off_t at = kJournalHeader; readAll(jfd, record.data(), kRecordSize, at); at += off_t(kRecordSize)) {
        if (fnv1a(record.data(), 4 + kPageSize) != le64(record.data() + 4 + kPageSize))
            break; // torn: its page was never overwritten
        writeAll(fd_, record.data() + 4, kPageSize, off_t(le32(record.data())) * off_t(kPageSize),
                 "cannot roll back " + file_.string());
        ++restored;
    }
    return restored;
}

void PageStore::readPage(std::uint32_t number, Page& into) const {
    if (!readAll(fd_, into.data(), kPageSize, off_t(number) * off_t(kPageSize)))
        throw Error(ErrorKind::Io, "cannot read page " + std::to_string(number) + " of " + file_.string());
}

const Page& PageStore::page(std::uint32_t number) {
    if (failed_)
        throw Error(ErrorKind::Io, file_.string() + " could not be rolled back in place; open it again");
    if (auto it = dirty_.find(number); it != dirty_.end())
        return *it->second;
    if (number >= pageCount_)
        corrupt("page " + std::to_string(number) + " lies beyond the end of the file (" +
                std::to_string(pageCount_) + " pages)");
    auto& slot = cache_[number];
    if (!slot) {
        slot = std::make_unique<Page>();
        readPage(number, *slot);
    }
    return *slot;
}

void PageStore::peek(std::uint32_t number, Page& into) {
    if (auto it = dirty_.find(number); it != dirty_.end())
        into = *it->second;
    else if (auto cached = cache_.find(number); cached != cache_.end() && cached->second)
        into = *cached->second;
    else if (number < pageCount_)
        readPage(number, into);
    else
        corrupt("page " + std::to_string(number) + " lies beyond the end of the file (" +
                std::to_string(pageCount_) + " pages)");
}

Page& PageStore::writable(std::uint32_t number) {
    if (!writable_)
        throw Error(ErrorKind::ReadOnly, "the database is open for reading only");
    if (auto it = dirty_.find(number); it != dirty_.end())
        return *it->second;
    auto copy = std::make_unique<Page>(page(number));
    auto& ref = *copy;
    dirty_.emplace(number, std::move(copy));
    return ref;
}

std::uint32_t PageStore::allocate() {
    if (!writable_)
        throw Error(ErrorKind::ReadOnly, "the database is open for reading only");
    const std::uint32_t number = pageCount_++;
    auto page = std::make_unique<Page>();
    page->fill(0);
    dirty_.emplace(number, std::move(page));
    return number;
}

void PageStore::journalDirtyPages() {
    bool needed = pageCount_ != committedPageCount_;
    for (const auto& entry : dirty_)
        needed = needed || (entry.first < committedPageCount_ && !journaled_.count(entry.first));
    if (!needed)
        return;
    const auto journal = journalPath(file_);
    const bool created = journalFd_ < 0;
    if (created) {
        journalFd_ = ::open(journal.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (journalFd_ < 0)
            ioError("cannot create the journal " + journal.string());
        journalSize_ = 0;
    }
    try {
        if (created) {
            std::uint8_t head[kJournalHeader];
            std::memcpy(head, kJournalMagic, 8);
            put32(head + 8, committedPageCount_);
            put32(head + 12, std::uint32_t(fnv1a(head, 12)));
            writeAll(journalFd_, head, kJournalHeader, 0, "cannot write the journal " + journal.string());
            journalSize_ = kJournalHeader;
        }
        std::vector<std::uint8_t> record(kRecordSize);
        for (const auto& [number, image] : dirty_) {
            if (number >= committedPageCount_ || journaled_.count(number))
                continue;
            // The committed image: the cache holds it when the page was read, else the file still does.
            put32(record.data(), number);
            Page before;
            if (auto it = cache_.find(number); it != cache_.end() && it->second)
                before = *it->second;
            else
                readPage(number, before);
            std::copy(before.begin(), before.end(), record.begin() + 4);
            put64(record.data() + 4 + kPageSize, fnv1a(record.data(), 4 + kPageSize));
            writeAll(journalFd_, record.data(), kRecordSize, off_t(journalSize_),
                     "cannot write the journal " + journal.string());
            journalSize_ += kRecordSize;
            journaled_.insert(number);
        }
        if (::fsync(journalFd_) != 0)
            ioError("cannot sync the journal " + journal.string());
    } catch (...) {
        if (!spilled_)
            closeJournal(true); // nothing in the file depends on it yet
        throw;
    }
    if (created)
        syncDirectory(file_);
}

void PageStore::writeDirtyPages() {
    for (const auto& [number, image] : dirty_)
        writeAll(fd_, image->data(), kPageSize, off_t(number) * off_t(kPageSize),
                 "cannot write " + file_.string());
}

void PageStore::closeJournal(bool remove) {
    if (journalFd_ < 0)
        return;
    ::close(journalFd_);
    journalFd_ = -1;
    if (remove) {
        ::unlink(journalPath(file_).c_str());
        syncDirectory(file_);
    }
}

void PageStore::checkpoint() {
    if (dirty_.size() < kSpillPages) {
        if (cache_.size() > kCachePages)
            cache_.clear();
        return;
    }
    journalDirtyPages();
    spilled_ = true;
    writeDirtyPages();
    dirty_.clear();
    // Cached images of pages just written are out of date; the rest are read again when needed.
    cache_.clear();
}

void PageStore::rollback() {
    dirty_.clear();
    pageCount_ = committedPageCount_;
    journaled_.clear();
    if (!spilled_) {
        closeJournal(true);
        return;
    }
    // Pages of this operation are in the file already: put the originals back from the journal.
    cache_.clear();
    spilled_ = false;
    try {
        restoreFromJournal(journalFd_);
        if (::ftruncate(fd_, off_t(committedPageCount_) * off_t(kPageSize)) != 0)
            ioError("cannot roll back " + file_.string());
        if (::fdatasync(fd_) != 0)
            ioError("cannot sync " + file_.string());
        closeJournal(true);
    } catch (...) {
        // The journal stays: the next open rolls the file back.
        closeJournal(false);
        failed_ = true;
    }
}

void PageStore::commit() {
    if (dirty_.empty() && !spilled_) {
        closeJournal(true);
        return;
    }
    // 1. The original images of every existing page about to be overwritten, synced.
    journalDirtyPages();
    // 2. The new page images, then a sync of the file. From here a failure needs the journal to undo it.
    spilled_ = spilled_ || journalFd_ >= 0;
    writeDirtyPages();
    if (::fdatasync(fd_) != 0)
        ioError("cannot sync " + file_.string());
    // 3. The write is complete once the journal is gone.
    closeJournal(true);
    if (cache_.size() + dirty_.size() > kCachePages)
        cache_.clear();
    for (auto& [number, image] : dirty_)
        cache_[number] = std::move(image);
    dirty_.clear();
    journaled_.clear();
    spilled_ = false;
    committedPageCount_ = pageCount_;
}

} // namespace jet::detail
