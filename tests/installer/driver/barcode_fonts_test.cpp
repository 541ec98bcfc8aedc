// Barcode TrueType fonts of an installation.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "installer/driver/app.h"
#include "installer/driver/main_dialog.h"
#include "installer/driver/resources.h"
#include "platform/core/module.h"
#include "platform/setup/device_store.h"
#include "platform/setup/fonts.h"
#include "platform/sim/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/profile.h"
#include "platform/sim/simsystem.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/uitest.h"
#include "tests/installer/driver/denvik_fixture.h"

namespace {

// Real font files come from the source tree's example media and are copied into the simulated
// machine.
const std::string kMedia = std::string(QX_SOURCE_DIR) + "/examples/media/Setup/BarTTF/";
constexpr const char* kFailed = "バーコードTruetypeフォントのインストールに失敗しました。";

class BarcodeFontsTest : public DenvikFixture {
protected:
    void Put(const std::string& winPath, const std::string& hostSource) {
        auto host = machine_->HostPath(std::string_view(winPath));
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::copy_file(hostSource, host, std::filesystem::copy_options::overwrite_existing);
    }
    void Text(const std::string& winPath, const std::string& text) {
        auto host = machine_->HostPath(std::string_view(winPath));
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary) << text;
    }
    std::string Read(const std::string& winPath) {
        std::ifstream in(machine_->HostPath(std::string_view(winPath)), std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
    }
    std::string WinIni(const char* face) {
        char value[260] = {};
        GetProfileStringA("fonts", face, "<none>", value, sizeof value);
        return value;
    }
    void Font(const char* file, const char* face) {
        // Each call appends at index m_nBarcodeFontCount and advances the count, so the fonts keep
        // the order of the calls.
        BarcodeFontEntry& e = dialog_.m_BarcodeFonts[dialog_.m_nBarcodeFontCount++];
        std::strcpy(e.szFile, file);
        std::strcpy(e.szFace, face);
    }
    // Runs the installation of the fonts, expecting message 390 or not.
    int Install(bool failure) {
        // The session expects the failure message box to be answered with IDOK only when failure
        // is asked for; any other dialog, or an expected step left unused, fails the test.
        qx::testkit::Session session;
        if (failure) session.MessageBox(kFailed, IDOK);
        int result = dialog_.InstallBarcodeFonts();
        EXPECT_TRUE(session.Unexpected().empty());
        EXPECT_EQ(session.PendingSteps(), 0u);
        return result;
    }

    CDenvikDlg dialog_;
};

}  // namespace

TEST_F(BarcodeFontsTest, EachUnknownFaceIsCopiedMadeAResourceAndRegistered) {
    Put("D:\\Setup\\BarTTF\\QXCGT.TTF", kMedia + "QXCGT.TTF");
    Put("D:\\Setup\\BarTTF\\QXCGTR.TTF", kMedia + "QXCGTR.TTF");
    // The face of the first entry is known already (exactly); its file is
    // not even there. The second is known only in another case.
    qx::setup::UpdateSetupRecord([](nlohmann::json& r) { r["fonts"] = {"Known Face", "cg triumvirate"}; });
    // A known face is skipped before its file is ever looked for, so its missing source causes no
    // failure.
    Font("GONE.TTF", "Known Face");
    Font("QXCGTR.TTF", "CG Triumvirate");
    // A font file left by an earlier installation whose face the system
    // lacks, with its resource file.
    Put("C:\\Windows\\System32\\QXCGT.TTF", kMedia + "QXCGTR.TTF");
    SetFileAttributesA("C:\\Windows\\System32\\QXCGT.TTF", FILE_ATTRIBUTE_READONLY);
    Text("C:\\Windows\\System32\\QXCGT.FOT", "old");
    Font("QXCGT.TTF", "CG Times");
    dialog_.m_bNoBarcodeFonts = 0;

    // 1 means every font was handled without a message.
    EXPECT_EQ(Install(false), 1);
    EXPECT_EQ(WinIni("Known Face"), "<none>");
    EXPECT_EQ(Read("C:\\Windows\\System32\\GONE.TTF"), "<missing>");
    EXPECT_EQ(WinIni("CG Triumvirate"), "QXCGTR.TTF");
    EXPECT_EQ(WinIni("CG Times"), "QXCGT.TTF");
    std::ifstream media(kMedia + "QXCGT.TTF", std::ios::binary);
    EXPECT_EQ(Read("C:\\Windows\\System32\\QXCGT.TTF"), std::string(std::istreambuf_iterator<char>(media), {}));
    // The resource file is rewritten to hold the full path of the TTF followed by CRLF, replacing
    // the old content.
    EXPECT_EQ(Read("C:\\Windows\\System32\\QXCGT.FOT"), "C:\\Windows\\System32\\QXCGT.TTF\r\n");
    EXPECT_EQ(Read("C:\\Windows\\System32\\QXCGTR.FOT"), "C:\\Windows\\System32\\QXCGTR.TTF\r\n");
    // Both faces are known from now on.
    EXPECT_EQ(dialog_.IsFontInstalled(1), 1);
    EXPECT_EQ(dialog_.IsFontInstalled(2), 1);
}

TEST_F(BarcodeFontsTest, ALeftoverResourceFileDoesNotFailAFreshCopy) {
    Put("D:\\Setup\\BarTTF\\QXCGT.TTF", kMedia + "QXCGT.TTF");
    Text("C:\\Windows\\System32\\QXCGT.FOT", "old");
    Font("QXCGT.TTF", "CG Times");
    // A stale resource file on its own does not stop the copy, and it is rewritten.
    EXPECT_EQ(Install(false), 1);
    EXPECT_EQ(Read("C:\\Windows\\System32\\QXCGT.FOT"), "C:\\Windows\\System32\\QXCGT.TTF\r\n");
}

TEST_F(BarcodeFontsTest, AMissingSourceIsSkippedOnlyWhenTheSectionAsksForNoFonts) {
    Text("C:\\Windows\\System32\\QXCGT.TTF", "installed before");
    Font("QXCGT.TTF", "CG Times");
    // With m_bNoBarcodeFonts set a missing source is passed over and the run answers 1; without it
    // the same run answers 0 after the message.
    dialog_.m_bNoBarcodeFonts = 1;
    EXPECT_EQ(Install(false), 1);
    dialog_.m_bNoBarcodeFonts = 0;
    EXPECT_EQ(Install(true), 0);
    // The installed file is left as it was.
    EXPECT_EQ(Read("C:\\Windows\\System32\\QXCGT.TTF"), "installed before");
    EXPECT_EQ(WinIni("CG Times"), "<none>");
}

TEST_F(BarcodeFontsTest, TheFirstFailureStopsWithOneMessage) {
    // Another process holds the old file of the third font.
    qx::sim::UpdateMachineInfo([](qx::sim::MachineInfo& m) { m.heldFiles = {u"C:\\Windows\\System32\\QXCGTR.TTF"}; });
    Text("C:\\Windows\\System32\\QXCGTR.TTF", "old");
    Put("D:\\Setup\\BarTTF\\QXCGT.TTF", kMedia + "QXCGT.TTF");
    Put("D:\\Setup\\BarTTF\\QXCGTR.TTF", kMedia + "QXCGTR.TTF");
    Text("D:\\Setup\\BarTTF\\NOFONT.TTF", "no font");
    Font("QXCGT.TTF", "CG Times");
    Font("NOFONT.TTF", "No Font");
    Font("QXCGTR.TTF", "CG Triumvirate");
    // The first font goes in; after that nothing is registered and the third face gets no resource
    // file, with a single failure message.
    EXPECT_EQ(Install(true), 0);
    EXPECT_EQ(WinIni("CG Times"), "QXCGT.TTF");
    EXPECT_EQ(WinIni("No Font"), "<none>");
    EXPECT_EQ(Read("C:\\Windows\\System32\\QXCGTR.FOT"), "<missing>");

    // The held old font file cannot be replaced; a name that leaves the
    // folders is refused.
    for (const char* file : {"QXCGTR.TTF", "..\\QXCGTR.TTF"}) {
        // The count is reset so that each pass installs only that one entry.
        dialog_.m_nBarcodeFontCount = 0;
        Font(file, "CG Triumvirate");
        EXPECT_EQ(Install(true), 0) << file;
        // The held file is left as "old" in both passes.
        EXPECT_EQ(Read("C:\\Windows\\System32\\QXCGTR.TTF"), "old") << file;
    }
}
