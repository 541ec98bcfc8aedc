// The one reader of JSON from outside: hostile text and files end with one
// line naming the input and, for a fault in the text, its line and column.
#include "platform/core/jsonparse.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using qx::core::InputError;

// The message of the fault, or nothing when the text was read.
std::optional<std::string> FaultOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const InputError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

TEST(JsonParseTest, HostileTextEndsWithOneLineAtItsPlace) {
    const std::string deep = std::string(60000, '[') + std::string(60000, ']');
    struct Case {
        const char* what;
        std::string text;
        std::string message;  // the whole line
    } const cases[] = {
        {"nested 60,000 deep", deep, "in.json:1:65: nested deeper than 64 levels"},
        {"deep on a later line", "{\"a\":\n  " + std::string(70, '['), "in.json:2:66: nested deeper than 64 levels"},
        {"a NUL byte", std::string("{\"a\": 1,\n \"b\"\0: 2}", 17), "in.json:2:5: contains a NUL byte"},
        {"syntax error", "{\"pages\": [],\n \"job\": {\"id\": 7,}}", "in.json:2:18: not JSON: unexpected '}'; expected string literal"},
        {"truncated", "{\"pages\": [", "in.json:1:11: not JSON: unexpected end of input; expected '[', '{', or a literal"},
        {"empty", "", "in.json:1:1: not JSON: unexpected end of input; expected '[', '{', or a literal"},
        {"number beyond a double", "[1E999]", "in.json:1:6: not JSON: number overflow parsing '1E999'"},
        {"a number a megabyte long", "[1" + std::string(1 << 20, '0') + "]",
         "in.json:1:1048578: not JSON: " + ("number overflow parsing '1" + std::string(1 << 20, '0')).substr(0, 160) + "..."},
        // The bytes in the way are not copied into the message.
        {"invalid UTF-8", "[\"\xff\xfe\"]", "in.json:1:3: not JSON: a string is not UTF-8"},
        // Columns count characters, not bytes.
        {"after a wide character", "[\"日本\", x]", "in.json:1:8: not JSON: invalid literal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fault = FaultOf([&] { qx::core::ParseJsonText(c.text, "in.json", 64); });
        ASSERT_TRUE(fault);
        EXPECT_EQ(*fault, c.message);
    }
}

TEST(JsonParseTest, BracketsInStringsDoNotNest) {
    // Escaped quotes and backslashes end no string early.
    const std::string text = R"({"a": "[[[[\"{{{{\\", "b": ["\\\"[[["]})";
    nlohmann::json j = qx::core::ParseJsonText(text, "in.json", 2);
    EXPECT_EQ(j["a"], "[[[[\"{{{{\\");
    EXPECT_EQ(j["b"][0], "\\\"[[[");
    // Exactly the limit is read.
    EXPECT_NO_THROW(qx::core::ParseJsonText(std::string(64, '[') + std::string(64, ']'), "in.json", 64));
}

// A document freed for want of memory is taken apart member by member,
// whatever its shape.
TEST(JsonParseTest, ADocumentIsFreedWithoutItsDestructor) {
    nlohmann::json j = qx::core::ParseJsonText(
        R"({"a": [1, [2, [3, {"b": [], "c": {}}]], "x"], "d": {"e": [[[]]], "f": "g"}, "h": null})", "in.json", 8);
    qx::core::DismantleJson(j);
    EXPECT_EQ(j, nlohmann::json::object());
}

TEST(JsonParseTest, OrderedDocumentsKeepTheirMembersInOrder) {
    nlohmann::ordered_json j = qx::core::ParseOrderedJsonText(R"({"z": 1, "a": [true, null, 2.5], "m": {"y": "x"}})",
                                                              "in.json", 8);
    EXPECT_EQ(j.dump(), R"({"z":1,"a":[true,null,2.5],"m":{"y":"x"}})");
    // A repeated key keeps its last value, as the library's own parser does.
    EXPECT_EQ(qx::core::ParseJsonText(R"({"k": 1, "k": 2})", "in.json", 8)["k"], 2);
}

struct Folder {
    Folder() : path(fs::path(::testing::TempDir()) / ("jsonparse." + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

TEST(JsonParseTest, OnlyRegularFilesWithinTheCapAreRead) {
    Folder dir;
    const fs::path good = dir.path / "good.json", fifo = dir.path / "fifo.json", big = dir.path / "big.json",
                   link = dir.path / "link.json";
    std::ofstream(good) << R"({"a": 1})";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(big) << "[]" << std::string(1023, ' ');  // one byte above the cap below
    fs::create_symlink(good, link);
    struct Case {
        const char* what;
        fs::path file;
        qx::core::InputLimits limits;
        std::string message;
        int error;
    } const cases[] = {
        // Opening never waits for a writer.
        {"a FIFO", fifo, {}, fifo.string() + ": not a regular file (a FIFO)", EINVAL},
        // A device would feed the reader for ever.
        {"the zero device", "/dev/zero", {}, "/dev/zero: not a regular file (a device)", EINVAL},
        {"a folder", dir.path, {}, dir.path.string() + ": not a regular file (a folder)", EINVAL},
        {"above the cap", big, {1024, 64, false}, big.string() + ": larger than 1024 bytes", EFBIG},
        {"a link where none is followed", link, {1024, 64, true}, link.string() + ": a link, which is not followed", ELOOP},
        {"missing", dir.path / "none.json", {}, (dir.path / "none.json").string() + ": no such file", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            qx::core::ReadJsonFile(c.file, c.limits);
            ADD_FAILURE() << "read";
        } catch (const InputError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.Error(), c.error);
        }
    }
    EXPECT_EQ(qx::core::ReadJsonFile(link)["a"], 1);  // followed unless asked not to
    EXPECT_EQ(qx::core::ReadJsonFile(big, {1025, 64, false}).dump(), "[]") << "a file at the cap is read";
}

}  // namespace
