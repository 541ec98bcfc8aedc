// Windows Sockets names over the host's sockets, in their own namespace so
// they do not meet the host's functions of the same names. Time-outs set with
// SO_SNDTIMEO and SO_RCVTIMEO are 4-byte millisecond counts; a send never
// raises SIGPIPE and interrupted calls are retried.
//
// The network guard: with QX_LOOPBACK_ONLY=1 in the environment (the test
// script and every test set it) a connect to an address outside 127.0.0.0/8
// fails at once with WSAECONNREFUSED; without it programs reach real hosts.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "platform/core/wintypes.h"

namespace qx::winsock {

using SOCKET = uintptr_t;
inline constexpr SOCKET INVALID_SOCKET = ~SOCKET(0);
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;

using SOCKADDR = sockaddr;
using SOCKADDR_IN = sockaddr_in;

SOCKET socket(int af, int type, int protocol);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int connect(SOCKET s, const sockaddr* name, int namelen);
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
int closesocket(SOCKET s);
// The address in network byte order; INADDR_NONE (all ones) for a text that is not
// a dotted IPv4 address.
ULONG inet_addr(const char* cp);
// The error of the calling thread's last failing call.
int WSAGetLastError();

}  // namespace qx::winsock
