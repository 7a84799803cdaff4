/*
 * Writes a file so that readers see either the old contents or all of the new ones. Bytes go to a
 * temporary file beside the real target (a symlinked target is followed) and are gathered in a 64
 * KiB buffer. commit() then flushes, fsyncs, closes and renames the temporary over the target, and
 * syncs the folder. open() runs on the first write or commit; it also clears temporaries that dead
 * processes left behind and copies the old file's permission bits. The first failure is kept and
 * the temporary is discarded, after which every call returns false. copyFileAtomically and
 * writeFileAtomically each wrap one AtomicFile and return an empty string on success or the error
 * text.
 */
#include "suite/atomic_file.h"

#include "suite/system_error_text.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace suite {
namespace {

// Writes smaller than this are gathered in buffer_, and a single write of at least this size goes
// out at once.
constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

// Temporary names differ between processes and between files saved at once in one process.
std::atomic<unsigned> temporaryCounter{0};

// A symlinked target is replaced at the file it leads to, so the link itself survives the rename.
// If the link cannot be resolved, the path is used as given.
std::filesystem::path resolved(const std::filesystem::path& target) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(target, ec))
        return target;
    std::filesystem::path real = std::filesystem::weakly_canonical(target, ec);
    return ec ? target : real;
}

void syncFolder(const std::filesystem::path& folder) {
    // An empty parent, as for a bare file name, means the current folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // makes the rename itself durable; a folder that refuses has nothing more to do
    ::close(fd);
}

// Temporaries of `real` that a killed save left behind: ".NAME.tmpPID.N" of a process that no longer
// exists. A live process's temporary, or one whose process cannot be told, is left alone.
void removeStaleTemporaries(const std::filesystem::path& real) {
    // For "data.ini" the prefix is ".data.ini.tmp", and a name such as ".data.ini.tmp1234.7"
    // leaves "1234.7" to check.
    const std::string prefix = "." + real.filename().string() + ".tmp";
    std::error_code ec;
    std::filesystem::directory_iterator it(real.parent_path().empty() ? "." : real.parent_path(), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = name.substr(prefix.size());
        const auto dot = rest.find('.');
        // Accepts only "PID.N": digits and exactly one dot, with neither part empty. The PID may
        // have at most 9 digits, so stol cannot overflow.
        if (dot == 0 || dot == std::string::npos || dot + 1 == rest.size() ||
            rest.find_first_not_of("0123456789.") != std::string::npos ||
            rest.find('.', dot + 1) != std::string::npos || dot > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dot)));
        // kill() with signal 0 only probes. A file is taken only when the probe reports ESRCH (no
        // such process); EPERM means the process exists, so its file stays. Our own PID is
        // skipped.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st {};
        // lstat, so a link or folder that happens to match the pattern is never unlinked.
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(it->path().c_str());
    }
}

} // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
    discard();
}

// Only the first error and its text are kept; a zero error becomes EIO so the object still counts
// as failed. It always returns false, so callers can write return fail(errno).
bool AtomicFile::fail(int error) {
    if (error_ == 0) {
        error_ = error != 0 ? error : EIO;
        errorText_ = "Cannot save " + target_.string() + ": " + systemErrorText(error_);
    }
    discard();
    return false;
}

bool AtomicFile::open() {
    // Once failed, an object never opens again; a second call while open is a no-op.
    if (error_ != 0)
        return false;
    if (fd_ >= 0)
        return true;
    const std::filesystem::path real = resolved(target_);
    removeStaleTemporaries(real);
    // The stem carries our PID, which removeStaleTemporaries in another process reads; the counter
    // separates files saved at once in this process.
    const std::string stem = "." + real.filename().string() + ".tmp" + std::to_string(::getpid()) + ".";
    // O_EXCL refuses an existing name, and the loop then tries the next counter value. Any other
    // error ends the save.
    for (;;) {
        temporary_ = real.parent_path() / (stem + std::to_string(temporaryCounter++));
        // Created with the usual 0666 less the umask, like any new file; a replaced file's bits below.
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            break;
        if (errno != EEXIST) {
            temporary_.clear();
            return fail(errno);
        }
    }
    struct stat old {};
    // A file being replaced passes on its permission bits; a new file keeps the umask-based mode.
    if (::stat(real.c_str(), &old) == 0)
        ::fchmod(fd_, old.st_mode & 07777);
    buffer_.reserve(kBufferSize);
    return true;
}

// write() may take fewer bytes than offered, so it loops; EINTR retries. A zero-byte write counts
// as ENOSPC, so the loop cannot spin.
bool AtomicFile::flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0 && !open())
        return false;
    // When the new bytes do not fit, what is already gathered goes out first, so the order is
    // kept.
    if (buffer_.size() + bytes.size() > kBufferSize && !flush())
        return false;
    // Example: 10 KiB gathered, then a 100 KiB write. The 10 KiB is flushed, then the 100 KiB is
    // put in the buffer and flushed at once.
    if (bytes.size() >= kBufferSize) {
        buffer_.assign(bytes.begin(), bytes.end());
        return flush();
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return true;
}

// The data is fsynced before the rename, so a crash never leaves the target with partial contents.
// The temporary stays named until the rename succeeds, so a failure along the way still unlinks
// it.
bool AtomicFile::commit() {
    if (fd_ < 0 && !open())
        return false;
    if (!flush())
        return false;
    if (::fsync(fd_) != 0)
        return fail(errno);
    const int fd = fd_;
    // fd_ is cleared before close(), so a failing close is not closed again by discard().
    fd_ = -1;
    if (::close(fd) != 0)
        return fail(errno);
    const std::filesystem::path real = resolved(target_);
    if (::rename(temporary_.c_str(), real.c_str()) != 0)
        return fail(errno);
    // Cleared so that the destructor's discard() no longer unlinks that name.
    temporary_.clear();
    syncFolder(real.parent_path());
    return true;
}

// error_ is left as it is, so a failed object stays failed.
void AtomicFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    buffer_.clear();
}

// Reads in 64 KiB chunks until end of file. On a read or write failure the AtomicFile's destructor
// discards the temporary and `to` is untouched; an empty source still commits an empty file.
std::string copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return "Cannot read " + from.string() + ": " + systemErrorText(errno);
    AtomicFile out(to);
    std::vector<char> chunk(kBufferSize);
    std::string failure;
    for (;;) {
        const ssize_t n = ::read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = "Cannot read " + from.string() + ": " + systemErrorText(errno);
            break;
        }
        if (n == 0) {
            if (!out.commit())
                failure = out.errorText();
            break;
        }
        if (!out.write(std::string_view(chunk.data(), std::size_t(n)))) {
            failure = out.errorText();
            break;
        }
    }
    ::close(in);
    return failure;
}

std::string writeFileAtomically(const std::filesystem::path& file, std::string_view contents) {
    AtomicFile out(file);
    // Empty contents still open a temporary, so the result is an empty file.
    if (out.write(contents) && out.commit())
        return {};
    return out.errorText();
}

} // namespace suite
