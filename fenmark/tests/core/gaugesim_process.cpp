/*
 * Runs the gauge simulator as a child process for a test. The constructor forks, execs it with
 * --socket and the options, then waits for the socket file. stop() resumes, terminates and reaps
 * the child; the destructor calls it too.
 */
#include "gaugesim_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

GaugeSimProcess::GaugeSimProcess(const std::filesystem::path& socket, const std::vector<std::string>& options)
    : socket_(socket) {
    const char* exe = std::getenv("GAUGESIM");
    // With GAUGESIM unset, no process starts and running() stays false.
    if (!exe)
        return;
    std::vector<std::string> args{exe, "--socket", socket.string()};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execv(exe, argv.data());
        ::_exit(127);
    }
    // Waits up to 100 × 20 ms = 2 s for the socket to appear.
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds{20});
    if (!std::filesystem::exists(socket))
        stop();
}

GaugeSimProcess::~GaugeSimProcess() {
    stop();
}

void GaugeSimProcess::suspend() {
    if (pid_ > 0)
        ::kill(pid_, SIGSTOP);
}

void GaugeSimProcess::resume() {
    if (pid_ > 0)
        ::kill(pid_, SIGCONT);
}

void GaugeSimProcess::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT); // a suspended simulator ends too
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        // After this reset, a second stop does nothing.
        pid_ = -1;
    }
}
