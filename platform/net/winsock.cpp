// Windows Sockets names over the host's sockets.
#include "platform/net/winsock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

namespace qx::winsock {

namespace {

// Each thread keeps its own last error, and a call that succeeds leaves it unchanged, so it only
// means something right after a call returned SOCKET_ERROR or INVALID_SOCKET.
thread_local int t_lastError = 0;

int Fail(int error) {
    t_lastError = error;
    return SOCKET_ERROR;
}

// Maps a host errno to a Windows Sockets code. EAGAIN counts as a time-out because a send or
// receive whose SO_SNDTIMEO or SO_RCVTIMEO expires fails with it. Any errno not listed becomes
// WSAEINVAL.
int FromErrno(int e) {
    switch (e) {
        case ECONNREFUSED: return WSAECONNREFUSED;
        case ETIMEDOUT:
        case EAGAIN: return WSAETIMEDOUT;
        case ECONNRESET:
        case EPIPE: return WSAECONNRESET;
        case ENOTCONN: return WSAENOTCONN;
        case EBADF:
        case ENOTSOCK: return WSAENOTSOCK;
        case EHOSTUNREACH:
        case ENETUNREACH: return WSAEHOSTUNREACH;
        default: return WSAEINVAL;
    }
}

// A handle above the int range becomes -1, and INVALID_SOCKET is one of these. The host call then
// fails with EBADF, which the caller sees as WSAENOTSOCK.
int Fd(SOCKET s) { return s > 0x7FFFFFFF ? -1 : static_cast<int>(s); }

// Whether the guard holds: QX_LOOPBACK_ONLY is set to 1.
bool LoopbackOnly() {
    const char* v = std::getenv("QX_LOOPBACK_ONLY");
    return v && std::strcmp(v, "1") == 0;
}

}  // namespace

SOCKET socket(int af, int type, int protocol) {
    // SOCK_CLOEXEC keeps the descriptor from passing into programs started with exec.
    int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        Fail(FromErrno(errno));
        return INVALID_SOCKET;
    }
    return static_cast<SOCKET>(fd);
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
    if (level == SOL_SOCKET && (optname == SO_SNDTIMEO || optname == SO_RCVTIMEO)) {
        if (!optval || optlen < 4) return Fail(WSAEINVAL);
        DWORD ms;
        std::memcpy(&ms, optval, sizeof ms);
        // The milliseconds are split into seconds and microseconds: 2500 gives 2 s and 500000 µs.
        timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
        if (::setsockopt(Fd(s), level, optname, &tv, sizeof tv) != 0) return Fail(FromErrno(errno));
        return 0;
    }
    // Every other option passes to the host unchanged.
    if (::setsockopt(Fd(s), level, optname, optval, static_cast<socklen_t>(optlen)) != 0) return Fail(FromErrno(errno));
    return 0;
}

int connect(SOCKET s, const sockaddr* name, int namelen) {
    // Any address, even one that is not IPv4, must be at least sizeof(sockaddr_in) long.
    if (!name || namelen < static_cast<int>(sizeof(sockaddr_in))) return Fail(WSAEINVAL);
    if (name->sa_family == AF_INET && LoopbackOnly()) {
        sockaddr_in in;
        std::memcpy(&in, name, sizeof in);
        if ((ntohl(in.sin_addr.s_addr) >> 24) != 127) return Fail(WSAECONNREFUSED);
    }
    if (::connect(Fd(s), name, static_cast<socklen_t>(namelen)) == 0) return 0;
    if (errno != EINTR) return Fail(FromErrno(errno));
    // An interrupted connect goes on in the background: wait for its end.
    pollfd p{Fd(s), POLLOUT, 0};
    // With no time-out, poll waits until the connect ends either way; a signal during the wait
    // only restarts it.
    while (::poll(&p, 1, -1) < 0)
        if (errno != EINTR) return Fail(FromErrno(errno));
    int err = 0;
    socklen_t len = sizeof err;
    // The connect's own outcome is read from SO_ERROR, where zero means it succeeded.
    if (::getsockopt(Fd(s), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return Fail(FromErrno(errno));
    return err ? Fail(FromErrno(err)) : 0;
}

int send(SOCKET s, const char* buf, int len, int flags) {
    if (len < 0) return Fail(WSAEINVAL);
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, reported as WSAECONNRESET,
        // instead of SIGPIPE. Fewer than len bytes may go out; the count sent is returned.
        ssize_t n = ::send(Fd(s), buf, static_cast<size_t>(len), flags | MSG_NOSIGNAL);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) return Fail(FromErrno(errno));
    }
}

int recv(SOCKET s, char* buf, int len, int flags) {
    if (len < 0) return Fail(WSAEINVAL);
    for (;;) {
        ssize_t n = ::recv(Fd(s), buf, static_cast<size_t>(len), flags);
        // Zero comes back when the peer has closed its end, and also when len is 0.
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) return Fail(FromErrno(errno));
    }
}

int closesocket(SOCKET s) {
    // Any close failure, and any handle that Fd rejects, is reported as WSAENOTSOCK.
    if (Fd(s) < 0 || ::close(Fd(s)) != 0) return Fail(WSAENOTSOCK);
    return 0;
}

ULONG inet_addr(const char* cp) {
    in_addr a{};
    // inet_pton takes only the four-part dotted decimal form, and its result is already in network
    // byte order.
    if (!cp || ::inet_pton(AF_INET, cp, &a) != 1) return INADDR_NONE;
    return a.s_addr;
}

int WSAGetLastError() { return t_lastError; }

}  // namespace qx::winsock
