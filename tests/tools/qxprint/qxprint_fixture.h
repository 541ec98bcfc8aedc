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

#include "tools/qxprint/cli.h"

namespace qxtest {

inline std::string Esc(const std::string& command) { return "\x1b" + command; }

// An NP data-type packet: ESC "NP", the digit count of the length, the mode,
// the length, the payload.
inline std::string Packet(char mode, const std::string& payload) {
    std::string length = std::to_string(payload.size());
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03zu", length.size());
    return Esc("NP") + digits + mode + length + payload;
}

// The job header of the default settings.
inline const std::string kJobHeader = Esc("A") + Esc("CS4") + Esc("#E3A") + Esc("A3V+000H+000") + Esc("PM0") +
                               Esc("PO3+00") + Esc("IG0") + Esc("A106960756") + Esc("TG36") + Esc("Z");


class QxprintFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("qxprint-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        auto path = dir / name;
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
        r.status = qxprint::QxprintMain(args, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    std::filesystem::path dir;
};

}  // namespace qxtest
