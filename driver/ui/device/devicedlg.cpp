// The device-communication library, loaded for each operation, and the
// device-settings dialog: the mechanism set by hand or read from the printer
// with its head density, and the printer's firmware and font versions.
#include <cstring>

#include "driver/common/options.h"
#include "driver/ui/device/devicelib.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/sim/files.h"
#include "platform/ui/commctrl.h"

namespace {

constexpr int kMechaList = 1035, kDensity = 1050, kReadMode = 1180, kReadVersions = 1181;
constexpr int kFirmware = 1186, kFont = 1184, kClose = 1209;
// This message is shown whenever a printer read answers 0.
constexpr int MSG_READ_FAILED = 2472;
// The version reply holds the firmware text in its first 20 bytes and the font text in the next
// 10.
constexpr int kFirmwareBytes = 20, kFontBytes = 10;
constexpr SHORT kReadDensity = 305;  // what a successful mode read stores

// Mecha of each mechanism code of the mode reply; other codes leave Mecha alone.
constexpr SHORT kMechaOfCode[] = {0, 1, 3, 2, 4};

// Two built-in messages joined in one box.
void ShowNotice(HWND dialog, int first, int second) {
    WCHAR a[MESSAGE_TEXT_CHARS + 1], b[MESSAGE_TEXT_CHARS + 1], text[2 * MESSAGE_TEXT_CHARS + 1];
    LoadMessageText(a, first, MESSAGE_TEXT_CHARS + 1);
    LoadMessageText(b, second, MESSAGE_TEXT_CHARS + 1);
    // The two texts are joined with nothing between them, and the box's caption is the dialog's
    // own title.
    FormatTextW(text, 2 * MESSAGE_TEXT_CHARS + 1, u"%s%s", a, b);
    WCHAR caption[MESSAGE_TEXT_CHARS + 1] = {};
    GetWindowTextW(dialog, caption, MESSAGE_TEXT_CHARS + 1);
    MessageBoxW(dialog, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

// The mechanism selected in the list and the head density's name; a density
// without a row of the table shows no name.
void ShowMechaAndDensity(HWND dialog, const PRINTEREXTRA& prn) {
    SendDlgItemMessageW(dialog, kMechaList, CB_SETCURSEL, static_cast<WPARAM>(FindOptionIndex(MechaTable, prn.Mecha)),
                        0);
    const WCHAR* name = u"";
    // The last row with the density's value wins; if no row matches, the name stays empty.
    for (int row = 0; HeadDensityTable[row].Value != OPTION_END; ++row)
        if (HeadDensityTable[row].Value == prn.HeadDensity) name = HeadDensityTable[row].Name;
    SetDlgItemTextW(dialog, kDensity, name);
}

// "情報を取得": the mechanism and head density from the printer.
void ReadPrinterMode(HWND dialog, SHEETCONTEXT* context) {
    PRINTEREXTRA& prn = context->Image->prn;
    const SHORT oldDensity = prn.HeadDensity, oldMecha = prn.Mecha;
    BYTE reply[MODEREPLY_BYTES];
    // The reply is filled with 0xFF first, so an unfilled first byte falls outside the mapping
    // table and leaves Mecha unchanged.
    std::memset(reply, 0xFF, sizeof reply);
    INT result = 0;
    SetWaitCursor(TRUE);
    {
        // The library is freed at the end of this block, before any message about the result.
        DeviceLibrary library(context);
        auto* read = library.Find<DeviceReadFn>("RtlGetModeComW");
        // A library that did not load or a function that was not found shows its own box and
        // leaves result 0, so the read-failed message follows too.
        if (!library.Loaded())
            MessageBoxW(dialog, u"LoadLibrary Error!", u"DeviceDlgFunc", MB_OK);
        else if (read == nullptr)
            MessageBoxW(dialog, u"GetProcAddress Error!", u"DeviceDlgFunc", MB_OK);
        else
            result = CallDeviceRead(read, context, reply, sizeof reply);
    }
    SetWaitCursor(FALSE);
    if (result == 0) {
        ShowMessageById(dialog, MSG_READ_FAILED, MB_OK | MB_ICONHAND);
        return;
    }
    // Any successful read sets density 305 whatever the reply says. Reply codes 0-4 map to Mecha
    // through the table (2 gives 3), and other codes leave it.
    prn.HeadDensity = kReadDensity;
    if (reply[0] < sizeof kMechaOfCode / sizeof kMechaOfCode[0]) prn.Mecha = kMechaOfCode[reply[0]];
    // The page is marked changed even when nothing differs; a notice shows for each value that did
    // change.
    MarkPageChanged(dialog);
    if (prn.HeadDensity != oldDensity) ShowNotice(dialog, 2430, 2431);
    if (prn.Mecha != oldMecha) ShowNotice(dialog, 2433, 2434);
    ShowMechaAndDensity(dialog, prn);
}

// The system directory + "\QX4Lib.dll", kept in the sheet context.
const WCHAR* GetDeviceLibPath(SHEETCONTEXT* context) {
    WCHAR directory[MAX_PATH] = {};
    GetSystemDirectoryW(directory, MAX_PATH);
    // The path is rebuilt on every call into the context's buffer, and the returned pointer points
    // into that buffer.
    FormatTextW(context->Dialogs.LibraryPath, MAX_PATH, u"%s\\QX4Lib.dll", directory);
    return context->Dialogs.LibraryPath;
}

void InitDeviceDlg(HWND dialog, SHEETCONTEXT* context) {
    StartDescriptionLine(dialog, context, DLG_DEVICE, DESCRIPTION_START_TEXT);
    FillOptionCombo(dialog, kMechaList, MechaTable);
    ShowMechaAndDensity(dialog, context->Image->prn);
    // The density field is display-only and changes only through a mode read.
    EnableDlgItem(dialog, kDensity, FALSE);
    DisableWithoutPermission(dialog, context, DLG_DEVICE);
}

BOOL ReadPrinterVersions(HWND dialog, SHEETCONTEXT* context) {
    BYTE reply[VERSIONREPLY_BYTES] = {};
    INT result = 0;
    SetWaitCursor(TRUE);
    {
        DeviceLibrary library(context);
        auto* read = library.Find<DeviceReadFn>("RtlGetVersionComW");
        // A missing function returns FALSE without a message, and the library is still freed as
        // the block's object goes out of scope.
        if (read == nullptr) {
            SetWaitCursor(FALSE);
            return FALSE;
        }
        result = CallDeviceRead(read, context, reply, sizeof reply);
    }
    SetWaitCursor(FALSE);
    if (result == 0) {
        ShowMessageById(dialog, MSG_READ_FAILED, MB_OK | MB_ICONHAND);
        return FALSE;
    }
    // Neither text need be terminated: each is read within its own bytes.
    WCHAR firmware[kFirmwareBytes + 1], font[kFontBytes + 1];
    // Each text is converted from its own fixed span of the reply.
    CodePageToWide(reinterpret_cast<const char*>(reply), kFirmwareBytes, firmware, sizeof firmware);
    CodePageToWide(reinterpret_cast<const char*>(reply) + kFirmwareBytes, kFontBytes, font, sizeof font);
    SetDlgItemTextW(dialog, kFirmware, firmware);
    SetDlgItemTextW(dialog, kFont, font);
    return TRUE;
}

void OnCommand(HWND dialog, SHEETCONTEXT* context, int control, WORD code) {
    switch (control) {
        case kMechaList: {
            DescribeControl(dialog, context, control);
            // Every notification from the list is described, but only a selection change stores a
            // value.
            if (code != CBN_SELCHANGE) return;
            LRESULT row = SendDlgItemMessageW(dialog, kMechaList, CB_GETCURSEL, 0, 0);
            // A row outside the table, including a negative answer when nothing is selected, is
            // ignored.
            if (row < 0 || row >= MECHA_COUNT) return;
            context->Image->prn.Mecha = MechaTable[row].Value;
            MarkSheetChanged(dialog);
            return;
        }
        case kReadMode:
            if (code != BN_CLICKED) return;
            DescribeControl(dialog, context, control);
            ReadPrinterMode(dialog, context);
            return;
        case kReadVersions:
            if (code != BN_CLICKED) return;
            DescribeControl(dialog, context, control);
            ReadPrinterVersions(dialog, context);
            return;
        case kClose:
        case IDCANCEL:
            // The close button and Cancel both end the dialog with 1, and only on a click.
            if (code == BN_CLICKED) EndDialog(dialog, 1);
            return;
        default: return;
    }
}

}  // namespace

// Each object loads the library afresh from the system-directory path, and module_ stays null when
// loading fails.
DeviceLibrary::DeviceLibrary(SHEETCONTEXT* context) { module_ = LoadLibraryW(GetDeviceLibPath(context)); }

DeviceLibrary::~DeviceLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
}

INT CallDeviceRead(DeviceReadFn* read, const SHEETCONTEXT* context, BYTE* reply, DWORD size) {
    DWORD sizeIn = size, value = 0;
    // The size is passed twice, once by value and once through sizeIn; both sizeIn and value are
    // discarded after the call.
    return read(context->Printer.Name, reply, size, &sizeIn, &value);
}

INT_PTR DeviceDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // At init, the context is kept from lParam, and the dialog is filled only if it was kept.
        if (SHEETCONTEXT* context = KeepDialogContext(dialog, lParam)) InitDeviceDlg(dialog, context);
        return TRUE;
    }
    SHEETCONTEXT* context = PageContext(dialog);
    // Without a kept context, every later message is left to default handling.
    if (context == nullptr) return FALSE;
    switch (msg) {
        case WM_COMMAND: OnCommand(dialog, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_CLOSE: EndDialog(dialog, 1); return TRUE;
        default: return FALSE;
    }
}
