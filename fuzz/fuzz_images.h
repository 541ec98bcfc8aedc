// A folder of small images for job files to name ("ramp.pgm", "mark.pbm",
// "dots.ppm"), made once per fuzzing process, so image operations are
// reached and not only refused for a missing file.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace qxfuzz {

// The folder, removed when the process ends.
struct ImageDir {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("qxfuzz-images-" + std::to_string(::getpid()));
    ImageDir() {
        std::filesystem::create_directories(path);
        std::string ramp = "P5\n128 32\n255\n";
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 128; ++x) ramp += static_cast<char>(x * 2);
        std::ofstream(path / "ramp.pgm", std::ios::binary) << ramp;
        std::ofstream(path / "mark.pbm", std::ios::binary) << "P1\n4 4\n1 0 0 1\n0 1 1 0\n0 1 1 0\n1 0 0 1\n";
        std::ofstream(path / "dots.ppm", std::ios::binary)
            << std::string("P6\n2 2\n255\n\xff\x00\x00\x00\xff\x00\x00\x00\xff\x80\x80\x80", 23);
    }
    ~ImageDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

inline const std::filesystem::path& ImageFolder() {
    static const ImageDir folder;
    return folder.path;
}

}  // namespace qxfuzz
