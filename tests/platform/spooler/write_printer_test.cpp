/*
 * Tests WritePrinter against the spooler fixture. Each accepted call appends its bytes to the
 * printer's recorded output and adds its size as one call boundary. Injected faults make a call
 * fail or accept only part of its bytes. Output can go to a sink callback or a file instead of
 * memory. A port that is a file path receives the bytes, while a port path that is a symbolic link
 * fails with ERROR_WRITE_FAULT and leaves the link's target as it was.
 */
#include <fstream>
#include <iterator>

#include "tests/platform/spooler/spooler_fixture.h"

namespace qx::spooler::test {
namespace {

// Copies the text into a mutable buffer because WritePrinter takes a non-const pointer; an empty
// string still passes a valid pointer with a count of zero.
BOOL Write(HANDLE h, const std::string& bytes, DWORD* written) {
    std::string copy = bytes;
    return WritePrinter(h, copy.data(), DWORD(copy.size()), written);
}

std::vector<BYTE> V(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

TEST_F(SpoolerTest, WritePrinterRecordsBytesAndCallBoundaries) {
    HANDLE h = Open();
    DOC_INFO_1W doc{nullptr, nullptr, nullptr};
    std::u16string docName = u"job";
    doc.pDocName = docName.data();
    DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<BYTE*>(&doc));
    EXPECT_NE(job, 0u);
    EXPECT_TRUE(StartPagePrinter(h));
    DWORD written = 0;
    ASSERT_TRUE(Write(h, "^XA", &written));
    EXPECT_EQ(written, 3u);
    // A zero-byte write succeeds and is still recorded as its own boundary, which is the 0 in
    // callSizes.
    ASSERT_TRUE(Write(h, "", &written));
    ASSERT_TRUE(Write(h, "12345", &written));
    EXPECT_TRUE(EndPagePrinter(h));
    EXPECT_TRUE(EndDocPrinter(h));
    Output out = PrinterOutput(kPrinter);
    EXPECT_EQ(out.bytes, V("^XA12345"));
    EXPECT_EQ(out.callSizes, (std::vector<DWORD>{3, 0, 5}));
    ClosePrinter(h);
    // The closed handle is refused, and the error is read right away so no later call can
    // overwrite it.
    EXPECT_FALSE(Write(h, "x", &written));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerTest, WritePrinterFaults) {
    // Call 2 fails and call 3 takes only its first 2 bytes, so the output is AAAA then CC then
    // DDDD, and callSizes is {4, 2, 4}: the failed call leaves neither bytes nor a boundary.
    FailWritePrinterCall(kPrinter, 2, ERROR_WRITE_FAULT);
    AcceptPartOfWritePrinterCall(kPrinter, 3, 2);
    HANDLE h = Open();
    struct Step {
        std::string bytes;
        BOOL ok;
        DWORD written;
        DWORD error;
    } steps[] = {
        {"AAAA", TRUE, 4, 0},
        {"BBBB", FALSE, 0, ERROR_WRITE_FAULT},
        {"CCCC", TRUE, 2, 0},
        {"DDDD", TRUE, 4, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.bytes);
        // Starting written at 99 and the last error at 0 shows that each call itself sets both,
        // including written = 0 on failure.
        DWORD written = 99;
        SetLastError(0);
        EXPECT_EQ(Write(h, s.bytes, &written), s.ok);
        EXPECT_EQ(written, s.written);
        if (!s.ok) {
            EXPECT_EQ(GetLastError(), s.error);
        }
    }
    Output out = PrinterOutput(kPrinter);
    EXPECT_EQ(out.bytes, V("AAAACCDDDD"));
    EXPECT_EQ(out.callSizes, (std::vector<DWORD>{4, 2, 4}));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, WritePrinterStreamsToASinkInsteadOfMemory) {
    std::string received;
    bool full = false;
    SetOutputSink(kPrinter, [&](const BYTE* bytes, DWORD count) {
        if (full) return false;
        received.append(reinterpret_cast<const char*>(bytes), count);
        return true;
    });
    HANDLE h = Open();
    DWORD written = 0;
    ASSERT_TRUE(Write(h, "one", &written));
    ASSERT_TRUE(Write(h, "two", &written));
    // Once the sink returns false, the write fails with ERROR_WRITE_FAULT and nothing counts as
    // written. As callSizes {3, 3} shows, no boundary is recorded either, and bytes given to a
    // sink never reach out.bytes.
    full = true;
    EXPECT_FALSE(Write(h, "three", &written));
    EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(received, "onetwo");
    Output out = PrinterOutput(kPrinter);
    EXPECT_TRUE(out.bytes.empty());
    EXPECT_EQ(out.callSizes, (std::vector<DWORD>{3, 3}));
    // Without the sink the record keeps the bytes again.
    SetOutputSink(kPrinter, nullptr);
    ASSERT_TRUE(Write(h, "four", &written));
    EXPECT_EQ(PrinterOutput(kPrinter).bytes, V("four"));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, WritePrinterFileSinks) {
    // A file chosen by the test.
    auto chosen = sys->Root() / "chosen.bin";
    SetOutputFile(kPrinter, chosen);
    HANDLE h = Open();
    DWORD written = 0;
    ASSERT_TRUE(Write(h, "one", &written));
    ASSERT_TRUE(Write(h, "two", &written));
    // The file is read only after ClosePrinter, so the bytes must be in it by then.
    ClosePrinter(h);
    std::ifstream in(chosen, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "onetwo");

    // A printer whose port is a file path writes there.
    PrinterSetup filePrinter;
    filePrinter.name = u"To File";
    filePrinter.driverName = kDriver;
    filePrinter.port = u"C:\\Out\\label.prn";
    ASSERT_TRUE(AddTestPrinter(filePrinter));
    // HostPath maps the port's guest path into the fixture's root; the folder is made so the port
    // file can be created there.
    std::filesystem::create_directories(sys->HostPath(std::u16string_view(u"C:\\Out")));
    h = Open(0, u"To File");
    ASSERT_TRUE(Write(h, "\x02L\r", &written));
    ClosePrinter(h);
    std::ifstream port(sys->HostPath(std::u16string_view(u"C:\\Out\\label.prn")), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(port), {}), "\x02L\r");

    // A link at the port's name to one of the machine's own files beside
    // its drives leads nowhere: the write fails and that file is kept.
    const auto target = sys->Root() / "kept.json";
    const std::string kept = "{\"kept\": true}";
    std::ofstream(target, std::ios::binary) << kept;
    const auto linked = sys->HostPath(std::u16string_view(u"C:\\Out\\linked.prn"));
    std::filesystem::create_symlink(target, linked);
    filePrinter.name = u"To Link";
    filePrinter.port = u"C:\\Out\\linked.prn";
    ASSERT_TRUE(AddTestPrinter(filePrinter));
    h = Open(0, u"To Link");
    EXPECT_FALSE(Write(h, "\x02L\r", &written));
    EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
    EXPECT_EQ(written, 0u);
    ClosePrinter(h);
    std::ifstream after(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), kept);
    EXPECT_TRUE(std::filesystem::is_symlink(linked));
}

}  // namespace
}  // namespace qx::spooler::test
