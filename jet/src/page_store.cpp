#include "page_store.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet::detail {

namespace {

constexpr char kJournalMagic[8] = {'J', 'E', 'T', 'J', 'R', 'N', 'L', '1'};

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

PageStore::PageStore(std::filesystem::path file, bool writable, bool createNew)
    : file_(std::move(file)), writable_(writable || createNew) {
    int flags = O_CLOEXEC | (writable_ ? O_RDWR : O_RDONLY);
    if (createNew)
        flags |= O_CREAT | O_TRUNC;
    fd_ = ::open(file_.c_str(), flags, 0644);
    if (fd_ < 0)
        ioError("cannot open " + file_.string());
    if (createNew) {
        std::error_code ec;
        std::filesystem::remove(journalPath(file_), ec);
    } else {
        recover();
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        ioError("cannot read the size of " + file_.string());
    pageCount_ = committedPageCount_ = std::uint32_t(std::uint64_t(st.st_size) / kPageSize);
}

PageStore::~PageStore() {
    if (fd_ >= 0)
        ::close(fd_);
}

void PageStore::recover() {
    const auto journal = journalPath(file_);
    const int jfd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    if (jfd < 0)
        return;
    struct stat st {};
    ::fstat(jfd, &st);
    std::vector<std::uint8_t> data(std::size_t(st.st_size));
    const bool ok = readAll(jfd, data.data(), data.size(), 0);
    ::close(jfd);
    // Layout: magic, original page count, entry count, entries (page number + image), checksum.
    const std::size_t entrySize = 4 + kPageSize;
    bool valid = ok && data.size() >= 24 && std::memcmp(data.data(), kJournalMagic, 8) == 0;
    std::uint32_t originalPages = 0, entries = 0;
    if (valid) {
        originalPages = le32(data.data() + 8);
        entries = le32(data.data() + 12);
        valid = data.size() == 16 + std::size_t(entries) * entrySize + 8 &&
                fnv1a(data.data(), data.size() - 8) == le64(data.data() + data.size() - 8);
    }
    if (!valid) {
        // The journal itself was cut short: the file was not touched yet.
        if (writable_) {
            ::unlink(journal.c_str());
            syncDirectory(file_);
        }
        return;
    }
    if (!writable_)
        throw Error(ErrorKind::Io,
                    file_.string() + " has an unfinished write; open it once for writing to roll it back");
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint8_t* e = data.data() + 16 + std::size_t(i) * entrySize;
        writeAll(fd_, e + 4, kPageSize, off_t(le32(e)) * off_t(kPageSize),
                 "cannot roll back " + file_.string());
    }
    if (::ftruncate(fd_, off_t(originalPages) * off_t(kPageSize)) != 0)
        ioError("cannot roll back " + file_.string());
    if (::fsync(fd_) != 0)
        ioError("cannot sync " + file_.string());
    ::unlink(journal.c_str());
    syncDirectory(file_);
}

void PageStore::readPage(std::uint32_t number, Page& into) const {
    if (!readAll(fd_, into.data(), kPageSize, off_t(number) * off_t(kPageSize)))
        throw Error(ErrorKind::Io, "cannot read page " + std::to_string(number) + " of " + file_.string());
}

const Page& PageStore::page(std::uint32_t number) {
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

void PageStore::rollback() {
    dirty_.clear();
    pageCount_ = committedPageCount_;
}

void PageStore::commit() {
    if (dirty_.empty())
        return;
    const auto journal = journalPath(file_);
    // 1. The original images of every existing page we overwrite.
    std::vector<std::uint8_t> j;
    j.insert(j.end(), kJournalMagic, kJournalMagic + 8);
    append32(j, committedPageCount_);
    append32(j, 0);
    std::uint32_t entries = 0;
    for (const auto& [number, image] : dirty_) {
        if (number >= committedPageCount_)
            continue;
        append32(j, number);
        Page before; // the committed image, not the dirty copy
        if (auto it = cache_.find(number); it != cache_.end() && it->second)
            before = *it->second;
        else
            readPage(number, before);
        j.insert(j.end(), before.begin(), before.end());
        ++entries;
    }
    put32(j.data() + 12, entries);
    std::uint8_t sum[8];
    put64(sum, fnv1a(j.data(), j.size()));
    j.insert(j.end(), sum, sum + 8);
    const bool needJournal = entries > 0 || pageCount_ != committedPageCount_;
    if (needJournal) {
        const int jfd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (jfd < 0)
            ioError("cannot create the journal " + journal.string());
        try {
            writeAll(jfd, j.data(), j.size(), 0, "cannot write the journal " + journal.string());
            if (::fsync(jfd) != 0)
                ioError("cannot sync the journal " + journal.string());
        } catch (...) {
            ::close(jfd);
            ::unlink(journal.c_str());
            throw;
        }
        ::close(jfd);
        syncDirectory(file_);
    }
    // 2. The new page images, then a sync of the file.
    for (const auto& [number, image] : dirty_)
        writeAll(fd_, image->data(), kPageSize, off_t(number) * off_t(kPageSize),
                 "cannot write " + file_.string());
    if (::fdatasync(fd_) != 0)
        ioError("cannot sync " + file_.string());
    // 3. The write is complete once the journal is gone.
    if (needJournal) {
        ::unlink(journal.c_str());
        syncDirectory(file_);
    }
    for (auto& [number, image] : dirty_)
        cache_[number] = std::move(image);
    dirty_.clear();
    committedPageCount_ = pageCount_;
}

} // namespace jet::detail
