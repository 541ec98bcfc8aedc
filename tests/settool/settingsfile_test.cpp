// The settings file: the bytes written, refused files, values read back and
// checked whole, failed writes, and the question about unsaved changes.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/ui/commdlg.h"
#include "settool/settingsfile.h"
#include "tests/settool/main_dialog_fixture.h"

using qx::testkit::DialogDriver;

namespace {

// The exact bytes Save As writes for a fresh dialog: CRLF line ends, the SYSTEM section first,
// then every PRINTER key in this order. Later tests patch this string or cut it rather than repeat
// it.
const std::string kDefaultsFile =
    "[SYSTEM]\r\nVERSION=1\r\nMODEL=PLAXEN\r\n"
    "[PRINTER]\r\nPRINT=1\r\nTYPE=0\r\nSPEED=2\r\nHAKURIMAI=0\r\nTUDOHAKKO=0\r\nCALENDAR=0\r\nCUTTER=0\r\n"
    "CONCENTRATION=A\r\nLEVEL=3\r\nSENSOR=0\r\nZEROSLASH=0\r\nKANJI=0\r\nONLINEFEED=0\r\nFEED=0\r\n"
    "PROPORTIONAL=0\r\nLABELV=2400\r\nLABELH=1248\r\nBASEV=0\r\nBASEH=0\r\nGAIBU=0\r\nGAIBUSAI=0\r\n"
    "SAIHAKKO=0\r\nXSHOKU=0\r\nBUZZER=3\r\nPITCHECK=0\r\n";

// The dialog's bare title. Once a file is saved or opened, the title becomes this plus three
// spaces and the file's name, as in kTitle + "   PRN12.ini".
const std::string kTitle = "PLAXENプリンタ設定ツール";
// The text only up to the opening bracket. The replaced items' names follow, each ended by a comma
// except the last, which is closed by "]", as in kOutOfRange + "印字動作]".
const std::string kOutOfRange = "範囲外のデータがありました。\n初期値に戻します。\n[";
// Shown when a write fails, and also after a control's own error when saving is stopped before any
// file dialog.
const std::string kSaveFailed = "設定ファイルを保存することが出来ませんでした。";
// The one text for every refused file with an .ini extension in either case: a wrong MODEL, a
// missing HAKURIMAI key, no file at all, or a folder.
const std::string kOtherModel =
    "指定されたファイルは他の機種の設定ファイルです。\nPLAXEN用プリンタ設定ツールとは設定項目が異なるため読込むことはできません。";

// Gives each test a main dialog whose Windows paths map through sys->HostPath to host files, so
// the tests can plant and inspect settings files as raw bytes.
class SettingsFile : public MainDialog {
protected:
    void SetUp() override {
        MainDialog::SetUp();
        // C:\data exists in every test so that saves there succeed. C:\missing is never created,
        // which is what makes the failed-write cases fail.
        std::filesystem::create_directories(sys->HostPath(std::string_view("C:\\data")));
    }
    std::filesystem::path Host(const char* winPath) { return sys->HostPath(std::string_view(winPath)); }
    // The file is read in binary, so CRLF pairs are compared exactly as written.
    std::string Read(const char* winPath) {
        std::ifstream in(Host(winPath), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The file is opened in binary and truncated, so the given bytes become the whole file.
    void Write(const char* winPath, const std::string& bytes) {
        std::ofstream(Host(winPath), std::ios::binary) << bytes;
    }
    // Runs the dialog as the program's main window.
    void RunMain(const std::function<void(CMorcleDlg&, DialogDriver&)>& body) {
        // The pointer is set only while the body runs and is cleared before returning, so no
        // pointer to dlg outlives the call.
        Run([&](CMorcleDlg& dlg, DialogDriver& d) {
            theApp.m_pMainWnd = &dlg;
            body(dlg, d);
            theApp.m_pMainWnd = nullptr;
        });
    }
    // Queues the answer that the next open or save dialog returns, one answer per dialog. Pushing
    // std::nullopt instead makes that dialog return no file.
    static void Choose(const char* winPath) { qx::ui::PushFileDialogAnswer(qx::core::FromUtf8(winPath)); }
};

// Save As of untouched settings must write kDefaultsFile byte for byte. After edits, Save rewrites
// the same file without showing another file dialog.
TEST_F(SettingsFile, SaveAsWritesEveryKeyAndNamesTheFileInTheTitle) {
    RunMain([&](CMorcleDlg& dlg, DialogDriver& d) {
        Choose("C:\\data\\PRN12.ini");
        d.Menu(ID_FILE_SAVEAS);
        EXPECT_EQ(Read("C:\\data\\PRN12.ini"), kDefaultsFile);
        EXPECT_EQ(d.Title(), kTitle + "   PRN12.ini");
        EXPECT_EQ(std::string(dlg.m_strFilePath), "C:\\data\\PRN12.ini");
        std::vector<qx::ui::FileDialogRecord> log = qx::ui::FileDialogLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].save);
        EXPECT_EQ(U8(log[0].title), "新規保存");
        EXPECT_EQ(U8(log[0].filter), "設定ファイル(*.ini)|*.ini");
        EXPECT_EQ(U8(log[0].fileName), "PRN12.ini");
        EXPECT_EQ(U8(log[0].defaultExt), "ini");
        EXPECT_TRUE(log[0].flags & OFN_HIDEREADONLY);
        EXPECT_TRUE(log[0].flags & OFN_OVERWRITEPROMPT);
        // A successful Save As clears the modified state.
        EXPECT_EQ(dlg.IsModified(), 0);

        // Edited values; Save writes to the current file, the title stays.
        d.Select(1012, 2);           // density C
        d.Select(1025, 5);           // buzzer 5
        Enter(d, IDC_BASEV_EDIT, "-10");
        // The text 83.3 is written as LABELV=1000, not as its one-decimal value 833. So the file
        // does not hold the edit's number as typed.
        d.Replace(IDC_LABELV_EDIT, "83.3");
        EXPECT_EQ(dlg.IsModified(), 1);
        d.Menu(ID_FILE_SAVE);
        std::string edited = kDefaultsFile;
        // Each key occurs once in the default bytes, so find() hits the intended line. Each pair
        // swaps just that key's value.
        for (auto [from, to] : {std::pair{"CONCENTRATION=A", "CONCENTRATION=C"}, {"BUZZER=3", "BUZZER=5"},
                                {"BASEV=0", "BASEV=-10"}, {"LABELV=2400", "LABELV=1000"}})
            edited.replace(edited.find(from), std::strlen(from), to);
        EXPECT_EQ(Read("C:\\data\\PRN12.ini"), edited);
        // The count is still one, so Save to a current path shows no file dialog.
        EXPECT_EQ(qx::ui::FileDialogLog().size(), 1u);
        EXPECT_EQ(dlg.IsModified(), 0);
        // Boxes() drains the message-box log. Other tests call it only to empty the log before the
        // next step.
        EXPECT_TRUE(Boxes().empty());
    });
}

// Writing into a file that already has other keys must keep them.
TEST_F(SettingsFile, WritingIntoAnExistingFileKeepsItsOtherKeys) {
    Write("C:\\data\\mine.ini", "[OTHER]\r\nX=1\r\n[PRINTER]\r\nPRINT=4\r\nEXTRA=5\r\n");
    RunMain([&](CMorcleDlg&, DialogDriver& d) {
        Choose("C:\\data\\mine.ini");
        d.Menu(ID_FILE_SAVEAS);
    });
    // This is every default PRINTER key after PRINT, from TYPE=0 to the end.
    std::string printer = kDefaultsFile.substr(kDefaultsFile.find("TYPE=0"));
    // PRINT is replaced in place and EXTRA stays. The missing PRINTER keys follow the section's
    // last existing key, and the absent SYSTEM section is added at the end of the file.
    EXPECT_EQ(Read("C:\\data\\mine.ini"), "[OTHER]\r\nX=1\r\n[PRINTER]\r\nPRINT=1\r\nEXTRA=5\r\n" + printer +
                                              "[SYSTEM]\r\nVERSION=1\r\nMODEL=PLAXEN\r\n");
}

// Values saved and then opened again must come back unchanged in both the settings record and the
// controls.
TEST_F(SettingsFile, AFileSavedAndOpenedAgainGivesTheSameRecord) {
    RunMain([&](CMorcleDlg& dlg, DialogDriver& d) {
        d.Select(1008, 3);
        Enter(d, IDC_BASEH_EDIT, "-792");
        // The open below asks for a.ini, so this plain name only works if Save As added the
        // extension.
        Choose("C:\\data\\a");  // the default extension is added
        d.Menu(ID_FILE_SAVEAS);
        // These changes after the save make the dialog modified, so opening asks the question.
        // IDNO then throws the changes away.
        d.Select(1008, 0);
        Enter(d, IDC_BASEH_EDIT, "5");
        Choose("C:\\data\\a.ini");
        qx::ui::PushMessageBoxAnswer(IDNO);
        d.Menu(ID_FILE_OPEN);
        // Only the question is shown. The saved values are all in range, so no out-of-range report
        // follows.
        EXPECT_EQ(Boxes().size(), 1u);  // the question only
        // Combo index 3 comes back as IssueMode 3 and as selection 3.
        EXPECT_EQ(dlg.m_Settings.IssueMode, 3);
        EXPECT_EQ(dlg.m_Settings.BaseH, -792);
        EXPECT_EQ(d.Selection(1008), 3);
        EXPECT_EQ(d.Text(IDC_BASEH_EDIT), "-792");
        EXPECT_EQ(dlg.IsModified(), 0);
        EXPECT_EQ(d.Title(), kTitle + "   a.ini");
        std::vector<qx::ui::FileDialogRecord> log = qx::ui::FileDialogLog();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_FALSE(log[1].save);
        EXPECT_EQ(U8(log[1].title), "設定ファイルを読込む");
    });
}

// Each value is read from a file, then ForceIntoRange replaces out-of-range values with defaults
// and lists what it replaced.
TEST_F(SettingsFile, ValuesAreCheckedWholeAndOutOfRangeOnesTakeTheirDefaults) {
    struct Case {
        const char* line;  // one PRINTER line, or none
        const char* listed;  // the name in message 230, or none
        int value;           // the field afterwards
    };
    // The key is the text before '='. Any other key, including one absent from the file, is
    // checked through Buzzer, whose default 3 shows that defaults were filled in.
    auto field = [](const PrinterSettings& s, const char* line) -> int {
        std::string key(line, std::strchr(line, '='));
        if (key == "PRINT") return s.IssueMode;
        if (key == "LABELV") return s.LabelV;
        if (key == "BASEV") return s.BaseV;
        if (key == "CONCENTRATION") return s.Density;
        return s.Buzzer;  // BUZZER, and the missing keys' witness
    };
    // PRINT=257 and -256 are reported and take the default 1. "PRINT= 2x" is taken as 2, so a
    // leading space and trailing junk pass. LABELV=65536, 20-digit numbers, a lowercase letter and
    // an empty density are all reported. An empty BUZZER= reads as 0 with no report.
    const Case cases[] = {
        {"PRINT=4", nullptr, 4},
        {"PRINT=257", "印字動作", 1},  // no longer taken as 1
        {"PRINT=-256", "印字動作", 1},
        {"PRINT= 2x", nullptr, 2},
        {"LABELV=3", nullptr, 3},
        {"LABELV=65537", "縦サイズ", 2400},
        {"LABELV=65536", "縦サイズ", 2400},
        {"LABELV=abc", "縦サイズ", 2400},
        {"BASEV=-10", nullptr, -10},
        {"BASEV=-32768", "縦基点補正", 0},
        {"BASEV=99999999999999999999", "縦基点補正", 0},
        {"CONCENTRATION=F", nullptr, 'F'},
        {"CONCENTRATION=f", "印字濃度", 'A'},
        {"CONCENTRATION=", "印字濃度", 'A'},
        {"BUZZER=", nullptr, 0},
        {"OTHER=1", nullptr, 3},  // every key missing: the defaults
    };
    for (const Case& c : cases) {
        // Each file names the model and holds HAKURIMAI. Without the latter, the file is refused
        // as another model's, as the refusal test shows.
        Write("C:\\data\\t.ini", std::string("[SYSTEM]\r\nMODEL=PLAXEN\r\n[PRINTER]\r\nHAKURIMAI=0\r\n") + c.line + "\r\n");
        ASSERT_TRUE(IsSettingsFileOfThisModel("C:\\data\\t.ini"));
        // The record starts zeroed, so Buzzer 3 for a missing key comes from the reader's default.
        // An empty BUZZER= still yields 0.
        PrinterSettings s{};
        ReadSettingsFileKeys("C:\\data\\t.ini", s);
        // Returns the replaced items in order, and names joins each item's list name followed by a
        // comma. One replaced PRINT therefore gives "印字動作,".
        std::vector<const SettingsItem*> replaced = ForceIntoRange(s);
        std::string names;
        for (const SettingsItem* item : replaced) names += U8(item->listName);
        EXPECT_EQ(names, c.listed ? std::string(c.listed) + "," : "") << c.line;
        EXPECT_EQ(field(s, c.line), c.value) << c.line;
    }
}

// A file with an out-of-range value opens after one report. The replacement counts as an unsaved
// change, so IsModified is 1 even though nothing was edited.
TEST_F(SettingsFile, OpeningReportsReplacedValuesAndCountsThemAsChanges) {
    Write("C:\\data\\hand.ini", "[SYSTEM]\r\nMODEL=PLAXEN\r\n[PRINTER]\r\nHAKURIMAI=0\r\nPRINT=257\r\nLABELV=3\r\n");
    RunMain([&](CMorcleDlg& dlg, DialogDriver& d) {
        Choose("C:\\data\\hand.ini");
        d.Menu(ID_FILE_OPEN);
        EXPECT_EQ(Boxes(), std::vector<std::string>{kOutOfRange + "印字動作]"});
        EXPECT_EQ(dlg.m_Settings.IssueMode, 1);
        EXPECT_EQ(dlg.IsModified(), 1);
        EXPECT_EQ(d.Title(), kTitle + "   hand.ini");
        // The question names the file; Cancel leaves everything.
        qx::ui::PushMessageBoxAnswer(IDCANCEL);
        d.Menu(ID_FILE_OPEN);
        std::vector<qx::ui::MessageBoxRecord> boxes = qx::ui::MessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(U8(boxes[0].text),
                  "ファイル hand.ini の内容が変更されています。\n他のファイルを読込む前に現在のファイルの変更内容を保存しますか？");
        EXPECT_EQ(U8(boxes[0].caption), "プリンタ設定ツール");
        EXPECT_EQ(boxes[0].type, UINT(MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_SETFOREGROUND));
        // Called only to empty the log before the next step.
        Boxes();
        EXPECT_EQ(qx::ui::FileDialogLog().size(), 1u);
        // Yes saves first, then the open dialog comes.
        qx::ui::PushMessageBoxAnswer(IDYES);
        qx::ui::PushFileDialogAnswer(std::nullopt);
        d.Menu(ID_FILE_OPEN);
        EXPECT_NE(Read("C:\\data\\hand.ini").find("PRINT=1\r\n"), std::string::npos);
        EXPECT_EQ(qx::ui::FileDialogLog().size(), 2u);
        EXPECT_EQ(dlg.IsModified(), 0);
        // A current file ending in "set" opens without the question.
        d.Select(1008, 4);
        dlg.m_strFilePath = "C:\\data\\old.SeT";
        qx::ui::PushFileDialogAnswer(std::nullopt);
        Boxes();
        d.Menu(ID_FILE_OPEN);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(qx::ui::FileDialogLog().size(), 3u);
    });
}

// Each case must show a single hand-icon box and leave the default settings, an empty file name
// and the bare title.
TEST_F(SettingsFile, FilesOfOtherKindsAreRefused) {
    struct Case {
        const char* path;
        std::optional<std::string> bytes;  // none: no file
        std::string message;
    };
    const Case cases[] = {
        {"C:\\data\\x.txt", "[SYSTEM]\r\nMODEL=PLAXEN\r\n[PRINTER]\r\nHAKURIMAI=0\r\n", "予期せぬファイルです。"},
        {"C:\\data\\x.ini", "[SYSTEM]\r\nMODEL=plaxen\r\n[PRINTER]\r\nHAKURIMAI=0\r\nPRINT=4\r\n", kOtherModel},
        {"C:\\data\\x.ini", "[SYSTEM]\r\nMODEL=PLAXEN\r\n[PRINTER]\r\nPRINT=4\r\n", kOtherModel},
        {"C:\\data\\none.INI", std::nullopt, kOtherModel},
        // A folder: no file the profile functions can read.
        {"C:\\data\\folder.ini", std::nullopt, kOtherModel},
    };
    // Created before the loop so that the folder case finds a directory at that path.
    std::filesystem::create_directory(Host("C:\\data\\folder.ini"));
    for (const Case& c : cases) {
        if (c.bytes) Write(c.path, *c.bytes);
        RunMain([&](CMorcleDlg& dlg, DialogDriver& d) {
            Choose(c.path);
            d.Menu(ID_FILE_OPEN);
            std::vector<qx::ui::MessageBoxRecord> boxes = qx::ui::MessageBoxLog();
            ASSERT_EQ(boxes.size(), 1u) << c.path;
            EXPECT_EQ(U8(boxes[0].text), c.message);
            EXPECT_EQ(U8(boxes[0].caption), "プリンタ情報");
            EXPECT_EQ(boxes[0].Icon(), UINT(MB_ICONHAND));
            EXPECT_EQ(dlg.m_Settings.IssueMode, 1);
            EXPECT_TRUE(dlg.m_strFileName.IsEmpty());
            EXPECT_EQ(d.Title(), kTitle);
        });
        // Each run expects exactly one box, so the log is emptied between cases.
        qx::ui::ClearMessageBoxLog();
    }
    // The size sets no limit: a file of 4 MiB is judged by its keys alone.
    const std::string padded = kDefaultsFile + "[NOTE]\r\nX=";
    // (4 << 20) is 4194304, so the padding fills the file to exactly 4 MiB after the valid keys.
    Write("C:\\data\\big.ini", padded + std::string((size_t{4} << 20) - padded.size(), 'x'));
    RunMain([&](CMorcleDlg& dlg, DialogDriver& d) {
        Choose("C:\\data\\big.ini");
        d.Menu(ID_FILE_OPEN);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(dlg.m_strFileName.str(), "big.ini");
    });
}

// A failed write must report the save failure and change neither the file name, the title nor the
// modified state.
TEST_F(SettingsFile, AFailedWriteIsReportedAndChangesNothing) {
    RunMain([&](CMorcleDlg& dlg, DialogDriver& d) {
        // Save As into a folder that does not exist.
        Choose("C:\\missing\\a.ini");
        d.Menu(ID_FILE_SAVEAS);
        EXPECT_EQ(Boxes(), std::vector<std::string>{kSaveFailed});
        EXPECT_TRUE(dlg.m_strFileName.IsEmpty());
        EXPECT_EQ(d.Title(), kTitle);
        // Save onto a current file that has become read-only.
        Choose("C:\\data\\ro.ini");
        // Save As makes ro.ini the current file first. Only then is owner write permission
        // removed, so the following Save is the one that fails.
        d.Menu(ID_FILE_SAVEAS);
        std::filesystem::permissions(Host("C:\\data\\ro.ini"), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        d.Select(1008, 2);
        d.Menu(ID_FILE_SAVE);
        EXPECT_EQ(Boxes(), std::vector<std::string>{kSaveFailed});
        EXPECT_EQ(dlg.IsModified(), 1);
        // Saving before another file is opened fails: nothing is opened.
        qx::ui::PushMessageBoxAnswer(IDYES);
        d.Menu(ID_FILE_OPEN);
        EXPECT_EQ(Boxes().size(), 2u);
        EXPECT_EQ(qx::ui::FileDialogLog().size(), 2u);
        EXPECT_EQ(dlg.IsModified(), 1);
    });
}

// A lone "-" in the base edit stops both Save and Save As before any file dialog appears.
TEST_F(SettingsFile, InvalidControlsAreNamedAndNothingIsSaved) {
    RunMain([&](CMorcleDlg&, DialogDriver& d) {
        Enter(d, IDC_BASEV_EDIT, "-");
        for (int command : {ID_FILE_SAVE, ID_FILE_SAVEAS}) {
            d.Menu(command);
            EXPECT_EQ(Boxes(), (std::vector<std::string>{"縦印字基点補正値の設定が不正です。", kSaveFailed}));
        }
        EXPECT_TRUE(qx::ui::FileDialogLog().empty());
    });
}

}  // namespace
