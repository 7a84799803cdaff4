/*
 * Spawns the gaugesim program named by the GAUGESIM environment variable, passing --socket and any
 * extra options. It then polls the socket up to 200 times, 10 ms apart, and records in serving_
 * whether a connection was accepted. signal, terminate and wait act only while pid_ is positive.
 * Both terminate and wait reap the process and reset pid_, so a second call does nothing.
 */
#include "sim_process.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A connect succeeds only when something is listening on the path. The zero-initialised address
// keeps sun_path terminated even after truncation.
bool answers(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

} // namespace

SimProcess::SimProcess(std::string socketPath, std::vector<std::string> options) {
    const char* program = std::getenv("GAUGESIM");
    // Without GAUGESIM no process starts, and serving() stays false.
    if (!program)
        return;
    std::vector<std::string> arguments{program, "--socket", socketPath};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, program, nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        return;
    }
    // The loop waits at most about 2 s for the simulator to bind.
    for (int i = 0; i < 200 && !serving_; ++i) {
        serving_ = answers(socketPath);
        if (!serving_)
            std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
}

SimProcess::~SimProcess() {
    terminate();
}

void SimProcess::signal(int number) const {
    if (pid_ > 0)
        ::kill(pid_, number);
}

void SimProcess::terminate() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGCONT); // in case a test left it stopped
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    serving_ = false;
}

int SimProcess::wait() {
    if (pid_ <= 0)
        return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    serving_ = false;
    // A process ended by a signal reports -1 rather than an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
