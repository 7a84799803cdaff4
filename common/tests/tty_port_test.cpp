/*
 * Tests TtyPort against a pseudo-terminal: exclusive opening and its handover on move, the errno
 * values of failed opens, the raw settings that setRaw applies and close restores, hang-up
 * detection, and the symlink made by PseudoTerminalPair. Line settings are read and changed with
 * the termios2 ioctls on the master side. The tests expect these to be the settings of the slave
 * that the port opens.
 */
#include "suite/pseudo_terminal_pair.h"
#include "suite/testing/pseudo_terminal.h"
#include "suite/testing/temp_dir.h"
#include "suite/tty_port.h"

#include <cerrno>
#include <filesystem>
#include <optional>

#include <asm/termbits.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

using suite::TtyPort;
using suite::testing::PseudoTerminal;

namespace {

// Uses the Linux TCGETS2 ioctl, whose struct holds the speed as a plain number in c_ospeed. A
// failed ioctl counts as a test failure and returns the zeroed struct.
termios2 SettingsOf(int fd) {
    termios2 tio{};
    EXPECT_EQ(::ioctl(fd, TCGETS2, &tio), 0);
    return tio;
}

TEST(TtyPort, IsHeldExclusivelyUntilClosed) {
    PseudoTerminal pty;
    TtyPort first;
    ASSERT_EQ(first.open(pty.slavePath()), 0);
    EXPECT_TRUE(first.isOpen());

    // Another program asking the same way is kept out; one that just opens the device is refused by the
    // terminal's exclusive mode (unless it runs as root).
    TtyPort second;
    // open returns an errno value rather than -1, and a refused port keeps no descriptor.
    EXPECT_EQ(second.open(pty.slavePath()), EBUSY);
    EXPECT_FALSE(second.isOpen());
    int exclusive = 0;
    // TIOCGEXCL reads back the exclusive flag that the first open set on the terminal.
    ASSERT_EQ(::ioctl(first.fd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    first.close();
    EXPECT_EQ(second.open(pty.slavePath()), 0);
    // Moving hands the lock over.
    TtyPort moved(std::move(second));
    EXPECT_FALSE(second.isOpen());
    EXPECT_TRUE(moved.isOpen());
    // After the move, `moved` owns the exclusive descriptor, so reopening through `first` is
    // refused again.
    EXPECT_EQ(first.open(pty.slavePath()), EBUSY);
}

TEST(TtyPort, OpenFailuresGiveTheSystemsReason) {
    suite::testing::TempDir dir;
    dir.writeFile("plain", "");
    TtyPort port;
    EXPECT_EQ(port.open((dir / "missing").string()), ENOENT);
    // A file that is no terminal cannot be taken for exclusive use.
    EXPECT_EQ(port.open((dir / "plain").string()), ENOTTY);
    EXPECT_FALSE(port.isOpen());

    EXPECT_EQ(suite::systemErrorText(EACCES), "Permission denied");
    EXPECT_EQ(suite::systemErrorText(ENOENT), "No such file or directory");
    // Zero and an unknown code such as 99999 both give empty text, not a generic message.
    EXPECT_EQ(suite::systemErrorText(0), "");
    EXPECT_EQ(suite::systemErrorText(99999), "");
}

TEST(TtyPort, RawFrameAppliesAndTheOldSettingsReturnAtClose) {
    PseudoTerminal pty;
    // The program found a cooked line (as a login terminal has it).
    termios2 cooked = SettingsOf(pty.masterFd());
    // These flags are set through the master so that the port finds them when it opens the slave.
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_oflag |= OPOST;
    ASSERT_EQ(::ioctl(pty.masterFd(), TCSETS2, &cooked), 0);

    TtyPort port;
    ASSERT_EQ(port.open(pty.slavePath()), 0);
    ASSERT_EQ(
        port.setRaw({4800, 7, suite::LineParity::Even, true}, [](termios2& tio) { tio.c_iflag |= IXOFF; }),
        0);
    const termios2 raw = SettingsOf(pty.masterFd());
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
    EXPECT_TRUE(raw.c_iflag & IXOFF);
    EXPECT_FALSE(raw.c_oflag & OPOST);
    EXPECT_TRUE(raw.c_cflag & CSTOPB);
    EXPECT_EQ(raw.c_ospeed, 4800u);
    // VMIN 0 lets read return what is queued without waiting for a byte count.
    EXPECT_EQ(raw.c_cc[VMIN], 0);

    // Bytes pass unchanged: no CR to LF, no echo.
    ASSERT_TRUE(pty.write("a\rb\n"));
    char buffer[8];
    pollfd p{port.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    EXPECT_EQ(std::string(buffer, std::size_t(::read(port.fd(), buffer, sizeof buffer))), "a\rb\n");
    // An empty reply within 50 ms shows that nothing was echoed back to the master.
    EXPECT_EQ(pty.readAvailable(std::chrono::milliseconds(50)), "");

    // Four data bits cannot be set, so setRaw refuses with EINVAL.
    EXPECT_EQ(port.setRaw({9600, 4, suite::LineParity::None, false}), EINVAL);

    port.close();
    const termios2 restored = SettingsOf(pty.masterFd());
    // close puts back the settings that were there at open, flag for flag.
    EXPECT_EQ(restored.c_lflag, cooked.c_lflag);
    EXPECT_EQ(restored.c_iflag, cooked.c_iflag);
    EXPECT_EQ(restored.c_oflag, cooked.c_oflag);
    EXPECT_EQ(restored.c_ospeed, cooked.c_ospeed);
}

TEST(TtyPort, AHangUpWithNothingLeftToReadIsALostDevice) {
    PseudoTerminal pty;
    TtyPort port;
    ASSERT_EQ(port.open(pty.slavePath()), 0);
    // Closes the helper's own slave descriptor, leaving the port as the only user; POLLIN alone is
    // not a hang-up.
    pty.releaseSlave();
    EXPECT_FALSE(port.hungUp(POLLIN));

    ASSERT_TRUE(pty.write("last"));
    pty.hangUp();
    pollfd p{port.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    // What came before the hang-up is read first.
    char buffer[8];
    std::size_t queued = 0;
    // Whether "last" is still queued after the hang-up can vary. If it is, hungUp stays false
    // until those 4 bytes are read.
    if (port.inputQueue(queued) == 0 && queued > 0) {
        EXPECT_FALSE(port.hungUp(p.revents));
        EXPECT_EQ(::read(port.fd(), buffer, sizeof buffer), 4);
        ASSERT_EQ(::poll(&p, 1, 2000), 1);
    }
    EXPECT_TRUE(port.hungUp(p.revents));
    const ssize_t n = ::read(port.fd(), buffer, sizeof buffer);
    // After a hang-up a read gives end of file (0) or an error such as EIO that isDeviceLost
    // accepts.
    EXPECT_TRUE(n == 0 || suite::isDeviceLost(errno));
    EXPECT_TRUE(suite::isDeviceLost(EIO));
    EXPECT_FALSE(suite::isDeviceLost(EAGAIN));
}

TEST(PseudoTerminalPair, StandsInForADeviceBehindALinkThatGoesWithIt) {
    suite::testing::TempDir dir;
    const auto link = dir / "COM4";
    dir.writeFile("COM4", "an old entry");
    // Held in an optional so that reset can destroy the pair partway through the test.
    std::optional<suite::PseudoTerminalPair> pair(std::in_place);
    // The plain file already named COM4 is replaced by a symlink to the port.
    pair->linkAs(link);
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), pair->portPath());

    TtyPort port;
    ASSERT_EQ(port.open(link.string()), 0);
    ASSERT_EQ(::write(port.fd(), "\r\n\xff", 3), 3);
    char buffer[8];
    pollfd p{pair->master(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    EXPECT_EQ(std::string(buffer, std::size_t(::read(pair->master(), buffer, sizeof buffer))), "\r\n\xff");
    port.close();

    pair.reset();
    // symlink_status looks at the link itself, so this shows the link was removed along with the
    // pair.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

} // namespace
