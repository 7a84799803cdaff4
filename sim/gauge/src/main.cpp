// gaugesim: a force gauge on a Unix socket, for the gauge program and its tests.

#include "gauge_server.h"
#include "options.h"

#include <csignal>
#include <iostream>

namespace {

// The one server of this process, for the signal handlers.
gaugesim::GaugeServer* running = nullptr;

// Installed only after running is set, and the header allows stop() and wake() from a signal
// handler.
void onStopSignal(int) {
    running->stop();
}
void onWakeSignal(int) {
    running->wake();
}

// The empty mask blocks no other signal while a handler runs, and the previous action is
// discarded.
void install(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

} // namespace

// Exits with 0 after --help or a normal stop, 2 on a bad command line (with the usage text) and 1
// when listen fails.
int main(int argc, char** argv) {
    const auto parsed = gaugesim::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::cout << gaugesim::usage();
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "gaugesim: " << parsed.error << "\n\n" << gaugesim::usage();
        return 2;
    }
    const auto& options = *parsed.options;
    gaugesim::GaugeServer server(gaugesim::Gauge(options.settings, options.profile, options.negative),
                                 options.server);
    std::string error;
    if (!server.listen(&error)) {
        std::cerr << "gaugesim: " << error << '\n';
        return 1;
    }
    // Set before the handlers are installed, so a signal never finds it null while serving; it is
    // cleared once run() returns.
    running = &server;
    install(SIGTERM, onStopSignal);
    install(SIGINT, onStopSignal);
    install(SIGUSR1, onWakeSignal);
    std::cerr << "gaugesim: serving on " << options.server.socketPath << '\n';
    server.run();
    running = nullptr;
    return 0;
}
