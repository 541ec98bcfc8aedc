// The driver settings file: the exact bytes a save writes, a load of that
// file into a fresh sheet, and the files a load refuses without changing
// anything.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "driver/ui/settings/settingsfile.h"
#include "platform/core/codepage.h"
#include "platform/core/text.h"
#include "platform/sim/files.h"
#include "platform/sim/registry.h"
#include "platform/sim/rootfiles.h"
#include "tests/driver/ui/support/drvui_fixture.h"
#include "tests/platform/core/host_child.h"

namespace {

constexpr char kPath[] = "C:\\Windows\\System32\\label.ini";

void SetName(WCHAR* dest, std::u16string_view name) { std::memcpy(dest, name.data(), name.size() * sizeof(WCHAR)); }

using drvuitest::Cp932;
using drvuitest::Replace;
constexpr const char16_t* kTrueTypeNames[] = {u"TT", u"T1", u"T2", u"T3"};

// One sheet's state: the context and the lists it points at.
struct Sheet {
    std::unique_ptr<SHEETCONTEXT> Context{new SHEETCONTEXT{}};
    std::vector<CREATEFONT> Deco = std::vector<CREATEFONT>(MAX_CREATE_FONTS);
    std::vector<CREATEFONT> Bar = std::vector<CREATEFONT>(MAX_CREATE_FONTS);

    Sheet() {
        Context->Fonts.DecoFonts = Deco.data();
        Context->Fonts.BarFonts = Bar.data();
        SetName(Context->Printer.Name, u"Label");
        Context->WorkImage.prn.HeadDensity = 305;
        Context->WorkImage.prn.Mecha = 2;
        for (CREATEFONT& f : Context->TrueType.AgfaFontTable) f.FontKind = CREATEFONT_KIND_TRUETYPE;
    }

    // A state touching every section but the download fonts, each value one
    // the driver offers (a load refuses any other).
    void Fill() {
        DRVEXTRA& ext = Context->WorkImage.dev.ext;
        ext.PaperID = 258;
        ext.Copies = 2;
        ext.VerticalBase = -5;
        ext.Orient = DMORIENT_PORTRAIT;
        ext.CutNum = 1;
        SetName(ext.SaveComment, u"ｺﾒﾝﾄ");
        ext.Position = 1;
        ext.SyncPrint = 1;
        SetName(ext.FreePaper.PaperName, u"Free");
        ext.FreePaper.Thickness = 3;
        ext.FreePaper.LabelWidth = 1000;
        ext.FreePaper.LabelHeight = 580;
        ext.FreePaper.PrintableWidth = 600;
        ext.FreePaper.PrintableHeight = 550;
        ext.FreePaper.Yoshi = 1;
        ext.ColorAdjust.caSize = 24;
        PRINTEREXTRA& prn = Context->WorkImage.prn;
        prn.OverlayNum = 3;
        prn.PaperNum = 1;
        SetName(prn.Papers[0].PaperName, u"P1");
        prn.Papers[0].Thickness = 3;
        prn.Papers[0].LabelWidth = 500;
        prn.Papers[0].LabelHeight = 580;
        prn.Papers[0].PrintableWidth = 480;
        prn.Papers[0].PrintableHeight = 550;
        prn.Papers[0].UserDef = 1;
        prn.HTInfo.HTFlags = 1;
        prn.HTInfo.ColorInfo.Red = {6400, 3300, 0};
        Context->Fonts.DecoFontCount = 1;
        SetName(Deco[0].FontName, u"D1");
        SetName(Deco[0].Deco.DecoFontName, u"D1");
        SetName(Deco[0].Deco.ResiFontName, u"X20");
        Deco[0].Deco.Size = 10;
        Context->Fonts.BarFontCount = 1;
        Bar[0].FontKind = CREATEFONT_KIND_BARCODE;
        SetName(Bar[0].FontName, u"B1");
        SetName(Bar[0].Bar.BarFontName, u"B1");
        Bar[0].Bar.BarcodeKind = 1300;
        Bar[0].Bar.BarcodeParam[0] = 5;   // BarcodeID
        Bar[0].Bar.BarcodeParam[12] = 7;  // ZipSize
        std::memcpy(Bar[0].Bar.BarcodeParam + 14, "1234567", 7);  // fills its 7-byte field
        // Every TrueType face has its name: a file's face without one is refused.
        for (int i = 0; i < AGFA_FONT_COUNT; ++i) {
            SetName(Context->TrueType.AgfaFontTable[i].FontName, kTrueTypeNames[i]);
            SetName(Context->TrueType.AgfaFontTable[i].Deco.DecoFontName, kTrueTypeNames[i]);
        }
    }
};

std::string HostFile() {
    std::ifstream in(qx::sim::SimSystem::Current()->HostPath(std::string_view(kPath)), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void PutHostFile(const std::string& bytes) {
    std::ofstream(qx::sim::SimSystem::Current()->HostPath(std::string_view(kPath)), std::ios::binary) << bytes;
}

std::u16string Zeros(std::initializer_list<const char16_t*> keys, const char16_t* value = u"0") {
    std::u16string out;
    for (const char16_t* k : keys) out += std::u16string(k) + u"=" + value + u"\r\n";
    return out;
}

// The file of Sheet::Fill, line by line in the order of its sections.
std::string ExpectedFile() {
    std::u16string t;
    t += u"[ﾊﾞｰｼﾞｮﾝ情報]\r\nFileVersion=0003\r\nDriverVersion=0b00\r\nDriverName=Label\r\n";
    t += u"[ﾄﾞﾗｲﾊﾞ情報]\r\nPaperID=258\r\nCopies=2\r\nVerticalBase=-5\r\n";
    t += u"HorizonBase=0\r\nOrient=1\r\n";
    t += Zeros({u"Flip", u"CutOffset", u"PeelOffset", u"TearOffset", u"PitchOffset",
                u"ControlCut", u"EndCut"});
    t += u"CutNum=1\r\n";
    t += Zeros({u"Cutting", u"Overlay", u"SaveKey"});
    t += u"SaveComment=ｺﾒﾝﾄ\r\n";
    t += Zeros({u"CallKey", u"PrintMethod", u"PrintSpeed", u"SensorKind", u"MoveMode", u"Dither", u"ColorText"});
    t += u"Position=1\r\nCompulsorySet=0\r\n";
    t += u"[ﾌﾘｰｻｲｽﾞ用紙]\r\nPaperName=Free\r\nPaperKind=0\r\nThickness=3\r\nLabelWidth=1000\r\nLabelHeight=580\r\n";
    t += Zeros({u"GapSize", u"Unit", u"PrintableLeft", u"PrintableTop"});
    t += u"PrintableWidth=600\r\nPrintableHeight=550\r\n";
    t += u"Yoshi=1\r\nUserDef=0\r\n";
    t += u"[ﾃﾞﾊﾞｲｽ情報]\r\nHeadDensity=305\r\nOverlayNum=3\r\nMecha=2\r\n";
    t += u"[ﾊｰﾌﾄｰﾝ情報]\r\nHTInfo.HalfToneFlags=1\r\nHTInfo.HalfTonePatternSize=0\r\nHTInfo.DevPelsDPI=0\r\n";
    t += u"HTInfo.ColorInfo.Red=6400,3300,0\r\n";
    t += Zeros({u"HTInfo.ColorInfo.Green", u"HTInfo.ColorInfo.Blue", u"HTInfo.ColorInfo.Cyan",
                u"HTInfo.ColorInfo.Magenta", u"HTInfo.ColorInfo.Yellow", u"HTInfo.ColorInfo.AlignmentWhite"},
               u"0,0,0");
    t += Zeros({u"HTInfo.ColorInfo.RedGamma", u"HTInfo.ColorInfo.GreenGamma", u"HTInfo.ColorInfo.BlueGamma",
                u"HTInfo.ColorInfo.MagentaInCyanDye", u"HTInfo.ColorInfo.YellowInCyanDye",
                u"HTInfo.ColorInfo.CyanInMagentaDye", u"HTInfo.ColorInfo.YellowInMagentaDye",
                u"HTInfo.ColorInfo.CyanInYellowDye", u"HTInfo.ColorInfo.MagentaInYellowDye"});
    t += u"ColorAdjust.Size=24\r\n";
    t += Zeros({u"ColorAdjust.Flags", u"ColorAdjust.IlluminantIndex", u"ColorAdjust.RedGamma",
                u"ColorAdjust.GreenGamma", u"ColorAdjust.BlueGamma", u"ColorAdjust.ReferenceBlack",
                u"ColorAdjust.ReferenceWhite", u"ColorAdjust.Contrast", u"ColorAdjust.Brightness",
                u"ColorAdjust.Colorfulness", u"ColorAdjust.RedGreenTint"});
    t += u"[用紙登録数]\r\nPaperNum=1\r\n";
    t += u"[PAPER00]\r\nPaperName=P1\r\nPaperKind=0\r\nThickness=3\r\nLabelWidth=500\r\nLabelHeight=580\r\n";
    t += Zeros({u"GapSize", u"Unit", u"PrintableLeft", u"PrintableTop"});
    t += u"PrintableWidth=480\r\nPrintableHeight=550\r\nYoshi=0\r\n";
    t += u"UserDef=1\r\n";
    t += u"[装飾ﾌｫﾝﾄ登録数]\r\nDecoFontNum=1\r\n";
    t += u"[DECOFONT00]\r\nDecoFontName=D1\r\nResiFontName=X20\r\nDecorate=0\r\nSize=10\r\n";
    t += Zeros({u"SizeX", u"SizeY", u"ExpandX", u"ExpandY", u"Unit", u"Pitch", u"Rotate", u"ColorRevolution",
                u"Smoothing", u"Bold", u"OutlineStyle", u"Range", u"Mode", u"PrintNum", u"Incriment",
                u"ActivateData", u"NegativeData"});
    t += u"[ﾊﾞｰｺｰﾄﾞﾌｫﾝﾄ登録数]\r\nBarFontNum=1\r\n";
    t += u"[BARFONT00]\r\nBarFontName=B1\r\nFontCategory=0\r\nBarcodeKind=1300\r\n";
    t += Zeros({u"Range", u"Mode", u"PrintNum", u"Incriment", u"ActiveData", u"NegativeData"});
    t += u"BarcodeID=5\r\nRotate=0\r\nUnit=0\r\nZipSize=7\r\nZipCode=1234567\r\n";
    t += u"[同期印刷]\r\nSYNC=1\r\n";
    for (int i = 0; i < AGFA_FONT_COUNT; ++i) {
        t += u"[TrueTypeﾌｫﾝﾄ0" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u"]\r\n";
        t += u"DecoFontName=" + std::u16string(kTrueTypeNames[i]) + u"\r\n";
        t += Zeros({u"Decorate", u"Range", u"Mode", u"PrintNum", u"Incriment", u"ActivateData", u"NegativeData"});
    }
    return Cp932(t);
}

// Everything a load may change, as bytes.
std::string Snapshot(const Sheet& s) {
    std::string out(reinterpret_cast<const char*>(&s.Context->WorkImage), sizeof(DEVMODEIMAGE));
    out.append(reinterpret_cast<const char*>(s.Deco.data()), sizeof(CREATEFONT) * s.Deco.size());
    out.append(reinterpret_cast<const char*>(s.Bar.data()), sizeof(CREATEFONT) * s.Bar.size());
    out.append(reinterpret_cast<const char*>(s.Context->TrueType.AgfaFontTable),
               sizeof s.Context->TrueType.AgfaFontTable);
    out += std::to_string(s.Context->Fonts.DecoFontCount) + "/" + std::to_string(s.Context->Fonts.BarFontCount);
    return out;
}

// Names in the settings file's folder that are left of a save's copy.
std::vector<std::string> Temporaries() {
    std::vector<std::string> names;
    const auto folder = qx::sim::SimSystem::Current()->HostPath(std::string_view(kPath)).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp.") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

class SettingsFileTest : public drvuitest::DrvUiTest {
protected:
    void TearDown() override {
        qx::sim::ResetWriteFailures();
        drvuitest::DrvUiTest::TearDown();
    }
};

TEST_F(SettingsFileTest, SaveWritesEverySectionInOrderAndLoadRestoresTheSameState) {
    Sheet saved;
    saved.Fill();
    ASSERT_TRUE(SaveSettingsFile(saved.Context.get(), kPath));
    EXPECT_EQ(HostFile(), ExpectedFile());

    Sheet fresh;
    ASSERT_EQ(LoadSettingsFile(fresh.Context.get(), kPath), SETTINGSFILE_OK);
    // The overlay count belongs to the printer and is never taken from a file.
    EXPECT_EQ(fresh.Context->WorkImage.prn.OverlayNum, 0);
    saved.Context->WorkImage.prn.OverlayNum = 0;
    const std::string a = Snapshot(fresh), b = Snapshot(saved);
    EXPECT_EQ(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin(), static_cast<long>(a.size()));
}

// A name the profile reader would change (one in quotes, one with a space or
// a tab at either end) is written in one more pair of quotes and reads back
// as it was; every other name is written as it is, and a file written
// before, with a name in one pair of quotes, reads as it did.
TEST_F(SettingsFileTest, NamesTheProfileReaderWouldChangeAreWrittenInQuotes) {
    const struct {
        const char16_t* Name;
        std::string Line;
    } cases[] = {
        {u"\"Lot\"", "DecoFontName=\"\"Lot\"\"\r\n"},
        {u"\"\"", "DecoFontName=\"\"\"\"\r\n"},
        {u" Lead", "DecoFontName=\" Lead\"\r\n"},
        {u"Trail ", "DecoFontName=\"Trail \"\r\n"},
        {u"\tTab", "DecoFontName=\"\tTab\"\r\n"},
        {u"Tab\t", "DecoFontName=\"Tab\t\"\r\n"},
        {u"\"Half", "DecoFontName=\"Half\r\n"},
        {u"In \"it\" ", "DecoFontName=\"In \"it\" \"\r\n"},
        {u"A \"B\" C", "DecoFontName=A \"B\" C\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qx::core::ToUtf8(c.Name));
        Sheet saved;
        saved.Fill();
        std::memset(saved.Deco[0].Deco.DecoFontName, 0, sizeof saved.Deco[0].Deco.DecoFontName);
        SetName(saved.Deco[0].Deco.DecoFontName, c.Name);
        ASSERT_TRUE(SaveSettingsFile(saved.Context.get(), kPath));
        EXPECT_NE(HostFile().find("[DECOFONT00]\r\n" + c.Line), std::string::npos) << HostFile();
        Sheet target;
        ASSERT_EQ(LoadSettingsFile(target.Context.get(), kPath), SETTINGSFILE_OK);
        EXPECT_EQ(std::u16string(target.Deco[0].FontName), c.Name);
        EXPECT_EQ(std::u16string(target.Deco[0].Deco.DecoFontName), c.Name);
    }
    PutHostFile(Replace(ExpectedFile(), "DecoFontName=D1", "DecoFontName=\"Lot\""));
    Sheet target;
    ASSERT_EQ(LoadSettingsFile(target.Context.get(), kPath), SETTINGSFILE_OK);
    EXPECT_EQ(std::u16string(target.Deco[0].FontName), u"Lot");
}

// A save stores every key in one write of the file: a new file takes one
// write, an old one the writes of its copy and one more. A disk that fills
// at any of them leaves the old file byte for byte and no copy beside it;
// with every write through, the file is the new one. Without an old file a
// failed save leaves no file at all.
TEST_F(SettingsFileTest, SaveReplacesTheFileWholeOrKeepsTheOldOne) {
    Sheet saved;
    saved.Fill();
    const std::string old = Replace(ExpectedFile(), "Copies=2", "Copies=9");
    PutHostFile(old);
    qx::sim::ResetWriteFailures();
    ASSERT_TRUE(CopyFileA(kPath, "C:\\Windows\\System32\\copied.ini", FALSE));
    const size_t copyWrites = qx::sim::WriteCount();
    ASSERT_GT(copyWrites, 0u);
    for (const bool withOld : {true, false}) {
        SCOPED_TRACE(withOld ? "over an old file" : "no old file");
        auto reset = [&] {
            if (withOld) PutHostFile(old);
            else std::filesystem::remove(qx::sim::SimSystem::Current()->HostPath(std::string_view(kPath)));
        };
        reset();
        qx::sim::ResetWriteFailures();
        ASSERT_TRUE(SaveSettingsFile(saved.Context.get(), kPath));
        const size_t writes = qx::sim::WriteCount();
        EXPECT_EQ(writes, withOld ? copyWrites + 1 : 1u);
        for (size_t succeed = 0; succeed <= writes; ++succeed) {
            SCOPED_TRACE(succeed);
            reset();
            qx::sim::FailWritesAfter(succeed);
            const BOOL done = SaveSettingsFile(saved.Context.get(), kPath);
            qx::sim::ResetWriteFailures();
            EXPECT_EQ(done, succeed == writes ? TRUE : FALSE);
            if (done || withOld) EXPECT_EQ(HostFile(), done ? ExpectedFile() : old);
            else EXPECT_FALSE(std::filesystem::exists(qx::sim::SimSystem::Current()->HostPath(std::string_view(kPath))));
            EXPECT_EQ(Temporaries(), std::vector<std::string>{});
        }
    }

    // The final move cannot replace a file held open without delete sharing,
    // and a read-only file is not written.
    PutHostFile(old);
    HANDLE held = CreateFileA(kPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(SaveSettingsFile(saved.Context.get(), kPath));
    CloseHandle(held);
    ASSERT_TRUE(SetFileAttributesA(kPath, FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(SaveSettingsFile(saved.Context.get(), kPath));
    ASSERT_TRUE(SetFileAttributesA(kPath, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(HostFile(), old);
    EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

// Before it writes, a save removes the copies of its own file that saves
// which ended before their move left beside it (named "FILE.tmp.PID.N", FILE
// in any letter case, N any number of 64 bits, also a read-only one): those
// whose writer is gone, or has ended and is not yet reaped. A copy whose
// writer runs (another process, this one) stays until its writer has ended;
// every other name stays through every save: another file's copy, the
// user's files that only look like copies, read-only or not, and a saved
// file that is itself named like one.
TEST_F(SettingsFileTest, ASaveRemovesOnlyTheCopiesOfItsOwnFileThatEndedSavesLeft) {
    // Children of the test: one runs, one has ended and is not reaped, one is gone.
    qxtest::HostChild running, ended, gone(true);
    ASSERT_GT(std::min({running.Pid(), ended.Pid(), gone.Pid()}), 0);
    ended.Kill();
    gone.Reap();
    const std::string g = gone.Id();
    const std::string ofRunning = "label.ini.tmp." + running.Id() + ".0";
    const std::string ofThisProcess = "label.ini.tmp." + std::to_string(::getpid()) + ".9";
    // A settings file named like a copy of another file, saved in turn.
    const std::string namedLikeACopy = "a.tmp." + g + ".1";

    const struct {
        std::string Name;
        bool Stays;
        bool ReadOnly = false;
    } cases[] = {
        {"label.ini.tmp." + g + ".0", false},
        {"label.ini.tmp." + ended.Id() + ".17", false},
        {"LABEL.INI.tmp." + g + ".1", false},
        {"label.ini.tmp." + g + ".2", false, true},
        {"label.ini.tmp." + g + ".18446744073709551615", false},
        {ofRunning, true},
        {ofThisProcess, true},
        {"label.ini.tmp." + g, true},
        {"label.ini.tmp." + g + ".0.bak", true},
        {"label.ini.tmp." + g + ".18446744073709551616", true},
        {"label.ini.tmp.0" + g + ".0", true},
        {"label.ini.tmp." + g + ".00", true},
        {"label.ini.tmp." + g + ".x", true},
        {"label.ini.tmp.4294967296.0", true},
        {".tmp." + g + ".0", true},
        // Copies of other files, and the user's files that look like them.
        {"label.ini.tmp." + g + ".0.tmp." + g + ".0", true},
        {"xlabel.ini.tmp." + g + ".0", true},
        {"label.ini2.tmp." + g + ".3", true},
        {"invoices.tmp." + g + ".11", true},
        {"minutes.tmp." + g + ".3", true, true},
        {namedLikeACopy, true},
    };
    const auto folder = qx::sim::SimSystem::Current()->HostPath(std::string_view(kPath)).parent_path();
    for (const auto& c : cases) {
        std::ofstream(folder / c.Name) << "[x]\r\n";
        if (c.ReadOnly)
            ASSERT_TRUE(SetFileAttributesA(("C:\\Windows\\System32\\" + c.Name).c_str(), FILE_ATTRIBUTE_READONLY));
    }
    Sheet saved;
    saved.Fill();
    ASSERT_TRUE(SaveSettingsFile(saved.Context.get(), kPath));
    EXPECT_EQ(HostFile(), ExpectedFile());
    for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(folder / c.Name), c.Stays) << c.Name;

    // The file named like a copy, saved twice, keeps what it held beside the
    // keys and leaves no copy of its own; the other names stay.
    const std::string copyLike = "C:\\Windows\\System32\\" + namedLikeACopy;
    for (int save = 0; save < 2; ++save) ASSERT_TRUE(SaveSettingsFile(saved.Context.get(), copyLike.c_str()));
    std::ifstream in(folder / namedLikeACopy, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept.rfind("[x]\r\n", 0), 0u);
    EXPECT_NE(kept.find("FileVersion=0003"), std::string::npos);

    running.Kill();
    running.Reap();
    ASSERT_TRUE(SaveSettingsFile(saved.Context.get(), kPath));
    for (const auto& c : cases)
        EXPECT_EQ(std::filesystem::exists(folder / c.Name), c.Stays && c.Name != ofRunning) << c.Name;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().rfind(namedLikeACopy + ".tmp.", 0), 0u) << entry.path();
}

// A barcode font's parameters are the keys of its kind. The keyed code's
// last text runs to the record's end, and the file keeps the record's last
// byte zero: one byte less than the field fits.
TEST_F(SettingsFileTest, BarcodeParametersFollowTheirKindAndKeepTheRecordsLastByteZero) {
    Sheet saved;
    saved.Fill();
    ASSERT_TRUE(SaveSettingsFile(saved.Context.get(), kPath));
    const std::string good = HostFile();
    const std::string cipher(16, 'c');
    for (auto [bytes, result] : {std::pair{size_t{2953}, SETTINGSFILE_OK}, std::pair{size_t{2954}, SETTINGSFILE_REFUSED}}) {
        SCOPED_TRACE(bytes);
        std::string file = Replace(good, "BarcodeKind=1300", "BarcodeKind=2700");
        file = Replace(file, "ZipSize=7\r\nZipCode=1234567\r\n",
                       "DataMode=3\r\nCipher=" + cipher + "\r\nNormal=" + std::string(bytes, 'n') + "\r\n");
        Sheet target;
        PutHostFile(file);
        ASSERT_EQ(LoadSettingsFile(target.Context.get(), kPath), result);
        if (result != SETTINGSFILE_OK) continue;
        const BYTE* param = target.Bar[0].Bar.BarcodeParam;
        EXPECT_EQ(param[18], 3);  // DataMode of kind 2700
        EXPECT_EQ(std::memcmp(param + 20, cipher.data(), cipher.size()), 0);
        EXPECT_EQ(param[36 + bytes - 1], 'n');
        EXPECT_EQ(param[BARCODEPARAM_BYTES - 1], 0);
    }
}

// A text the file could not carry as it is refuses the save before anything
// is written, named by its section and key: a line break in a barcode's data
// (which a barcode parameter may hold and prints), a zero byte before more
// of its field, a character code page 932 lacks, a text longer than its
// load takes. The old file stays byte for byte.
TEST_F(SettingsFileTest, ASaveRefusesATextTheFileCannotCarry) {
    const struct {
        const char* What;
        void (*Change)(Sheet&);
        std::u16string Refusal;
    } cases[] = {
        {"a zip code holding a line break",
         [](Sheet& s) { std::memcpy(s.Bar[0].Bar.BarcodeParam + 14, "12\n3456", 7); },
         u"[BARFONT00] ZipCode: holds a line break, which a settings file cannot carry"},
        {"a keyed code's data holding CR LF",
         [](Sheet& s) {
             BYTE* param = s.Bar[0].Bar.BarcodeParam;
             s.Bar[0].Bar.BarcodeKind = 2700;
             std::memset(param + 12, 0, BARCODEPARAM_BYTES - 12);
             std::memcpy(param + 36, "Line1\r\nLine2", 12);
         },
         u"[BARFONT00] Normal: holds a line break, which a settings file cannot carry"},
        {"a zip code holding a zero byte", [](Sheet& s) { std::memcpy(s.Bar[0].Bar.BarcodeParam + 14, "12\0" "34", 5); },
         u"[BARFONT00] ZipCode: holds a zero byte, which a settings file cannot carry"},
        {"a font name code page 932 lacks", [](Sheet& s) { SetName(s.Deco[0].Deco.DecoFontName, u"D\u00E9"); },
         u"[DECOFONT00] DecoFontName: holds U+00E9, which code page 932 does not give back, so a settings file "
         u"cannot carry it"},
        {"a paper name holding a line break", [](Sheet& s) { SetName(s.Context->WorkImage.prn.Papers[0].PaperName, u"P\r\n1"); },
         u"[PAPER00] PaperName: holds a line break, which a settings file cannot carry"},
        {"a free paper name of 64 bytes",
         [](Sheet& s) { SetName(s.Context->WorkImage.dev.ext.FreePaper.PaperName, std::u16string(32, u'用')); },
         u"[ﾌﾘｰｻｲｽﾞ用紙] PaperName: is 64 bytes in code page 932, more than the 63 a settings file carries"},
        // A name stored before names were held to 31 bytes, which a load
        // of the file would refuse.
        {"a font name of 32 bytes", [](Sheet& s) { SetName(s.Deco[0].Deco.DecoFontName, std::u16string(16, u'用')); },
         u"[DECOFONT00] DecoFontName: is 32 bytes in code page 932, more than the 31 a settings file carries"},
    };
    const std::string old = Replace(ExpectedFile(), "Copies=2", "Copies=9");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Sheet saved;
        saved.Fill();
        c.Change(saved);
        PutHostFile(old);
        qx::sim::ResetWriteFailures();
        std::u16string refusal;
        EXPECT_FALSE(SaveSettingsFile(saved.Context.get(), kPath, &refusal));
        EXPECT_EQ(refusal, c.Refusal);
        EXPECT_EQ(qx::sim::WriteCount(), 0u);
        EXPECT_EQ(HostFile(), old);
        EXPECT_EQ(Temporaries(), std::vector<std::string>{});
    }
}

TEST_F(SettingsFileTest, RefusedFilesChangeNothing) {
    Sheet saved;
    saved.Fill();
    ASSERT_TRUE(SaveSettingsFile(saved.Context.get(), kPath));
    const std::string good = HostFile();
    const std::string longName = "PaperName=" + std::string(64, 'N') + "\r\n";
    struct Case {
        const char* What;
        std::string File;
        SETTINGSRESULT Result;
    } cases[] = {
        {"no version section", Replace(good, Cp932(u"[ﾊﾞｰｼﾞｮﾝ情報]"), "[Other]"), SETTINGSFILE_NOT_SETTINGS},
        {"empty file", "", SETTINGSFILE_NOT_SETTINGS},
        {"older version", Replace(good, "FileVersion=0003", "FileVersion=0002"), SETTINGSFILE_BAD_VERSION},
        {"missing Copies", Replace(good, "Copies=2\r\n", ""), SETTINGSFILE_REFUSED},
        {"missing ColorText", Replace(good, "ColorText=0\r\n", ""), SETTINGSFILE_REFUSED},
        {"unknown head density", Replace(good, "HeadDensity=305", "HeadDensity=250"), SETTINGSFILE_REFUSED},
        {"missing head density", Replace(good, "HeadDensity=305\r\n", ""), SETTINGSFILE_REFUSED},
        {"unknown mechanism", Replace(good, "Mecha=2", "Mecha=5"), SETTINGSFILE_REFUSED},
        {"21 papers", Replace(good, "PaperNum=1", "PaperNum=21"), SETTINGSFILE_REFUSED},
        {"negative paper count", Replace(good, "PaperNum=1", "PaperNum=-1"), SETTINGSFILE_REFUSED},
        // Never wrapped to the count of 1 its low 16 bits hold.
        {"paper count beyond 16 bits", Replace(good, "PaperNum=1", "PaperNum=65537"), SETTINGSFILE_REFUSED},
        {"negative font count", Replace(good, "BarFontNum=1", "BarFontNum=-2"), SETTINGSFILE_REFUSED},
        {"font count above its sections", Replace(good, "DecoFontNum=1", "DecoFontNum=2"), SETTINGSFILE_REFUSED},
        {"font name empty", Replace(good, "BarFontName=B1", "BarFontName="), SETTINGSFILE_REFUSED},
        {"paper name too long", Replace(good, "PaperName=P1\r\n", longName), SETTINGSFILE_REFUSED},
        {"comment too long", Replace(good, Cp932(u"SaveComment=ｺﾒﾝﾄ"), "SaveComment=" + std::string(17, 'c')),
         SETTINGSFILE_REFUSED},
        {"zip code too long", Replace(good, "ZipCode=1234567", "ZipCode=12345678"), SETTINGSFILE_REFUSED},
        // Texts a save could not write back as they were read: a CR inside
        // a line, which the profile reader keeps, and a zero byte.
        {"a name holding a CR", Replace(good, "DecoFontName=D1", "DecoFontName=D\r1"), SETTINGSFILE_REFUSED},
        {"a zip code holding a zero byte", Replace(good, "ZipCode=1234567", std::string("ZipCode=12\0004", 12)),
         SETTINGSFILE_REFUSED},
        // Values the driver does not offer, held to the file's own papers.
        {"copies below 1", Replace(good, "Copies=2\r\n", "Copies=-5\r\n"), SETTINGSFILE_NOT_OFFERED},
        {"a base point past its edit", Replace(good, "VerticalBase=-5", "VerticalBase=900"), SETTINGSFILE_NOT_OFFERED},
        {"a paper the file lacks", Replace(good, "PaperID=258", "PaperID=259"), SETTINGSFILE_NOT_OFFERED},
        {"a paper narrower than the limits", Replace(good, "LabelWidth=500", "LabelWidth=240"),
         SETTINGSFILE_NOT_OFFERED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Sheet target;
        target.Context->WorkImage.dev.ext.Copies = 9;
        target.Deco[0].Deco.Size = 44;
        const std::string before = Snapshot(target);
        PutHostFile(c.File);
        EXPECT_EQ(LoadSettingsFile(target.Context.get(), kPath), c.Result);
        EXPECT_TRUE(Snapshot(target) == before);
    }
}

// A value the driver does not offer is named by its section, key and value
// with what is valid; a MoveMode the mechanism's table lacks (peel's 7 on
// the cutter) loads as it stands.
TEST_F(SettingsFileTest, AValueTheDriverDoesNotOfferIsNamedAndAStoredMoveModeLoads) {
    Sheet saved;
    saved.Fill();
    ASSERT_TRUE(SaveSettingsFile(saved.Context.get(), kPath));
    const std::string good = HostFile();
    const struct {
        std::string File;
        SETTINGSRESULT Result;
        std::u16string Refusal;
    } cases[] = {
        {Replace(good, "Copies=2\r\n", "Copies=-5\r\n"), SETTINGSFILE_NOT_OFFERED,
         u"[ﾄﾞﾗｲﾊﾞ情報] Copies: -5 is not one the driver offers; valid: 1 to 32767"},
        {Replace(good, "LabelWidth=500", "LabelWidth=240"), SETTINGSFILE_NOT_OFFERED,
         u"[PAPER00] LabelWidth: 240 is not one the driver offers; valid: 250 to 1180 (0.1 mm)"},
        {Replace(good, "MoveMode=0", "MoveMode=7"), SETTINGSFILE_OK, u""},
        // A key is held to the printer's slots in the mode that sends it.
        {Replace(Replace(good, "\r\nOverlay=0", "\r\nOverlay=2"), "SaveKey=0", "SaveKey=500"),
         SETTINGSFILE_NOT_OFFERED,
         u"[ﾄﾞﾗｲﾊﾞ情報] SaveKey: 500 is not one the driver offers; valid: 1 (the overlay slots of OverlayMax 1)"},
        {Replace(good, "\r\nOverlay=0", "\r\nOverlay=3"), SETTINGSFILE_NOT_OFFERED,
         u"[ﾄﾞﾗｲﾊﾞ情報] Overlay: 3 is not one the driver offers; valid: 0 to 2 (none, call CallKey, register as SaveKey)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qx::core::ToUtf8(c.Refusal));
        Sheet target;
        PutHostFile(c.File);
        std::u16string refusal;
        EXPECT_EQ(LoadSettingsFile(target.Context.get(), kPath, &refusal), c.Result);
        EXPECT_EQ(refusal, c.Refusal);
        if (c.Result == SETTINGSFILE_OK) {
            EXPECT_EQ(target.Context->WorkImage.dev.ext.MoveMode, 7);
        }
    }
}

// A short the driver holds to a range is read whole: a number beyond its 16
// bits, whose low bits would name a value in the range, refuses the file and
// is named as the file writes it, with the sheet as it was. The head
// density is refused so before the dialog asks about it.
TEST_F(SettingsFileTest, ASettingHeldToARangeIsReadWhole) {
    Sheet saved;
    saved.Fill();
    ASSERT_TRUE(SaveSettingsFile(saved.Context.get(), kPath));
    const std::string good = HostFile();
    const struct {
        std::string From;
        std::string Key;
        std::u16string Section;
    } keys[] = {
        {"Copies=2", "Copies", u"ﾄﾞﾗｲﾊﾞ情報"},
        {"PaperID=258", "PaperID", u"ﾄﾞﾗｲﾊﾞ情報"},
        {"HeadDensity=305", "HeadDensity", u"ﾃﾞﾊﾞｲｽ情報"},
        {"LabelWidth=500", "LabelWidth", u"PAPER00"},
        {"Size=10", "Size", u"DECOFONT00"},
    };
    for (const auto& k : keys)
        for (const std::string number : {"65537", "4294967297", "-32769"}) {
            SCOPED_TRACE(k.Key + "=" + number);
            PutHostFile(Replace(good, k.From, k.Key + "=" + number + ",1"));
            Sheet target;
            const std::string before = Snapshot(target);
            std::u16string refusal;
            EXPECT_EQ(LoadSettingsFile(target.Context.get(), kPath, &refusal), SETTINGSFILE_REFUSED);
            std::u16string line = u"[" + k.Section + u"] ";
            for (char c : k.Key + ": " + number + " is not one the driver offers; its 16-bit field holds -32768 to 32767")
                line += static_cast<char16_t>(c);
            EXPECT_EQ(refusal, line);
            EXPECT_TRUE(Snapshot(target) == before);
            SHORT density = 0, mecha = 0;
            std::u16string deviceRefusal;
            ReadDeviceValues(kPath, &density, &mecha, &deviceRefusal);
            EXPECT_EQ(deviceRefusal, k.Key == "HeadDensity" ? line : u"");
            EXPECT_EQ(density, k.Key == "HeadDensity" ? -1 : 305);
        }
    // The Part's low-bit reading stays for a barcode parameter, as for
    // ColorAdjust, HTInfo and SYNC.
    PutHostFile(Replace(good, "ZipSize=7", "ZipSize=65543"));
    Sheet target;
    ASSERT_EQ(LoadSettingsFile(target.Context.get(), kPath), SETTINGSFILE_OK);
    EXPECT_EQ(target.Bar[0].Bar.BarcodeParam[12], 7);
}

TEST_F(SettingsFileTest, LoadFillsDefaultsCutsValuesAndKeepsFieldsAfterAMissingFontKey) {
    Sheet saved;
    saved.Fill();
    saved.Context->WorkImage.dev.ext.CompulsorySet = 1;
    ASSERT_TRUE(SaveSettingsFile(saved.Context.get(), kPath));
    std::string file = HostFile();
    file = Replace(file, "Position=1\r\n", "");
    file = Replace(file, "CompulsorySet=1\r\n", "");
    file = Replace(file, "Yoshi=1\r\n", "");
    file = Replace(file, "ColorAdjust.Size=24", "ColorAdjust.Size=65560");
    file = Replace(file, "Size=10\r\n", "");
    file = Replace(file, "HTInfo.ColorInfo.Red=6400,3300,0", "HTInfo.ColorInfo.Red=7,,");
    file = Replace(file, "SYNC=1", "SYNC=10f");
    PutHostFile(file);

    Sheet target;
    DRVEXTRA& ext = target.Context->WorkImage.dev.ext;
    ext.Position = 3;
    ext.CompulsorySet = 1;
    ext.FreePaper.Yoshi = 1;
    target.Context->WorkImage.prn.HTInfo.ColorInfo.Red = {1, 2, 3};
    target.Deco[0].Deco.Size = 44;
    target.Deco[0].Deco.SizeX = 45;
    ASSERT_EQ(LoadSettingsFile(target.Context.get(), kPath), SETTINGSFILE_OK);
    EXPECT_EQ(ext.Position, 1);
    EXPECT_EQ(ext.CompulsorySet, 0);
    EXPECT_EQ(ext.FreePaper.Yoshi, 0);
    EXPECT_EQ(ext.ColorAdjust.caSize, 24);
    EXPECT_EQ(ext.SyncPrint, 0x0F);
    const CIECHROMA& red = target.Context->WorkImage.prn.HTInfo.ColorInfo.Red;
    EXPECT_EQ(red.x, 7);
    EXPECT_EQ(red.y, 2);
    EXPECT_EQ(red.Y, 3);
    EXPECT_EQ(target.Deco[0].Deco.Size, 44);
    EXPECT_EQ(target.Deco[0].Deco.SizeX, 45);
    EXPECT_EQ(target.Deco[0].Deco.Decorate, 0);
    EXPECT_EQ(std::u16string(target.Deco[0].FontName), u"D1");
}

// A count above 70 is taken as 70 before the records are looked for:
// sections 70 to 79 are not needed. Barcode fonts come first within the
// shared limit of 70; every font taken has its name.
TEST_F(SettingsFileTest, FontCountsAboveSeventyAreCutToTheSharedLimit) {
    Sheet saved;
    saved.Fill();
    ASSERT_TRUE(SaveSettingsFile(saved.Context.get(), kPath));
    std::string file = Replace(Replace(HostFile(), "DecoFontNum=1", "DecoFontNum=80"), "BarFontNum=1", "BarFontNum=3");
    for (int i = 1; i < 70; ++i) {
        char section[48];
        std::snprintf(section, sizeof section, "[DECOFONT%02d]\r\nDecoFontName=F%d\r\n", i, i);
        file += section;
    }
    file += "[BARFONT01]\r\nBarFontName=G1\r\n[BARFONT02]\r\nBarFontName=G2\r\n";
    PutHostFile(file);
    Sheet target;
    ASSERT_EQ(LoadSettingsFile(target.Context.get(), kPath), SETTINGSFILE_OK);
    EXPECT_EQ(target.Context->Fonts.BarFontCount, 3);
    EXPECT_EQ(target.Context->Fonts.DecoFontCount, 67);
    EXPECT_EQ(std::u16string(target.Deco[0].FontName), u"D1");
    EXPECT_EQ(std::u16string(target.Deco[66].FontName), u"F66");
    EXPECT_EQ(std::u16string(target.Bar[2].FontName), u"G2");
    EXPECT_EQ(target.Bar[2].FontKind, CREATEFONT_KIND_BARCODE);
}

DWORD SyncPrintValue() {
    HKEY key = nullptr;
    DWORD value = 99, size = sizeof value;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Label\\PrinterDriverData",
                      0, KEY_READ, &key) != ERROR_SUCCESS)
        return 98;
    RegQueryValueExW(key, u"SyncPrint", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return value;
}

TEST_F(SettingsFileTest, DownloadFontsTravelWholeAndAreStoredOnlyWithAFileThatLoads) {
    const std::vector<BYTE> fontNum = {0, 0, 1, 0, 0, 0};
    const std::vector<BYTE> parts = {1, 0};
    std::vector<BYTE> codes(4200);  // beyond 2047 bytes: carried whole
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<BYTE>(i * 7);
    std::vector<BYTE> data(100, 0xAB);
    SetData(u"FONT_NUM", fontNum.data(), 6);
    SetData(u"FONT1_CODE_NUM", parts.data(), 2);
    SetData(u"FONT1_CODE01", codes.data(), static_cast<DWORD>(codes.size()));
    SetData(u"FONT1_DATA", data.data(), 100);

    Sheet saved;
    saved.Fill();
    saved.Context->Printer.Handle = printer;
    ASSERT_TRUE(SaveSettingsFile(saved.Context.get(), kPath));
    std::string hexCodes;
    for (BYTE b : codes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", b);
        hexCodes += pair;
    }
    const std::string section = Cp932(u"[ダウンロードフォント]\r\n") + "FONT_NUM=000001000000\r\nFONT1_CODE_NUM=01\r\n" +
                                "FONT1_CODE01=" + hexCodes + "\r\nFONT1_DATA=" + std::string(200, '\0') + "\r\n";
    std::string expected = ExpectedFile();
    std::string withData = section;
    withData.replace(withData.find(std::string(200, '\0')), 200, [] {
        std::string h;
        for (int i = 0; i < 100; ++i) h += "ab";
        return h;
    }());
    expected.insert(expected.find(Cp932(u"[同期印刷]")), withData);
    const std::string file = HostFile();
    EXPECT_EQ(file, expected);

    // A refused file leaves the printer's download fonts as they were.
    const std::vector<BYTE> other = {9, 9};
    SetData(u"FONT1_CODE01", other.data(), 2);
    PutHostFile(Replace(file, "FONT1_DATA=abab", "FONT1_DATA=ABab"));
    Sheet target;
    target.Context->Printer.Handle = printer;
    EXPECT_EQ(LoadSettingsFile(target.Context.get(), kPath), SETTINGSFILE_REFUSED);
    EXPECT_EQ(GetData(u"FONT1_CODE01"), other);
    EXPECT_EQ(SyncPrintValue(), 99u);  // never written

    PutHostFile(file);
    SetData(u"FONT1_CODE_NUM", other.data(), 2);
    ASSERT_EQ(LoadSettingsFile(target.Context.get(), kPath), SETTINGSFILE_OK);
    EXPECT_EQ(GetData(u"FONT_NUM"), fontNum);
    EXPECT_EQ(GetData(u"FONT1_CODE_NUM"), parts);
    EXPECT_EQ(GetData(u"FONT1_CODE01"), codes);
    EXPECT_EQ(GetData(u"FONT1_DATA"), data);
    EXPECT_EQ(SyncPrintValue(), 1u);

    // A file announcing 20480, 32768 or 65535 fonts (the second word of
    // "FONT_NUM", unsigned) and 5 code parts while it holds one font of one
    // part: the counts are cut to what it holds, and every value of the load
    // goes to the registry in one save.
    for (const char* announced : {"FONT_NUM=000000500000", "FONT_NUM=000000800000", "FONT_NUM=0000ffff0000"}) {
        SCOPED_TRACE(announced);
        SetData(u"FONT_NUM", other.data(), 2);
        SetData(u"FONT1_CODE_NUM", other.data(), 2);
        PutHostFile(Replace(Replace(file, "FONT_NUM=000001000000", announced), "FONT1_CODE_NUM=01", "FONT1_CODE_NUM=05"));
        const uint64_t saves = qx::sim::RegistrySaveCount();
        ASSERT_EQ(LoadSettingsFile(target.Context.get(), kPath), SETTINGSFILE_OK);
        EXPECT_EQ(qx::sim::RegistrySaveCount() - saves, 1u);
        EXPECT_EQ(GetData(u"FONT_NUM"), fontNum);
        EXPECT_EQ(GetData(u"FONT1_CODE_NUM"), parts);
        EXPECT_EQ(GetData(u"FONT1_CODE01"), codes);
        EXPECT_TRUE(GetData(u"FONT1_CODE02").empty());
        EXPECT_TRUE(GetData(u"FONT2_DATA").empty());
    }

    // When the registry cannot save the load's values (a full disk), the load
    // fails and the sheet stays as it was.
    {
        Sheet held;
        held.Context->Printer.Handle = printer;
        held.Context->WorkImage.dev.ext.Copies = 9;
        const std::string before = Snapshot(held);
        PutHostFile(file);
        SetData(u"FONT1_CODE01", other.data(), 2);
        qx::sim::FailWritesAfter(0);
        EXPECT_EQ(LoadSettingsFile(held.Context.get(), kPath), SETTINGSFILE_NOT_STORED);
        qx::sim::ResetWriteFailures();
        EXPECT_TRUE(Snapshot(held) == before);
    }

    // Without the section the printer holds no download fonts; SYNC 0 clears SyncPrint.
    PutHostFile(Replace(Replace(file, Cp932(u"[ダウンロードフォント]"), "[Unused]"), "SYNC=1", "SYNC=0"));
    ASSERT_EQ(LoadSettingsFile(target.Context.get(), kPath), SETTINGSFILE_OK);
    EXPECT_EQ(GetData(u"FONT_NUM"), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(SyncPrintValue(), 0u);
}

}  // namespace
