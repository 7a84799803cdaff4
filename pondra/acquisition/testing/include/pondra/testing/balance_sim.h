#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace pondra::testing {

// A running balancesim for one test: TCP/IP on a free loopback port and, when asked, a pseudo-terminal
// linked as `ptyLink` (a COMn name in the test's port folder). Stopped on destruction.
class BalanceSim {
public:
    BalanceSim(const std::vector<std::string>& extraArguments, const std::filesystem::path& ptyLink = {});
    ~BalanceSim();
    BalanceSim(const BalanceSim&) = delete;
    BalanceSim& operator=(const BalanceSim&) = delete;

    bool Started() const { return started_; }
    int TcpPort() const { return port_; }
    // "TCP/IP: 127.0.0.1:<port>"
    std::string InterfaceString() const;
    const std::string& PtyDevice() const { return pty_; }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    bool started_ = false;
    int port_ = 0;
    std::string pty_;
};

} // namespace pondra::testing
