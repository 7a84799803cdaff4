#pragma once

#include "bytes.h"
#include "format.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>

namespace jet::detail {

using Page = std::array<std::uint8_t, kPageSize>;

// The database file as pages. Changes made through writable() and allocate() stay in memory until
// commit(), which makes them durable as one unit: the original images of the pages about to be
// overwritten go to a rollback journal beside the file (synced) before the file is touched, and the
// journal is removed once the file is synced. A journal found at open means a write was cut short;
// its pages are put back, so the file is as it was after the last completed write.
class PageStore {
public:
    PageStore(std::filesystem::path file, bool writable, bool createNew);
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
    std::uint32_t allocate(); // a zero-filled page at the end of the file
    bool dirty() const { return !dirty_.empty(); }

    void commit();
    void rollback();

    static std::filesystem::path journalPath(const std::filesystem::path& file);

private:
    void recover();
    void readPage(std::uint32_t number, Page& into) const;

    std::filesystem::path file_;
    bool writable_;
    int fd_ = -1;
    std::uint32_t pageCount_ = 0;          // including pages allocated in the current operation
    std::uint32_t committedPageCount_ = 0; // on disk
    std::unordered_map<std::uint32_t, std::unique_ptr<Page>> cache_;
    std::map<std::uint32_t, std::unique_ptr<Page>> dirty_;
};

} // namespace jet::detail
