#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// A gaugesim process serving on a socket path, stopped when the object goes.
class SimProcess {
public:
    SimProcess(std::string socketPath, std::vector<std::string> options = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool serving() const { return serving_; }
    void signal(int number) const;
    // Waits for the process to end by itself; its exit code, or -1.
    int wait();
    // Ends the process and waits for it.
    void terminate();

private:
    pid_t pid_ = -1;
    bool serving_ = false;
};
