// The output buffer, NP packet framing and the spool writer: the exact
// blocks WritePrinter receives.
#include <sys/stat.h>

#include <fstream>

#include "platform/core/error.h"
#include "tests/driver/support/stream_fixture.h"

namespace qxtest {
namespace {

using Blocks = std::vector<std::string>;

// Adds a string-based Write that reports the writer's BOOL, and Failed, which reads the sticky
// failure flag in the output state.
class OutputTest : public StreamFixture {
protected:
    BOOL Write(const std::string& s) { return WriteOutput(pdev, s.data(), static_cast<DWORD>(s.size())); }
    bool Failed() const { return pdev->Output.Failed != 0; }
};

// Describes one framing scenario: a packet mode, rounds of writes each followed by a flush, and
// the exact blocks expected.
struct FramingCase {
    const char* name;
    char mode;
    std::vector<std::vector<std::string>> rounds;  // each round: writes, then a flush
    Blocks expected;
};

// Data packets are framed as ESC NP, a three-digit count of length digits, the mode byte, the
// length digits and then the data, so "hello" gives 001, '0', "5".
TEST_F(OutputTest, FramesBlocksByPacketMode) {
    // 70000 exceeds the buffer and is sent directly; 61000 plus 500 does not fit together, so the
    // first flush sends the fill on its own.
    const std::string big(70000, 'x');
    const std::string fill(61000, 'f');
    const std::string more(500, 'm');
    // Modes '3' and '4' apply to a single flush; the next flush falls back to '0'. Mode 'P' sends
    // bytes without framing. A write larger than the buffer first sends what is already gathered
    // and then its own header and data as separate blocks.
    const FramingCase cases[] = {
        {"data", '0', {{"hello"}}, {std::string("\x1BNP0010") + "5hello"}},
        {"raw", 'P', {{"hello"}}, {"hello"}},
        {"page packet once", '3', {{"abc"}, {"de"}}, {Packet('3', "abc"), Packet('0', "de")}},
        {"job end once", '4', {{"abc"}, {"de"}}, {Packet('4', "abc"), Packet('0', "de")}},
        {"nothing buffered", '0', {{}}, {}},
        {"write larger than the buffer", '0', {{"hello", big}}, {Packet('0', "hello"), "\x1BNP0050" "70000", big}},
        {"raw write larger than the buffer", 'P', {{"hi", big}}, {"hi", big}},
        {"buffer full", '0', {{fill, more}}, {Packet('0', fill), Packet('0', more)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qx::spooler::ClearPrinterOutput(kRenderPrinter);
        pdev->Output.PacketMode = c.mode;
        for (const auto& round : c.rounds) {
            for (const auto& w : round) EXPECT_TRUE(Write(w));
            EXPECT_TRUE(FlushOutput(pdev));
        }
        // Calls() lists each block in the order WritePrinter received it.
        EXPECT_EQ(Calls(), c.expected);
        EXPECT_FALSE(Failed());
    }
}

// Shows that a write failure sticks: the device keeps gathering small writes but never sends
// again.
TEST_F(OutputTest, FailedWriteStopsOutputUntilCleared) {
    // Makes the first WritePrinter call fail with ERROR_WRITE_FAULT.
    qx::spooler::FailWritePrinterCall(kRenderPrinter, 1, ERROR_WRITE_FAULT);
    pdev->Output.PacketMode = '0';
    EXPECT_TRUE(Write("abc"));
    EXPECT_FALSE(FlushOutput(pdev));
    EXPECT_TRUE(Failed());
    // Small writes still gather (and answer true); flushes and large writes
    // send nothing.
    EXPECT_TRUE(Write("def"));
    EXPECT_FALSE(FlushOutput(pdev));
    // A flush after the failure discards the buffer instead of keeping it.
    EXPECT_EQ(pdev->Output.Length, 0u);
    // A write too large to gather needs an immediate send, so it reports the failure.
    EXPECT_FALSE(Write(std::string(70000, 'x')));
    EXPECT_TRUE(Calls().empty());
}

// The spooler takes only 3 bytes, so the remainder is sent again as it stands and is not re-parsed
// as packets.
TEST_F(OutputTest, PartialWriteSendsTheRestUnparsed) {
    qx::spooler::AcceptPartOfWritePrinterCall(kRenderPrinter, 1, 3);
    pdev->Output.PacketMode = 'P';
    // After the first 3 bytes the rest starts like a message packet; it is
    // still the same block and goes out as it is.
    Write("abc\x1BNP004Awxyz");
    EXPECT_TRUE(FlushOutput(pdev));
    EXPECT_EQ(Calls(), (Blocks{"abc", "\x1BNP004Awxyz"}));
}

// Zero bytes accepted counts as failure instead of a retry that would never finish.
TEST_F(OutputTest, WriteWithoutProgressFails) {
    qx::spooler::AcceptPartOfWritePrinterCall(kRenderPrinter, 1, 0);
    pdev->Output.PacketMode = '0';
    Write("abc");
    EXPECT_FALSE(FlushOutput(pdev));
    EXPECT_TRUE(Failed());
}

// In mode 'P', a packet of type 'A' (three-digit length, then type, then payload) is dropped and
// not sent.
TEST_F(OutputTest, MessagePacketsAreDropped) {
    pdev->Output.PacketMode = 'P';
    Write("\x1BNP004Awxyz");
    EXPECT_TRUE(FlushOutput(pdev));
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(Failed());
}

// The header 003 '0' "100" announces 100 data bytes, and only 50 are in the first block.
TEST_F(OutputTest, RestOfALongPacketPassesUnparsed) {
    pdev->Output.PacketMode = 'P';
    const std::string first = "\x1BNP003" "0100" + std::string(50, 'a');
    const std::string rest = "\x1BNP004Awxyz" + std::string(39, 'b');
    Write(first);
    FlushOutput(pdev);
    // The 50 bytes still owed are counted, so the next block passes through without being parsed
    // even though it starts like a type 'A' packet.
    EXPECT_EQ(pdev->Output.PassThroughCount, 50u);
    Write(rest);
    FlushOutput(pdev);
    EXPECT_EQ(Calls(), (Blocks{first, rest}));
    EXPECT_EQ(pdev->Output.PassThroughCount, 0u);
}

// Headers that cannot be parsed are sent unchanged and do not start a pass-through count.
TEST_F(OutputTest, MalformedHeadersPassUnchanged) {
    pdev->Output.PacketMode = 'P';
    const Blocks blocks = {
        "\x1BNPx010abc",                         // digits that are not digits
        "\x1BNP0110123456789012",                // more than 10 length digits
        "\x1BNP0050123",                         // length digits beyond the block
        "\x1BNP",                                // too short for a mode
    };
    for (const auto& b : blocks) {
        Write(b);
        FlushOutput(pdev);
        EXPECT_EQ(pdev->Output.PassThroughCount, 0u) << b.substr(1);
    }
    EXPECT_EQ(Calls(), blocks);
}

// Pass-through data is kept away from packet parsing, so a forged type 'A' packet in it is sent as
// is.
TEST_F(OutputTest, PassThroughDataIsNeverReadAsPackets) {
    pdev->Output.PacketMode = 'P';
    Write("abc");
    const std::string forged = "\x1BNP004Awxyz";
    EXPECT_TRUE(WritePassThroughData(pdev, forged.data(), static_cast<DWORD>(forged.size())));
    // The driver's own message packet afterwards is still dropped.
    Write("\x1BNP004Aqqqq");
    FlushOutput(pdev);
    EXPECT_EQ(Calls(), (Blocks{"abc", forged}));
    EXPECT_EQ(pdev->Output.PassThroughCount, 0u);

    // Framed modes carry it inside their own packet.
    qx::spooler::ClearPrinterOutput(kRenderPrinter);
    // In a framed mode the same bytes become the payload of one data packet.
    pdev->Output.PacketMode = '0';
    WritePassThroughData(pdev, forged.data(), static_cast<DWORD>(forged.size()));
    FlushOutput(pdev);
    EXPECT_EQ(Calls(), (Blocks{Packet('0', forged)}));
}

// ---------------------------------------------------------------------------
// File packets.

struct FileSpec {
    // Describes a type 'B' file packet; the deltas and overrides make the malformed variants.
    std::string prefix;
    // -4 asks for a four-digit count followed by a comma, as the first file case shows.
    SHORT countFormat = -4;
    // Largest number of file bytes to send; the all-ones default sets no practical limit here.
    DWORD maxBytes = 0xFFFFFFFF;
    std::u16string path = u"C:\\data\\bar.txt";
    int pathBytesDelta = 0;     // added to the true byte length
    int declaredDelta = 0;      // added to the header's byte count
    bool terminate = true;
    SHORT prefixLength = -1;    // -1: the prefix's length
};

// Builds the packet as ESC NP, a three-digit length, 'B', the stored header fields and the path as
// little-endian UTF-16.
std::string FilePacket(const FileSpec& f) {
    NPFILEHEADER h{};
    h.PrefixLength = f.prefixLength >= 0 ? f.prefixLength : static_cast<SHORT>(f.prefix.size());
    std::memcpy(h.Prefix, f.prefix.data(), std::min<size_t>(f.prefix.size(), sizeof h.Prefix));
    h.CountFormat = f.countFormat;
    h.MaxBytes = f.maxBytes;
    std::string path;
    // Low byte first, then high byte, one pair per UTF-16 unit.
    for (char16_t c : f.path) {
        path += static_cast<char>(c & 0xFF);
        path += static_cast<char>(c >> 8);
    }
    if (f.terminate) path += std::string(2, '\0');
    // PathBytes counts the terminator when there is one; the delta lets a case make it odd or
    // wrong.
    h.PathBytes = static_cast<WORD>(static_cast<int>(path.size()) + f.pathBytesDelta);
    BYTE fields[NPFILEHEADER_SIZE];
    StoreFileHeader(fields, h);
    char head[16];
    // The outer length is header plus path, shifted by declaredDelta so it can disagree with
    // PathBytes.
    std::snprintf(head, sizeof head, "\x1BNP%03dB",
                  static_cast<int>(NPFILEHEADER_SIZE + path.size()) + f.declaredDelta);
    return head + std::string(reinterpret_cast<char*>(fields), sizeof fields) + path;
}

// Each test gets bar.txt holding contents and big.txt holding 120 bytes under the mapped C:\data,
// with the device in mode 'P'.
class FilePacketTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        // Stops early if the base fixture failed, so nothing touches an unset device.
        if (HasFatalFailure()) return;
        std::filesystem::create_directories(sys->HostPath(u"C:\\data"));
        std::ofstream(sys->HostPath(u"C:\\data\\bar.txt"), std::ios::binary) << contents;
        std::ofstream(sys->HostPath(u"C:\\data\\big.txt"), std::ios::binary) << std::string(120, 'b');
        pdev->Output.PacketMode = 'P';
    }
    // Returns the flush result, which is where a file packet is read and expanded.
    BOOL Send(const FileSpec& f) {
        Write(FilePacket(f));
        return FlushOutput(pdev);
    }
    const std::string contents = "0123456789AB";  // 12 bytes
};

TEST_F(FilePacketTest, BecomesADataPacketWithTheFile) {
    struct Case {
        FileSpec spec;
        std::string payload;
    };
    // Count formats: -4 and -2 give four or two digits with a comma, 4 and 2 give the digits
    // alone, and 0 gives no count. A limit of 5 sends only "01234" with count 0005, and a path
    // differing only in case still opens the file.
    const Case cases[] = {
        {{"ABC", -4}, "ABC0012," + contents},
        {{"ABC", 4}, "ABC0012" + contents},
        {{"ABC", -2}, "ABC12," + contents},
        {{"ABC", 2}, "ABC12" + contents},
        {{"ABC", 0}, "ABC" + contents},
        {{"", -4, 5}, "0005,01234"},
        {{"XY", -4, 0xFFFFFFFF, u"c:\\DATA\\BAR.TXT"}, "XY0012," + contents},
        // A count wider than its format is written whole, and the packet's
        // length counts it.
        {{"", 2, 0xFFFFFFFF, u"C:\\data\\big.txt"}, "120" + std::string(120, 'b')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        qx::spooler::ClearPrinterOutput(kRenderPrinter);
        EXPECT_TRUE(Send(c.spec));
        EXPECT_EQ(Calls(), (Blocks{Packet('0', c.payload)}));
    }
    // The example of a 12-byte file with prefix "ABC" and count "%04d,".
    EXPECT_EQ(Packet('0', "ABC0012," + contents), "\x1BNP0020" "20" "ABC0012," + contents);
}

// Each case must fail the flush, set the failure flag and send nothing.
TEST_F(FilePacketTest, UnusablePacketFailsTheJob) {
    std::filesystem::create_directories(sys->HostPath(u"C:\\data\\folder"));
    struct Case {
        const char* name;
        FileSpec spec;
    };
    FileSpec missing{"A"};
    missing.path = u"C:\\data\\missing.txt";
    FileSpec folder{"A"};
    folder.path = u"C:\\data\\folder";
    // A pipe would block the reader: only regular files are opened.
    ASSERT_EQ(::mkfifo(sys->HostPath(u"C:\\data\\pipe").c_str(), 0600), 0);
    FileSpec pipe{"A"};
    pipe.path = u"C:\\data\\pipe";
    FileSpec odd{"A"};
    // Both lengths drop by 1 together, so the odd byte count is the only fault.
    odd.pathBytesDelta = -1;
    odd.declaredDelta = -1;
    FileSpec longPath{"A"};
    // 300 characters are 600 bytes, past the 512-byte path limit.
    longPath.path = std::u16string(300, u'a');
    FileSpec unterminated{"A"};
    unterminated.terminate = false;
    FileSpec inconsistent{"A"};
    inconsistent.declaredDelta = -2;
    FileSpec longPrefix{"A"};
    // The prefix is one byte, but its declared length of 65 exceeds 64.
    longPrefix.prefixLength = 65;
    FileSpec badFormat{"A", 3};
    const Case cases[] = {
        {"missing file", missing},
        {"folder", folder},
        {"pipe", pipe},
        {"odd path length", odd},
        {"path over 512 bytes", longPath},
        {"no terminator", unterminated},
        {"length mismatch", inconsistent},
        {"prefix over 64 bytes", longPrefix},
        {"unknown count format", badFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qx::spooler::ClearPrinterOutput(kRenderPrinter);
        // The failure flag sticks, so it is cleared before each case.
        pdev->Output.Failed = 0;
        EXPECT_FALSE(Send(c.spec));
        EXPECT_TRUE(Failed());
        EXPECT_TRUE(Calls().empty());
    }
}

}  // namespace
}  // namespace qxtest
