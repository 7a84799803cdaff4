/*
 * Creates a pseudo-terminal pair whose port side serves other programs as a serial device. The
 * constructor opens the master side non-blocking, records the port path, keeps the port side open
 * itself and makes it raw; it throws std::system_error if setup fails. linkAs publishes the port
 * under another path as a symlink. The destructor removes that link only while it still points at
 * this port, then closes both ends.
 */
#include "suite/pseudo_terminal_pair.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace suite {

PseudoTerminalPair::PseudoTerminalPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        // errno is saved before close can change it.
        const int error = errno;
        if (master_ >= 0)
            ::close(master_);
        throw std::system_error(error, std::generic_category(), "cannot make a pseudo-terminal");
    }
    portPath_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The pair keeps its own descriptor on the port side, which tcgetattr and tcsetattr below use.
    holdPortOpen();
    // Raw on the port side, which sets the line discipline for both directions.
    termios tio{};
    ::tcgetattr(port_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(port_, TCSANOW, &tio);
}

PseudoTerminalPair::~PseudoTerminalPair() {
    if (!link_.empty()) {
        std::error_code ec;
        // A link that now points elsewhere is left alone.
        if (std::filesystem::is_symlink(link_, ec) && std::filesystem::read_symlink(link_, ec) == portPath_)
            std::filesystem::remove(link_, ec);
    }
    releasePort();
    closeMaster();
}

void PseudoTerminalPair::holdPortOpen() {
    if (port_ < 0)
        port_ = ::open(portPath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

void PseudoTerminalPair::releasePort() {
    if (port_ >= 0) {
        ::close(port_);
        port_ = -1;
    }
}

void PseudoTerminalPair::closeMaster() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

void PseudoTerminalPair::linkAs(const std::filesystem::path& link) {
    std::error_code ec;
    // Any existing file at the link path is removed first; create_symlink throws on failure,
    // leaving link_ unchanged.
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(portPath_, link);
    link_ = link;
}

} // namespace suite
