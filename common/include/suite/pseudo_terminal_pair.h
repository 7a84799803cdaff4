#pragma once

#include <filesystem>
#include <string>

namespace suite {

// A pseudo-terminal made to stand in for a serial device: a program opens the port side (portPath())
// like any serial line, and whoever made the pair plays the instrument on the master side. Both sides
// pass bytes unchanged. The master is non-blocking.
class PseudoTerminalPair {
public:
    // Throws std::system_error with the system's reason when no pseudo-terminal can be made.
    PseudoTerminalPair();
    ~PseudoTerminalPair();
    PseudoTerminalPair(const PseudoTerminalPair&) = delete;
    PseudoTerminalPair& operator=(const PseudoTerminalPair&) = delete;

    int master() const { return master_; }
    const std::string& portPath() const { return portPath_; }

    // While the pair holds its own port-side descriptor the master sees no hang-up when the program
    // closes the port, so the line stays usable between openings. Held from construction.
    void holdPortOpen();
    void releasePort();
    // Closes the master: the program's open port sees a hang-up, as when a USB adapter is pulled.
    void closeMaster();

    // Makes `link` a symbolic link to the port side, replacing what was there; the link is removed again
    // at destruction. Throws std::filesystem::filesystem_error when it cannot be made.
    void linkAs(const std::filesystem::path& link);

private:
    int master_ = -1;
    int port_ = -1;
    std::string portPath_;
    std::filesystem::path link_;
};

} // namespace suite
