// qxprint without --root prints on a temporary machine of its own, a
// "qxsim-" folder in TMPDIR locked for the run's life. A run killed mid-way
// leaves its folder; the next run there removes it, and never the folder of
// a run that still lives, another user's, or what a link points to.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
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
    }
    // qxprint on a temporary machine with `environment` ("NAME=value ...").
    std::string Qxprint(const std::string& environment, const std::string& out) const {
        return environment + " TMPDIR=" + temporaries_.string() + " " + QX_BIN_DIR + "/qxprint " +
               (dir_ / "job.json").string() + " --driver " + QX_DRIVER_FILE + " -o " + (dir_ / out).string() +
               " 2>> " + (dir_ / "err.txt").string();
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

TEST_F(TemporaryMachineTest, TheNextRunRemovesTheMachinesOfKilledRunsAndNoLiveOnes) {
    // Killed at its first write, once the machine is made (the shell says
    // how it ended).
    EXPECT_EQ(Run(Qxprint("QX_KILL_AT_WRITE=0", "killed.kvml") + "; status=$?; exit $status"), 128 + SIGKILL);
    const std::set<std::string> killed = Machines();
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_TRUE(fs::exists(temporaries_ / *killed.begin() / "machine.lock"));

    // Names the next run must leave: another user's machine, a link to a
    // folder outside, a name that is no machine's.
    const fs::path outside = dir_ / "outside";
    fs::create_directories(outside / "keep");
    fs::create_directories(temporaries_ / "qxsim-1");
    ASSERT_EQ(::chown((temporaries_ / "qxsim-1").c_str(), ::geteuid() + 1, ::getegid()), 0);
    fs::create_directory_symlink(outside, temporaries_ / "qxsim-2");
    fs::create_directories(temporaries_ / "qxsim-old");
    const std::set<std::string> others = {"qxsim-1", "qxsim-2", "qxsim-old"};

    // A run held after its look at the machine, its folder made and locked.
    const fs::path hold = dir_ / "hold";
    fs::create_directories(hold);
    std::future<int> held = std::async(std::launch::async, [&] {
        return Run(Qxprint("QX_HOLD_CREATION=job-printer:" + hold.string(), "held.kvml"));
    });
    while (!fs::exists(hold / "held") && held.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    }
    ASSERT_TRUE(fs::exists(hold / "held")) << "the run ended before it was held";
    std::set<std::string> live = Machines();
    for (const std::string& name : killed) live.erase(name);
    for (const std::string& name : others) live.erase(name);
    ASSERT_EQ(live.size(), 1u);

    // The next run removes the killed run's machine and its own.
    ASSERT_EQ(Run(Qxprint("", "next.kvml")), 0);
    std::set<std::string> expected = others;
    expected.insert(*live.begin());
    EXPECT_EQ(Machines(), expected);
    EXPECT_TRUE(fs::exists(outside / "keep"));

    std::ofstream(hold / "go").close();
    EXPECT_EQ(held.get(), 0);
    EXPECT_EQ(Machines(), others);
}

}  // namespace
