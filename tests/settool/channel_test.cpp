// The channel on loopback sockets and pseudo-terminals: the status 4 header,
// raw reads, short replies, peers that close or refuse, COM reads and writes
// in pieces, and LPT opened for each transfer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/handles.h"
#include "platform/sim/simsystem.h"
#include "settool/channel.h"
#include "tests/settool/loopback.h"

namespace {

using Bytes = std::vector<BYTE>;

int Listen(const std::string& ip, int port) {
    // Opens a listening TCP socket on one address and port. SO_REUSEADDR lets a later run bind the
    // same port again. A failed bind is reported with the address, and the backlog is 2.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << ip << ":" << port;
    ::listen(fd, 2);
    return fd;
}

void WriteAll(int fd, const Bytes& b) {
    // Empty data is skipped. A short write fails the test, though the ASSERT returns only from
    // this helper.
    if (b.empty()) return;
    ASSERT_EQ(::write(fd, b.data(), b.size()), ssize_t(b.size()));
}

// Selects the LAN interface with raw receive off. QX_LOOPBACK_ONLY limits the tool to loopback
// addresses.
class Lan : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("QX_LOOPBACK_ONLY", "1", 1);
        g_nInterface = kInterfaceLan;
        g_bRawReceive = 0;
    }
    void TearDown() override {
        // Closes every descriptor the test opened. The short-replies test calls it between cases,
        // then clears fds.
        g_bRawReceive = 0;
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    // The printer at an address of this test; status 4 opens both ports.
    void Printer(const std::string& ip, int protocol, bool refuseReceive = false) {
        *g_pLanSettings = kLanDefaults;
        in_addr a{};
        ::inet_pton(AF_INET, ip.c_str(), &a);
        // The settings take the four address bytes in network order, as inet_pton writes them.
        std::memcpy(g_pLanSettings->Address, &a, 4);
        // Accept takes a connection on the receive port only when Protocol is 1; otherwise replies
        // come back on the send connection.
        g_pLanSettings->Protocol = protocol;
        // Timeout bounds how long Receive waits for data.
        g_pLanSettings->Timeout = 300;
        fds.push_back(sendListener = Listen(ip, 1024));
        // With refuseReceive, nothing listens on 1025, so a connection to it is refused.
        if (!refuseReceive) fds.push_back(recvListener = Listen(ip, 1025));
    }
    void Accept() {
        // This must follow ch.Open, which makes the connections. accept returns the connection
        // queued in the backlog.
        fds.push_back(sendPeer = ::accept(sendListener, nullptr, nullptr));
        if (g_pLanSettings->Protocol == 1) fds.push_back(recvPeer = ::accept(recvListener, nullptr, nullptr));
    }
    CCommunication ch;
    std::vector<int> fds;
    int sendListener = -1, recvListener = -1, sendPeer = -1, recvPeer = -1;
};

Bytes Payload(size_t n) {
    Bytes b(n);
    // Bytes count up from 0x30, and the BYTE cast makes them wrap past 0xFF.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(0x30 + i);
    return b;
}

TEST_F(Lan, Status4RepliesLoseTheirHeader) {
    // A three-byte command goes out on the send connection. The reply comes back on the receive
    // connection as four header bytes and a 32-byte body.
    Printer(Loopback(21), 1);
    ASSERT_EQ(ch.Open(), 1);
    Accept();
    ASSERT_EQ(ch.Send(reinterpret_cast<const BYTE*>("\x01MG"), 3), 1);
    char cmd[3];
    ASSERT_EQ(::read(sendPeer, cmd, 3), 3);
    Bytes frame = {0x53, 0x34, 0x00, 0x20};
    Bytes body = Payload(32);
    frame.insert(frame.end(), body.begin(), body.end());
    WriteAll(recvPeer, frame);
    BYTE buffer[64];
    DWORD count = 0;
    // Receive drops the header, returns only the body and its count, and writes a zero byte after
    // it.
    ASSERT_EQ(ch.Receive(buffer, sizeof buffer, 32, &count), 1);
    EXPECT_EQ(count, 32u);
    EXPECT_EQ(Bytes(buffer, buffer + 32), body);
    EXPECT_EQ(buffer[32], 0);

    // Raw reads take exactly what is asked and move nothing.
    g_bRawReceive = 1;
    // Twelve bytes arrive but ten are asked for. Raw mode returns exactly ten, and the other two
    // stay unread.
    WriteAll(recvPeer, Payload(12));
    ASSERT_EQ(ch.Receive(buffer, sizeof buffer, 10, &count), 1);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(Bytes(buffer, buffer + 10), Payload(10));
    // The buffer must hold what a receive may store.
    g_bRawReceive = 0;
    // A size of 36 against 32 expected returns 0, even though 33 bytes would hold the body and a
    // terminator.
    EXPECT_EQ(ch.Receive(buffer, 36, 32, &count), 0);
    EXPECT_EQ(ch.Close(), 1);
}

// Each row uses a new loopback host. A row protocol of 3 means settings Protocol 0, so the reply
// comes on the send connection.
TEST_F(Lan, ShortRepliesCountWhatCame) {
    struct Case {
        int host;
        int protocol;
        Bytes sent;
        int ok;
        DWORD count;
    };
    Bytes header = {0x53, 0x34, 0x00, 0x20};
    Bytes headerAndTen = header;
    Bytes ten = Payload(10);
    headerAndTen.insert(headerAndTen.end(), ten.begin(), ten.end());
    const Case cases[] = {
        {22, 3, Payload(5), 1, 5},
        {23, 3, {}, 0, 0},
        {24, 1, headerAndTen, 1, 10},
        {25, 1, header, 0, 0},  // the header alone is no reply
        {26, 1, {}, 0, 0},
    };
    for (const Case& c : cases) {
        // Closes the previous row's sockets. Clearing fds stops them from being closed twice.
        TearDown();
        fds.clear();
        Printer(Loopback(c.host), c.protocol == 3 ? 0 : 1);
        ASSERT_EQ(ch.Open(), 1) << c.host;
        Accept();
        int peer = c.protocol == 3 ? sendPeer : recvPeer;
        WriteAll(peer, c.sent);
        ::shutdown(peer, SHUT_WR);  // the printer closes
        BYTE buffer[64];
        // count starts at 99 to show that Receive sets it even when it fails.
        DWORD count = 99;
        EXPECT_EQ(ch.Receive(buffer, sizeof buffer, 32, &count), c.ok) << c.host;
        EXPECT_EQ(count, c.count) << c.host;
        if (c.ok) {
            // Compares the last count bytes sent, which skips the header in the header-and-ten
            // row.
            EXPECT_EQ(Bytes(buffer, buffer + count), Bytes(c.sent.end() - count, c.sent.end())) << c.host;
        }
        ch.Close();
    }
}

TEST_F(Lan, ASilentPrinterEndsTheReceiveAtTheTimeOut) {
    // Protocol 0 with a peer that stays open and sends nothing. Receive gives up once its timeout
    // passes.
    Printer(Loopback(27), 0);
    ASSERT_EQ(ch.Open(), 1);
    Accept();
    BYTE buffer[64];
    DWORD count = 0;
    EXPECT_EQ(ch.Receive(buffer, sizeof buffer, 32, &count), 0);
    ch.Close();
}

TEST_F(Lan, ARefusedReceivePortClosesTheSendConnection) {
    // Open connects the send port first, then fails on the refused receive port. The peer's read
    // of 0 shows the tool closed the first connection, and the socket is set back to
    // INVALID_SOCKET.
    Printer(Loopback(28), 1, true);
    EXPECT_EQ(ch.Open(), 0);
    int peer = ::accept(sendListener, nullptr, nullptr);
    fds.push_back(peer);
    char byte;
    EXPECT_EQ(::read(peer, &byte, 1), 0);  // the tool has closed it
    EXPECT_EQ(ch.m_Lan.m_SendSocket, qx::winsock::INVALID_SOCKET);
}

TEST_F(Lan, AddressesBeyondLoopbackAreRefusedUnderTheGuard) {
    *g_pLanSettings = kLanDefaults;  // 192.168.0.1
    EXPECT_EQ(ch.Open(), 0);
}

TEST(LanPorts, TheTableHoldsFiftyRows) {
    // The table starts with one row. AddPort fills it to 50, and the 51st returns 0 and leaves the
    // count at 50. Row 49 holds the Address argument 1 from the loop's calls.
    CLAN lan;
    EXPECT_EQ(lan.m_nPortCount, 1);
    EXPECT_STREQ(lan.m_Ports[0].Name, "Zepa Printer");
    while (lan.m_nPortCount < 50) ASSERT_EQ(lan.AddPort("p", 1, 2, 3), 1);
    EXPECT_EQ(lan.AddPort("one too many", 9, 9, 9), 0);
    EXPECT_EQ(lan.m_nPortCount, 50);
    EXPECT_EQ(lan.m_Ports[49].Address, 1u);
}

// ---------------------------------------------------------------- serial and parallel

struct Pty {
    int master = -1;
    std::string slave;
    Pty() {
        // The master is later set non-blocking, so Drain and Talker can poll it.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        slave = ::ptsname(master);
        // The printer's end keeps its slave open and raw.
        held = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        // Keeping a slave descriptor open lets the master be read and written while the tool's own
        // handle is closed, as LPT reopens it for each transfer. cfmakeraw passes every byte
        // through unchanged.
        termios t{};
        ::tcgetattr(held, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(held, TCSANOW, &t);
        ::fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~Pty() {
        ::close(master);
        ::close(held);
    }
    Bytes Drain() {
        Bytes out;
        BYTE b[4096];
        // Any data read resets the counter. The loop ends after 20 empty reads 2 ms apart, about
        // 40 ms of quiet.
        for (int idle = 0; idle < 20;) {
            ssize_t n = ::read(master, b, sizeof b);
            if (n > 0) {
                out.insert(out.end(), b, b + n);
                idle = 0;
            } else {
                ++idle;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return out;
    }
    int held = -1;
};

class Ports : public ::testing::Test {
protected:
    void SetUp() override {
        *g_pComSettings = kComDefaults;
        *g_pLptSettings = kLptDefaults;
        // COM1 and LPT1 both map to the pty slave. COM2 maps to a plain file, which opens but
        // takes no line settings.
        std::ofstream(sys->Root() / "devices.json")
            << "{\"COM1\": \"" << pty.slave << "\", \"LPT1\": \"" << pty.slave << "\", \"COM2\": \""
            << (sys->Root() / "plain.bin").string() << "\"}";
        std::ofstream(sys->Root() / "plain.bin") << "";
    }
    qx::sim::TempSimSystem sys;
    Pty pty;
    CCommunication ch;
    // Pauses inside Send are summed by SleptMs instead of being slept in real time.
    std::shared_ptr<qx::core::ManualClock> clock = std::make_shared<qx::core::ManualClock>();
    qx::core::ScopedClock scoped{clock};
};

TEST_F(Ports, ComWritesLongDataInPiecesWithPauses) {
    g_nInterface = kInterfaceCom;
    ASSERT_EQ(ch.Open(), 1);
    // 1000 bytes go out with no pause, 1001 with 60 ms and 2500 with 90 ms. Drain checks that
    // every byte arrives in order.
    for (auto [n, slept] : {std::pair{1000u, 0u}, std::pair{1001u, 60u}, std::pair{2500u, 90u}}) {
        uint64_t before = clock->SleptMs();
        Bytes data = Payload(n);
        ASSERT_EQ(ch.Send(data.data(), n), 1) << n;
        EXPECT_EQ(clock->SleptMs() - before, slept) << n;
        EXPECT_EQ(pty.Drain(), data) << n;
    }
    EXPECT_EQ(ch.Close(), 1);
}

TEST_F(Ports, ComReceiveTakesWhatComesInFourReads) {
    g_nInterface = kInterfaceCom;
    ASSERT_EQ(ch.Open(), 1);
    BYTE buffer[64];
    DWORD count = 99;
    auto start = std::chrono::steady_clock::now();
    // Nothing is waiting, so Receive returns 0 with count 0. This wait is real time, not the
    // manual clock.
    EXPECT_EQ(ch.Receive(buffer, sizeof buffer, 32, &count), 0);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(count, 0u);
    // Four reads of about 100 ms each.
    EXPECT_GE(waited, std::chrono::milliseconds(390));
    // Three bytes arrive, and Receive returns them though 32 were asked for.
    WriteAll(pty.master, {0x02, 0x03, 0x0D});
    EXPECT_EQ(ch.Receive(buffer, sizeof buffer, 32, &count), 1);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{0x02, 0x03, 0x0D}));
    ch.Close();
}

TEST_F(Ports, AComPortWithoutLineSettingsIsClosedAtOnce) {
    g_nInterface = kInterfaceCom;
    g_pComSettings->Port = 1;  // COM2: a plain file
    // The handle count after the failed Open equals the count before, so the plain file's handle
    // was closed.
    size_t before = qx::core::OpenHandleCount();
    EXPECT_EQ(ch.Open(), 0);
    EXPECT_EQ(qx::core::OpenHandleCount(), before);
    // Port is a zero-based index: 2 names COM3, which devices.json leaves out.
    g_pComSettings->Port = 2;  // COM3: not in the table
    EXPECT_EQ(ch.Open(), 0);
}

TEST_F(Ports, LptOpensTheDeviceForEachTransfer) {
    g_nInterface = kInterfaceLpt;
    // LPT's Open opens no handle. Send and Receive open the device for each call, and Close leaves
    // the count where it began.
    size_t before = qx::core::OpenHandleCount();
    ASSERT_EQ(ch.Open(), 1);
    EXPECT_EQ(qx::core::OpenHandleCount(), before);
    ASSERT_EQ(ch.Send(reinterpret_cast<const BYTE*>("\x01SB"), 3), 1);
    EXPECT_EQ(pty.Drain(), (Bytes{0x01, 0x53, 0x42}));
    WriteAll(pty.master, Payload(52));
    BYTE buffer[64];
    DWORD count = 0;
    ASSERT_EQ(ch.Receive(buffer, sizeof buffer, 52, &count), 1);
    EXPECT_EQ(count, 52u);
    EXPECT_EQ(ch.Close(), 1);
    EXPECT_EQ(qx::core::OpenHandleCount(), before);
    g_pLptSettings->Port = 2;  // LPT3: not in the table
    // Open's result is ignored here. Send fails because LPT3 cannot be opened.
    ch.Open();
    EXPECT_EQ(ch.Send(reinterpret_cast<const BYTE*>("x"), 1), 0);
}

// A printer talking into the line from its own thread: `bytes` of NAK in
// bursts, with a pause after each, as fast as the line takes them; stopped
// when it goes out of scope.
class Talker {
public:
    Talker(int fd, size_t bytes, size_t burst, std::chrono::milliseconds pause)
        : thread_([this, fd, bytes, burst, pause] {
              const Bytes b(burst, 0x15);
              for (size_t done = 0; !stop_ && done < bytes;) {
                  // Each write asks for the smaller of a burst and what is left.
                  ssize_t n = ::write(fd, b.data(), std::min(burst, bytes - done));
                  if (n > 0) {
                      done += static_cast<size_t>(n);
                      // The pause comes only when done reaches a multiple of burst, so a partial
                      // write puts it off to the next boundary. A pause of 0 sleeps not at all.
                      if (done % burst == 0) std::this_thread::sleep_for(pause);
                  } else {
                      // The non-blocking master refused the write, so the thread waits up to 10 ms
                      // for room. stop_ is checked again on each pass.
                      pollfd p{fd, POLLOUT, 0};
                      ::poll(&p, 1, 10);
                  }
              }
          }) {}
    ~Talker() {
        // Stops the thread and joins it before the descriptor can be closed under it.
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// DiscardPending returns 1 when the line fell quiet and 0 when it hit the cap. 40 KiB in 4096-byte
// bursts is ten bursts, and 20 ms pauses do not end the discard. 4 MiB with no pauses reaches the
// cap first.
TEST_F(Ports, TheDiscardReadsUntilTheLineFallsQuietOrTheCap) {
    struct Case {
        const char* name;
        InterfaceKind kind;
        size_t bytes, burst;
        int pauseMs;
        int quiet;
    };
    // Pauses shorter than the quiet gap do not end the discard; a printer
    // that never stops ends it at the cap.
    const Case cases[] = {
        {"COM, 40 KiB in bursts", kInterfaceCom, 40 << 10, 4096, 20, 1},
        {"LPT, 40 KiB in bursts", kInterfaceLpt, 40 << 10, 4096, 20, 1},
        {"COM, a flood", kInterfaceCom, 4 << 20, 65536, 0, 0},
        {"LPT, a flood", kInterfaceLpt, 4 << 20, 65536, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_nInterface = c.kind;
        ASSERT_EQ(ch.Open(), 1);
        {
            Talker talker(pty.master, c.bytes, c.burst, std::chrono::milliseconds(c.pauseMs));
            // The talker is stopped and joined when this block ends, before anything more is
            // written.
            EXPECT_EQ(ch.DiscardPending(), c.quiet);
        }
        // After a flood, the slave's unread input is flushed, so the next receive sees only the
        // three new bytes.
        if (!c.quiet) ::tcflush(pty.held, TCIFLUSH);  // the rest of the flood
        // The next receive sees what came after the discard.
        WriteAll(pty.master, {0x06, 0x00, 0x01});
        BYTE buffer[16];
        DWORD count = 0;
        EXPECT_EQ(ch.Receive(buffer, sizeof buffer, 3, &count), 1);
        EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{0x06, 0x00, 0x01}));
        EXPECT_EQ(ch.Close(), 1);
    }
}

TEST(ChannelTimeouts, ZeroStandsForABound) {
    // Zero and negative timeouts map to kZeroTimeoutBound; positive ones pass through.
    EXPECT_EQ(BoundedTimeout(0), kZeroTimeoutBound);
    EXPECT_EQ(BoundedTimeout(-5), kZeroTimeoutBound);
    EXPECT_EQ(BoundedTimeout(100), 100u);
}

}  // namespace
