// The version page: the driver's version, the file versions of the port and
// language monitors, a picture, and the button that opens the web shop.
#include <cstring>
#include <vector>

#include "driver/ui/pages/pages.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/setup/shellexec.h"
#include "platform/sim/files.h"
#include "platform/sim/version.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/gdi.h"

namespace {

constexpr int kVersionText = 1191;
constexpr int kNotice = 1193;
constexpr int kPicture = 1059;
constexpr int kWebShop = 1069;
constexpr int kUsbLabel = 1216;
constexpr int kUsbVersion = 1227;
constexpr int kVersionPicture = 149;
constexpr UINT kVersionFormat = 2521;
constexpr UINT kNoticeText = 2487;
constexpr WORD kDriverVersion[4] = {11, 0, 0, 60};
// Our own placeholder: the page opens it, nothing is reached.
constexpr WCHAR kWebShopAddress[] = u"https://shop.example.invalid/";

struct MODULEVERSIONENTRY {
    WCHAR FileName[24];
    int ControlId;
};
constexpr MODULEVERSIONENTRY ModuleVersionTable[] = {
    {u"QXLMNT.DLL", 1225}, {u"QXPM_UI.DLL", 1223}, {u"QXPMCOM.DLL", 1222},
    {u"QXPMLPT.DLL", 1224}, {u"QXPMLAN.DLL", 1221},
};

// Draws a bitmap of the module unscaled, centred in the button's client area.
void DrawVersionBitmap(HWND button, HDC dc, int bitmapId) {
    HBITMAP bitmap = LoadBitmapW(GetDriverInstance(), MAKEINTRESOURCEW(bitmapId));
    if (bitmap == nullptr) return;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    RECT client{};
    GetClientRect(button, &client);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    BitBlt(dc, (client.right - info.bmWidth) / 2, (client.bottom - info.bmHeight) / 2, info.bmWidth, info.bmHeight,
           source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
}

void ShowModuleVersions(HWND page) {
    for (const MODULEVERSIONENTRY& row : ModuleVersionTable) {
        WCHAR path[MAX_PATH + 32] = {};
        UINT n = GetSystemDirectoryW(path, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) continue;
        FormatTextW(path + n, MAX_PATH + 32 - n, u"\\%s", row.FileName);
        DWORD handle = 0;
        DWORD size = GetFileVersionInfoSizeW(path, &handle);
        if (size == 0) continue;
        std::vector<BYTE> block(size);
        void* value = nullptr;
        UINT length = 0;
        if (!GetFileVersionInfoW(path, handle, size, block.data()) ||
            !VerQueryValueW(block.data(), u"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
            continue;
        VS_FIXEDFILEINFO info{};
        std::memcpy(&info, value, sizeof info);
        WCHAR text[64];
        FormatTextW(text, 64, u"%d.%d.%d.%d", HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS),
                    HIWORD(info.dwFileVersionLS), LOWORD(info.dwFileVersionLS));
        SetDlgItemTextW(page, row.ControlId, text);
    }
}

void InitVersionPage(HWND page) {
    WCHAR format[256] = {};
    WCHAR text[256] = {};
    LoadStringW(GetDriverInstance(), kVersionFormat, format, 256);
    FormatTextW(text, 256, format, kDriverVersion[0], kDriverVersion[1], kDriverVersion[2], kDriverVersion[3]);
    SetDlgItemTextW(page, kVersionText, text);
    HideDialogControl(page, kUsbVersion);
    HideDialogControl(page, kUsbLabel);
    LoadStringW(GetDriverInstance(), kNoticeText, text, 256);
    SetDlgItemTextW(page, kNotice, text);
    ShowModuleVersions(page);
}


// OK on this page alone still completes the sheet (it is the only page of
// printer properties); nothing else is stored here. The picture and the web
// shop need no context.
constexpr PAGEDESC kVersionPage{
    [](HWND page, SHEETCONTEXT*) { InitVersionPage(page); },
    [](HWND page, SHEETCONTEXT*, int control, WORD code) -> BOOL {
        if (control != kWebShop || code != BN_CLICKED) return FALSE;
        ShellExecuteW(page, u"open", kWebShopAddress, nullptr, nullptr, SW_SHOWNORMAL);
        return TRUE;
    },
    [](HWND, SHEETCONTEXT*, const DRAWITEMSTRUCT* item) -> BOOL {
        if (item->CtlID != kPicture || !(item->itemAction & ODA_DRAWENTIRE)) return FALSE;
        DrawVersionBitmap(item->hwndItem, item->hDC, kVersionPicture);
        return TRUE;
    },
    nullptr,
    nullptr,
    PageApply::ResultOnly,
    0,
    0,
    true,
};

}  // namespace

INT_PTR VersionPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return RunPage(kVersionPage, page, msg, wParam, lParam);
}
