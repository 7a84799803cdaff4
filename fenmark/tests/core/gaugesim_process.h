#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A running gauge simulator on its own socket, stopped when the object goes. The simulator program is
// named by $GAUGESIM.
class GaugeSimProcess {
public:
    GaugeSimProcess(const std::filesystem::path& socket, const std::vector<std::string>& options = {});
    ~GaugeSimProcess();
    GaugeSimProcess(const GaugeSimProcess&) = delete;
    GaugeSimProcess& operator=(const GaugeSimProcess&) = delete;

    bool running() const { return pid_ > 0; }
    // The value of EASYUSB23XX that reaches this simulator.
    std::string target() const { return "sim:" + socket_.string(); }
    void stop();
    // Holds the simulator still (SIGSTOP) and lets it go on (SIGCONT): a gauge that stops answering
    // for a while.
    void suspend();
    void resume();

private:
    std::filesystem::path socket_;
    int pid_ = -1;
};
