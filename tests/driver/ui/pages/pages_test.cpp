// The version, operation-mode, extended-processing and utility pages run
// from UI scripts: what they show of the working image, what they write back,
// the registry value SyncPrint, and what the sheet mode and the permission
// allow.
#include <gtest/gtest.h>

#include <optional>
#include <nlohmann/json.hpp>

#include "driver/common/options.h"
#include "platform/setup/shellexec.h"
#include "platform/sim/files.h"
#include "platform/sim/registry.h"
#include "platform/sim/security.h"
#include "platform/sim/version.h"
#include "platform/testkit/text.h"
#include "tests/driver/ui/support/page_script.h"

namespace {

using drvuitest::PageScriptTest;
using drvuitest::SheetRun;
using nlohmann::json;

constexpr char16_t kSyncKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Label\\PrinterDriverData";

// Creates the key if it is absent. A null value deletes SyncPrint, which sets up the "missing"
// case.
void SetSyncPrint(const DWORD* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSyncKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A failed ASSERT above returns from this void helper before any write.
    if (value) RegSetValueExW(key, u"SyncPrint", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof *value);
    else RegDeleteValueW(key, u"SyncPrint");
    RegCloseKey(key);
}

// Returns nullopt for both a missing key and a missing value. Only 4 bytes are read, and the
// stored type is not checked.
std::optional<DWORD> SyncPrint() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSyncKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof value;
    LSTATUS r = RegQueryValueExW(key, u"SyncPrint", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return std::nullopt;
    return value;
}

TEST_F(PageScriptTest, OperationPageShowsTheImageAndWritesItBack) {
    image.dev.ext.PrintSpeed = 6;
    image.dev.ext.SensorKind = 255;
    image.dev.ext.Dither = 3;
    image.dev.ext.ColorText = 0;
    image.dev.ext.MoveMode = 7;  // not in the tear-off table
    image.prn.Mecha = 1;
    // Storing the printer block is what makes prn.Mecha visible to the sheet.
    StorePrinterBlock();
    // The dump is taken before any edit, so Control() shows how the image values were displayed.
    // For example, PrintSpeed 6 appears as selection 6 of 10 items and Dither 3 as selection 3.
    SheetRun run = Run(R"([{"sheet": true, "do": [
        {"page": 110}, {"dump": true},
        {"select": [1032, 1]}, {"select": [1035, 1]}, {"click": 1001}, {"click": 1024}, {"check": [1196, true]},
        {"ok": true}]}])");
    EXPECT_EQ(run.result, CPSUI_OK);
    EXPECT_EQ(run.Control(1032)["selection"], 6);
    EXPECT_EQ(run.Control(1032)["items"].size(), 10u);
    EXPECT_EQ(run.Control(1035)["selection"], 3);
    EXPECT_EQ(run.Control(1036)["items"].size(), 2u);
    EXPECT_EQ(run.Control(1002)["check"], BST_CHECKED);
    EXPECT_EQ(run.Control(1028)["check"], BST_CHECKED);
    EXPECT_EQ(run.Control(1192)["visible"], true);
    const DRVEXTRA& ext = run.out.ext;
    EXPECT_EQ(ext.PrintSpeed, 1);
    EXPECT_EQ(ext.SensorKind, 1);
    EXPECT_EQ(ext.Dither, 1);
    EXPECT_EQ(ext.ColorText, 1);
    EXPECT_EQ(ext.CompulsorySet, 1);
    // MoveMode 7 is not in the tear-off table. After the edits it is written as the first entry of
    // GetMoveModeTable(1).
    EXPECT_EQ(ext.MoveMode, GetMoveModeTable(1)[0].Value);
}

TEST_F(PageScriptTest, SlowHeadsOfferFewerSpeeds) {
    for (SHORT density : {203, 200, 305}) {
        image.prn.HeadDensity = density;
        StorePrinterBlock();
        SheetRun run = Run(R"([{"sheet": true, "do": [{"page": 110}, {"dump": true}, {"cancel": true}]}])");
        // Densities 203 and 200 each get 6 speeds, while 305 gets 10.
        EXPECT_EQ(run.Control(1032)["items"].size(), density == 305 ? 10u : 6u) << density;
    }
}

TEST_F(PageScriptTest, SyncPrintIsReadFromTheRegistryAndWrittenWhenThePageIsLeft) {
    struct Case {
        const char* what;
        std::optional<DWORD> stored;
        bool administrator;
        int shown;
        bool enabled;
    };
    const Case cases[] = {
        {"missing", std::nullopt, true, BST_UNCHECKED, true},
        {"zero", 0u, true, BST_UNCHECKED, true},
        {"any nonzero value", 0x10000u, true, BST_CHECKED, true},
        {"not an administrator", 1u, false, BST_CHECKED, false},
    };
    for (const Case& c : cases) {
        SetSyncPrint(c.stored ? &*c.stored : nullptr);
        // A user who is not an administrator sees the stored value but cannot change it.
        qx::sim::SetAdministrator(*sys, c.administrator);
        SheetRun run = Run(R"([{"sheet": true, "do": [{"page": 110}, {"dump": true}, {"cancel": true}]}])");
        EXPECT_EQ(run.Control(1195)["check"], c.shown) << c.what;
        EXPECT_EQ(run.Control(1195)["enabled"], c.enabled) << c.what;
    }
    // Leaving the page stores the switch at once; Cancel does not undo it.
    qx::sim::SetAdministrator(*sys, true);
    SetSyncPrint(nullptr);
    // Leaving the page is the moment SyncPrint is written. The Cancel that follows neither undoes
    // it nor stores the printer block.
    SheetRun run = Run(R"([{"sheet": true, "do": [{"page": 110}, {"check": [1195, true]}, {"page": 117},
                                                   {"cancel": true}]}])");
    EXPECT_EQ(run.result, CPSUI_CANCEL);
    EXPECT_EQ(SyncPrint(), std::optional<DWORD>(1));
    EXPECT_FALSE(HasData(u"Private DevMode"));
}

TEST_F(PageScriptTest, OverlayCommentAndKeyChecksKeepThePage) {
    struct Case {
        const char* what;
        SHORT saveKey;
        const char* comment;
        const char* message;  // empty: accepted
    };
    const Case cases[] = {
        {"16 single-byte characters", 1, "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀ", ""},
        {"8 double-byte characters", 1, "あいうえおかきく", ""},
        {"9 double-byte characters", 1, "あいうえおかきくけ", "文字数が多すぎます。"},
        {"a character outside code page 932", 1, "가", "不正な文字が使用されています。"},
        {"a character code page 932 gives back as another", 1, "−5", "不正な文字が使用されています。"},
        {"a key above OverlayMax", 2, "a", "1から99の範囲"},
    };
    for (const Case& c : cases) {
        image.dev.ext.Overlay = 2;
        image.dev.ext.SaveKey = c.saveKey;
        json step = {{"sheet", true},
                     {"do", {{{"page", 117}}, {{"replace", {1088, c.comment}}}, {{"page", 102}}, {{"ok", true}}}}};
        json script = json::array({step});
        // A refused comment keeps the sheet on page 117. The script therefore cancels instead of
        // pressing OK and answers the expected message box, and the second page event carries
        // "refused".
        if (*c.message) {
            script[0]["do"][3] = {{"cancel", true}};
            script.push_back({{"messagebox", c.message}, {"answer", "IDOK"}});
        }
        SheetRun run = Run(script.dump().c_str(), DM_USER_DEFAULT | DM_PROMPT | DM_COPY, true);
        auto pages = run.Events("page");
        ASSERT_EQ(pages.size(), 2u) << c.what;
        EXPECT_EQ(pages[1].contains("refused"), *c.message != 0) << c.what;
        if (*c.message) continue;
        EXPECT_EQ(run.out.ext.Overlay, 2) << c.what;
        std::u16string typed = qx::testkit::Utf16(c.comment);
        // Only the first typed.size() characters of SaveComment are compared.
        EXPECT_EQ(std::u16string(run.out.ext.SaveComment, typed.size()), typed) << c.what;
    }
}

TEST_F(PageScriptTest, OverlayPrintNeedsStoredOverlaysAndListsThem) {
    // With no overlays stored, clicking 1085 and then leaving the page is refused with a message.
    SheetRun none = Run(R"([{"sheet": true, "do": [{"page": 117}, {"click": 1085}, {"page": 102}, {"cancel": true}]},
                           {"messagebox": "オーバーレイは登録されていません。", "answer": "IDOK"}])");
    EXPECT_TRUE(none.Events("page")[1].contains("refused"));

    // Comments of 16 characters have no terminator.
    image.prn.OverlayNum = 99;
    image.prn.OverlayMax = 99;
    for (int i = 0; i < MAX_OVERLAYS; ++i) {
        image.prn.Overlays[i].Key = static_cast<SHORT>(i % 3 + 1);
        // Every comment character is filled, so entry 0 lists as "01:" followed by sixteen A's.
        for (WCHAR& ch : image.prn.Overlays[i].Comment) ch = u'A' + static_cast<WCHAR>(i % 26);
    }
    image.dev.ext.CallKey = 2;
    image.dev.ext.Overlay = 1;
    StorePrinterBlock();
    SheetRun run = Run(R"([{"sheet": true, "do": [{"page": 117}, {"dump": true}, {"ok": true}]}])",
                       DM_USER_DEFAULT | DM_PROMPT | DM_COPY, true);
    json list = run.Control(1112);
    ASSERT_EQ(list["items"].size(), static_cast<size_t>(MAX_OVERLAYS));
    EXPECT_EQ(list["items"][0], "01:AAAAAAAAAAAAAAAA");
    EXPECT_EQ(list["selection"], 97);  // the last overlay with key 2
    EXPECT_EQ(run.out.ext.CallKey, 2);
}

TEST_F(PageScriptTest, SheetModeAndPermissionDecideWhatIsOffered) {
    struct Case {
        const char* what;
        DWORD fMode;
        bool preferences;
        bool permission;
    };
    const Case cases[] = {
        {"printing preferences", DM_USER_DEFAULT, true, true},
        {"document properties", 0, false, true},
        {"advanced document properties", DM_ADVANCED, false, true},
        {"printing preferences without permission", DM_USER_DEFAULT | DM_NOPERMISSION, true, false},
    };
    for (const Case& c : cases) {
        SheetRun run = Run(R"([{"sheet": true, "do": [{"page": 110}, {"dump": true}, {"page": 117}, {"dump": true},
                                                       {"page": 102}, {"dump": true}, {"cancel": true}]}])",
                           c.fMode | DM_PROMPT | DM_COPY);
        auto dumps = run.Events("dump");
        ASSERT_EQ(dumps.size(), 3u) << c.what;
        // Finds a control by id in the given dump. An id that is absent yields a null json, which
        // equals neither true nor false.
        auto control = [&](int dump, int id) {
            for (const json& k : dumps[static_cast<size_t>(dump)]["controls"])
                if (k["id"] == id) return k;
            return json();
        };
        EXPECT_EQ(control(0, 1192)["visible"], c.preferences) << c.what;
        EXPECT_EQ(control(0, 1196)["enabled"], c.preferences && c.permission) << c.what;
        EXPECT_EQ(control(0, 1000)["enabled"], c.permission) << c.what;
        EXPECT_EQ(control(1, 1180)["enabled"], c.preferences && c.permission) << c.what;
        EXPECT_EQ(control(1, 1061)["enabled"], c.preferences && c.permission) << c.what;
        EXPECT_EQ(control(2, 1180)["enabled"], c.preferences && c.permission) << c.what;
        EXPECT_EQ(control(2, 1183)["enabled"], c.preferences) << c.what;
        EXPECT_EQ(control(2, 1181)["enabled"], c.permission) << c.what;
    }
}

TEST_F(PageScriptTest, VersionPageShowsModuleVersionsAndOpensTheShop) {
    for (const char16_t* file : {u"QXLMNT.DLL", u"QXPMCOM.DLL", u"QXPMLAN.DLL"}) {
        std::u16string path = std::u16string(u"C:\\Windows\\System32\\") + file;
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    // The four version parts are shown joined by dots, with 65535 given in full. QXPMLAN.DLL
    // exists but has no version set.
    qx::sim::SetFileVersion(*sys, u"C:\\Windows\\System32\\QXLMNT.DLL", 2, 1, 0, 12);
    qx::sim::SetFileVersion(*sys, u"C:\\Windows\\System32\\QXPMCOM.DLL", 11, 0, 3, 65535);
    qx::setup::ClearShellExecuteLog();
    SheetRun run = Run(R"([{"sheet": true, "do": [{"dump": true}, {"click": 1069}, {"ok": true}]}])");
    EXPECT_EQ(run.Control(1191)["text"], "PLAXEN Printer Driver Version 11.0.0.60\nFor Windows (x64)");
    EXPECT_EQ(run.Control(1225)["text"], "2.1.0.12");
    EXPECT_EQ(run.Control(1222)["text"], "11.0.3.65535");
    EXPECT_EQ(run.Control(1221)["text"], "");  // a file without a version
    EXPECT_EQ(run.Control(1223)["text"], "");  // no file
    // Control 1227 is disabled. Clicking 1069 must log exactly one shell execute, using the "open"
    // verb with SW_SHOWNORMAL.
    EXPECT_EQ(run.Control(1227)["enabled"], false);
    auto shell = qx::setup::ShellExecuteLog();
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(shell[0].verb, u"open");
    EXPECT_EQ(shell[0].show, SW_SHOWNORMAL);
}

}  // namespace
