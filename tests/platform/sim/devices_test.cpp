// Serial and parallel ports: the device table, the line settings as the
// host terminal keeps them, raw bytes through a pseudo-terminal, time-outs
// and hang-up.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "platform/core/error.h"
#include "platform/sim/devices.h"
#include "platform/sim/files.h"
#include "platform/sim/simsystem.h"

namespace {

// Opens a pseudo-terminal. The slave path goes into the device table as a port, and the test plays
// the far device on master. The destructor's close of master is the hang-up.
struct PtyPair {
    int master = -1;
    std::string slave;
    PtyPair() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        slave = ::ptsname(master);
        // The far end stays raw, as a printer's line does.
        int s = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        ::tcgetattr(s, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(s, TCSANOW, &t);
        ::close(s);
    }
    ~PtyPair() {
        if (master >= 0) ::close(master);
    }
};

// Map writes devices.json in the simulated root, mapping port names to host paths; Open asks for
// exclusive read and write access to an existing name.
class Ports : public ::testing::Test {
protected:
    qx::sim::TempSimSystem sys;
    void Map(const std::string& json) { std::ofstream(sys->Root() / "devices.json") << json; }
    HANDLE Open(const char* name) {
        return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
};

// Seeds flags a cooked terminal would have, then checks that DcbToTermios clears them while
// setting speed, size, parity and stop bits, and that TermiosToDcb gives the DCB fields back.
// Parity bits follow Parity alone and INPCK follows fParity alone: 115200 with ODDPARITY and no
// check gets PARENB|PARODD without INPCK.
TEST(PortLineSettings, DcbBecomesRawTermios) {
    struct Case {
        DWORD baud;
        BYTE bits, parity, stop;
        bool parityCheck;
        speed_t speed;
        tcflag_t size, parityBits;
        bool twoStop;
    };
    const Case cases[] = {
        {9600, 8, NOPARITY, ONESTOPBIT, false, B9600, CS8, 0, false},
        {19200, 7, ODDPARITY, ONESTOPBIT, true, B19200, CS7, PARENB | PARODD, false},
        {38400, 8, EVENPARITY, TWOSTOPBITS, true, B38400, CS8, PARENB, true},
        {57600, 7, NOPARITY, TWOSTOPBITS, false, B57600, CS7, 0, true},
        {115200, 8, ODDPARITY, ONESTOPBIT, false, B115200, CS8, PARENB | PARODD, false},
    };
    for (const Case& c : cases) {
        termios t{};
        t.c_lflag = ECHO | ICANON | ISIG;
        t.c_iflag = IXON | IXOFF | ICRNL;
        t.c_oflag = OPOST;
        t.c_cflag = CRTSCTS;
        DCB dcb{};
        dcb.BaudRate = c.baud;
        dcb.ByteSize = c.bits;
        dcb.Parity = c.parity;
        dcb.StopBits = c.stop;
        dcb.fParity = c.parityCheck;
        ASSERT_TRUE(qx::sim::DcbToTermios(dcb, t)) << c.baud;
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parityBits);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop);
        EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parityCheck);
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        DCB back{};
        qx::sim::TermiosToDcb(t, back);
        EXPECT_EQ(back.BaudRate, c.baud);
        EXPECT_EQ(back.ByteSize, c.bits);
        EXPECT_EQ(back.Parity, c.parity);
        EXPECT_EQ(back.StopBits, c.stop);
    }
    // 4800 baud, 6 data bits and a StopBits of 1 (ONE5STOPBITS) are each expected to be refused.
    for (auto [baud, bits, stop] : {std::tuple{4800u, 8, 0}, std::tuple{9600u, 6, 0}, std::tuple{9600u, 8, 1}}) {
        DCB dcb{};
        dcb.BaudRate = baud;
        dcb.ByteSize = static_cast<BYTE>(bits);
        dcb.StopBits = static_cast<BYTE>(stop);
        termios t{};
        EXPECT_FALSE(qx::sim::DcbToTermios(dcb, t)) << baud << " " << bits << " " << stop;
    }
}

TEST_F(Ports, TheDeviceTableDecidesWhatOpens) {
    PtyPair pty, lptPty;
    // Keys match port names ignoring case: "com1" opens COM1, and "LPT2" opens lpt2.
    Map("{\"com1\": \"" + pty.slave + "\", \"LPT2\": \"" + lptPty.slave + "\", \"COM3\": \"" +
        (sys->Root() / "com3.bin").string() + "\"}");
    std::ofstream(sys->Root() / "com3.bin") << "data";
    HANDLE com = Open("\\\\.\\COM1");
    ASSERT_NE(com, INVALID_HANDLE_VALUE);
    // COM2 has no entry in the table, so it is not found.
    EXPECT_EQ(Open("\\\\.\\COM2"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A file the table names is no port: it is not opened, and stays as it is.
    EXPECT_EQ(Open("\\\\.\\COM3"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    std::ifstream in(sys->Root() / "com3.bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "data");
    // A parallel port takes time-outs but no line settings.
    HANDLE lpt = Open("\\\\.\\lpt2");
    ASSERT_NE(lpt, INVALID_HANDLE_VALUE);
    // Fields in order: read interval, read multiplier, read constant, write multiplier, write
    // constant.
    COMMTIMEOUTS to{0, 0, 2000, 0, 2000};
    EXPECT_TRUE(SetCommTimeouts(lpt, &to));
    COMMTIMEOUTS got{};
    EXPECT_TRUE(GetCommTimeouts(lpt, &got));
    EXPECT_EQ(got.WriteTotalTimeoutConstant, 2000u);
    DCB dcb{};
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    // A parallel port refuses line settings with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(SetCommState(lpt, &dcb));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(lpt);
    CloseHandle(com);
}

TEST_F(Ports, ControlBytesPassRawBothWays) {
    PtyPair pty;
    Map("{\"COM1\": \"" + pty.slave + "\"}");
    HANDLE com = Open("\\\\.\\COM1");
    ASSERT_NE(com, INVALID_HANDLE_VALUE);
    DCB dcb{};
    // Starts from the current state, so only the fields set below change.
    ASSERT_TRUE(GetCommState(com, &dcb));
    dcb.BaudRate = 19200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    ASSERT_TRUE(SetCommState(com, &dcb));
    // The read and write constants bound each call's wait, so a lost byte fails the test instead
    // of hanging it.
    COMMTIMEOUTS to{MAXDWORD, 0, 100, 0, 500};
    ASSERT_TRUE(SetCommTimeouts(com, &to));

    // Ctrl-C, Ctrl-D, CR, LF, XON, XOFF, Ctrl-Z, DEL and 0xFF are bytes a cooked line would act on
    // or alter; raw mode must pass them unchanged.
    const unsigned char bytes[] = {0x03, 0x04, 0x0D, 0x0A, 0x11, 0x13, 0x1A, 0x7F, 0xFF};
    ASSERT_EQ(::write(pty.master, bytes, sizeof bytes), ssize_t(sizeof bytes));
    unsigned char in[16] = {};
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(com, in, sizeof bytes, &n, nullptr));
    ASSERT_EQ(n, sizeof bytes);
    EXPECT_EQ(0, std::memcmp(in, bytes, sizeof bytes));

    DWORD w = 0;
    ASSERT_TRUE(WriteFile(com, bytes, sizeof bytes, &w, nullptr));
    EXPECT_EQ(w, sizeof bytes);
    unsigned char out[16] = {};
    ssize_t r = 0, got = 0;
    // A pty read may return only part of the bytes, so reads are gathered, up to 100 tries, until
    // all nine have arrived.
    for (int i = 0; i < 100 && got < ssize_t(sizeof bytes); ++i)
        if ((r = ::read(pty.master, out + got, sizeof out - got)) > 0) got += r;
    ASSERT_EQ(got, ssize_t(sizeof bytes));
    EXPECT_EQ(0, std::memcmp(out, bytes, sizeof bytes));
    CloseHandle(com);
}

TEST_F(Ports, ReadEndsAtItsTimeOutWithWhatCameAndFailsOnHangUp) {
    // Held by pointer so the pair can be destroyed mid-test, closing master to hang up the line.
    auto pty = std::make_unique<PtyPair>();
    Map("{\"COM1\": \"" + pty->slave + "\"}");
    HANDLE com = Open("\\\\.\\COM1");
    ASSERT_NE(com, INVALID_HANDLE_VALUE);
    // A 30 ms read constant keeps the empty read below short.
    COMMTIMEOUTS to{MAXDWORD, 0, 30, 0, 500};
    ASSERT_TRUE(SetCommTimeouts(com, &to));
    ASSERT_EQ(::write(pty->master, "abc", 3), 3);
    char in[32];
    // n starts at 99 so each check proves the read set it.
    DWORD n = 99;
    EXPECT_TRUE(ReadFile(com, in, 32, &n, nullptr));
    EXPECT_EQ(n, 3u);
    // Nothing more is sent, so this read ends at its time-out and still succeeds, with 0 bytes.
    EXPECT_TRUE(ReadFile(com, in, 32, &n, nullptr));
    EXPECT_EQ(n, 0u);
    pty.reset();
    // After the hang-up the read fails instead, and it still reports 0 bytes.
    EXPECT_FALSE(ReadFile(com, in, 32, &n, nullptr));
    EXPECT_EQ(n, 0u);
    CloseHandle(com);
}

}  // namespace
