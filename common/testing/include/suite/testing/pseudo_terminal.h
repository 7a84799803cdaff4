#pragma once

#include "suite/pseudo_terminal_pair.h"

#include <chrono>
#include <string>

namespace suite::testing {

// A pseudo-terminal pair: the program under test opens slavePath() as its serial port, the test talks to
// it through the master side. The master is non-blocking; reads wait with poll().
class PseudoTerminal {
public:
    const std::string& slavePath() const { return pair_.portPath(); }
    int masterFd() const { return pair_.master(); }

    // Keeps a slave descriptor open so the master does not see a hang-up before the program opens it.
    void holdSlaveOpen() { pair_.holdPortOpen(); }
    void releaseSlave() { pair_.releasePort(); }

    bool write(const std::string& bytes);
    // Reads until `count` bytes arrived or `timeout` passed; returns what arrived.
    std::string read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds{2000});
    // Reads whatever arrives until the line has been quiet for `quiet`.
    std::string readAvailable(std::chrono::milliseconds quiet = std::chrono::milliseconds{100});

    // Closes the master: the program's open port sees a hang-up, as when a USB adapter is pulled.
    void hangUp();

private:
    PseudoTerminalPair pair_;
};

} // namespace suite::testing
