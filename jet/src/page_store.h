#pragma once

#include "bytes.h"
#include "format.h"
#include "writer_lock.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace jet::detail {

using Page = std::array<std::uint8_t, kPageSize>;

// The database file as pages. Changes made through writable() and allocate() are one operation, made
// durable as a unit by commit(): the original image of every existing page is written to a rollback
// journal beside the file (and synced) before the page is overwritten, and the journal is removed once
// the file is synced. A journal found at open means a write was cut short; its pages are put back and
// the file cut to its old length, so the file is as it was after the last completed write.
//
// A large operation does not have to fit in memory: checkpoint() writes the changed pages out early
// (journal first) when more than kSpillPages are held, and rollback() then restores them from the
// journal.
//
// A writable store holds the database's writer lock (see WriterLock) from before it touches the file
// until it is destroyed, so two writers never interleave pages; `lockWait` bounds the wait for it.
class PageStore {
public:
    PageStore(std::filesystem::path file, bool writable, bool createNew,
              std::chrono::milliseconds lockWait = {});
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    std::uint32_t pageCount() const { return pageCount_; }
    std::uint32_t committedPageCount() const { return committedPageCount_; }
    bool writable() const { return writable_; }
    const std::filesystem::path& path() const { return file_; }

    // Throws Corrupt when the page lies beyond the end of the file.
    const Page& page(std::uint32_t number);
    Page& writable(std::uint32_t number);
    // A copy of the page as this operation sees it, not kept in the cache (for passes over many pages).
    void peek(std::uint32_t number, Page& into);
    std::uint32_t allocate(); // a zero-filled page at the end of the file
    bool dirty() const { return !dirty_.empty(); }

    void commit();
    void rollback();
    // Call only where no reference from page() or writable() is held: it may drop pages from memory.
    void checkpoint();

    static constexpr std::size_t kSpillPages = 1024; // 4 MiB of changed pages
    static constexpr std::size_t kCachePages = 1024; // pages read and kept between operations
    static std::filesystem::path journalPath(const std::filesystem::path& file);

    // What the open found of an earlier write that was cut short.
    struct Recovery {
        bool journalFound = false;
        std::size_t pagesRestored = 0;
        std::uint32_t pagesCut = 0; // pages the unfinished write had added
    };
    const Recovery& recovery() const { return recovery_; }

private:
    void recover(std::chrono::steady_clock::time_point readerDeadline);
    void readPage(std::uint32_t number, Page& into) const;
    // Journals the committed image of every dirty existing page not journaled yet; syncs the journal.
    void journalDirtyPages();
    void writeDirtyPages();
    void closeJournal(bool remove);
    std::size_t restoreFromJournal(int journalFd);

    std::filesystem::path file_;
    bool writable_;
    std::unique_ptr<WriterLock> lock_;
    Recovery recovery_;
    int fd_ = -1;
    std::uint32_t pageCount_ = 0;          // including pages allocated in the current operation
    std::uint32_t committedPageCount_ = 0; // on disk
    std::unordered_map<std::uint32_t, std::unique_ptr<Page>> cache_;
    std::map<std::uint32_t, std::unique_ptr<Page>> dirty_;
    int journalFd_ = -1;                          // open while an operation has journaled pages
    std::unordered_set<std::uint32_t> journaled_; // existing pages whose original image is in it
    std::size_t journalSize_ = 0;
    bool spilled_ = false; // the file holds pages of the unfinished operation
    bool failed_ = false;  // a rollback could not be finished in place
};

} // namespace jet::detail
