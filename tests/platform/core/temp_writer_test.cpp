// The one rule of every sweep of leftovers: a name of its writer's form
// exactly (its prefix, then what names the writer), of the writer's kind and
// the user's own, and a writer that has ended; a writer that holds its entry
// locked proves it by the lock being free and the entry's mark naming it.
#include "platform/core/temp_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "tests/platform/core/host_child.h"

namespace {

using qx::core::LeftoverForm;
using qx::core::LeftoverLook;

TEST(LeftByEndedWriterTest, TakesOnlyTheFormsOwnNamesOfTheUserWhoseWriterHasEnded) {
    // A writer that runs, one that has ended and is not reaped, one gone.
    qxtest::HostChild running, ended, gone(true);
    ASSERT_GT(std::min({running.Pid(), ended.Pid(), gone.Pid()}), 0);
    ended.Kill();
    gone.Reap();
    const std::string g = gone.Id(), self = std::to_string(::getpid());

    const LeftoverForm machine{".qxsim.tmp."};
    const LeftoverForm copy{"label.ini.tmp.", LeftoverForm::kProcessAndNumber, true};
    const LeftoverForm held{"qxsim-", LeftoverForm::kLockHolder};
    const LeftoverLook file{true, true}, others{true, false}, folder{false, true};
    const LeftoverLook abandoned{true, true, true, true}, unmarked{true, true, true, false}, busy{true, true, false, false};

    const struct {
        const LeftoverForm& form;
        std::string name;
        LeftoverLook look;
        bool taken;
        bool looked;  // the name has the form, so the entry is looked at
    } cases[] = {
        {machine, ".qxsim.tmp." + g + ".0", file, true, true},
        {machine, ".qxsim.tmp." + ended.Id() + ".18446744073709551615", file, true, true},
        {machine, ".qxsim.tmp." + g + ".0", others, false, true},
        {machine, ".qxsim.tmp." + g + ".0", folder, false, true},
        {machine, ".qxsim.tmp." + running.Id() + ".0", file, false, true},
        {machine, ".qxsim.tmp." + self + ".1", file, false, true},
        // Look-alikes: the old form, other letter case, more or less than PID.N.
        {machine, "notes.tmp." + g + ".3", file, false, false},
        {machine, ".QXSIM.TMP." + g + ".0", file, false, false},
        {machine, ".qxsim.tmp." + g, file, false, false},
        {machine, ".qxsim.tmp." + g + ".0.bak", file, false, false},
        {machine, ".qxsim.tmp." + g + ".18446744073709551616", file, false, false},
        {machine, ".qxsim.tmp.0" + g + ".0", file, false, false},
        {machine, ".qxsim.tmp." + g + ".00", file, false, false},
        {machine, ".qxsim.tmp.4294967296.0", file, false, false},
        // A save's copies: this file's in any letter case, no other file's.
        {copy, "label.ini.tmp." + g + ".0", file, true, true},
        {copy, "LABEL.INI.TMP." + g + ".1", file, true, true},
        {copy, "label.ini.tmp." + g + ".0.tmp." + g + ".0", file, false, false},
        {copy, "xlabel.ini.tmp." + g + ".0", file, false, false},
        {copy, "label.ini2.tmp." + g + ".0", file, false, false},
        {copy, "label.ini.tmp." + g + ".x", file, false, false},
        // A lock holder's entry: digits, its lock free and its mark its own.
        {held, "qxsim-2024", abandoned, true, true},
        {held, "qxsim-2024", unmarked, false, true},
        {held, "qxsim-2024", busy, false, true},
        {held, "qxsim-2024", LeftoverLook{true, false, true, true}, false, true},
        {held, "qxsim-2024", LeftoverLook{false, true, true, true}, false, true},
        {held, "qxsim-", abandoned, false, false},
        {held, "qxsim-12a", abandoned, false, false},
        {held, "QXSIM-12", abandoned, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool looked = false;
        EXPECT_EQ(qx::core::LeftByEndedWriter(c.form, c.name,
                                              [&] {
                                                  looked = true;
                                                  return c.look;
                                              }),
                  c.taken);
        EXPECT_EQ(looked, c.looked);
    }
}

}  // namespace
