/*
 * Exercises the library's public WriteData23xx and ReadData23xx calls against the backend that the
 * EASYUSB23XX variable selects. For the simulator backend a ScriptedPeer plays the simulator on a
 * Unix socket. Each test makes a library call first, then accepts the connection waiting in the
 * listen backlog, and then reads or writes packets in the wire format. The tests check channel
 * routing, argument checks, time-outs, the hang-up after a timed-out read, and reconnection after
 * the simulator restarts. The USB tests assume no gauge with the given ids is attached; they check
 * that every call fails within its time-out and that errno reads ENODEV.
 */
#include "easyusb23xx.h"
#include "easyusb23xx_wire.h"
#include "suite/testing/temp_dir.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The simulator's side of the socket, driven step by step by the test. The library's connect completes
// against the listen backlog, so the test can accept after the library's first call.
class ScriptedPeer {
public:
    explicit ScriptedPeer(std::string path) : path_(std::move(path)) { listen(); }
    ~ScriptedPeer() { shutDown(); }

    void listen() {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying at most size-1 bytes into the zeroed address keeps sun_path NUL-terminated; a
        // longer path would be cut short and bound under a different name.
        std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(listener_, 4), 0);
    }

    // Closes everything, as a simulator that exits does.
    void shutDown() {
        if (client_ >= 0)
            ::close(client_);
        if (listener_ >= 0)
            ::close(listener_);
        // With both descriptors back at -1, a second shutDown (an explicit call followed by the
        // destructor) closes nothing twice.
        client_ = listener_ = -1;
        ::unlink(path_.c_str());
    }

    bool accept(milliseconds wait = milliseconds{2000}) {
        pollfd entry{listener_, POLLIN, 0};
        // A listening socket polls readable when a connection is waiting; 0 (time-out) or -1
        // (error) means nothing to accept.
        if (::poll(&entry, 1, static_cast<int>(wait.count())) != 1)
            return false;
        // A new connection replaces the old one, and the reader is reset so that half a packet
        // left from the old stream cannot prefix the next one.
        if (client_ >= 0)
            ::close(client_);
        reader_ = {};
        client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }

    // The next packet the library sent, or nothing when none arrives in time.
    std::optional<easyusb23xx::wire::Packet> receive(milliseconds wait = milliseconds{2000}) {
        const auto deadline = Clock::now() + wait;
        for (;;) {
            // Packets already buffered are handed out before the socket is polled again, since one
            // recv may carry several packets.
            if (auto packet = reader_.next())
                return packet;
            // The time left is recomputed on every pass, so several partial reads together still
            // end within `wait`.
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            pollfd entry{client_, POLLIN, 0};
            if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) != 1)
                return std::nullopt;
            std::uint8_t chunk[1024];
            const ssize_t n = ::recv(client_, chunk, sizeof(chunk), 0);
            // 0 means the library closed its end, and -1 is an error; either ends the wait.
            if (n <= 0)
                return std::nullopt;
            reader_.feed(std::span<const std::uint8_t>(chunk, static_cast<std::size_t>(n)));
        }
    }

    // False when the library has hung up.
    bool send(std::uint8_t channel, const Bytes& payload) {
        const auto packet = easyusb23xx::wire::encodePacket(channel, payload);
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE failure instead of a SIGPIPE
        // that would end the test; a partial send also counts as failure.
        return ::send(client_, packet.data(), packet.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(packet.size());
    }

private:
    std::string path_;
    int listener_ = -1;
    int client_ = -1;
    easyusb23xx::wire::PacketReader reader_;
};

// Each test gets its own temporary folder, with EASYUSB23XX set to sim:<folder>/gauge.sock, the
// path that ScriptedPeer binds.
class SimBackend : public ::testing::Test {
protected:
    suite::testing::TempDir dir;
    std::string path = (dir / "gauge.sock").string();
    // Members are initialised in declaration order, which matters here: path needs dir, and env
    // needs path.
    suite::testing::ScopedEnv env{"EASYUSB23XX", "sim:" + path};
};

TEST_F(SimBackend, CarriesEachChannelsTransfersAsPackets) {
    ScriptedPeer peer(path);
    const std::uint8_t command = 0x11;
    ASSERT_EQ(WriteData23xx(1, &command, 1, 2000), 1);
    ASSERT_TRUE(peer.accept());
    auto packet = peer.receive();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->channel, 1);
    EXPECT_EQ(packet->payload, Bytes{0x11});

    // The frame arrives after an acknowledgement: each read takes only its own channel's transfer.
    Bytes frame(256);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i);
    // The acknowledgement goes ahead of the frame in the stream. Reading channel 2 first shows
    // that a read takes its own channel's packet, not whatever arrives next.
    ASSERT_TRUE(peer.send(0, {0x01}));
    ASSERT_TRUE(peer.send(2, frame));
    std::uint8_t buffer[256] = {};
    // Asking for 255 bytes of a 256-byte transfer gives exactly 255, and buffer[255] keeps its
    // zero.
    ASSERT_EQ(ReadData23xx(2, buffer, 255, 2000), 255);
    EXPECT_TRUE(std::equal(buffer, buffer + 255, frame.begin()));
    EXPECT_EQ(buffer[255], 0) << "a read never fills more than it asked for";
    std::uint8_t ack = 0;
    ASSERT_EQ(ReadData23xx(0, &ack, 1, 2000), 1);
    EXPECT_EQ(ack, 0x01);

    // A short transfer is a success with its own length.
    ASSERT_TRUE(peer.send(2, {0x55, 0x00, 0x08}));
    EXPECT_EQ(ReadData23xx(2, buffer, 255, 2000), 3);

    const Bytes block(127, 0x3A);
    // 127 bytes is the size of the parameter block written back on channel 3.
    ASSERT_EQ(WriteData23xx(3, block.data(), 127, 200), 127);
    packet = peer.receive();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->channel, 3);
    EXPECT_EQ(packet->payload, block);
}

// Channels 1 and 3 write and 0 and 2 read. A failed write returns 0 and a failed read returns -1,
// as do null buffers, zero counts and channels outside 0-3. The final accept shows that none of
// these calls opened a connection.
TEST_F(SimBackend, CallsOutsideTheChannelRolesFailWithoutTraffic) {
    ScriptedPeer peer(path);
    const std::uint8_t byte = 0x11;
    std::uint8_t buffer[8];
    EXPECT_EQ(WriteData23xx(0, &byte, 1, 200), 0);
    EXPECT_EQ(WriteData23xx(2, &byte, 1, 200), 0);
    EXPECT_EQ(WriteData23xx(4, &byte, 1, 200), 0);
    EXPECT_EQ(WriteData23xx(-1, &byte, 1, 200), 0);
    EXPECT_EQ(WriteData23xx(1, nullptr, 1, 200), 0);
    EXPECT_EQ(WriteData23xx(1, &byte, 0, 200), 0);
    EXPECT_EQ(ReadData23xx(1, buffer, 8, 200), -1);
    EXPECT_EQ(ReadData23xx(3, buffer, 8, 200), -1);
    EXPECT_EQ(ReadData23xx(2, nullptr, 8, 200), -1);
    EXPECT_EQ(ReadData23xx(2, buffer, 0, 200), -1);
    EXPECT_FALSE(peer.accept(milliseconds{100})) << "no connection for calls that cannot be made";
}

// With no peer the socket path does not exist, so the connect is refused at once.
TEST_F(SimBackend, NoSimulatorFailsWithoutWaiting) {
    const std::uint8_t command = 0x11;
    std::uint8_t buffer[256];
    const auto start = Clock::now();
    EXPECT_EQ(WriteData23xx(1, &command, 1, 2000), 0);
    EXPECT_EQ(ReadData23xx(2, buffer, 255, 2000), -1);
    // Nothing to connect to is known at once; the time-outs are not waited out.
    EXPECT_LT(Clock::now() - start, milliseconds{2000});
}

TEST_F(SimBackend, SilentSimulatorReadFailsWhenTheTimeOutHasPassed) {
    ScriptedPeer peer(path);
    const std::uint8_t command = 0x11;
    ASSERT_EQ(WriteData23xx(1, &command, 1, 2000), 1);
    std::uint8_t buffer[256];
    // A time-out of 0 is included: it must still fail, and within 500 ms.
    for (const int timeout : {0, 300, 700}) {
        SCOPED_TRACE(timeout);
        const auto start = Clock::now();
        EXPECT_EQ(ReadData23xx(2, buffer, 255, timeout), -1);
        const auto elapsed = Clock::now() - start;
        // The read may not give up before its time-out, and may overrun it by less than 500 ms.
        EXPECT_GE(elapsed, milliseconds{timeout});
        EXPECT_LT(elapsed, milliseconds{timeout + 500});
        // The next call connects again; the scripted peer leaves it waiting in the backlog.
    }
}

TEST_F(SimBackend, LateReplyIsNotTakenForTheNextOne) {
    ScriptedPeer peer(path);
    const std::uint8_t command = 0x11;
    ASSERT_EQ(WriteData23xx(1, &command, 1, 1000), 1);
    ASSERT_TRUE(peer.accept());
    std::uint8_t buffer[256];
    // The peer sends nothing, so this read times out after 100 ms.
    EXPECT_EQ(ReadData23xx(2, buffer, 255, 100), -1);
    // The library hung up on the read that timed out, so a reply still on its way cannot be taken as the
    // answer to the next command.
    EXPECT_FALSE(peer.send(2, {0xEE}));

    // After the hang-up the next write connects again, so the peer has a fresh connection to
    // accept.
    ASSERT_EQ(WriteData23xx(1, &command, 1, 1000), 1);
    ASSERT_TRUE(peer.accept());
    // The command is taken off the new connection before the reply is sent, as a simulator would
    // do.
    ASSERT_TRUE(peer.receive());
    ASSERT_TRUE(peer.send(2, {0x55}));
    ASSERT_EQ(ReadData23xx(2, buffer, 255, 1000), 1);
    EXPECT_EQ(buffer[0], 0x55);
}

TEST_F(SimBackend, RestartedSimulatorIsFoundOnTheNextCall) {
    const std::uint8_t command = 0x11;
    {
        // The inner scope ends the peer's life, and its destructor closes and unlinks the socket
        // as an exiting simulator does.
        ScriptedPeer peer(path);
        ASSERT_EQ(WriteData23xx(1, &command, 1, 1000), 1);
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(peer.receive());
    }
    // Simulator gone: calls fail at once.
    EXPECT_EQ(WriteData23xx(1, &command, 1, 1000), 0);

    // The same path can be bound again because shutDown unlinked it.
    ScriptedPeer restarted(path);
    ASSERT_EQ(WriteData23xx(1, &command, 1, 1000), 1);
    ASSERT_TRUE(restarted.accept());
    const auto packet = restarted.receive();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->payload, Bytes{0x11});
}

TEST_F(SimBackend, SimulatorThatRestartsBetweenCallsIsReconnectedWithoutAFailure) {
    const std::uint8_t command = 0x11;
    ScriptedPeer peer(path);
    ASSERT_EQ(WriteData23xx(1, &command, 1, 1000), 1);
    ASSERT_TRUE(peer.accept());
    // The simulator restarts between two calls. The library's old connection is dead, yet the next
    // write is expected to succeed within that one call.
    peer.shutDown();
    peer.listen();
    EXPECT_EQ(WriteData23xx(1, &command, 1, 1000), 1);
    ASSERT_TRUE(peer.accept());
    EXPECT_TRUE(peer.receive());
}

// Plain "usb" and an empty value select the default ids, so the test needs no gauge with either
// those ids or ffff:fffe attached.
TEST(UsbBackend, NoGaugePresentFailsEveryCallWithinItsTimeOut) {
    for (const char* value : {"usb:ffff:fffe", "usb", ""}) {
        SCOPED_TRACE(value);
        suite::testing::ScopedEnv env("EASYUSB23XX", value);
        const std::uint8_t command = 0x11;
        std::uint8_t buffer[256];
        const auto start = Clock::now();
        errno = 0;
        EXPECT_EQ(WriteData23xx(1, &command, 1, 500), 0);
        // ENODEV marks a gauge that is absent, as opposed to EACCES for one that is present but
        // may not be opened.
        EXPECT_EQ(errno, ENODEV) << "no gauge, rather than one this user may not open";
        EXPECT_EQ(ReadData23xx(2, buffer, 255, 500), -1);
        EXPECT_EQ(ReadData23xx(0, buffer, 1, 500), -1);
        EXPECT_EQ(WriteData23xx(3, buffer, 127, 200), 0);
        // The four calls together take less than the sum of their time-outs: 500+500+500+200 ms.
        EXPECT_LT(Clock::now() - start, milliseconds{500 + 500 + 500 + 200});
    }
}

// Cases: a vendor that is not hex; an endpoint list with an in endpoint on channel 1, which
// writes; an unknown backend; a simulator with an empty path. Each makes writes return 0 and reads
// -1.
TEST(UsbBackend, MalformedSettingsFailLikeNoDevice) {
    const std::pair<const char*, const char*> settings[] = {
        {"usb:nothex:1", ""}, {"usb:1:2", "in1,in1,in2,out2"}, {"serial:COM1", ""}, {"sim:", ""}};
    for (const auto& [backend, endpoints] : settings) {
        SCOPED_TRACE(backend);
        suite::testing::ScopedEnv env("EASYUSB23XX", backend);
        suite::testing::ScopedEnv ep("EASYUSB23XX_EP", endpoints);
        const std::uint8_t command = 0x11;
        std::uint8_t buffer[4];
        EXPECT_EQ(WriteData23xx(1, &command, 1, 200), 0);
        EXPECT_EQ(ReadData23xx(0, buffer, 1, 200), -1);
    }
}

} // namespace
