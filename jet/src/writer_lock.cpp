/*
 * Keeps one writing process per database file between processes, using an exclusive flock on a
 * lock file beside the database, and writes into that file who holds it so that others can be
 * told. The constructor loops: it opens or creates the lock file, tries the lock without blocking
 * and checks that the locked file is still the one at the path. Once locked, it overwrites the
 * file with this process's record. The destructor removes the file before closing it. Waiters and
 * holder() read the record back through parseRecord, and LockHolder::text turns it into a message.
 */
#include "writer_lock.h"

#include "jet/error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet::detail {

namespace {

// The lock file holds one line: host, user, program and process id, separated by tabs.
constexpr std::size_t kMaxRecord = 1024;

// Reads errno at the moment of the call, so callers must call it before anything else that may
// change errno.
std::string reason() {
    return std::strerror(errno);
}

std::string lowerExtension(const std::filesystem::path& p) {
    std::string e = p.extension().string();
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F, so "DATA.MDB"
    // matches ".mdb".
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

// Printable text only: the file may have been written by anyone.
std::string printable(std::string s) {
    // Only control bytes and DEL become '?'. Bytes of 0x80 and up are kept, so multibyte UTF-8
    // names pass through.
    for (auto& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return s;
}

std::string hostName() {
    char name[256] = {};
    // The buffer is zeroed and one byte less than its size is passed, so the name stays terminated
    // even when it is cut short.
    if (::gethostname(name, sizeof name - 1) != 0)
        return "?";
    return name;
}

std::string userName() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return pw->pw_name;
    return std::to_string(::geteuid());
}

std::string programName() {
    char path[4096] = {};
    // readlink does not terminate the string, so only the n bytes it returns are used.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "?";
    std::string name = std::filesystem::path(std::string(path, std::size_t(n))).filename().string();
    // The kernel marks a program file replaced since the start (an upgrade while it runs).
    constexpr std::string_view kReplaced = " (deleted)";
    // For example "jettool (deleted)" becomes "jettool". A name that is only the marker is left as
    // it is.
    if (name.size() > kReplaced.size() && name.ends_with(kReplaced))
        name.resize(name.size() - kReplaced.size());
    return name;
}

std::string ownRecord() {
    // A tab or newline inside a part would shift the fields or end the line early when parseRecord
    // splits it.
    auto clean = [](std::string s) {
        std::replace(s.begin(), s.end(), '\t', ' ');
        std::replace(s.begin(), s.end(), '\n', ' ');
        return s;
    };
    return clean(hostName()) + "\t" + clean(userName()) + "\t" + clean(programName()) + "\t" +
           std::to_string(::getpid()) + "\n";
}

LockHolder parseRecord(int fd) {
    std::vector<char> buffer(kMaxRecord);
    ssize_t n;
    do
        n = ::pread(fd, buffer.data(), buffer.size(), 0);
    while (n < 0 && errno == EINTR);
    // A failed read counts as empty, which gives four empty fields and pid 0, shown by
    // LockHolder::text as "another program". At most kMaxRecord bytes are read.
    std::string text(buffer.data(), std::size_t(std::max<ssize_t>(n, 0)));
    if (auto end = text.find('\n'); end != std::string::npos)
        text.resize(end);
    std::vector<std::string> fields;
    std::size_t at = 0;
    // Splits on tabs into at most four fields: "h\tu\tp\t42" gives h, u, p and 42, and anything
    // after a fourth tab is dropped. The resize below pads a shorter record with empty fields.
    while (fields.size() < 4) {
        const auto tab = text.find('\t', at);
        fields.push_back(printable(text.substr(at, tab == std::string::npos ? std::string::npos : tab - at)));
        if (tab == std::string::npos)
            break;
        at = tab + 1;
    }
    fields.resize(4);
    LockHolder h{fields[0], fields[1], fields[2], 0};
    // A pid that does not parse, an empty field included, becomes 0 instead of failing the caller.
    try {
        h.pid = std::stol(fields[3]);
    } catch (const std::exception&) {
        h.pid = 0;
    }
    return h;
}

bool sameFile(int fd, const std::filesystem::path& path) {
    struct stat open {
    }, named{};
    // Equal device and inode mean the open descriptor is still the file the path names. A removed
    // or replaced path, or a failing call, gives false.
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

} // namespace

} // namespace jet::detail

namespace jet {

std::string LockHolder::text() const {
    // Example: program "jettool", pid 42, user "u" and host "h" give "jettool (pid 42, user u on
    // host h)".
    if (program.empty() && pid == 0)
        return "another program";
    std::string s = program.empty() ? "a program" : program;
    s += " (pid " + std::to_string(pid);
    if (!user.empty())
        s += ", user " + user;
    if (!host.empty())
        s += " on host " + host;
    return s + ")";
}

std::optional<LockHolder> Database::writer(const std::filesystem::path& file) {
    return detail::WriterLock::holder(file);
}

} // namespace jet

namespace jet::detail {

std::filesystem::path WriterLock::lockPath(const std::filesystem::path& database) {
    const std::string ext = lowerExtension(database);
    // The comparison uses the lowered extension, so "data.RMD" becomes "data.ldb". Any other name
    // gets ".ldb" appended: "lib.db" becomes "lib.db.ldb".
    if (ext == ".mdb" || ext == ".rmd") {
        auto p = database;
        return p.replace_extension(".ldb");
    }
    return database.string() + ".ldb";
}

WriterLock::WriterLock(const std::filesystem::path& database, std::chrono::milliseconds wait)
    : path_(lockPath(database)) {
    // With a wait of zero the deadline has already passed at the first busy attempt, so a held
    // lock throws at once.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            throw Error(ErrorKind::Io, "cannot create the lock file " + path_.string() + ": " + reason());
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            // The last holder removes the file before letting go: a lock on a removed file holds nothing.
            if (sameFile(fd_, path_))
                break;
            ::close(fd_);
            // Retries at once without checking the deadline: the file just locked was removed, so
            // the next open reaches or creates a new one.
            continue;
        }
        // EINTR is retried like a busy lock. errno is saved because close may change it before
        // reason() reads it.
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            ::close(fd_);
            errno = error;
            throw Error(ErrorKind::Io, "cannot lock " + path_.string() + ": " + reason());
        }
        // The holder is read before closing so that the InUse message can name it. Each retry
        // reads it again.
        const LockHolder holder = parseRecord(fd_);
        ::close(fd_);
        fd_ = -1;
        if (std::chrono::steady_clock::now() >= deadline)
            throw Error(ErrorKind::InUse, database.string() + " is in use by " + holder.text());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string record = ownRecord();
    // Truncating first removes the tail of a longer record left by an earlier holder.
    if (::ftruncate(fd_, 0) != 0 ||
        ::pwrite(fd_, record.data(), record.size(), 0) != ssize_t(record.size())) {
        // Taken before unlink and close, which may change errno. The constructor throws, so the
        // destructor never runs for this object.
        const std::string why = reason();
        ::unlink(path_.c_str());
        ::close(fd_);
        throw Error(ErrorKind::Io, "cannot write the lock file " + path_.string() + ": " + why);
    }
}

// The file is removed while the lock is still held, so a process that already opened it ends up
// locking a removed file, which sameFile rejects. Closing first would let another writer take the
// lock and then lose its new record to this unlink.
WriterLock::~WriterLock() {
    ::unlink(path_.c_str());
    ::close(fd_);
}

std::optional<LockHolder> WriterLock::holder(const std::filesystem::path& database) {
    const auto path = lockPath(database);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<LockHolder> found;
    // A shared lock succeeds only while no exclusive lock is held, so success means there is no
    // writer, and the lock is dropped at once. EWOULDBLOCK means a writer holds the file, and its
    // record is read. A missing file or any other error gives no holder.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
        ::flock(fd, LOCK_UN);
    else if (errno == EWOULDBLOCK)
        found = parseRecord(fd);
    ::close(fd);
    return found;
}

} // namespace jet::detail
