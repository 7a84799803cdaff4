// Throughput of the capture helper (run by hand): 10 MB from a program through the monitored COMn to
// the device and 10 MB back at the same time, both at full pseudo-terminal speed, every byte checked at
// its end and in the records; prints MB/s and the CPU time the helper spent on it.

#include "helper_fixture.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

using namespace monitor;
using namespace monitor::testing;

namespace {

constexpr std::size_t kBytes = 10 * 1000 * 1000;

double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i)
        fields >> skip;
    long user = 0, system = 0;
    fields >> user >> system;
    return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

char pattern(std::size_t i, int salt) {
    return static_cast<char>((i * 7 + salt + i / 251) & 0xFF);
}

// Writes `count` pattern bytes to `out` while reading and checking as many from `in`.
bool pump(int out, int in, int saltOut, int saltIn, std::size_t count) {
    std::size_t written = 0, read = 0;
    bool good = true;
    char buffer[16384];
    while (read < count || written < count) {
        pollfd fds[2] = {{in, POLLIN, 0}, {out, static_cast<short>(written < count ? POLLOUT : 0), 0}};
        if (::poll(fds, 2, 5000) <= 0)
            return false;
        if (fds[1].revents & POLLOUT) {
            const std::size_t n = std::min(sizeof buffer, count - written);
            for (std::size_t i = 0; i < n; ++i)
                buffer[i] = pattern(written + i, saltOut);
            const ssize_t w = ::write(out, buffer, n);
            if (w > 0)
                written += static_cast<std::size_t>(w);
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t r = ::read(in, buffer, sizeof buffer);
            for (ssize_t i = 0; i < r; ++i)
                good = good && buffer[i] == pattern(read + static_cast<std::size_t>(i), saltIn);
            if (r > 0)
                read += static_cast<std::size_t>(r);
        }
    }
    return good;
}

} // namespace

int main() {
    MonitorSandbox sandbox;
    HelperProcess helper;
    auto control = connectWhenReady(sandbox.socket());
    std::uint32_t id = 0;
    if (!control || startMonitor(*control, sandbox.comNumber(), sandbox.device().slavePath(), id) != 0) {
        std::fprintf(stderr, "cannot start monitoring\n");
        return 1;
    }
    // Quorvex's part, as lean as its capture thread: wait, read, count.
    std::atomic<std::size_t> written = 0, read = 0;
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    std::thread capture([&, connection = HelperConnection::connect(sandbox.socket())] {
        const auto idBytes = encodeWord(id);
        HelperConnection::Reply reply;
        while (written < kBytes || read < kBytes) {
            if (connection->request(ControlCode::WaitRecord, idBytes, reply, stop) !=
                    HelperConnection::Outcome::Replied ||
                reply.status != 0 ||
                connection->request(ControlCode::ReadRecord, idBytes, reply, stop) !=
                    HelperConnection::Outcome::Replied ||
                reply.status != 0)
                return;
            const RecordHeader header = decodeHeader(reply.output.data());
            if (header.kind == static_cast<std::uint8_t>(RecordKind::Write))
                written += header.dataLength;
            if (header.kind == static_cast<std::uint8_t>(RecordKind::Read))
                read += header.dataLength;
        }
    });
    const int program = ::open(sandbox.portLink().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios tio{};
    ::tcgetattr(program, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(program, TCSANOW, &tio);

    const double cpuBefore = cpuSeconds(helper.pid());
    const auto start = std::chrono::steady_clock::now();
    bool programSide = false;
    std::thread device(
        [&] { programSide = pump(sandbox.device().masterFd(), sandbox.device().masterFd(), 2, 1, kBytes); });
    const bool deviceSide = pump(program, program, 1, 2, kBytes);
    device.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Records still on their way get a few seconds; a missing one ends the wait.
    waitUntil([&] { return written == kBytes && read == kBytes; }, std::chrono::seconds(20));
    const double recorded = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::uint64_t one = 1;
    (void)!::write(stop, &one, sizeof one);
    capture.join();
    // Everything the helper did for the transfer, handing the records over included.
    const double cpu = cpuSeconds(helper.pid()) - cpuBefore;
    std::printf("10 MB each way in %.2f s: %.1f MB/s each way, %.1f MB/s together; helper CPU %.2f s\n",
                seconds, kBytes / 1e6 / seconds, 2 * kBytes / 1e6 / seconds, cpu);
    std::printf("program received %s, device received %s; records: %zu bytes written, %zu read, all read "
                "by the monitor after %.2f s\n",
                deviceSide ? "every byte" : "WRONG BYTES", programSide ? "every byte" : "WRONG BYTES",
                written.load(), read.load(), recorded);
    ::close(program);
    return deviceSide && programSide && written == kBytes && read == kBytes ? 0 : 1;
}
