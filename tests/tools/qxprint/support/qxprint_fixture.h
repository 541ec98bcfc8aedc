// A scratch folder for job files, images and outputs, and a way to run the
// qxprint command line in-process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/driver/support/kvml_bytes.h"
#include "tools/qxprint/cli/cli.h"

namespace qxtest {

// The job header of the default settings.
inline const std::string& kJobHeader = kDefaultJobHeader;

// Each test gets its own temporary folder, made in SetUp and removed in TearDown; Write and Read
// work on files inside it, and Qxprint runs the command line with output and errors caught in
// strings.
class QxprintFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random_device draws in the name make it unlikely that tests running at once share a
        // folder.
        dir = std::filesystem::temp_directory_path() / ("qxprint-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        auto path = dir / name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    struct Run {
        int status = 0;
        std::string out;
        std::string err;
    };
    Run Qxprint(std::vector<std::string> args) {
        std::ostringstream out, err;
        Run r;
        // The value QxprintMain returns becomes the run's status.
        r.status = qxprint::QxprintMain(args, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    std::filesystem::path dir;
};

}  // namespace qxtest
