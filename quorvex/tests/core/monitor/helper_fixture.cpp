/*
 * Runs the capture helper and its clients inside private folders for the monitor tests.
 * MonitorSandbox points XDG_RUNTIME_DIR and COMPORTS_DIR at temporary folders and links COMn to a
 * pseudo-terminal. HelperProcess forks and runs the helper, which tests reach through
 * connectWhenReady and startMonitor. RecordCollector then waits for and reads records on its own
 * connection in a background thread, which is stopped through an eventfd. TerminalProgram runs a
 * program on a pseudo-terminal of its own, collects its output and answers its cursor queries. All
 * waits poll through waitUntil.
 */
#include "helper_fixture.h"

#include <csignal>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace monitor::testing {

namespace fs = std::filesystem;

// Members initialise in declaration order, so runtime_ and ports_ exist before the ScopedEnv
// members read their paths, and device_ exists before the body links COMn to its slave path.
MonitorSandbox::MonitorSandbox(int comNumber)
    : runtimeEnv_("XDG_RUNTIME_DIR", runtime_.path().string()),
      portsEnv_("COMPORTS_DIR", ports_.path().string()), comNumber_(comNumber) {
    fs::create_symlink(device_.slavePath(), portLink());
}

fs::path MonitorSandbox::portLink() const {
    return ports_.path() / ("COM" + std::to_string(comNumber_));
}

// With an error_code, read_symlink returns an empty path instead of throwing when COMn is missing
// or is not a link.
std::string MonitorSandbox::linkTarget() const {
    std::error_code ec;
    return fs::read_symlink(portLink(), ec).string();
}

HelperProcess::HelperProcess() {
    // In the child, a failed execl falls through to _exit(127), which skips the destructors copied
    // from the test process.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execl(TEVO_PROGRAM, "tevo", static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

HelperProcess::~HelperProcess() {
    // A zero timeout checks once whether the helper has already ended; only if it has not is it
    // sent SIGTERM and given up to five seconds.
    if (pid_ > 0 && !waitForExit(std::chrono::milliseconds(0))) {
        ::kill(pid_, SIGTERM);
        waitForExit(std::chrono::seconds(5));
    }
}

void HelperProcess::kill(int signal) {
    ::kill(pid_, signal);
}

bool HelperProcess::waitForExit(std::chrono::milliseconds timeout) {
    if (pid_ <= 0)
        return true;
    // waitpid with WNOHANG lets the wait have a timeout; once the child is reaped, pid_ becomes -1
    // so that later calls return true at once.
    const bool ended = waitUntil(
        [&] {
            int status = 0;
            return ::waitpid(pid_, &status, WNOHANG) == pid_;
        },
        timeout);
    if (ended)
        pid_ = -1;
    return ended;
}

std::unique_ptr<HelperConnection> connectWhenReady(const fs::path& socket) {
    std::unique_ptr<HelperConnection> connection;
    // The predicate assigns on each try until connect returns non-null or the default timeout
    // ends, in which case null is returned.
    waitUntil([&] { return (connection = HelperConnection::connect(socket)) != nullptr; });
    return connection;
}

RecordCollector::RecordCollector(const fs::path& socket, std::uint32_t monitorId)
    : stop_(::eventfd(0, EFD_CLOEXEC)) {
    // stop_ is created in the initialiser list, so it exists before the thread starts; the
    // connection is made here and moved into run.
    thread_ = std::thread(&RecordCollector::run, this, HelperConnection::connect(socket), monitorId);
}

RecordCollector::~RecordCollector() {
    // Signals stop_, the descriptor that each request in run is given, before joining the thread.
    std::uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(stop_);
}

void RecordCollector::run(std::unique_ptr<HelperConnection> connection, std::uint32_t id) {
    // Without a connection the thread ends at once, leaving no records and endStatus_ at 0.
    if (!connection)
        return;
    const auto idBytes = encodeWord(id);
    for (;;) {
        HelperConnection::Reply reply;
        if (connection->request(ControlCode::WaitRecord, idBytes, reply, stop_) !=
                HelperConnection::Outcome::Replied ||
            reply.status != 0) {
            std::lock_guard lock(mutex_);
            // A failed request can leave reply.status at 0, so 1 is stored instead to show that
            // the wait ended.
            endStatus_ = reply.status ? reply.status : 1;
            return;
        }
        // A failed read, an error status or an output shorter than a header ends the loop without
        // setting endStatus_.
        if (connection->request(ControlCode::ReadRecord, idBytes, reply, stop_) !=
                HelperConnection::Outcome::Replied ||
            reply.status != 0 || reply.output.size() < kHeaderSize)
            return;
        CapturedRecord record;
        record.header = decodeHeader(reply.output.data());
        record.data.assign(reply.output.begin() + kHeaderSize, reply.output.end());
        // records_ is only touched under mutex_, because records() copies it from the test's
        // thread.
        std::lock_guard lock(mutex_);
        records_.push_back(std::move(record));
    }
}

std::vector<CapturedRecord> RecordCollector::records() {
    std::lock_guard lock(mutex_);
    return records_;
}

std::uint32_t RecordCollector::endStatus() {
    std::lock_guard lock(mutex_);
    return endStatus_;
}

bool RecordCollector::waitFor(const std::function<bool(const std::vector<CapturedRecord>&)>& done,
                              std::chrono::milliseconds timeout) {
    // done gets a fresh copy on each try, so it runs without holding the lock.
    return waitUntil([&] { return done(records()); }, timeout);
}

// The pointers in args refer to argv's strings, which outlive the execvp in the child.
TerminalProgram::TerminalProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string slave = terminal_.slavePath();
    pid_ = ::fork();
    // setsid makes the child a session leader, so that TIOCSCTTY can make the pseudo-terminal its
    // controlling terminal before it becomes stdin, stdout and stderr.
    if (pid_ == 0) {
        ::setsid();
        const int fd = ::open(slave.c_str(), O_RDWR);
        ::ioctl(fd, TIOCSCTTY, 0);
        ::dup2(fd, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        // The pseudo-terminal is driven as a full terminal would be, whatever TERM the tests were given:
        // under TERM=dumb picocom's prompts wait for a line end other than the Enter typed here.
        ::setenv("TERM", "xterm", 1);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    terminal_.releaseSlave();
}

TerminalProgram::~TerminalProgram() {
    if (!exited_ && !waitForExit(std::chrono::milliseconds(0))) {
        ::kill(pid_, SIGTERM);
        waitForExit(std::chrono::seconds(3));
    }
}

void TerminalProgram::pump() {
    // Every cursor position query in the newly read text is answered: odd-numbered ones get row 1
    // column 1 and even ones row 1 column 80.
    const std::string got = terminal_.readAvailable(std::chrono::milliseconds(20));
    screen_ += got;
    // Line editors ask where the cursor is (twice: start, then far right for the width).
    for (std::size_t at = got.find("\x1b[6n"); at != std::string::npos; at = got.find("\x1b[6n", at + 1))
        terminal_.write(++queries_ % 2 ? "\x1b[1;1R" : "\x1b[1;80R");
}

void TerminalProgram::type(const std::string& keys) {
    // Pumping before and after writing answers queries sent both before the keys and in reply to
    // them.
    pump();
    terminal_.write(keys);
    pump();
}

std::string TerminalProgram::screen() {
    pump();
    return screen_;
}

// screen() pumps on each try, so queries keep being answered while this waits.
bool TerminalProgram::waitForScreen(const std::string& text, std::chrono::milliseconds timeout) {
    return waitUntil([&] { return screen().find(text) != std::string::npos; }, timeout);
}

bool TerminalProgram::waitForExit(std::chrono::milliseconds timeout) {
    if (exited_)
        return true;
    exited_ = waitUntil(
        [&] {
            // Reading output during the wait keeps answering queries until the program exits.
            pump();
            int status = 0;
            return ::waitpid(pid_, &status, WNOHANG) == pid_;
        },
        timeout);
    return exited_;
}

std::uint32_t startMonitor(HelperConnection& connection, int comNumber, const std::string& device,
                           std::uint32_t& monitorId) {
    HelperConnection::Reply reply;
    const auto input = encodeStart({static_cast<std::uint32_t>(comNumber), device});
    // A failed request is reported as EPIPE, so callers get a nonzero status for transport
    // failures as well as helper errors.
    if (connection.request(ControlCode::StartMonitor, input, reply) != HelperConnection::Outcome::Replied)
        return EPIPE;
    if (reply.status == 0)
        monitorId = decodeWord(reply.output).value_or(0);
    return reply.status;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // done is tried before the deadline is tested, so a zero timeout still checks it once; after
    // each 10 ms sleep it is tried again.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace monitor::testing
