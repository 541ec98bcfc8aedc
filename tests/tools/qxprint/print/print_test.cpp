// qxprint end to end: a one-page job printed through the built driver on a
// fresh machine, compared byte for byte with the stream the driver's
// command blocks and packet framing give for the default label.
//
// The default label (paper 0: 63 x 58 mm, printable 60 x 55 mm, gap 3 mm,
// 305 dpi) has a page surface of 720 x 660 dots and a label of 756 x 696
// dots; with Position 1, portrait and no flip a surface point (x, y) is
// printed at (x, y).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/winspool.h"
#include "tests/tools/qxprint/support/qxprint_fixture.h"
#include "tools/qxprint/job/jobfile.h"
#include "tools/qxprint/print/printjob.h"

namespace {

using qxtest::Esc;
using qxtest::kJobHeader;
using qxtest::Packet;

// A black fill of [8, 16, 24, 20): byte columns 1 and 2 of rows 16 to 19,
// one raster block of 2 bytes x 8 rows at H9 V17 (rows 20 to 23 empty).
const std::string kRaster = Esc("H9") + Esc("V17") + Esc("GB002001") + std::string(8, '\xff') + std::string(8, '\0');
const std::string kFill = R"({"op": "fill", "rect": [8, 16, 24, 20], "color": "#000000"})";

class PrintTest : public qxtest::QxprintFixture {
protected:
    void SetUp() override {
        QxprintFixture::SetUp();
        driver = QX_DRIVER_FILE;
        ASSERT_TRUE(std::filesystem::exists(driver)) << "the driver module is not built: " << driver;
    }
    std::filesystem::path driver;
};

TEST_F(PrintTest, OnePageJobGivesTheExactStream) {
    struct Case {
        const char* name;
        std::string job;
        std::vector<std::string> calls;
        std::string listed;  // a line of the listing of the raster call
    };
    const Case cases[] = {
        {"copies and pass-through inside the page",
         R"({"job": {"document": "Test"}, "pages": [[{"op": "copies", "n": 2},
                {"op": "passthrough", "hex": "414243"}, )" + kFill + "]]}",
         {Packet('0', kJobHeader),
          Packet('3', Esc("A") + Esc("WKTest") + Esc("KC1") + "ABC" + Esc("%0")),
          Packet('0', kRaster),
          Packet('0', Esc("Q2") + Esc("~0000") + Esc("Z"))},
         "    ESC GB002001 + 16 raster bytes: ff ff ff ff ff ff ff ff ...\n"},
        {"the job's devmode: copies from dmCopies, an end cut",
         R"({"job": {"document": "Box", "devmode": {"dmCopies": 3, "EndCut": 1}}, "pages": [[)" + kFill + "]]}",
         {Packet('0', kJobHeader),
          Packet('3', Esc("A") + Esc("WKBox") + Esc("KC1") + Esc("%0")),
          Packet('0', kRaster),
          Packet('0', Esc("Q3") + Esc("~0000") + Esc("Z")),
          Packet('4', Esc("A") + Esc("YC") + Esc("Z"))},
         "  NP '4' job end, 7 bytes\n    ESC A\n    ESC YC\n    ESC Z\n"},
        // A 16 x 1 bitmap copied as it is (a set bit is black, a printed
        // dot), and an 8 x 1 bitmap of 4 black and 4 white pixels stretched
        // to 16 x 2, which doubles each pixel: 8 black pixels at x 40 to 47,
        // byte column 5. Two raster blocks, each sent when a blank row
        // follows it.
        {"bitmaps, copied and stretched",
         R"({"pages": [[{"op": "image", "file": "bits.pbm", "rect": [16, 8, 32, 9]},
                        {"op": "image", "file": "half.pbm", "rect": [40, 30, 56, 32], "mode": "blackonwhite"}]]})",
         {Packet('0', kJobHeader),
          Packet('3', Esc("A") + Esc("WKTest") + Esc("KC1") + Esc("%0")),
          Packet('0', Esc("H17") + Esc("V9") + Esc("GB002001") + "\xf0\xa5" + std::string(14, '\0')) +
              Packet('0', Esc("H41") + Esc("V31") + Esc("GB001001") + "\xff\xff" + std::string(6, '\0')),
          Packet('0', Esc("Q1") + Esc("~0000") + Esc("Z"))},
         "    ESC GB001001 + 8 raster bytes: ff ff 00 00 00 00 00 00\n"},
        // A fill reaching past the 720-dot page is clipped to the page, as
        // the engine clips every call: x 700 to 719 of rows 0 to 7.
        {"a fill past the page's edge",
         R"({"pages": [[{"op": "fill", "rect": [700, 0, 800, 8]}]]})",
         {Packet('0', kJobHeader),
          Packet('3', Esc("A") + Esc("WKTest") + Esc("KC1") + Esc("%0")),
          Packet('0', Esc("H697") + Esc("V1") + Esc("GB003001") + [] {
              std::string rows;
              for (int i = 0; i < 8; ++i) rows += "\x0f\xff\xff";
              return rows;
          }()),
          Packet('0', Esc("Q1") + Esc("~0000") + Esc("Z"))},
         "    ESC GB003001 + 24 raster bytes: 0f ff ff 0f ff ff 0f ff ...\n"},
    };
    Write("bits.pbm", "P1 16 1 1111000010100101");
    Write("half.pbm", "P1 8 1 11110000");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        std::vector<DWORD> sizes;
        for (const std::string& call : c.calls) {
            expected += call;
            sizes.push_back(DWORD(call.size()));
        }
        auto jobFile = Write("job.json", c.job);

        // Through the library: the calls one by one.
        qxprint::RunOptions options;
        options.driverFile = driver;
        qxprint::RunResult result = qxprint::RunJob(qxprint::ReadJobFile(jobFile), options);
        ASSERT_TRUE(result.printed) << result.error;
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), expected);
        EXPECT_EQ(result.callSizes, sizes);

        // Through the command line: to a file and to standard output as the
        // spooler receives it, and kept whole for a listing.
        auto out = dir / "label.kvml";
        Run toFile = Qxprint({jobFile.string(), "-o", out.string(), "--driver", driver.string()});
        EXPECT_EQ(toFile.status, 0) << toFile.err;
        EXPECT_EQ(Read(out), expected);
        EXPECT_EQ(toFile.out, "");
        Run streamed = Qxprint({jobFile.string(), "--driver", driver.string()});
        EXPECT_EQ(streamed.status, 0) << streamed.err;
        EXPECT_EQ(streamed.out, expected);
        Run toStdout = Qxprint({jobFile.string(), "--driver", driver.string(), "--list"});
        EXPECT_EQ(toStdout.status, 0) << toStdout.err;
        EXPECT_EQ(toStdout.out, expected);
        EXPECT_NE(toStdout.err.find("WritePrinter #1: " + std::to_string(sizes[0]) + " bytes\n"
                                    "  NP '0' data, 57 bytes\n"
                                    "    ESC A\n"
                                    "    ESC CS4\n"),
                  std::string::npos)
            << toStdout.err;
        EXPECT_NE(toStdout.err.find(c.listed), std::string::npos) << toStdout.err;
    }
}

// An image with a raster operation over a rectangle far wider than any
// bitmap: the part on the page prints as the same image over a rectangle of
// moderate size does (a uniform image, rectangles aligned to the halftone
// cell), both for a 1-bit and for a grey image that is halftoned first.
TEST_F(PrintTest, AHugeImageRectanglePrintsItsVisiblePart) {
    Write("white.pbm", "P1 1 1 0");  // white inverts the white page to black
    Write("grey.pgm", "P2 1 1 255 100");
    qxprint::RunOptions options;
    options.driverFile = driver;
    auto print = [&](const std::string& file, const std::string& rect) {
        std::string job = R"({"pages": [[{"op": "image", "file": ")" + file + R"(", "rect": )" + rect +
                          R"(, "rop": "SRCINVERT"}]]})";
        qxprint::RunResult r = qxprint::RunJob(qxprint::ParseJob(job, dir), options);
        EXPECT_TRUE(r.printed) << r.error;
        EXPECT_EQ(r.error, "");
        return std::string(r.bytes.begin(), r.bytes.end());
    };
    const std::string blank = print("white.pbm", "[0, 700, 8, 708]");  // off the page
    for (const std::string file : {"white.pbm", "grey.pgm"}) {
        SCOPED_TRACE(file);
        std::string huge = print(file, "[-100000, 0, 100000, 16]");
        EXPECT_EQ(huge, print(file, "[0, 0, 2000, 16]"));
        EXPECT_NE(huge, blank);
    }
}

// A WritePrinter failure during the page: the driver sends nothing more for
// the document and DrvSendPage reports it; qxprint hands on what the printer
// did receive, with the failure named.
TEST_F(PrintTest, AFailedWriteIsReportedWithWhatWasReceived) {
    qxprint::RunOptions options;
    options.driverFile = driver;
    options.beforePrinting = [](const std::u16string& printer) {
        qx::spooler::FailWritePrinterCall(printer, 2, 1167 /* device not connected */);
    };
    qxprint::RunResult result =
        qxprint::RunJob(qxprint::ParseJob(R"({"pages": [[)" + kFill + "], [" + kFill + "]]}", dir), options);
    ASSERT_TRUE(result.printed) << result.error;
    EXPECT_EQ(result.error.rfind("page 1: DrvSendPage answered FALSE", 0), 0u) << result.error;
    EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), Packet('0', kJobHeader));
    EXPECT_EQ(result.callSizes, std::vector<DWORD>{DWORD(Packet('0', kJobHeader).size())});
}

// Output that cannot be written is a failure: status 1 and a message, and
// with -o the file that was there before stays as it was.
TEST_F(PrintTest, OutputThatCannotBeWrittenFailsTheRun) {
    auto jobFile = Write("job.json", R"({"pages": [[)" + kFill + "]]}");
    // Standard output that takes nothing (closed, or a full disk).
    std::ostream closed(nullptr);
    std::ostringstream err;
    EXPECT_EQ(qxprint::QxprintMain({jobFile.string(), "--driver", driver.string()}, closed, err), 1);
    EXPECT_NE(err.str().find("cannot write the stream to standard output"), std::string::npos) << err.str();

    // A file whose last write fails (a disk that fills at the stream's end),
    // written without a name and with one (a file system without nameless
    // files): the file keeps what it held and nothing is left beside it.
    auto target = Write("out.kvml", "previous stream");
    const std::vector<std::string> args = {jobFile.string(), "--driver", driver.string(), "-o", target.string()};
    qx::sim::ResetWriteFailures();
    ASSERT_EQ(Qxprint(args).status, 0);
    const size_t writes = qx::sim::WriteCount();
    for (const bool nameless : {true, false}) {
        SCOPED_TRACE(nameless);
        if (!nameless) ::setenv("QX_NO_NAMELESS_FILES", "1", 1);
        Write("out.kvml", "previous stream");
        qx::sim::ResetWriteFailures();
        qx::sim::FailWritesAfter(writes - 1);
        Run full = Qxprint(args);
        qx::sim::ResetWriteFailures();
        ::unsetenv("QX_NO_NAMELESS_FILES");
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "qxprint: cannot write " + target.string() + ": " + std::strerror(ENOSPC) + "\n");
        EXPECT_EQ(Read(target), "previous stream");
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string().rfind(".qx", 0), 0u) << entry.path();
    }

    // And once it can be written, the file holds the whole stream.
    Run r = Qxprint(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read(target).rfind("\x1BNP", 0), 0u);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string().rfind(".qx", 0), 0u) << entry.path();
}

// An -o target where no file can be made: status 1 and one line with the
// system's reason; nothing is made there.
TEST_F(PrintTest, AnOutputThatCannotBeMadeGivesTheReason) {
    auto jobFile = Write("job.json", R"({"pages": [[)" + kFill + "]]}");
    auto file = Write("file", "x");
    std::filesystem::create_directory(dir / "folder");
    const struct {
        std::filesystem::path target;
        const char* reason;
    } cases[] = {
        {dir / "folder", "Is a directory"},
        {file / "out.kvml", "Not a directory"},
        {dir / "missing" / "out.kvml", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Run r = Qxprint({jobFile.string(), "--driver", driver.string(), "-o", c.target.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "qxprint: cannot write " + c.target.string() + ": " + c.reason + "\n");
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_EQ(Read(file), "x");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// A disk that fills while the stream is written: status 1 with one line, the
// file that was there before stays, and no partial file is left. A file-size
// limit on the qxprint process stands in for the full disk; it lies above the
// driver modules the run copies into its machine, and the job's stream of
// black pages (about 60 KiB each) is larger than it.
TEST_F(PrintTest, AFullDiskFailsTheRunAndKeepsThePreviousFile) {
    namespace fs = std::filesystem;
    const fs::path modules = driver.parent_path();
    const off_t limit = off_t(std::max(fs::file_size(modules / "QXDRV.so"), fs::file_size(modules / "QXDRV1.so"))) +
                        (off_t(1) << 16);
    const std::string black = R"([{"op": "fill", "rect": [0, 0, 720, 660], "color": "#000000"}])";
    std::string pages = black;
    for (off_t size = 60000; size < 2 * limit; size += 60000) pages += ", " + black;
    auto jobFile = Write("job.json", R"({"pages": [)" + pages + "]}");
    auto target = Write("out.kvml", "previous stream");
    auto errFile = dir / "err.txt";

    std::vector<std::string> args = {QX_QXPRINT_FILE, jobFile.string(), "--driver", driver.string(),
                                     "-o", target.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(errFd, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
        const struct rlimit fileSize = {rlim_t(limit), rlim_t(limit)};
        if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || ::dup2(errFd, 2) < 0) ::_exit(99);
        ::execv(argv[0], argv.data());
        ::_exit(98);
    }
    ::close(errFd);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const std::string err = Read(errFile);
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_EQ(err, "qxprint: cannot write " + target.string() + ": " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(Read(target), "previous stream");
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string().rfind(".qx", 0), 0u) << entry.path();
}

// Whatever escapes the run (here thrown by the output stream while it is
// written after a listing) ends it with status 1 and one line of message.
TEST_F(PrintTest, AnUnexpectedFailureEndsTheRunWithOneLine) {
    auto jobFile = Write("job.json", R"({"pages": [[)" + kFill + "]]}");
    struct Throwing : std::streambuf {
        std::function<void()> raise;
        std::streamsize xsputn(const char*, std::streamsize) override { raise(); return 0; }
        int overflow(int) override { raise(); return EOF; }
    };
    struct Case {
        const char* what;
        std::function<void()> raise;
        std::string message;
    } const cases[] = {
        {"a standard exception", [] { throw std::runtime_error("disk\nunplugged"); }, "qxprint: disk unplugged\n"},
        {"out of memory", [] { throw std::bad_alloc(); }, "qxprint: out of memory\n"},
        {"anything else", [] { throw 42; }, "qxprint: unexpected failure\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Throwing buffer;
        buffer.raise = c.raise;
        std::ostream out(&buffer);
        out.exceptions(std::ios::badbit);  // the stream passes on what its buffer throws
        std::ostringstream err;
        EXPECT_EQ(qxprint::QxprintMain({jobFile.string(), "--driver", driver.string(), "--list"}, out, err), 1);
        const std::string text = err.str();
        ASSERT_GE(text.size(), c.message.size());
        EXPECT_EQ(text.substr(text.size() - c.message.size()), c.message);
    }
}

// A job's devmode starts from the printer's settings, on a printer the job
// file makes as on one the machine has: the fields it names change, the
// label printer.devmode chose (a free paper of 100 x 150 mm: 1200 x 1801
// dots at 305 dpi) stays.
TEST_F(PrintTest, AJobsDevmodeChangesOnlyTheFieldsItNames) {
    const std::string label = Esc("A118011200");
    struct Case {
        const char* job;
        std::vector<std::string> fragments;
    } const cases[] = {
        {"{}", {label, Esc("CS4"), Esc("Q1")}},
        {R"({"devmode": {"Copies": 3}})", {label, Esc("Q3")}},
        // Row 6 of the speed table of a 305 dpi head: 8 inches a second.
        {R"({"devmode": {"PrintSpeed": 6}})", {label, Esc("CS8"), Esc("Q1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        auto jobFile = Write("job.json", std::string(R"({"printer": {"devmode": {"PaperID": 257, "FreePaper": {"Unit": 0,
            "LabelWidth": 1000, "LabelHeight": 1500, "GapSize": 30, "PrintableLeft": 0, "PrintableTop": 0,
            "PrintableWidth": 1000, "PrintableHeight": 1500}}}, "job": )") + c.job + R"(, "pages": [[)" + kFill + "]]}");
        qxprint::RunOptions options;
        options.driverFile = driver;
        qxprint::RunResult result = qxprint::RunJob(qxprint::ReadJobFile(jobFile), options);
        ASSERT_TRUE(result.printed) << result.error;
        const std::string stream(result.bytes.begin(), result.bytes.end());
        for (const std::string& fragment : c.fragments) EXPECT_NE(stream.find(fragment), std::string::npos) << fragment;
    }
}

// A paper prints at its size in its own unit. The default label, 63 x 58
// mm printable 60 x 55 mm from 1.5 mm in with gaps of 3 mm, gives one
// stream in 0.1 mm, in 0.001 inch (each size (v * 1000 + 127) / 254) and in
// dots (v * 305 / 254): a label of 756 x 696 dots. The least label, 25.0 x
// 15.0 mm, is 300 x 180 dots; the largest, 104.0 x 200.0 mm, 1248 x 2401
// dots, which the label command cuts to the printer's 2400.
TEST_F(PrintTest, APaperPrintsAtItsSizeInEveryUnit) {
    auto paper = [](int unit, std::vector<int> sizes) {
        const char* names[] = {"LabelWidth", "LabelHeight", "GapSize", "PrintableLeft", "PrintableTop",
                               "PrintableWidth", "PrintableHeight"};
        std::string record = R"({"Unit": )" + std::to_string(unit);
        for (size_t i = 0; i < sizes.size(); ++i) record += ", \"" + std::string(names[i]) + "\": " + std::to_string(sizes[i]);
        return record + "}";
    };
    struct Case {
        std::string command;
        std::vector<std::string> papers;
        bool sameStream;
    } const cases[] = {
        {Esc("A106960756"),
         {paper(0, {630, 580, 30, 15, 15, 600, 550}), paper(1, {2480, 2283, 118, 59, 59, 2362, 2165}),
          paper(2, {756, 696, 36, 18, 18, 720, 660})},
         true},
        {Esc("A101800300"), {paper(0, {250, 150, 30, 0, 0, 250, 150}), paper(2, {300, 180, 36, 0, 0, 300, 180})}, true},
        {Esc("A124001248"),
         {paper(0, {1040, 2000, 30, 0, 0, 1040, 2000}), paper(2, {1248, 2400, 36, 0, 0, 1248, 2400})},
         false},
    };
    for (const Case& c : cases) {
        std::string first;
        for (const std::string& free : c.papers) {
            SCOPED_TRACE(free);
            auto jobFile = Write("job.json", R"({"printer": {"devmode": {"PaperID": 257, "FreePaper": )" + free +
                                                 R"(}}, "pages": [[)" + kFill + "]]}");
            Run r = Qxprint({jobFile.string(), "--driver", driver.string()});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find(c.command), std::string::npos);
            if (first.empty()) first = r.out;
            if (c.sameStream) EXPECT_EQ(r.out, first);
        }
    }
}

// A machine folder that cannot be one, or whose lock cannot be taken:
// status 1 with the path named, and nothing printed.
TEST_F(PrintTest, RootThatCannotHoldAMachineIsNamed) {
    auto jobFile = Write("job.json", R"({"printer": {"add": true}, "pages": []})");
    auto file = Write("file", "x");
    std::filesystem::create_directories(dir / "locked");
    ASSERT_EQ(::mkfifo((dir / "locked" / "machine.lock").c_str(), 0600), 0);
    for (const auto& [root, named] : {std::pair{file, file}, std::pair{file / "sub", file / "sub"},
                                      std::pair{dir / "locked", dir / "locked" / "machine.lock"}}) {
        Run r = Qxprint({jobFile.string(), "--root", root.string(), "--driver", driver.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(named.string()), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("new machine"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(Read(file), "x");
    }
    const std::filesystem::directory_iterator locked(dir / "locked");
    EXPECT_EQ(std::distance(begin(locked), end(locked)), 1);
}

// A --root folder that holds no machine (a misspelt name, a folder of the
// user's files, an empty one) gets one only for a job that adds its printer:
// without "add": true the job is refused with one line naming the folder and
// the two mends, status 1, nothing printed and nothing made there. With it,
// the machine and the printer are made, with a note for a folder that did
// not exist or held other files; the printer then prints as any.
TEST_F(PrintTest, ARootWithoutAMachineGetsOneOnlyForAJobThatAddsItsPrinter) {
    const std::string pages = R"("pages": [[)" + kFill + "]]}";
    auto plain = Write("plain.json", "{" + pages);
    auto adds = Write("adds.json", R"({"printer": {"add": true}, )" + pages);
    std::filesystem::create_directories(dir / "labels");
    Write("labels/label.json", "{}");
    std::filesystem::create_directories(dir / "empty");
    const struct {
        const char* folder;
        const char* holds;  // as the refusal says it
        std::vector<std::string> entries;  // what the folder holds before
        std::string note;
    } cases[] = {
        {"machnie", "no such folder", {}, "does not exist; a new machine is made there"},
        {"labels", "a folder of other files", {"label.json"}, "holds files but no machine yet; a new machine is made there"},
        {"empty", "an empty folder", {}, ""},
    };
    auto entries = [](const std::filesystem::path& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename());
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::filesystem::path root = dir / c.folder;
        Run r = Qxprint({plain.string(), "--root", root.string(), "--driver", driver.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "qxprint: " + plain.string() + ": " + root.string() + " holds no machine (" + c.holds +
                             R"(); "add": true in printer makes one there with the printer, or qxmachine --root )" +
                             root.string() + " setup M.json makes one\n");
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(std::filesystem::exists(root), std::string(c.folder) != "machnie");
        EXPECT_EQ(entries(root), c.entries);

        r = Qxprint({adds.string(), "--root", root.string(), "--driver", driver.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.note.empty() ? "" : "qxprint: note: " + root.string() + " " + c.note + "\n");
        EXPECT_EQ(r.out.rfind("\x1BNP", 0), 0u);
        // The machine made holds the printer: a job naming it prints, unasked.
        r = Qxprint({plain.string(), "--root", root.string(), "--driver", driver.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("\x1BNP", 0), 0u);
    }
}

// No run writes over what it reads or over its machine: -o naming the job
// file, the job's image (by another name too), a driver module or a file of
// the --root machine (inside its folder, through a link, by a hard link) is
// refused before anything is made,
// with one line and status 1, and what it names keeps its bytes.
TEST_F(PrintTest, AnOutputOverWhatTheRunReadsOrItsMachineIsRefused) {
    const std::filesystem::path root = dir / "m";
    Write("mark.pbm", "P4\n8 1\n\xAA");
    const auto job = Write("job.json", R"({"printer": {"name": "Shelf", "add": true},
        "pages": [[{"op": "image", "file": "mark.pbm", "rect": [0, 0, 8, 1]}]]})");
    Run made = Qxprint({job.string(), "--root", root.string(), "--driver", driver.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_TRUE(std::filesystem::is_regular_file(root / "registry.json"));
    ASSERT_EQ(::link((dir / "mark.pbm").c_str(), (dir / "also.pbm").c_str()), 0);
    std::filesystem::create_directory_symlink(root, dir / "alias");
    ASSERT_EQ(::link((root / "registry.json").c_str(), (dir / "registry-link").c_str()), 0);
    std::filesystem::create_symlink(root / "later.kvml", dir / "into-machine");  // to no file yet
    Write("QXDRV.so", "rendering module");
    Write("QXDRV1.so", "interface module");
    const std::string copy = (dir / "QXDRV.so").string(), machine = std::filesystem::canonical(root).string();
    const std::string inside = "-o lies inside the machine folder " + machine + ", whose own files it could overwrite";
    const struct {
        std::vector<std::string> args;
        std::string line;
        const char* kept;  // the file named, which keeps its bytes; null: none, and none is made
    } cases[] = {
        {{"-o", job.string()}, "-o names the job file, which would be overwritten", "job.json"},
        {{"-o", (dir / "mark.pbm").string()}, "-o names the job's image " + (dir / "mark.pbm").string() + ", which would be overwritten", "mark.pbm"},
        {{"-o", (dir / "also.pbm").string()}, "-o names the job's image " + (dir / "mark.pbm").string() + ", which would be overwritten", "also.pbm"},
        {{"--driver", copy, "-o", copy}, "-o names the driver module " + copy + ", which would be overwritten", "QXDRV.so"},
        {{"--driver", copy, "-o", (dir / "QXDRV1.so").string()},
         "-o names the driver module " + (dir / "QXDRV1.so").string() + ", which would be overwritten", "QXDRV1.so"},
        {{"--root", root.string(), "-o", (root / "registry.json").string()}, inside, "m/registry.json"},
        {{"--root", root.string(), "-o", (dir / "alias" / "new.kvml").string()}, inside, nullptr},
        {{"--root", (dir / "alias").string(), "-o", (root / "new.kvml").string()}, inside, nullptr},
        {{"--root", root.string(), "-o", (dir / "registry-link").string()},
         "-o names the machine's file registry.json, which would be overwritten", "m/registry.json"},
        {{"--root", root.string(), "-o", (dir / "into-machine").string()}, inside, nullptr},
    };
    const std::string registry = Read(root / "registry.json");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string kept = c.kept ? Read(dir / c.kept) : "";
        std::vector<std::string> args{job.string(), "--driver", driver.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Run r = Qxprint(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "qxprint: " + c.line + "\n");
        EXPECT_TRUE(r.out.empty());
        if (c.kept) {
            EXPECT_EQ(Read(dir / c.kept), kept);
        }
        EXPECT_TRUE(Read(root / "registry.json") == registry) << "the registry changed";
        EXPECT_FALSE(std::filesystem::exists(root / "new.kvml"));
        EXPECT_FALSE(std::filesystem::exists(root / "later.kvml"));
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "into-machine"));
    }
}

// A job that names its printer without "add": true means an installed one:
// run without --root it prints as ever, on a temporary machine with the
// driver's defaults, and one note says so. A job that adds its printer, or
// names none, or runs on its machine, prints the same without a word.
TEST_F(PrintTest, ANamedPrinterOnATemporaryMachineIsNoted) {
    const std::string pages = R"("pages": [[)" + kFill + "]]}";
    const auto adds = Write("adds.json", R"({"printer": {"name": "Label printer", "add": true}, )" + pages);
    const auto named = Write("named.json", R"({"printer": {"name": "Label printer"}, )" + pages);
    const auto unnamed = Write("unnamed.json", "{" + pages);
    const std::string root = (dir / "m").string();
    Run made = Qxprint({adds.string(), "--driver", driver.string(), "--root", root});
    ASSERT_EQ(made.status, 0) << made.err;
    const struct {
        std::vector<std::string> args;
        std::string note;
    } cases[] = {
        {{named.string()}, R"(qxprint: note: printed on a temporary machine, where "Label printer" has the driver's )"
                           "defaults; --root DIR names a machine where it is installed\n"},
        {{adds.string()}, ""},
        {{unnamed.string()}, ""},
        {{named.string(), "--root", root}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--driver", driver.string()});
        Run r = Qxprint(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.note);
        EXPECT_EQ(r.out, made.out);
    }
}

// A job refused for what it would print with changes nothing stored: the
// printer's default devmode and data its printer member names are saved only
// with a job that prints.
TEST_F(PrintTest, ARefusedJobKeepsNothingOfItsPrinterMembers) {
    auto root = dir / "machine";
    auto made = Write("made.json", R"({"printer": {"name": "Shelf", "add": true}, "pages": []})");
    ASSERT_EQ(Qxprint({made.string(), "--root", root.string(), "--driver", driver.string(), "-o",
                       (dir / "made.kvml").string()})
                  .status,
              0);
    const std::string registry = Read(root / "registry.json");
    auto refused = Write("refused.json", R"({
        "printer": {"name": "Shelf", "devmode": {"PrintSpeed": 4}, "data": {"Extra Value": "01"}},
        "job": {"devmode": {"PrintSpeed": 99}},
        "pages": [[{"op": "fill", "rect": [0, 0, 8, 8]}]]})");
    Run r = Qxprint({refused.string(), "--root", root.string(), "-o", (dir / "out.kvml").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("job.devmode.PrintSpeed: 99 is not one the driver offers"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.kvml"));
    EXPECT_TRUE(Read(root / "registry.json") == registry) << "the registry changed";
}

TEST_F(PrintTest, TheMachineAtRootKeepsThePrinterAndItsSettings) {
    auto root = dir / "machine";
    auto jobFile = Write("job.json", R"({
        "printer": {"name": "Shelf", "add": true, "devmode": {"HeadDensity": 203, "Orient": 2},
                    "data": {"Extra Value": "0102ff"}},
        "pages": []})");
    Run r = Qxprint({jobFile.string(), "--root", root.string(), "--driver", driver.string(), "-o",
                     (dir / "out.kvml").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // A document without pages writes nothing.
    EXPECT_EQ(Read(dir / "out.kvml"), "");

    qx::sim::SimSystem machine(root);
    machine.MakeCurrent();
    HANDLE h = nullptr;
    std::u16string name = u"Shelf";
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    auto value = [&](std::u16string valueName) {
        DWORD type = 0, needed = 0;
        GetPrinterDataW(h, valueName.data(), &type, nullptr, 0, &needed);
        std::vector<BYTE> bytes(needed);
        if (needed) GetPrinterDataW(h, valueName.data(), &type, bytes.data(), needed, &needed);
        return bytes;
    };
    std::vector<BYTE> privateBlock = value(u"Private DevMode");
    ASSERT_EQ(privateBlock.size(), 6668u);
    EXPECT_EQ(privateBlock[3162] | privateBlock[3163] << 8, 203);  // HeadDensity
    EXPECT_EQ(value(u"Extra Value"), (std::vector<BYTE>{0x01, 0x02, 0xFF}));

    // The default devmode: Orient 2 at 386, and the public orientation
    // refilled from it at 76; the signature at 504.
    std::vector<BYTE> info(4096);
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterW(h, 2, info.data(), DWORD(info.size()), &needed));
    PRINTER_INFO_2W p2;
    std::memcpy(&p2, info.data(), sizeof p2);
    ASSERT_NE(p2.pDevMode, nullptr);
    const BYTE* dm = reinterpret_cast<const BYTE*>(p2.pDevMode);
    EXPECT_EQ(dm[386], 2);
    EXPECT_EQ(dm[76], 2);
    EXPECT_EQ(dm[504] | dm[505] << 8 | dm[506] << 16 | uint32_t(dm[507]) << 24, 0x28116119u);
    ClosePrinter(h);
}

}  // namespace

namespace {

// A job that fails while printing ends with status 2 and a message naming
// the job file and the operation; the -o target keeps what it held (or is
// not made), and no partial file is left.
TEST_F(PrintTest, AFailedPrintLeavesNoOutputFile) {
    struct Case {
        const char* name;
        std::string op;
        std::vector<std::string> fragments;
    };
    const Case cases[] = {
        {"a face the printer does not have",
         R"({"op": "text", "face": "No Such Face 9", "height": 17, "origin": [10, 40], "text": "A"})",
         {"pages[0][1] (text): no font face \"No Such Face 9\"", "the printer's faces: ", "\"ZEPA X21\""}},
        // The printer-control font sends the file its text names.
        {"a missing file of a file-name font",
         R"js({"op": "text", "face": "ZEPA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ﾌｧｲﾙ)", "height": 33, "origin": [10, 40],
               "text": "C:\\data\\none.prn"})js",
         {"pages[0][1] (text): the file \"C:\\data\\none.prn\"", "cannot be read on the machine (error 3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto jobFile = Write("job.json", R"({"pages": [[)" + kFill + ", " + c.op + "]]}");
        for (bool existed : {false, true}) {
            auto target = dir / "out.kvml";
            std::filesystem::remove(target);
            if (existed) Write("out.kvml", "previous stream");
            Run r = Qxprint({jobFile.string(), "--driver", driver.string(), "-o", target.string()});
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err.rfind("qxprint: " + jobFile.string() + ": ", 0), 0u) << r.err;
            for (const std::string& f : c.fragments) EXPECT_NE(r.err.find(f), std::string::npos) << r.err;
            EXPECT_EQ(std::filesystem::exists(target), existed);
            if (existed) {
                EXPECT_EQ(Read(target), "previous stream");
            }
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                EXPECT_NE(entry.path().filename().string().rfind(".qx", 0), 0u) << entry.path();
        }
    }
    // The same file once it is there prints: its bytes are the command.
    auto root = dir / "m";
    std::filesystem::create_directories(root / "C" / "data");
    std::ofstream(root / "C" / "data" / "none.prn") << "\x1bQ1";
    auto jobFile = Write("job.json", R"({"printer": {"add": true}, "pages": [[)" + std::string(cases[1].op) + "]]}");
    Run r = Qxprint({jobFile.string(), "--driver", driver.string(), "--root", root.string()});
    EXPECT_EQ(r.status, 0) << r.err;
}

// The help text goes to standard output; the binary stream never goes to a
// terminal.
TEST_F(PrintTest, HelpAndTheTerminal) {
    Run help = Qxprint({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* option : {"-o OUT", "--root DIR", "--list", "--driver F", "--help", "exit status"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    auto jobFile = Write("job.json", R"({"pages": [[)" + kFill + "]]}");
    std::ostringstream out, err;
    EXPECT_EQ(qxprint::QxprintMain({jobFile.string(), "--driver", driver.string(), "--list"}, out, err, true), 0)
        << err.str();
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("WritePrinter #1"), std::string::npos);
    std::ostringstream out2, err2;
    EXPECT_EQ(qxprint::QxprintMain({jobFile.string(), "--driver", driver.string()}, out2, err2, true), 1);
    EXPECT_EQ(out2.str(), "");
    EXPECT_NE(err2.str().find("standard output is a terminal"), std::string::npos) << err2.str();
}

}  // namespace

namespace {

// Standard output and a -o target that is no regular file (here a FIFO,
// which is written into and stays what it was) get the stream only once the
// job printed whole: a job that fails while printing sends nothing there.
TEST_F(PrintTest, StandardOutputAndAFifoGetOnlyAWholeJob) {
    const std::string whole = Packet('0', kJobHeader) +
                              Packet('3', Esc("A") + Esc("WKTest") + Esc("KC1") + Esc("%0")) + Packet('0', kRaster) +
                              Packet('0', Esc("Q1") + Esc("~0000") + Esc("Z"));
    const auto fifo = dir / "printer.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string ops;
        int status;
        std::string stream;
    } cases[] = {
        {"a job that prints", kFill, 0, whole},
        {"a font the printer lacks", kFill + R"(, {"op": "text", "face": "No Such Face 9", "height": 17,
                                                   "origin": [10, 40], "text": "A"})",
         2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto jobFile = Write("job.json", R"({"pages": [[)" + c.ops + "]]}");
        Run out = Qxprint({jobFile.string(), "--driver", driver.string()});
        EXPECT_EQ(out.status, c.status) << out.err;
        EXPECT_EQ(out.out, c.stream);

        std::string received;
        std::thread reader([&] { received = Read(fifo); });
        Run r = Qxprint({jobFile.string(), "--driver", driver.string(), "-o", fifo.string()});
        if (r.status != 0) {
            // A run that never opened the FIFO: let the reader see its end.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        reader.join();
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(received, c.stream);
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string().rfind(".qx", 0), 0u) << entry.path();
    }
}

}  // namespace
