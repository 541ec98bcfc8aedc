// Windows Sockets names: the loopback guard, millisecond time-outs, refused
// connections, and sends to a peer that has gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/net/winsock.h"

namespace ws = qx::winsock;

namespace {

// Every test here runs with QX_LOOPBACK_ONLY set to 1, and the refusal of a non-loopback address
// in the first test is checked under that setting.
class Winsock : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("QX_LOOPBACK_ONLY", "1", 1); }
    // Builds an IPv4 address with the port in network byte order; the IP goes through
    // ws::inet_addr, so a malformed string yields INADDR_NONE.
    static sockaddr_in Address(const char* ip, int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = ws::inet_addr(ip);
        return a;
    }
    // A listener on a loopback address of its own; answers its port.
    static int Listen(const char* ip, int& port) {
        // Binding to port 0 lets the system pick a free port, and getsockname reads back the one
        // chosen, which is written into port for the caller to connect to.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Address(ip, 0);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 2);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        return fd;
    }
};

// A documentation-range address fails in connect with WSAECONNREFUSED straight away, instead of
// waiting on a network time-out.
TEST_F(Winsock, AddressesOutsideLoopbackAreRefusedAtOnce) {
    ws::SOCKET s = ws::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, ws::INVALID_SOCKET);
    sockaddr_in a = Address("192.0.2.1", 1024);
    EXPECT_EQ(ws::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), ws::SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), ws::WSAECONNREFUSED);
    ws::closesocket(s);
}

TEST_F(Winsock, DottedAddressesOnly) {
    // The expected value is the host-order number passed through htonl, so inet_addr answers in
    // network order; an octet above 255 or a name that is not dotted gives INADDR_NONE.
    EXPECT_EQ(ws::inet_addr("192.168.0.1"), htonl(0xC0A80001));
    EXPECT_EQ(ws::inet_addr("192.168.0.256"), INADDR_NONE);
    EXPECT_EQ(ws::inet_addr("abc"), INADDR_NONE);
}

TEST_F(Winsock, ReceiveTimeOutIsMillisecondsAndReportsTimedOut) {
    int port = 0;
    int listener = Listen("127.0.0.2", port);
    ws::SOCKET s = ws::socket(AF_INET, SOCK_STREAM, 0);
    // The option value is a DWORD of milliseconds passed as 4 bytes, so 50 means 50 ms for both
    // the receive and the send time-out.
    DWORD ms = 50;
    ASSERT_EQ(ws::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), 4), 0);
    ASSERT_EQ(ws::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), 4), 0);
    sockaddr_in a = Address("127.0.0.2", port);
    ASSERT_EQ(ws::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The connection is accepted but the peer never writes, so this recv can only end by the 50 ms
    // time-out.
    int peer = ::accept(listener, nullptr, nullptr);
    char buf[8];
    EXPECT_EQ(ws::recv(s, buf, sizeof buf, 0), ws::SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), ws::WSAETIMEDOUT);
    // A peer that has gone: the send fails instead of raising SIGPIPE.
    ::close(peer);
    ::close(listener);
    // On TCP the first sends after the peer closes can still be accepted locally, so the loop
    // retries up to 50 times, 1 ms apart, until one returns SOCKET_ERROR.
    int rc = 0;
    for (int i = 0; i < 50 && rc != ws::SOCKET_ERROR; ++i) rc = ws::send(s, "x", 1, 0), ::usleep(1000);
    EXPECT_EQ(rc, ws::SOCKET_ERROR);
    ws::closesocket(s);
}

// Closing the listener frees the port it held, so a connect to that port right after is refused.
TEST_F(Winsock, AClosedPortIsRefused) {
    int port = 0;
    int listener = Listen("127.0.0.3", port);
    ::close(listener);
    ws::SOCKET s = ws::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Address("127.0.0.3", port);
    EXPECT_EQ(ws::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), ws::SOCKET_ERROR);
    EXPECT_EQ(ws::WSAGetLastError(), ws::WSAECONNREFUSED);
    ws::closesocket(s);
}

}  // namespace
