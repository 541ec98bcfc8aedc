// The settings file's keys, and the main dialog's file menu: open, save and
// save as, with the question about unsaved changes.
#include "settool/settingsfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/mfc/afxdlgs.h"
#include "platform/sim/files.h"
#include "platform/sim/profile.h"
#include "platform/ui/uitest.h"
#include "settool/main_dialog.h"
#include "settool/resource.h"

namespace {

using P = PrinterSettings;

// One PRINTER key and the field it holds; exactly one member is set.
struct SettingsKey {
    const char* name;
    uint8_t P::*byteField;  // decimal, or the letter itself for CONCENTRATION
    uint16_t P::*unsignedField;
    int16_t P::*signedField;
};

constexpr SettingsKey Byte(const char* name, uint8_t P::*f) { return {name, f, nullptr, nullptr}; }
constexpr SettingsKey Unsigned(const char* name, uint16_t P::*f) { return {name, nullptr, f, nullptr}; }
constexpr SettingsKey Signed(const char* name, int16_t P::*f) { return {name, nullptr, nullptr, f}; }

constexpr const char* kLetterKey = "CONCENTRATION";

// In the order they are written.
constexpr SettingsKey kKeys[] = {
    Byte("PRINT", &P::IssueMode),
    Byte("TYPE", &P::PrintType),
    Byte("SPEED", &P::SpeedIndex),
    Byte("HAKURIMAI", &P::PeelCount),
    Byte("TUDOHAKKO", &P::IssueEach),
    Byte("CALENDAR", &P::CalendarRealtime),
    Byte("CUTTER", &P::CutterMode),
    Byte(kLetterKey, &P::Density),
    Byte("LEVEL", &P::DensityLevel),
    Byte("SENSOR", &P::SensorType),
    Byte("ZEROSLASH", &P::ZeroSlash),
    Byte("KANJI", &P::KanjiCode),
    Byte("ONLINEFEED", &P::OnlineFeed),
    Byte("FEED", &P::InitialFeed),
    Byte("PROPORTIONAL", &P::Proportional),
    Unsigned("LABELV", &P::LabelV),
    Unsigned("LABELH", &P::LabelH),
    Signed("BASEV", &P::BaseV),
    Signed("BASEH", &P::BaseH),
    Byte("GAIBU", &P::ExternalSignal),
    Byte("GAIBUSAI", &P::ExternalReissue),
    Byte("SAIHAKKO", &P::Reissue),
    Byte("XSHOKU", &P::TwoColour),
    Byte("BUZZER", &P::Buzzer),
    Byte("PITCHECK", &P::PitchCheck),
};

bool IsLetter(const SettingsKey& k) { return std::strcmp(k.name, kLetterKey) == 0; }

// The field's value as the file holds it.
int ValueOf(const SettingsKey& k, const P& s) {
    if (k.byteField) return s.*k.byteField;
    if (k.unsignedField) return s.*k.unsignedField;
    return s.*k.signedField;
}

std::string TextOf(const SettingsKey& k, const P& s) {
    if (IsLetter(k)) return std::string(1, static_cast<char>(s.*k.byteField));
    return std::to_string(ValueOf(k, s));
}

// Stores a whole number. One that the field cannot hold becomes a value that
// no range of that field admits: 255 for the byte fields (whose ranges end
// far below), 0 for the label sizes (which start at 1), the lowest 16-bit
// number for the base points.
void Store(const SettingsKey& k, long long v, P& s) {
    if (k.byteField) {
        s.*k.byteField = v >= 0 && v <= 255 ? static_cast<uint8_t>(v) : uint8_t{255};
    } else if (k.unsignedField) {
        s.*k.unsignedField = v >= 0 && v <= 65535 ? static_cast<uint16_t>(v) : uint16_t{0};
    } else {
        s.*k.signedField = v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max()
                               ? static_cast<int16_t>(v)
                               : std::numeric_limits<int16_t>::min();
    }
}

constexpr DWORD kValueBuffer = 256;

// Writes VERSION and MODEL, then every field but Reserved, one key each, into
// the file's text as it stands, and stores it by one replace: the file holds
// every key or, when the store fails or the run is killed, stays as it was.
// Answers 1 when the file was stored, else 0.
int WriteSettingsFileKeys(const char* path, const PrinterSettings& s) {
    std::vector<qx::sim::ProfileWrite> writes = {{"SYSTEM", "VERSION", "1"}, {"SYSTEM", "MODEL", kSettingsModel}};
    for (const SettingsKey& k : kKeys) writes.push_back({"PRINTER", k.name, TextOf(k, s)});
    return qx::sim::WritePrivateProfileStrings(path, writes) ? 1 : 0;
}

}  // namespace

bool IsSettingsFileOfThisModel(const char* path) {
    // A file that does not exist or cannot be read gives the defaults.
    char model[kValueBuffer] = {}, peel[kValueBuffer] = {};
    GetPrivateProfileStringA("SYSTEM", "MODEL", "ERROR", model, kValueBuffer, path);
    GetPrivateProfileStringA("PRINTER", "HAKURIMAI", "ERROR", peel, kValueBuffer, path);
    return std::strcmp(peel, "ERROR") != 0 && std::strcmp(model, kSettingsModel) == 0;
}

void ReadSettingsFileKeys(const char* path, PrinterSettings& s) {
    for (const SettingsKey& k : kKeys) {
        const std::string fallback = TextOf(k, PrinterSettingsDefaults);
        char text[kValueBuffer] = {};
        GetPrivateProfileStringA("PRINTER", k.name, fallback.c_str(), text, kValueBuffer, path);
        if (IsLetter(k))
            s.*k.byteField = static_cast<uint8_t>(text[0]);
        else
            Store(k, std::strtoll(text, nullptr, 10), s);
    }
}

namespace {

bool SettingsFileFieldsDiffer(const PrinterSettings& a, const PrinterSettings& b) {
    for (const SettingsKey& k : kKeys)
        if (ValueOf(k, a) != ValueOf(k, b)) return true;
    return false;
}

void CopySettingsFileFields(const PrinterSettings& from, PrinterSettings& to) {
    for (const SettingsKey& k : kKeys) {
        if (k.byteField) to.*k.byteField = from.*k.byteField;
        else if (k.unsignedField) to.*k.unsignedField = from.*k.unsignedField;
        else to.*k.signedField = from.*k.signedField;
    }
}

// Whether the text ends in the three letters, compared without regard to case.
bool EndsWithNoCase(const char* text, const char* three) {
    size_t n = std::strlen(text);
    if (n < 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(text[n - 3 + i]) != lower(three[i])) return false;
    }
    return true;
}

}  // namespace

void RegisterSettingsFileStrings() {
    qx::ui::RegisterStrings(
        nullptr,
        {{IDS_OTHER_MODEL_FILE, u"指定されたファイルは他の機種の設定ファイルです。\nPLAXEN用プリンタ設定ツールとは設定項目が異なるため読込むことはできません。"},
         {IDS_UNEXPECTED_FILE, u"予期せぬファイルです。"},
         {IDS_SAVE_FAILED, u"設定ファイルを保存することが出来ませんでした。"},
         {IDS_TITLE_WITH_FILE, u"PLAXENプリンタ設定ツール"}});
}

// ---------------------------------------------------------------- the file menu

namespace {

// The file dialogs: "ini" files, PRN12.ini offered, no parent given.
class SettingsFileDialog : public CFileDialog {
public:
    SettingsFileDialog(BOOL open, const char16_t* title)
        : CFileDialog(open, "ini", kSettingsDefaultName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      Ansi(u"設定ファイル(*.ini)|*.ini||"), nullptr),
          m_title(Ansi(title)) {
        m_ofn.lpstrTitle = m_title;
    }

private:
    CString m_title;
};

}  // namespace

void CMorcleDlg::ShowFileTitle() {
    CWnd* main = AfxGetMainWnd();
    if (main) main->SetWindowText(LoadStr(IDS_TITLE_WITH_FILE) + "   " + m_strFileName);
}

int CMorcleDlg::WriteSettingsFile(const CString& path) {
    if (WriteSettingsFileKeys(path, m_Settings)) {
        theApp.m_status.Decided(Operation::Save, Outcome::Succeeded);
        return 1;
    }
    AttemptMessage(Operation::Save, m_hWnd, IDS_SAVE_FAILED, IDS_APP_CAPTION, MB_ICONHAND);
    return 0;
}

void CMorcleDlg::OnFileSaveAs() {
    if (!ReadSettingsControls()) {
        AttemptMessage(Operation::Save, m_hWnd, IDS_SAVE_FAILED, IDS_APP_CAPTION, MB_ICONHAND);
        return;
    }
    SettingsFileDialog dlg(FALSE, u"新規保存");
    if (dlg.DoModal() != IDOK) return;
    CString path = dlg.GetPathName(), name = dlg.GetFileName();
    // A file that could not be written becomes no current file.
    if (!WriteSettingsFile(path)) return;
    m_strFilePath = path;
    m_strFileName = name;
    SaveSnapshot();
    ShowFileTitle();
}

void CMorcleDlg::OnFileSave() {
    if (!ReadSettingsControls()) {
        AttemptMessage(Operation::Save, m_hWnd, IDS_SAVE_FAILED, IDS_APP_CAPTION, MB_ICONHAND);
        return;
    }
    if (m_strFileName.IsEmpty()) {
        OnFileSaveAs();
        return;
    }
    if (WriteSettingsFile(m_strFilePath)) SaveSnapshot();
}

void CMorcleDlg::OnFileOpen() {
    if (m_strFileName.IsEmpty() || EndsWithNoCase(m_strFilePath, "set")) {
        OpenSettingsFile();
        return;
    }
    // A control's message stops the open: the attempt failed.
    if (!ReadSettingsControls()) {
        theApp.m_status.Decided(Operation::Open, Outcome::Failed);
        return;
    }
    if (!IsModified()) {
        OpenSettingsFile();
        return;
    }
    CString text = Ansi(u"ファイル ") + m_strFileName +
                   Ansi(u" の内容が変更されています。\n他のファイルを読込む前に現在のファイルの変更内容を保存しますか？");
    switch (::MessageBoxA(m_hWnd, text, LoadStr(IDS_APP_CAPTION),
                          MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_SETFOREGROUND)) {
        case IDYES:
            // Changes that could not be saved are not thrown away, and
            // nothing is opened.
            if (!WriteSettingsFile(m_strFilePath)) {
                theApp.m_status.Decided(Operation::Open, Outcome::Failed);
                return;
            }
            SaveSnapshot();
            OpenSettingsFile();
            break;
        case IDNO: OpenSettingsFile(); break;
        default: break;
    }
}

void CMorcleDlg::OpenSettingsFile() {
    SettingsFileDialog dlg(TRUE, u"設定ファイルを読込む");
    if (dlg.DoModal() != IDOK) return;
    CString path = dlg.GetPathName();
    if (!EndsWithNoCase(path, "ini")) {
        AttemptMessage(Operation::Open, m_hWnd, IDS_UNEXPECTED_FILE, IDS_VERSION_CAPTION, MB_ICONHAND);
        return;
    }
    if (!ReadSettingsFile(path)) return;
    // The file is taken; replaced values are a warning.
    theApp.m_status.Decided(Operation::Open, Outcome::Succeeded);
    m_strFilePath = path;
    m_strFileName = dlg.GetFileName();
    ShowFileTitle();
    if (CWnd* main = AfxGetMainWnd()) main->Invalidate();
    CheckSettingsRanges();
}

int CMorcleDlg::ReadSettingsFile(const CString& path) {
    if (!IsSettingsFileOfThisModel(path)) {
        AttemptMessage(Operation::Open, m_hWnd, IDS_OTHER_MODEL_FILE, IDS_VERSION_CAPTION, MB_ICONHAND);
        return 0;
    }
    ReadSettingsKeys(path);
    SaveSnapshot();
    return 1;
}

void CMorcleDlg::ReadSettingsKeys(const CString& path) { ReadSettingsFileKeys(path, m_Settings); }

int CMorcleDlg::IsModified() { return SettingsFileFieldsDiffer(m_Settings, m_SavedSettings) ? 1 : 0; }

void CMorcleDlg::SaveSnapshot() { CopySettingsFileFields(m_Settings, m_SavedSettings); }
