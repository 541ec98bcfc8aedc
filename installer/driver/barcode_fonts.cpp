// Barcode TrueType fonts at install: each font of the description's font
// section whose family the system does not know yet is copied from the
// program's BarTTF folder into the system folder, made a font resource,
// loaded and registered in WIN.INI.
#include <cstring>

#include "installer/common/description.h"
#include "installer/common/fileutility.h"
#include "installer/common/gprofile.h"
#include "installer/driver/main_dialog.h"
#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/setup/fonts.h"
#include "platform/sim/files.h"
#include "platform/ui/gdi.h"

namespace {

CString Load(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Stops the enumeration (0) at the family named exactly, case and all.
int CALLBACK FindFontFaceProc(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM face) {
    return std::strcmp(font->lfFaceName, reinterpret_cast<const char*>(face)) == 0 ? 0 : 1;
}

bool FileExists(const CString& path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The resource file's name: the font file's last three characters become
// "FOT" ("A.TTF" gives "A.FOT"); a shorter name gets ".FOT" appended.
CString ResourceName(const CString& fontFile) {
    if (fontFile.GetLength() < 4) return fontFile + ".FOT";
    return fontFile.Left(fontFile.GetLength() - 3) + "FOT";
}

}  // namespace

int CDenvikDlg::InstallBarcodeFonts() {
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, sizeof module);
    if (char* slash = std::strrchr(module, '\\')) slash[1] = '\0';
    const CString sourceFolder = CString(module) + Load(2025);
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof system);
    for (int i = 0; i < m_nBarcodeFontCount; ++i) {
        if (IsFontInstalled(i)) continue;
        const BarcodeFontEntry& font = m_BarcodeFonts[i];
        if (!InstallBarcodeFont(font.szFile, sourceFolder, system, font.szFace)) {
            ShowMessageBox(390, Load(390), 1026, MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
    }
    return 1;
}

int CDenvikDlg::IsFontInstalled(int index) {
    if (index < 0 || index >= m_nBarcodeFontCount) return 0;
    HDC dc = ::GetDC(m_hWnd);
    int answer = EnumFontFamiliesA(dc, nullptr, FindFontFaceProc, reinterpret_cast<LPARAM>(m_BarcodeFonts[index].szFace));
    ::ReleaseDC(m_hWnd, dc);
    return answer == 0 ? 1 : 0;
}

int CDenvikDlg::InstallBarcodeFont(LPCSTR fontFile, LPCSTR sourceFolder, LPCSTR targetFolder, LPCSTR faceName) {
    char windows[256] = {};
    if (GetWindowsDirectoryA(windows, sizeof windows) == 0) return 0;
    // A name that would leave the two folders is no font of the package.
    if (!qx::installer::IsSafeFileName(fontFile)) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const CString source = CString(sourceFolder) + "\\" + fontFile;
    const CString target = CString(targetFolder) + "\\" + fontFile;
    const CString resource = CString(targetFolder) + "\\" + ResourceName(fontFile);
    // A missing source: skipped when the section asks for no fonts, else a
    // failure before the installed file is touched.
    if (!FileExists(source)) return m_bNoBarcodeFonts == 1 ? 1 : 0;

    FileUtility files;
    if (!CopyFileA(source, target, TRUE)) {
        if (FileExists(resource)) files.DeleteFileForced(resource);
        SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL);
        if (!files.DeleteFileForced(target) || !CopyFileA(source, target, FALSE)) return 0;
    }
    SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL);
    // A resource file left by an earlier installation would make the
    // creation fail.
    if (FileExists(resource) && !files.DeleteFileForced(resource)) return 0;
    if (!CreateScalableFontResourceA(0, resource, fontFile, targetFolder)) return 0;
    if (AddFontResourceA(resource) == 0) return 0;
    GProfile winIni("WIN.INI", windows);
    winIni.WriteString("fonts", faceName, fontFile);
    return 1;
}
