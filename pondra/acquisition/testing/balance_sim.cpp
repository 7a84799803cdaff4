#include "pondra/testing/balance_sim.h"

#include <chrono>
#include <cstdlib>
#include <regex>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pondra::testing {

namespace {

// The simulator's first line on standard output, "ready tcp=a.b.c.d:port pty=path", within `timeout`.
std::string readReadyLine(int fd, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            break;
        char block[256];
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n <= 0)
            break;
        line.append(block, static_cast<std::size_t>(n));
    }
    return line;
}

} // namespace

// Started with posix_spawn rather than QProcess: the thread sanitizer cannot follow the raw clone() that
// QProcess starts its children with, and the link tests run under it.
BalanceSim::BalanceSim(const std::vector<std::string>& extraArguments, const std::filesystem::path& ptyLink) {
    const char* program = std::getenv("BALANCESIM");
    if (!program)
        return;
    std::vector<std::string> arguments{program, "--tcp", "127.0.0.1:0"};
    if (!ptyLink.empty()) {
        arguments.push_back("--pty-link");
        arguments.push_back(ptyLink.string());
    }
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const int spawned = ::posix_spawn(&pid_, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        pid_ = -1;
        ::close(output[0]);
        return;
    }
    // Kept open while the simulator runs, so a later line it writes never meets a closed pipe.
    output_ = output[0];

    static const std::regex ready(R"(ready tcp=[0-9.]+:(\d+) pty=(\S*))");
    const std::string line = readReadyLine(output_, std::chrono::seconds(5));
    std::smatch match;
    if (!std::regex_search(line, match, ready))
        return;
    port_ = std::stoi(match[1].str());
    pty_ = match[2].str();
    started_ = true;
}

BalanceSim::~BalanceSim() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // Like a terminate that is not answered in three seconds: then it is killed.
        for (int i = 0; i < 300; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            ::usleep(10000);
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    if (output_ >= 0)
        ::close(output_);
}

std::string BalanceSim::InterfaceString() const {
    return "TCP/IP: 127.0.0.1:" + std::to_string(port_);
}

} // namespace pondra::testing
