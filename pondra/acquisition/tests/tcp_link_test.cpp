#include "link_test_support.h"
#include "pondra/tcp_link.h"
#include "pondra/testing/balance_sim.h"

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
}

TEST(TcpLink, ReceivesAtMost80Bytes) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    TcpLink link;
    link.SetSettleTime(std::chrono::milliseconds(50));
    ASSERT_TRUE(link.Connect("TCP/IP: 127.0.0.1:" + std::to_string(ntohs(address.sin_port))));
    int peer = ::accept(listener, nullptr, nullptr);
    std::string flood(200, 'x');
    ASSERT_EQ(::write(peer, flood.data(), flood.size()), 200);
    EXPECT_EQ(link.Exchange("SI").size(), 80u);
    char request[16] = {};
    EXPECT_EQ(::read(peer, request, sizeof request), 4);
    EXPECT_STREQ(request, "SI\r\n");
    ::close(peer);
    ::close(listener);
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
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    EXPECT_FALSE(link.Connect("TCP/IP: 127.0.0.1:" + std::to_string(ntohs(address.sin_port))));
    EXPECT_FALSE(link.IsConnected());
}
