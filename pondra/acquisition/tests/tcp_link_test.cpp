#include "link_test_support.h"
#include "pondra/tcp_link.h"
#include "pondra/testing/balance_sim.h"

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pondra;

TEST(TcpLink, ExchangeSendsCrLfAndReturnsTheReplyAsReceived) {
    pondra::testing::BalanceSim sim({"--values", "12.34"});
    ASSERT_TRUE(sim.Started()) << "BALANCESIM must name the simulator";
    TcpLink link;
    ASSERT_TRUE(link.Connect(sim.InterfaceString()));
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(link.Exchange("SI"), "1 12.34\r\n");
    link.Close();
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(link.Exchange("SI"), "");
}

TEST(TcpLink, SilentInstrumentEndsTheExchangeEmpty) {
    pondra::testing::BalanceSim sim({"--fault", "silence"});
    ASSERT_TRUE(sim.Started());
    TcpLink link;
    link.SetReceiveWait(std::chrono::milliseconds(200));
    ASSERT_TRUE(link.Connect(sim.InterfaceString()));
    EXPECT_EQ(link.Exchange("SI"), "");
    EXPECT_TRUE(link.IsConnected());
    EXPECT_FALSE(link.PeerGone()); // silence is no loss: the next request may be answered
}

namespace {

// A loopback listener for the tests that play the instrument themselves.
struct Listener {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    Listener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd); }
    std::string InterfaceString() const { return "TCP/IP: 127.0.0.1:" + std::to_string(port); }
};

// Plays the instrument on an accepted connection, one step per request: waits for the request line,
// keeps it in `requests`, waits `delay`, then sends the step's reply (and hangs up when told to).
struct Answer {
    std::string reply;
    std::chrono::milliseconds delay{0};
    bool hangUp = false;
};
std::thread AnswerRequests(int peer, std::vector<Answer> steps, std::vector<std::string>& requests) {
    return std::thread([peer, steps = std::move(steps), &requests] {
        for (const Answer& step : steps) {
            std::string line;
            char c = 0;
            while (::read(peer, &c, 1) == 1 && (line += c).back() != '\n') {
            }
            requests.push_back(line);
            std::this_thread::sleep_for(step.delay);
            if (::write(peer, step.reply.data(), step.reply.size()) != ssize_t(step.reply.size()))
                return;
            if (step.hangUp)
                ::close(peer);
        }
    });
}

// A link connected to a loopback listener, and the instrument's end of the connection.
struct ConnectedLink {
    Listener listener;
    TcpLink link;
    int peer = -1;
    ConnectedLink(std::chrono::milliseconds settle, std::chrono::milliseconds wait) {
        link.SetSettleTime(settle);
        link.SetReceiveWait(wait);
        if (link.Connect(listener.InterfaceString()))
            peer = ::accept(listener.fd, nullptr, nullptr);
    }
    ~ConnectedLink() {
        if (peer >= 0)
            ::close(peer);
    }
    ConnectedLink(const ConnectedLink&) = delete;
    ConnectedLink& operator=(const ConnectedLink&) = delete;
};

} // namespace

TEST(TcpLink, ReceivesAtMost80Bytes) {
    ConnectedLink c(std::chrono::milliseconds(50), TcpLink::kDefaultReceiveWait);
    ASSERT_GE(c.peer, 0);
    std::vector<std::string> requests;
    std::thread instrument = AnswerRequests(c.peer, {{std::string(200, 'x')}}, requests);
    EXPECT_EQ(c.link.Exchange("SI").size(), 80u);
    instrument.join();
    EXPECT_EQ(requests, std::vector<std::string>{"SI\r\n"});
    EXPECT_FALSE(c.link.PeerGone());
}

TEST(TcpLink, AReplyLaterThanItsWaitIsNotTakenForTheNextOne) {
    ConnectedLink c(std::chrono::milliseconds(50), std::chrono::milliseconds(100));
    ASSERT_GE(c.peer, 0);
    std::vector<std::string> requests;
    std::thread instrument =
        AnswerRequests(c.peer, {{"1 1.00\r\n", std::chrono::milliseconds(600)}, {"1 2.00\r\n"}}, requests);
    EXPECT_EQ(c.link.Exchange("SI"), "");                 // gives up after 150 ms
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the late reply is in by now
    EXPECT_EQ(c.link.Exchange("SI"), "1 2.00\r\n");
    instrument.join();
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_FALSE(c.link.PeerGone());
}

TEST(TcpLink, InstrumentThatHangsUpIsToldApartFromASilentOne) {
    Listener listener;
    TcpLink link;
    link.SetReceiveWait(std::chrono::milliseconds(200));
    ASSERT_TRUE(link.Connect(listener.InterfaceString()));
    EXPECT_EQ(link.Port(), listener.port);
    int peer = ::accept(listener.fd, nullptr, nullptr);
    // Its last reply and its goodbye come together: the reply counts, the next request finds it gone.
    std::vector<std::string> requests;
    std::thread instrument = AnswerRequests(peer, {{"1 12.34\r\n", {}, true}}, requests);
    EXPECT_EQ(link.Exchange("SI"), "1 12.34\r\n");
    instrument.join();
    EXPECT_FALSE(link.PeerGone());
    EXPECT_EQ(link.Exchange("SI"), "");
    ASSERT_TRUE(link.PeerGone());
    EXPECT_EQ(link.PeerGoneStep(), "recv()");
    EXPECT_EQ(link.PeerGoneError(), 0);
    // Gone stays gone, and asks nothing more, until the link is closed.
    EXPECT_EQ(link.Exchange("SI"), "");
    EXPECT_TRUE(link.PeerGone());
    link.Close();
    EXPECT_FALSE(link.PeerGone());

    // A reset (the instrument's program killed with data unread) is a loss with the system's reason.
    ASSERT_TRUE(link.Connect(listener.InterfaceString()));
    peer = ::accept(listener.fd, nullptr, nullptr);
    linger abort{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(peer);
    EXPECT_EQ(link.Exchange("SI"), "");
    EXPECT_TRUE(link.PeerGone());
    EXPECT_EQ(link.PeerGoneError(), ECONNRESET);
}

TEST(TcpLink, ConnectFailsForUnreadableStringsAndClosedPorts) {
    TcpLink link;
    EXPECT_FALSE(link.Connect(""));
    EXPECT_FALSE(link.Connect("COM1: baud=9600"));
    // A port nobody listens on: bind one, close it, connect there.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(s);
    EXPECT_FALSE(link.Connect("TCP/IP: 127.0.0.1:" + std::to_string(ntohs(address.sin_port))));
    EXPECT_FALSE(link.IsConnected());
}
