// Font families of a device context, font resource files and font
// resources added in a run.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/error.h"
#include "platform/setup/device_store.h"
#include "platform/setup/fonts.h"
#include "platform/sim/files.h"
#include "platform/sim/profile.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"

namespace {

// The font files are copied from the source tree's example media, so these tests need
// QX_SOURCE_DIR and those files.
const std::string kMedia = std::string(QX_SOURCE_DIR) + "/examples/media/Setup/BarTTF/";

class FontsTest : public ::testing::Test {
protected:
    // Copies a host file to where a Windows path lands on the host, creating its directories
    // first; copy_file throws if the target already exists.
    void Put(const std::string& winPath, const std::string& hostSource) {
        auto host = machine_->HostPath(std::string_view(winPath));
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::copy_file(hostSource, host);
    }
    std::string Read(const std::string& winPath) {
        std::ifstream in(machine_->HostPath(std::string_view(winPath)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    qx::sim::TempSimSystem machine_;
};

// Callback for EnumFontFamiliesA: it expects type 4 for every family, collects the face name into
// the vector passed as LPARAM, and returns 0 only for "Stop Here" to end the enumeration.
int Collect(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM names) {
    EXPECT_EQ(type, 4u);
    reinterpret_cast<std::vector<std::string>*>(names)->push_back(font->lfFaceName);
    return std::string(font->lfFaceName) == "Stop Here" ? 0 : 1;
}

// Enumerates with no device context; answer, if given, receives the value EnumFontFamiliesA
// returned.
std::vector<std::string> Families(LPCSTR only = nullptr, int* answer = nullptr) {
    std::vector<std::string> names;
    int a = EnumFontFamiliesA(nullptr, only, Collect, reinterpret_cast<LPARAM>(&names));
    if (answer) *answer = a;
    return names;
}

}  // namespace

// Families come from the setup record's "fonts" list, from [fonts] profile entries whose file
// exists ("Missing" names none and is left out), and from registry values under the Fonts key; the
// result is sorted with case ignored, so "alpha" comes first.
TEST_F(FontsTest, FamiliesComeFromTheSetupTheRegisteredFilesAndThisRun) {
    qx::setup::UpdateSetupRecord([](nlohmann::json& r) { r["fonts"] = {"Zeta Sans", "alpha"}; });
    Put("C:\\Windows\\Fonts\\QXCGT.TTF", kMedia + "QXCGT.TTF");
    Put("C:\\Other\\QXCGTR.TTF", kMedia + "QXCGTR.TTF");
    ASSERT_TRUE(WriteProfileStringA("fonts", "CG Times", "QXCGT.TTF"));
    ASSERT_TRUE(WriteProfileStringA("fonts", "Missing", "NONE.TTF"));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char path[] = "C:\\Other\\QXCGTR.TTF";
    RegSetValueExA(key, "Triumvirate (TrueType)", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
    RegCloseKey(key);

    int answer = 0;
    // The registry entry is reported as "CG Triumvirate", not under its value name.
    EXPECT_EQ(Families(nullptr, &answer), (std::vector<std::string>{"alpha", "CG Times", "CG Triumvirate", "Zeta Sans"}));
    EXPECT_EQ(answer, 1);
    // Naming a family restricts the result to it, and the match keeps case: "cg times" finds
    // nothing.
    EXPECT_EQ(Families("CG Times"), std::vector<std::string>{"CG Times"});
    EXPECT_TRUE(Families("cg times").empty());

    // A family added in this run; the procedure stops the enumeration.
    qx::setup::UpdateSetupRecord([](nlohmann::json& r) { r["fonts"].push_back("Stop Here"); });
    // The callback returns 0 at "Stop Here", so "Zeta Sans" after it is never reported and the
    // call returns 0.
    EXPECT_EQ(Families(nullptr, &answer), (std::vector<std::string>{"alpha", "CG Times", "CG Triumvirate", "Stop Here"}));
    EXPECT_EQ(answer, 0);
}

// A .FOT file holds the full path of its font file plus CRLF; an existing .FOT is not overwritten,
// a missing font file fails, and the contents go unchecked, so NOTE.TXT succeeds.
TEST_F(FontsTest, AResourceFileNamesTheFontThatIsLoaded) {
    Put("C:\\Windows\\System32\\QXCGT.TTF", kMedia + "QXCGT.TTF");
    std::ofstream(machine_->HostPath(std::string_view("C:\\Windows\\System32\\NOTE.TXT"))) << "text";
    ASSERT_TRUE(CreateScalableFontResourceA(0, "C:\\Windows\\System32\\QXCGT.FOT", "QXCGT.TTF", "C:\\Windows\\System32"));
    EXPECT_EQ(Read("C:\\Windows\\System32\\QXCGT.FOT"), "C:\\Windows\\System32\\QXCGT.TTF\r\n");
    EXPECT_FALSE(CreateScalableFontResourceA(0, "C:\\Windows\\System32\\QXCGT.FOT", "QXCGT.TTF", "C:\\Windows\\System32"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_FALSE(CreateScalableFontResourceA(0, "C:\\Windows\\System32\\X.FOT", "X.TTF", "C:\\Windows\\System32"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(CreateScalableFontResourceA(0, "C:\\Windows\\System32\\NOTE.FOT", "NOTE.TXT", "C:\\Windows\\System32"));

    EXPECT_TRUE(Families().empty());
    // AddFontResourceA answers how many fonts it added: 0 for a .FOT naming a non-font, 0 for a
    // missing .FOT, 1 for the real one, whose family then appears.
    EXPECT_EQ(AddFontResourceA("C:\\Windows\\System32\\NOTE.FOT"), 0);
    EXPECT_EQ(AddFontResourceA("C:\\Windows\\System32\\NONE.FOT"), 0);
    EXPECT_EQ(AddFontResourceA("C:\\Windows\\System32\\QXCGT.FOT"), 1);
    EXPECT_EQ(Families(), std::vector<std::string>{"CG Times"});
}
