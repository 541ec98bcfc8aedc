// qxprint without --root prints on a temporary machine of its own, a
// "qxsim-" folder in TMPDIR locked for the run's life and marked with its
// device and inode once locked. A run killed mid-way leaves its folder; the
// next run there removes it, and never a folder that a run holds (its own
// temporary machine, or a --root run on it), another user's, a copy, a kept
// machine or a folder of an earlier version only named like one, or what a
// link points to.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "tests/installer/driver/denvik_program.h"

namespace {

namespace fs = std::filesystem;

class TemporaryMachineTest : public DenvikProgramTest {
protected:
    void SetUp() override {
        DenvikProgramTest::SetUp();
        temporaries_ = dir_ / "tmp";
        fs::create_directories(temporaries_);
        std::ofstream(dir_ / "job.json") << R"({"pages": [[{"op": "fill", "rect": [8, 16, 24, 20]}]]})";
        std::ofstream(dir_ / "add.json")
            << R"({"printer": {"name": "Label", "add": true}, "pages": [[{"op": "fill", "rect": [8, 16, 24, 20]}]]})";
    }
    // qxprint with `environment` ("NAME=value ..."): job.json on a temporary
    // machine, or add.json on the machine `root` in TMPDIR (`temporaries`,
    // else the test's).
    std::string Qxprint(const std::string& environment, const std::string& out, const std::string& root = "",
                        const fs::path& temporaries = {}) const {
        return environment + " TMPDIR=" + (temporaries.empty() ? temporaries_ : temporaries).string() + " " +
               QX_BIN_DIR + "/qxprint " +
               (dir_ / (root.empty() ? "job.json" : "add.json")).string() +
               (root.empty() ? "" : " --root " + (temporaries_ / root).string()) + " --driver " + QX_DRIVER_FILE +
               " -o " + (dir_ / out).string() + " 2>> " + (dir_ / "err.txt").string();
    }
    // A run killed at its first write, once its machine is made (the shell
    // says how it ended), in a TMPDIR of its own so that it sweeps none of
    // the others; the name of the machine it left, moved into the test's.
    std::string Killed() {
        const fs::path alone = dir_ / "alone";
        fs::create_directories(alone);
        EXPECT_EQ(Run(Qxprint("QX_KILL_AT_WRITE=0", "killed.kvml", "", alone) + "; status=$?; exit $status"),
                  128 + SIGKILL);
        std::string name;
        for (const auto& entry : fs::directory_iterator(alone)) {
            EXPECT_TRUE(name.empty()) << entry.path();
            name = entry.path().filename().string();
            fs::rename(entry.path(), temporaries_ / name);
        }
        EXPECT_EQ(name.rfind("qxsim-", 0), 0u) << name;
        return name;
    }
    // A run of `command` held before it looks at the job's printer, its
    // machine open, until `hold`/go exists.
    std::future<int> Held(const std::string& command, const fs::path& hold) {
        fs::create_directories(hold);
        std::future<int> held = std::async(std::launch::async, [this, command] { return Run(command); });
        while (!fs::exists(hold / "held") && held.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        }
        EXPECT_TRUE(fs::exists(hold / "held")) << "the run ended before it was held";
        return held;
    }
    static std::string ReadText(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every file and folder below `folder`, with a file's bytes.
    static std::map<std::string, std::string> Files(const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            files[fs::relative(entry.path(), folder).string()] =
                entry.is_regular_file() ? ReadText(entry.path()) : std::string("(folder)");
        return files;
    }
    // The temporary machines' folders in TMPDIR.
    std::set<std::string> Machines() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(temporaries_))
            if (entry.path().filename().string().rfind("qxsim-", 0) == 0) names.insert(entry.path().filename().string());
        return names;
    }

    fs::path temporaries_;
};

TEST_F(TemporaryMachineTest, TheNextRunRemovesTheMachinesOfKilledRunsAndNothingElse) {
    const std::string killed = Killed(), othersKilled = Killed(), reused = Killed();
    ASSERT_FALSE(killed.empty() || othersKilled.empty() || reused.empty());
    EXPECT_TRUE(fs::exists(temporaries_ / killed / "machine.lock"));

    // Folders the next run must leave: another user's killed machine, a copy
    // of a killed one, a link to a folder outside, a folder of an earlier
    // version, a name that is no machine's, and a kept machine named like
    // one. A --root run holds the third killed machine.
    ASSERT_EQ(::chown((temporaries_ / othersKilled).c_str(), ::geteuid() + 1, ::getegid()), 0);
    fs::copy(temporaries_ / killed, temporaries_ / "qxsim-5", fs::copy_options::recursive);
    const fs::path outside = dir_ / "outside";
    fs::create_directories(outside / "keep");
    fs::create_directory_symlink(outside, temporaries_ / "qxsim-2");
    fs::create_directories(temporaries_ / "qxsim-3");
    fs::create_directories(temporaries_ / "qxsim-old");
    ASSERT_EQ(Run(Qxprint("", "kept.kvml", "qxsim-2024")), 0);
    std::set<std::string> others = {othersKilled, "qxsim-5", "qxsim-2", "qxsim-3", "qxsim-old", "qxsim-2024"};
    std::future<int> onRoot = Held(Qxprint("QX_HOLD_CREATION=job-printer:" + (dir_ / "hold1").string(), "root.kvml", reused),
                                   dir_ / "hold1");

    // A run on a temporary machine, held with its folder made and locked.
    std::future<int> live = Held(Qxprint("QX_HOLD_CREATION=job-printer:" + (dir_ / "hold2").string(), "live.kvml"),
                                 dir_ / "hold2");
    std::set<std::string> ofLive = Machines();
    ofLive.erase(killed);
    ofLive.erase(reused);
    for (const std::string& name : others) ofLive.erase(name);
    ASSERT_EQ(ofLive.size(), 1u);

    // The next run removes the killed run's machine and its own.
    ASSERT_EQ(Run(Qxprint("", "next.kvml")), 0);
    std::set<std::string> expected = others;
    expected.insert(reused);
    expected.insert(*ofLive.begin());
    EXPECT_EQ(Machines(), expected);
    EXPECT_TRUE(fs::exists(outside / "keep"));

    // The --root run made the killed machine it used a kept one: it stays
    // once that run has ended too.
    std::ofstream(dir_ / "hold1" / "go").close();
    std::ofstream(dir_ / "hold2" / "go").close();
    EXPECT_EQ(onRoot.get(), 0);
    EXPECT_EQ(live.get(), 0);
    ASSERT_EQ(Run(Qxprint("", "last.kvml")), 0);
    others.insert(reused);
    EXPECT_EQ(Machines(), others);
}

// A killed run's temporary machine that qxmachine sets up as a kept machine
// (--root naming its folder) loses its mark, and the next run without
// --root leaves it; the temporary machine of a run still going is refused
// to --root, its folder left as it was.
TEST_F(TemporaryMachineTest, AKeptMachineInAKilledRunsFolderStaysAndALiveOneIsRefused) {
    const std::string killed = Killed();
    ASSERT_FALSE(killed.empty());
    ASSERT_TRUE(fs::exists(temporaries_ / killed / "temporary-machine.mark"));
    const std::string setup = std::string(" setup ") + QX_SOURCE_DIR + "/examples/media/windows8.json";
    auto qxmachine = [&](const std::string& name, const std::string& words) {
        return Run(std::string(QX_BIN_DIR) + "/qxmachine --root " + (temporaries_ / name).string() + words + " > " +
                   (dir_ / "out.txt").string() + " 2> " + (dir_ / "said.txt").string());
    };
    ASSERT_EQ(qxmachine(killed, setup), 0) << ReadText(dir_ / "said.txt");
    EXPECT_FALSE(fs::exists(temporaries_ / killed / "temporary-machine.mark"));
    ASSERT_EQ(Run(Qxprint("", "next.kvml")), 0) << ReadText(dir_ / "err.txt");
    EXPECT_EQ(Machines(), std::set<std::string>{killed});
    EXPECT_EQ(qxmachine(killed, " dump"), 0) << ReadText(dir_ / "said.txt");

    // A run on a temporary machine, held with its folder made and marked.
    std::future<int> live = Held(Qxprint("QX_HOLD_CREATION=job-printer:" + (dir_ / "hold").string(), "live.kvml"),
                                 dir_ / "hold");
    std::set<std::string> ofLive = Machines();
    ofLive.erase(killed);
    ASSERT_EQ(ofLive.size(), 1u);
    const fs::path folder = temporaries_ / *ofLive.begin();
    const std::map<std::string, std::string> before = Files(folder);
    EXPECT_EQ(qxmachine(*ofLive.begin(), setup), 1);
    const std::string said = ReadText(dir_ / "said.txt");
    EXPECT_NE(said.find("qxmachine: " + folder.string() +
                        ": it is the temporary machine of a run still going, removed when that run ends\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(Files(folder), before);
    std::ofstream(dir_ / "hold" / "go").close();
    EXPECT_EQ(live.get(), 0);
    EXPECT_EQ(Machines(), std::set<std::string>{killed});
}

// qxmachine list and dump only look: on the temporary machine of a run
// still going, and on one a killed run left, they show it and leave every
// file of it, its mark included, so the next run without --root removes the
// killed one. A --root folder inside such a machine's folder is refused
// with one line and not made: it would go with that folder. On a kept
// machine holding the copy a killed setup left, and on a copy of that
// machine without its lock file, they leave every file as it was, the
// killed setup's copy too (the next setup removes it) and no lock file made.
TEST_F(TemporaryMachineTest, QxmachineLooksAtATemporaryMachineAndLeavesItsMark) {
    std::ofstream(dir_ / "setup.json") << R"({"printer": {"name": "Label", "add": true}})";
    std::ofstream(dir_ / "ok.json") << R"([{"sheet": true, "do": [{"ok": true}]}])";
    const std::string bin = QX_BIN_DIR;
    const std::string windows8 = std::string(QX_SOURCE_DIR) + "/examples/media/windows8.json";
    // Every file of the machine $m with its digest, into the file $1; a
    // temporary machine ($2 set) is also asked for a --root inside it.
    const std::string look =
        "sums() { (cd \"$m\" && find . -type f | sort | xargs sha256sum) > $1; }\n"
        "look() {\n"
        "  sums $1.before\n"
        "  " + bin + "/qxmachine --root \"$m\" list > $1.list 2> $1.err; echo $? > $1.status\n"
        "  " + bin + "/qxmachine --root \"$m\" dump > $1.dump 2>> $1.err; echo $? >> $1.status\n"
        "  if [ -n \"$2\" ]; then\n"
        "    " + bin + "/qxmachine --root \"$m/inner\" setup " + windows8 + " 2> $1.inner\n"
        "    echo $? >> $1.status; [ -e \"$m/inner\" ] && echo made >> $1.status\n"
        "  fi\n"
        "  sums $1.after\n"
        "}\n";
    // qxui on a temporary machine, held once its printer is made.
    const std::string script =
        look + "cd " + dir_.string() + "\n" +
        "TMPDIR=" + temporaries_.string() + " QX_HOLD_CREATION=printer-members:" + (dir_ / "hold").string() +
        " QX_UI_SCRIPT=ok.json QX_UI_TRANSCRIPT=t.jsonl " + bin + "/qxui preferences --driver " + bin +
        "/QXDRV1.so --setup setup.json > report.json 2> qxui.err & p=$!\n"
        "for i in $(seq 6000); do [ -e hold/held ] && break; sleep 0.01; done\n"
        "m=$(ls -d " + temporaries_.string() + "/qxsim-*); echo \"$m\" > machine.txt\n"
        "look live temporary\n"
        "kill -KILL $p; wait $p\n"
        "look killed temporary\n"
        // A kept machine, then a setup of it killed at its first write.
        "m=$PWD/kept\n" +
        bin + "/qxmachine --root \"$m\" setup " + windows8 + " || exit 1\n"
        "QX_KILL_AT_WRITE=0 " + bin + "/qxmachine --root \"$m\" setup " + windows8 + " 2> /dev/null & w=$!\n"
        "wait $w; echo $w > writer.txt\n"
        "look kept\n"
        "cp -a kept copied && rm copied/machine.lock; m=$PWD/copied\n"
        "look copied\n" +
        bin + "/qxmachine --root kept setup " + windows8 + " || exit 1\n"
        "ls -A kept > kept.names\n";
    fs::create_directories(dir_ / "hold");
    std::ofstream(dir_ / "look.sh") << script;
    ASSERT_EQ(Run("bash " + (dir_ / "look.sh").string()), 0);
    std::string machine = ReadText(dir_ / "machine.txt");
    ASSERT_FALSE(machine.empty());
    machine.pop_back();
    ASSERT_TRUE(fs::exists(fs::path(machine) / "temporary-machine.mark")) << machine;
    // What each look at one machine left: its statuses, nothing said, what
    // it listed and dumped, and every file of the folder as it was.
    const auto expectLooked = [&](const std::string& at, const std::string& statuses, const std::string& listed,
                                  const std::string& dumped) {
        EXPECT_EQ(ReadText(at + ".status"), statuses) << ReadText(at + ".err");
        EXPECT_EQ(ReadText(at + ".err"), "");
        EXPECT_NE(ReadText(at + ".list").find(listed), std::string::npos) << ReadText(at + ".list");
        EXPECT_NE(ReadText(at + ".dump").find(dumped), std::string::npos);
        EXPECT_EQ(ReadText(at + ".after"), ReadText(at + ".before"));
    };
    for (const char* state : {"live", "killed"}) {
        SCOPED_TRACE(state);
        const std::string at = (dir_ / state).string();
        expectLooked(at, "0\n0\n1\n", "Label", "\"Label\"");
        EXPECT_EQ(ReadText(at + ".inner"), "qxmachine: " + machine + "/inner: lies inside the temporary machine " +
                                               machine + ", which is removed with everything in it; choose a folder "
                                               "outside it\n");
        EXPECT_NE(ReadText(at + ".before").find("temporary-machine.mark"), std::string::npos);
    }
    std::string writer = ReadText(dir_ / "writer.txt");
    ASSERT_FALSE(writer.empty());
    writer.pop_back();
    for (const char* state : {"kept", "copied"}) {
        SCOPED_TRACE(state);
        const std::string at = (dir_ / state).string();
        expectLooked(at, "0\n0\n", "OS 6.2", "\"os\"");
        EXPECT_NE(ReadText(at + ".before").find("  ./.qxsim.tmp." + writer + "."), std::string::npos)
            << ReadText(at + ".before");
        EXPECT_EQ(ReadText(at + ".before").find("machine.lock") == std::string::npos, std::string(state) == "copied");
    }
    EXPECT_EQ(ReadText(dir_ / "kept.names").find(".qxsim.tmp."), std::string::npos) << ReadText(dir_ / "kept.names");
    // The killed run's machine, its mark kept, goes with the next run.
    ASSERT_EQ(Run(Qxprint("", "next.kvml")), 0) << ReadText(dir_ / "err.txt");
    EXPECT_EQ(Machines(), std::set<std::string>{});
}

}  // namespace
