// A replaced output (qxprint's -o, qxui's --report, a picture step) stays
// the user's file: its mode, owner, group and every name are kept, a file or
// folder the runner may not write is refused before the run as cp refuses
// it, a run ended by a kill or a signal at any write leaves the file old or
// new (a kill of a write in place: new bytes over the old), and its folder
// holding the outputs alone, and a write in place that finds no room leaves
// the file as it was. Runs as the programs from the build's bin folder; the
// permission cases run them as an unprivileged user.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/outputs/folder_fixture.h"

namespace {

namespace fs = std::filesystem;
using qxtest::kQxui;
using qxtest::Outcome;
using qxtest::Replaced;

const std::string kQxprint = std::string("'") + QXPRINT_FILE + "' job.json --driver '" + QXDRV_FILE + "'";

// The replaced outputs, each written to {T}: how a run names it in a
// refusal, and what its bytes begin with.
const struct Program {
    const char* name;
    std::string line;
    std::string refused;  // the refusal's start, before ": REASON"
    std::string start;
} kPrograms[] = {
    {"-o", kQxprint + " -o {T}", "qxprint: cannot write {T}", "\x1BNP"},
    {"--report", "QX_UI_SCRIPT=cancel.json " + kQxui + " --report {T}", "qxui: cannot write the report {T}", "{"},
    {"png", "QX_UI_SCRIPT=png.json " + kQxui + " --report report.json", "qxui: cannot write the picture {T}",
     "\x89PNG"},
};

class ReplacedOutputsTest : public qxtest::FolderTest {
protected:
    void SetUp() override {
        FolderTest::SetUp();
        // An unprivileged user writes its transcript and reports here.
        fs::permissions(dir, fs::perms::all);
    }

    // Runs the bash `script` in the folder, standard error to errors.txt.
    Outcome Run(const std::string& script) const { return RunScript(script + " 2> errors.txt\n"); }
    // The names in the folder, less `besides`.
    std::set<std::string> Names(const std::set<std::string>& besides) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            if (!besides.count(entry.path().filename().string())) names.insert(entry.path().filename().string());
        return names;
    }
};

// The unprivileged user the permission cases run as; none where the host
// has no such user or cannot switch to one.
struct User {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string prefix;  // before a command line: runs it as the user
};

std::optional<User> Unprivileged() {
    const passwd* user = ::getpwnam("nobody");
    const group* group = ::getgrnam("nogroup");
    const std::string prefix = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    if (::geteuid() != 0 || !user || !group || std::system((prefix + "true").c_str()) != 0) return std::nullopt;
    return User{user->pw_uid, group->gr_gid, prefix};
}

// Each replaced output over each kind of file: the status, the bytes, and
// the file's mode, owner, group and link count after the run.
TEST_F(ReplacedOutputsTest, AReplacedFileStaysTheUsersFile) {
    const std::optional<User> user = Unprivileged();
    if (!user) GTEST_SKIP() << "the permission cases need root and setpriv to run the programs as nobody";
    const uid_t root = 0, nobody = user->uid;
    const gid_t wheel = 0, nogroup = user->gid;
    fs::create_directories(dir / "ro");  // root's, 0755: nobody cannot write into it
    fs::create_symlink("/proc/self/fd/3", dir / "fd3");
    const struct Case {
        const char* name;
        std::string target;
        bool unprivileged;  // run as nobody
        mode_t mode;        // the file's before and after; 0: no file
        uid_t owner;
        gid_t group;
        const char* secondName;  // another name of the file, or null
        const char* refusal;     // the reason it is refused, or null: written
        const char* via = nullptr;  // the user's link to it the run is given, or null
        const char* given = nullptr;  // else the name the run is given, or null: the target
        const char* redirect = "";    // shell words after the line
    } cases[] = {
        {"a 0600 file", "private.out", false, 0600, root, wheel, nullptr, nullptr},
        {"a file of another owner and group", "theirs.out", false, 0640, nobody, nogroup, nullptr, nullptr},
        {"a group's file written by a member", "team.out", true, 0664, root, nogroup, nullptr, nullptr},
        {"a 0444 file", "readonly.out", true, 0444, nobody, nogroup, nullptr, "Permission denied"},
        // fd3 leads to the run's descriptor 3: the folder itself.
        {"a 0444 file in a folder reached through a descriptor link", "readonly.out", true, 0444, nobody, nogroup,
         nullptr, "Permission denied", nullptr, "fd3/readonly.out", "3< ."},
        {"a file with two names", "twice.out", false, 0644, root, wheel, "twice.second", nullptr},
        {"a writable file in a folder the runner cannot write", "ro/mine.out", true, 0644, nobody, nogroup, nullptr,
         nullptr},
        {"the same through the user's link", "ro/mine.out", true, 0644, nobody, nogroup, nullptr, nullptr, "mine.link"},
        {"a new name in a folder the runner cannot write", "ro/new.out", true, 0, nobody, nogroup, nullptr,
         "Permission denied"},
    };
    for (const Program& program : kPrograms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program.name) + " over " + c.name);
            for (const char* old : {"t.jsonl", "report.json", "errors.txt"}) fs::remove(dir / old);
            fs::remove(dir / c.target);
            if (c.secondName) fs::remove(dir / c.secondName);
            const std::string given = c.via ? c.via : c.given ? c.given : c.target;
            if (c.via && !fs::is_symlink(dir / c.via)) fs::create_symlink(c.target, dir / c.via);
            if (c.mode) {
                Write(c.target, "old bytes");
                ASSERT_EQ(::chown((dir / c.target).c_str(), c.owner, c.group), 0);
                ASSERT_EQ(::chmod((dir / c.target).c_str(), c.mode), 0);
                if (c.secondName) fs::create_hard_link(dir / c.target, dir / c.secondName);
            }
            PngTo({given});
            const Outcome run = Run((c.unprivileged ? user->prefix : "") + "env QX_UI_TRANSCRIPT=t.jsonl " +
                                    Replaced(program.line, "{T}", given) + " " + c.redirect);
            if (c.refusal) {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.errors, Replaced(program.refused, "{T}", given) + ": " + c.refusal + "\n");
                EXPECT_EQ(Read(c.target), c.mode ? "old bytes" : "");
                EXPECT_EQ(Names({}).count("t.jsonl"), 0u) << "the transcript was made";
            } else {
                EXPECT_EQ(run.status, 0) << run.errors;
                EXPECT_EQ(Read(c.target).rfind(program.start, 0), 0u) << Read(c.target).substr(0, 40);
                if (c.secondName) EXPECT_EQ(Read(c.secondName), Read(c.target));
            }
            struct stat st {};
            if (!c.mode) {
                EXPECT_NE(::lstat((dir / c.target).c_str(), &st), 0);
                continue;
            }
            ASSERT_EQ(::lstat((dir / c.target).c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(st.st_uid, c.owner);
            EXPECT_EQ(st.st_gid, c.group);
            EXPECT_EQ(st.st_nlink, c.secondName ? 2u : 1u);
            if (c.via) EXPECT_EQ(fs::read_symlink(dir / c.via), c.target);
        }
    }
}

// A file another run is writing is neither written into nor replaced by a
// rename under it: the run is refused with one line, and the file keeps its
// bytes and its name. Held by a shell's lock on its second name (a file
// written in place), by one on its only name, and by a running simprinter
// whose log it is (files a rename would replace).
TEST_F(ReplacedOutputsTest, AFileAnotherRunIsWritingIsNeitherWrittenNorReplaced) {
    const struct {
        const char* name;
        std::string holder;  // bash that holds {T} and leaves its bytes in it
        const char* secondName;
        bool log = false;  // {T} is the holder's log: it holds the log's lines, else "old bytes"
    } holders[] = {
        {"a lock on its second name", "printf 'old bytes' > {T}; ln {T} second.out; exec 9>> second.out; flock -x 9",
         "second.out"},
        {"a lock on its only name", "printf 'old bytes' > {T}; exec 9>> {T}; flock -x 9", nullptr},
        {"a running simprinter's log",
         std::string("'") + SIMPRINTER_FILE + "' --log {T} --com com > simprinter.txt 2>&1 & p=$!\n"
             "for i in $(seq 3000); do [ -s {T} ] && [ -L com ] && break; sleep 0.01; done\n"
             "trap 'kill -TERM $p; wait $p' EXIT",
         nullptr, true},
    };
    for (const Program& program : kPrograms) {
        const std::string teller = program.refused.substr(0, program.refused.find(':'));
        for (const auto& holder : holders) {
            SCOPED_TRACE(std::string(program.name) + " over " + holder.name);
            for (const char* old : {"held.out", "second.out", "t.jsonl", "report.json"}) fs::remove(dir / old);
            PngTo({"held.out"});
            const Outcome run = Run(Replaced(holder.holder + "\n", "{T}", "held.out") + "QX_UI_TRANSCRIPT=t.jsonl " +
                                    Replaced(program.line, "{T}", "held.out"));
            const std::string held = Read("held.out");
            if (program.name == std::string("png")) {
                // A picture step fails as the script runs: the run meets
                // something unexpected and ends so.
                EXPECT_EQ(run.status, 3) << run.errors;
                EXPECT_NE(run.errors.find("the picture of control 0 could not be written to held.out"),
                          std::string::npos)
                    << run.errors;
            } else {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.errors, teller + ": " + program.name +
                                          " names held.out, which another run is writing\n");
            }
            if (holder.secondName) EXPECT_EQ(Read(holder.secondName), held);
            if (holder.log)
                EXPECT_NE(held.find("\"event\":\"open\""), std::string::npos) << held.substr(0, 200);
            else
                EXPECT_EQ(held, "old bytes");
        }
    }
}

// A run that opened the file at its name while another run renamed its own
// output over it writes the file that stands there once it holds the lock:
// held after its opening until the other run has replaced the file, the
// later run's bytes stand, never lost in the file the name no longer leads to.
TEST_F(ReplacedOutputsTest, ARunThatLosesALockRaceWritesTheFileThatStandsNow) {
    Write("later.json", R"({"pages": [[{"op": "fill", "rect": [0, 0, 16, 16], "color": "#000000"}]]})");
    const std::string later = Replaced(kQxprint, "job.json", "later.json");
    ASSERT_EQ(Run(later + " -o expected.kvml").status, 0);
    fs::create_directories(dir / "hold");
    Write("out.kvml", "old bytes");
    const Outcome run = Run("QX_HOLD_CREATION=output-lock:\"$PWD/hold\" " + later + " -o out.kvml 2> later.txt & p=$!\n"
                            "for i in $(seq 3000); do [ -e hold/held ] && break; sleep 0.01; done\n"
                            "[ -e hold/held ] || exit 9\n" + kQxprint + " -o out.kvml 2> first.txt || exit 8\n"
                            "touch hold/go; wait $p");
    EXPECT_EQ(run.status, 0) << Read("later.txt") << Read("first.txt");
    EXPECT_NE(Read("expected.kvml"), "");
    EXPECT_EQ(Read("out.kvml"), Read("expected.kvml"));
    EXPECT_EQ(Names({"hold", "later.txt", "first.txt"}),
              (std::set<std::string>{"add.json", "cancel.json", "errors.txt", "expected.kvml", "job.json",
                                     "later.json", "out.kvml", "run.sh", "shell.txt"}));
}

// Each output is decided once, as the user named it: picture steps into one
// file are one output (the last picture stands), forty of them over files
// that exist run under a low limit of open files, /proc/self/cwd/NAME is the
// file NAME, a name in a folder a descriptor's link leads to is a file
// there (never that descriptor's stream), and a name ending in "/" that is
// no folder is refused.
TEST_F(ReplacedOutputsTest, EachOutputIsDecidedOnceAsTheUserNamedIt) {
    fs::create_directories(dir / "d");
    fs::create_symlink("/proc/self/fd/3", dir / "fd3");
    std::vector<std::string> forty;
    for (int i = 1; i <= 40; ++i) {
        forty.push_back("p" + std::to_string(i) + ".png");
        Write(forty.back(), "old bytes");
    }
    const struct {
        const char* name;
        std::vector<std::string> steps;  // picture steps
        std::string line;
        std::vector<std::string> written;  // files each run writes whole, once
        std::string refusal;               // or the one line refusing the run
    } cases[] = {
        {"two pictures into one new file", {"shot.png", "./shot.png"},
         "QX_UI_SCRIPT=png.json QX_UI_TRANSCRIPT=t.jsonl " + kQxui + " --report report.json", {"shot.png"}, ""},
        {"forty pictures over existing files", forty,
         "ulimit -n 64; QX_UI_SCRIPT=png.json QX_UI_TRANSCRIPT=t.jsonl " + kQxui + " --report report.json", forty, ""},
        {"-o through /proc/self/cwd", {}, kQxprint + " -o /proc/self/cwd/out.kvml", {"out.kvml"}, ""},
        {"--report through /proc/self/cwd", {},
         "QX_UI_SCRIPT=cancel.json QX_UI_TRANSCRIPT=t.jsonl " + kQxui + " --report /proc/self/cwd/r.json", {"r.json"},
         ""},
        // fd3 leads to the run's descriptor 3, the folder d: a name in it is
        // a file there, replaced or emptied as d/NAME would be.
        {"-o into a folder reached through a descriptor link", {}, kQxprint + " -o fd3/out.kvml 3< d", {"d/out.kvml"},
         ""},
        {"--report into a folder reached through a descriptor link", {},
         "QX_UI_SCRIPT=cancel.json QX_UI_TRANSCRIPT=t.jsonl " + kQxui + " --report fd3/r.json 3< d", {"d/r.json"}, ""},
        {"a transcript into a folder reached through a descriptor link", {},
         "QX_UI_SCRIPT=cancel.json QX_UI_TRANSCRIPT=fd3/t.jsonl " + kQxui + " --report report.json 3< d",
         {"d/t.jsonl"}, ""},
        {"-o a new name ending in /", {}, kQxprint + " -o newname/", {},
         "qxprint: cannot write newname/: Is a directory"},
        {"--report a new name ending in /", {},
         "QX_UI_SCRIPT=cancel.json QX_UI_TRANSCRIPT=t.jsonl " + kQxui + " --report newname/", {},
         "qxui: cannot write the report newname/: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PngTo(c.steps);
        const std::set<std::string> before = Names({"errors.txt", "run.sh"});
        std::vector<std::string> first;
        // Run twice: the second run's files are whole, never added to.
        for (int round = 0; round < 2; ++round) {
            const Outcome run = Run(c.line);
            if (!c.refusal.empty()) {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.errors, c.refusal + "\n");
                EXPECT_EQ(Names({"errors.txt", "run.sh"}), before);
                break;
            }
            ASSERT_EQ(run.status, 0) << run.errors;
            for (size_t i = 0; i < c.written.size(); ++i) {
                const std::string got = Read(c.written[i]);
                EXPECT_TRUE(got.rfind("\x89PNG", 0) == 0 || got.rfind("\x1BNP", 0) == 0 || got.rfind("{", 0) == 0)
                    << c.written[i];
                if (round == 0) first.push_back(got);
                else EXPECT_EQ(got, first[i]) << c.written[i];
            }
        }
        for (const std::string& name : {"out.kvml", "r.json", "shot.png"}) fs::remove(dir / name);
    }
}

// Whether `got` is the new `bytes` written over the start of `old`, as a
// kill during a write into the file itself leaves it: the file holds at
// least the old length, and the new bytes as far as they came.
bool NewOverOld(const std::string& got, const std::string& old, const std::string& bytes) {
    if (got.size() > old.size()) return got.size() <= bytes.size() && bytes.compare(0, got.size(), got) == 0;
    for (size_t n = 0; got.size() == old.size() && n <= old.size() && n <= bytes.size(); ++n)
        if (got == bytes.substr(0, n) + old.substr(n)) return true;
    return false;
}

// A run ended at its writes, by a kill and by SIGTERM: the output replaced
// by a rename holds its old bytes or its new ones, as does one written in
// place (a file with two names) ended by SIGTERM, which waits for the
// copy; a kill during that copy can leave the new bytes over the start of
// the old, never fewer bytes. SIGTERM leaves the folder holding the outputs
// alone; after a kill, the next run into it does. qxprint's -o runs on a
// file system with nameless files and on one without, where the run's copy
// has a name; the others on one without. The writes are sampled: every
// eighth, and every one between two samples that left the file differently.
TEST_F(ReplacedOutputsTest, AnEndedRunLeavesTheFileOldOrNewAndNothingBeside) {
    PngTo({"out.kvml"});
    const struct {
        const char* name;
        const char* hook;
        int status;  // of the ended run
    } endings[] = {{"a kill", "QX_KILL_AT_WRITE", 128 + SIGKILL}, {"SIGTERM", "QX_TERM_AT_WRITE", 128 + SIGTERM}};
    const std::set<std::string> outputs = {"job.json", "out.kvml", "second.kvml", "report.json", "errors.txt",
                                           "run.sh",   "shell.txt", "add.json",   "cancel.json", "png.json"};
    const std::string old = "old bytes";
    constexpr int kStride = 8;
    for (const Program& program : kPrograms) {
        const std::string line = Replaced(program.line, "{T}", "out.kvml");
        fs::remove(dir / "out.kvml");
        const Outcome whole = Run(line);
        ASSERT_EQ(whole.status, 0) << whole.errors;
        const std::string bytes = Read("out.kvml");
        ASSERT_EQ(bytes.rfind(program.start, 0), 0u);
        for (const auto& ending : endings)
            for (const bool inPlace : {false, true})
                for (const bool nameless : {true, false}) {
                    if (nameless && program.name != std::string("-o")) continue;
                    SCOPED_TRACE(std::string(program.name) + ", " + ending.name +
                                 (inPlace ? ", in place" : ", by a rename") + (nameless ? "" : ", without nameless files"));
                    const std::string setting = nameless ? "" : "QX_NO_NAMELESS_FILES=1 ";
                    const bool killed = ending.hook == std::string("QX_KILL_AT_WRITE");
                    // The run ended at `write`: what it left in the file, or
                    // none where it ended whole.
                    const auto endAt = [&](int write) -> std::optional<std::string> {
                        Write("out.kvml", old);
                        fs::remove(dir / "second.kvml");
                        if (inPlace) fs::create_hard_link(dir / "out.kvml", dir / "second.kvml");
                        const Outcome run = Run(setting + ending.hook + ("=" + std::to_string(write)) + " " + line);
                        const std::string got = Read("out.kvml");
                        if (run.status == 0) {
                            EXPECT_EQ(got, bytes);
                            return std::nullopt;
                        }
                        EXPECT_EQ(run.status, ending.status) << write << ": " << run.errors;
                        EXPECT_TRUE(got == old || got == bytes || (inPlace && killed && NewOverOld(got, old, bytes)))
                            << write << ": " << got.size() << " bytes: " << got.substr(0, 40);
                        if (inPlace) EXPECT_EQ(Read("second.kvml"), got);
                        if (killed) {
                            // The next run into the folder removes what the kill left.
                            const Outcome next = Run(setting + line);
                            EXPECT_EQ(next.status, 0) << next.errors;
                        }
                        EXPECT_EQ(Names(outputs), std::set<std::string>{}) << write;
                        return got;
                    };
                    std::optional<std::string> before;
                    for (int write = 0, sampled = -1;; write += kStride) {
                        ASSERT_LT(write, 4000) << "the run never ended whole";
                        const std::optional<std::string> got = endAt(write);
                        if (sampled >= 0 && got != before)
                            for (int between = sampled + 1; between < write; ++between) endAt(between);
                        if (!got) break;
                        sampled = write;
                        before = got;
                    }
                }
    }
}

// A copy a killed run left beside its output is removed by the next run
// writing into that folder, also one that only streams into a file there
// (a transcript, simprinter's log); the streamed file is written.
TEST_F(ReplacedOutputsTest, ARunThatOnlyStreamsIntoAFolderRemovesWhatAKilledRunLeftThere) {
    fs::create_directories(dir / "sw");
    const struct {
        const char* name;
        std::string line;
        const char* streamed;  // the file in sw it streams into
        const char* marker;    // what that holds once written
    } streamers[] = {
        {"a transcript", "QX_UI_SCRIPT=cancel.json QX_UI_TRANSCRIPT=sw/t.jsonl " + kQxui + " --report report.json",
         "sw/t.jsonl", "\"event\""},
        {"simprinter's log",
         std::string("'") + SIMPRINTER_FILE + "' --log sw/run.log --com com > ready.out & p=$!\n"
             "for i in $(seq 3000); do grep -q ready ready.out 2>/dev/null && break; sleep 0.01; done\n"
             "kill -TERM $p; wait $p",
         "sw/run.log", "\"event\":\"open\""},
    };
    for (const auto& streamer : streamers) {
        SCOPED_TRACE(streamer.name);
        Write(streamer.streamed, "old bytes");
        // A run without nameless files killed at each write in turn, until
        // one leaves its named copy in sw.
        const auto left = [&] {
            for (const auto& entry : fs::directory_iterator(dir / "sw"))
                if (entry.path().filename().string().rfind(".qxsim.tmp.", 0) == 0) return true;
            return false;
        };
        for (int write = 0; !left(); ++write) {
            ASSERT_LT(write, 1000) << "no kill left a copy";
            Run("QX_NO_NAMELESS_FILES=1 QX_KILL_AT_WRITE=" + std::to_string(write) + " " + kQxprint +
                " -o sw/out.kvml");
        }
        const Outcome run = Run(streamer.line);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_FALSE(left()) << "the killed run's copy stayed";
        EXPECT_NE(Read(streamer.streamed).find(streamer.marker), std::string::npos) << Read(streamer.streamed);
        fs::remove(dir / "sw" / "out.kvml");
    }
}

// A file with two names on a small full file system (a tmpfs mounted in
// the test's folder): the stream, larger than the room left, is refused
// with one line before a byte of it is written, and the file keeps its
// bytes under both names, the file system its free room.
TEST_F(ReplacedOutputsTest, AWriteInPlaceThatFindsNoRoomLeavesTheFileAsItWas) {
    const fs::path full = dir / "full";
    fs::create_directories(full);
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here: " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{full};
    std::string old(3000, '\0');
    for (size_t i = 0; i < old.size(); ++i) old[i] = char(i * 7 + i / 256);
    Write("full/a.kvml", old);
    fs::create_hard_link(full / "a.kvml", full / "b.kvml");
    {
        std::ofstream fill(full / "fill", std::ios::binary);
        const std::string block(4096, 'x');
        while (fill.write(block.data(), block.size()) && fill.flush()) {
        }
    }
    struct statvfs room {};
    ASSERT_EQ(::statvfs(full.c_str(), &room), 0);
    ASSERT_EQ(room.f_bavail, 0u) << "the file system did not fill";
    // A page filled whole: a stream of some twenty kilobytes.
    Write("big.json", R"({"pages": [[{"op": "fill", "rect": [0, 0, 400, 400], "color": "#000000"}]]})");
    const Outcome run = Run(Replaced(kQxprint, "job.json", "big.json") + " -o full/a.kvml");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "qxprint: cannot write full/a.kvml: No space left on device\n");
    EXPECT_TRUE(Read("full/a.kvml") == old) << Read("full/a.kvml").size() << " bytes, not the old ones";
    EXPECT_TRUE(Read("full/b.kvml") == old) << Read("full/b.kvml").size() << " bytes, not the old ones";
    struct statvfs after {};
    ASSERT_EQ(::statvfs(full.c_str(), &after), 0);
    EXPECT_EQ(after.f_bfree, room.f_bfree) << "room reserved was kept";
}

// A run in another process-id space (a container sharing the folder),
// without nameless files, held before its copy is renamed over its -o: the
// next run's sweep of that folder keeps the copy, whose writer's process id
// is one no process has here, and the held run then ends with its stream in
// place.
TEST_F(ReplacedOutputsTest, ASweepKeepsTheCopyOfARunInAnotherProcessIdSpace) {
    if (std::system("unshare --pid --fork --mount-proc true 2> /dev/null") != 0)
        GTEST_SKIP() << "no process-id space can be made here (unshare --pid needs root's rights)";
    // The process id the other space gives its run: one no process has here.
    std::ifstream limit("/proc/sys/kernel/pid_max");
    pid_t pidMax = 0;
    limit >> pidMax;
    pid_t absent = 0;
    for (pid_t pid = pidMax - 1; pid > 1000 && !absent; --pid)
        if (::kill(pid, 0) != 0 && errno == ESRCH) absent = pid;
    ASSERT_NE(absent, 0);
    Write("out.kvml", "old bytes");
    fs::create_directories(dir / "hold");
    const std::string other = "echo " + std::to_string(absent - 1) +
                              " > /proc/sys/kernel/ns_last_pid || { echo none > a.status; exit; }\n"
                              "QX_NO_NAMELESS_FILES=1 QX_HOLD_CREATION=rename-out.kvml:hold " +
                              kQxprint + " -o out.kvml 2> a.txt; echo $? > a.status";
    const Outcome run = Run("unshare --pid --fork --mount-proc sh -c '" + Replaced(other, "'", "'\\''") + "' &\n"
                            "for i in $(seq 3000); do [ -e hold/held ] || [ -e a.status ] && break; sleep 0.01; done\n"
                            "QX_NO_NAMELESS_FILES=1 " + kQxprint + " -o b.kvml; echo $? > b.status\n"
                            "ls -A > during.txt; touch hold/go; wait\n"
                            "cat a.txt");
    if (Read("a.status") == "none\n") GTEST_SKIP() << "the other space's process ids cannot be set here";
    EXPECT_EQ(Read("a.status"), "0\n") << run.errors;
    EXPECT_EQ(Read("b.status"), "0\n") << run.errors;
    const std::string copy = ".qxsim.tmp." + std::to_string(absent) + ".";
    EXPECT_NE(Read("during.txt").find(copy), std::string::npos) << Read("during.txt");
    EXPECT_EQ(Read("out.kvml").rfind("\x1BNP", 0), 0u);
    EXPECT_EQ(Names({}).count("out.kvml"), 1u);
    for (const std::string& name : Names({}))
        EXPECT_NE(name.rfind(".qxsim.tmp.", 0), 0u) << name << " stayed";
}

// A folder's default access list, which every new file in it inherits,
// never reaches a replaced file: a 0660 file without an access list of its
// own stays one, unreadable by another user the list would admit. A new
// name takes what the list gives, whatever the umask, as a file the shell
// makes there (open with O_CREAT and 0666) does.
TEST_F(ReplacedOutputsTest, AReplacedFileKeepsItsAccessInAFolderWithADefaultAccessList) {
    fs::create_directories(dir / "team");
    // The default list: the owner, the user nobody (65534) and the mask
    // read and write, the group read, others nothing. Each entry: tag,
    // permissions, id (little-endian), after the version, 2.
    const auto entry = [](uint16_t tag, uint16_t perm, uint32_t id) {
        std::string bytes;
        for (int i = 0; i < 2; ++i) bytes += char((tag >> (8 * i)) & 0xFF);
        for (int i = 0; i < 2; ++i) bytes += char((perm >> (8 * i)) & 0xFF);
        for (int i = 0; i < 4; ++i) bytes += char((id >> (8 * i)) & 0xFF);
        return bytes;
    };
    constexpr uint32_t kNoId = 0xFFFFFFFF;
    const std::string list = std::string("\x02\0\0\0", 4) + entry(0x01, 6, kNoId) + entry(0x02, 6, 65534) +
                             entry(0x04, 4, kNoId) + entry(0x10, 6, kNoId) + entry(0x20, 0, kNoId);
    if (::setxattr((dir / "team").c_str(), "system.posix_acl_default", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "the file system of the test's folder takes no access lists: " << std::strerror(errno);
    const std::optional<User> user = Unprivileged();
    const auto acl = [&](const std::string& name) {
        std::string bytes(256, '\0');
        const ssize_t size = ::getxattr((dir / name).c_str(), "system.posix_acl_access", bytes.data(), bytes.size());
        return size < 0 ? std::string() : bytes.substr(0, size_t(size));
    };
    const struct {
        const char* name;
        const char* umask;  // the run's; null: over an existing 0660 file
    } cases[] = {{"an existing file", nullptr}, {"a new name, umask 022", "022"}, {"a new name, umask 077", "077"}};
    const std::string target = "team/f.out";
    for (const Program& program : kPrograms) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(program.name) + " over " + c.name);
            fs::remove(dir / target);
            fs::remove(dir / "team" / "shell.out");
            if (!c.umask) {
                Write(target, "old bytes");  // inherits the list: taken off
                ASSERT_EQ(::removexattr((dir / target).c_str(), "system.posix_acl_access"), 0) << std::strerror(errno);
                ASSERT_EQ(::chmod((dir / target).c_str(), 0660), 0);
            }
            PngTo({target});
            // The shell makes team/shell.out under the same umask.
            const std::string shell = c.umask ? std::string("umask ") + c.umask + "; : > team/shell.out; " : "";
            const Outcome run = Run(shell + "QX_UI_TRANSCRIPT=t.jsonl " + Replaced(program.line, "{T}", target));
            ASSERT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(Read(target).rfind(program.start, 0), 0u) << Read(target).substr(0, 40);
            struct stat st {}, made {};
            ASSERT_EQ(::stat((dir / target).c_str(), &st), 0);
            if (c.umask) {
                ASSERT_EQ(::stat((dir / "team" / "shell.out").c_str(), &made), 0);
                EXPECT_EQ(st.st_mode & 07777, made.st_mode & 07777);
                EXPECT_NE(acl("team/shell.out"), "");
                EXPECT_EQ(acl(target), acl("team/shell.out"));
                continue;
            }
            EXPECT_EQ(st.st_mode & 07777, 0660u);
            EXPECT_EQ(acl(target), "") << "an access list came";
            if (user) {
                const std::string read = user->prefix + "cat '" + (dir / target).string() + "' > '" +
                                         (dir / "read.out").string() + "' 2>&1";
                EXPECT_NE(std::system(read.c_str()), 0) << "another user reads it";
            }
        }
    }
}

}  // namespace
