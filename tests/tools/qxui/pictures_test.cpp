// qxui as a program: a png step's picture shows the texts of what it
// pictures, drawn in the window system's glyphs, the same from run to run;
// without the window system's faces every character is its cell's outline.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "qxui_run.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(QxuiPictures, APictureOfADialogShowsTheTextOfItsEdit) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("qxui_pictures." + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "empty");
    // A font configuration of its own that holds no face.
    std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (dir / "empty").string()
                                      << "</dir><cachedir>" << (dir / "cache").string() << "</cachedir></fontconfig>\n";
    // The paper registration dialog, pictured with each name in its edit in
    // turn: two Japanese and two ASCII names of one length, and the first
    // again.
    const char* names[] = {"用紙", "名前", "AB", "CD", "用紙"};
    std::string steps;
    for (size_t i = 0; i < std::size(names); ++i)
        steps += std::string(R"({"replace": [1115, ")") + names[i] + R"("]}, {"png": [0, ")" +
                 (dir / (std::to_string(i) + ".png")).string() + R"("]}, )";
    const std::string script = R"([{"sheet": true, "do": [{"page": 111}, {"click": 1046}, {"cancel": true}]},
                                   {"dialog": 114, "do": [)" + steps + R"({"cancel": true}]}])";
    const nlohmann::json setup = {{"printer", {{"name", "Label"}}}};

    struct Case {
        const char* what;
        std::string environment;
        bool glyphs;  // whether texts of one length draw differently
    };
    for (const Case& c : {Case{"the window system's faces", "", true},
                          Case{"no face", "FONTCONFIG_FILE=" + (dir / "fonts.conf").string(), false}}) {
        const qxuitest::ProgramRun run = qxuitest::RunQxui("qxui_pictures_run", setup, script, "preferences", "",
                                                           c.environment);
        ASSERT_EQ(run.status, 0) << c.what << "\n" << run.Explain();
        std::string pictures[std::size(names)];
        for (size_t i = 0; i < std::size(names); ++i) {
            pictures[i] = Bytes(dir / (std::to_string(i) + ".png"));
            ASSERT_FALSE(pictures[i].empty()) << c.what << " " << i;
        }
        EXPECT_EQ(pictures[0] != pictures[1], c.glyphs) << c.what;
        EXPECT_EQ(pictures[2] != pictures[3], c.glyphs) << c.what;
        EXPECT_NE(pictures[0], pictures[2]) << c.what;  // texts of other lengths
        EXPECT_EQ(pictures[0], pictures[4]) << c.what;
    }
    fs::remove_all(dir);
}

}  // namespace
