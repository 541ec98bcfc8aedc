// The golden streams of tests/golden: a job printed by qxprint gives exactly
// the stream and listing kept beside it (both written by make_golden.py from
// the command tables, not from the driver's output).
#include <gtest/gtest.h>

#include "tests/tools/qxprint/support/qxprint_fixture.h"

namespace {

class GoldenTest : public qxtest::QxprintFixture {};

TEST_F(GoldenTest, JobsPrintTheirGoldenStreamAndListing) {
    const std::filesystem::path golden = std::filesystem::path(QX_SOURCE_DIR) / "tests" / "golden";
    const std::filesystem::path driver = QX_DRIVER_FILE;
    ASSERT_TRUE(std::filesystem::exists(driver)) << "the driver module is not built: " << driver;
    for (const char* name : {"black_bar", "example_label"}) {
        SCOPED_TRACE(name);
        const auto job = golden / (std::string(name) + ".json");
        Run run = Qxprint({job.string(), "--driver", driver.string(), "--list"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, Read(golden / (std::string(name) + ".kvml")));
        EXPECT_EQ(run.err, Read(golden / (std::string(name) + ".list")));
    }
}

}  // namespace
