// The test print: one of three print files of the driver's folder sent to
// the printer as a raw job through the device-communication library.
#include <memory>
#include <new>

#include "driver/common/printerquery.h"
#include "driver/ui/device/devicelib.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/sim/files.h"

namespace {

// These ids must match the controls of template 155 in devicedlgresources.cpp.
constexpr int kFonts = 1189, kBarcodes = 1192, kGraphics = 1193, kLines = 1190, kRun = 1180, kClose = 1209;
constexpr WCHAR kCaption[] = u"テスト印字";
// ReadPatternFile stops once this many bytes are in the buffer. For example, a 70000-byte file
// sends only its first 65534 bytes.
constexpr DWORD kMaxFileBytes = 65534;  // a longer file is sent cut to this
constexpr int kPatternLines = 8;

// Ties a radio id to its print file and to the first of the eight string ids that describe it.
struct TestPattern {
    int Radio;
    const WCHAR* File;
    int FirstLine;  // string ids FirstLine .. FirstLine + 7
};
constexpr TestPattern kPatterns[] = {
    {kFonts, u"QXTP101.prn", 2446},
    {kBarcodes, u"QXTP102.prn", 2454},
    {kGraphics, u"QXTP103.prn", 2462},
};

// A radio id that is not in kPatterns falls back to the first row. For example, a stored
// TestPattern of 0 gives QXTP101.prn.
const TestPattern& PatternOf(int radio) {
    for (const TestPattern& p : kPatterns)
        if (p.Radio == radio) return p;
    return kPatterns[0];
}

void Notice(HWND dialog, const WCHAR* text) { MessageBoxW(dialog, text, u"OnTestButton", MB_OK); }

// Closes the handle on every return path once CreateFileW has succeeded.
struct FileCloser {
    HANDLE h;
    ~FileCloser() { CloseHandle(h); }
};

// Up to kMaxFileBytes of the file into `buffer`; false when it cannot be opened.
bool ReadPatternFile(const WCHAR* path, BYTE* buffer, DWORD* size) {
    *size = 0;
    // Share mode 0 opens the file exclusively, so the open fails while another handle has it open.
    // A failed open returns false without a message of its own; the user sees only the general
    // failure box.
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    FileCloser closer{file};
    DWORD got = 0;
    // The loop stops when the buffer is full, when ReadFile fails, or when a read returns 0 bytes
    // at end of file. A read error after some data still returns true with the partial size.
    while (*size < kMaxFileBytes && ReadFile(file, buffer + *size, kMaxFileBytes - *size, &got, nullptr) && got > 0)
        *size += got;
    return true;
}

// Stores the radio in the context so that SendTestPrint later picks the same pattern. It then
// fills the eight rows by index: on a refill, each old row i is deleted and the new line is
// inserted at i.
void FillTestPatternList(HWND dialog, SHEETCONTEXT* context, int radio) {
    context->Dialogs.TestPattern = radio;
    const TestPattern& pattern = PatternOf(radio);
    for (int i = 0; i < kPatternLines; ++i) {
        WCHAR line[MESSAGE_TEXT_CHARS + 1] = {};
        // LoadStringW cuts a line to MESSAGE_TEXT_CHARS. An empty string id still produces a row,
        // so the list always gets eight inserts.
        LoadStringW(GetDriverInstance(), static_cast<UINT>(pattern.FirstLine + i), line, MESSAGE_TEXT_CHARS + 1);
        if (SendDlgItemMessageW(dialog, kLines, LB_GETCOUNT, 0, 0) > 0)
            SendDlgItemMessageW(dialog, kLines, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
        SendDlgItemMessageW(dialog, kLines, LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
    }
}

// Runs in this order: build the path, allocate, read the file, load the library, find the
// function, write. Every failure returns FALSE, and the caller then shows its failure box. Steps
// that show their own notice therefore produce two message boxes.
BOOL SendTestPrint(HWND dialog, SHEETCONTEXT* context) {
    const TestPattern& pattern = PatternOf(context->Dialogs.TestPattern);
    WCHAR directory[MAX_PATH] = {};
    GetPrinterInfo(context->Printer.Handle, context->Printer.Name, directory, sizeof directory, PRNINFO_DRIVERDIR3);
    WCHAR path[MAX_PATH] = {};
    // Counts the directory, one backslash and the file name, and needs room for the terminator.
    // For example, 249 + 1 + 11 = 261, which is at least MAX_PATH (260) and is refused. An empty
    // directory gets the same notice.
    size_t length = std::char_traits<char16_t>::length(directory) + 1 + std::char_traits<char16_t>::length(pattern.File);
    if (directory[0] == 0 || length >= MAX_PATH) {
        Notice(dialog, u"FileName Too Long");
        return FALSE;
    }
    FormatTextW(path, MAX_PATH, u"%s\\%s", directory, pattern.File);
    // The nothrow allocation reports failure as null instead of throwing. unique_ptr<BYTE[]> frees
    // the buffer on every return.
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kMaxFileBytes]);
    if (buffer == nullptr) {
        Notice(dialog, u"Fail to MemAlloc");
        return FALSE;
    }
    DWORD size = 0;
    if (!ReadPatternFile(path, buffer.get(), &size)) return FALSE;
    // The library is loaded only after the file has been read. The DeviceLibrary destructor frees
    // it when SendTestPrint returns.
    DeviceLibrary library(context);
    if (!library.Loaded()) {
        MessageBoxW(dialog, u"Load Library Error!!", u"Test Print", MB_OK);
        return FALSE;
    }
    auto* write = library.Find<WritePrinterExFn>("RtlWritePrinterExW");
    if (write == nullptr) {
        MessageBoxW(dialog, u"GetProcAddress Error!!", u"Test Print", MB_OK);
        return FALSE;
    }
    DWORD written = 0;
    // The written count is ignored: only a nonzero result from the library counts as success.
    return write(context->Printer.Name, u"Test Print", buffer.get(), size, &written) != 0 ? TRUE : FALSE;
}

}  // namespace

// On init, only the fonts radio is checked and its eight lines are shown. The list is then
// disabled, so it only displays text.
INT_PTR TestPrintDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        if (SHEETCONTEXT* context = KeepDialogContext(dialog, lParam)) {
            StartDescriptionLine(dialog, context, DLG_TEST_PRINT, DESCRIPTION_START_TEXT);
            for (const TestPattern& p : kPatterns)
                CheckDlgButton(dialog, p.Radio, p.Radio == kFonts ? BST_CHECKED : BST_UNCHECKED);
            FillTestPatternList(dialog, context, kFonts);
            EnableDlgItem(dialog, kLines, FALSE);
        }
        return TRUE;
    }
    SHEETCONTEXT* context = PageContext(dialog);
    if (context == nullptr) return FALSE;
    switch (msg) {
        case WM_COMMAND: {
            const int control = LOWORD(wParam);
            const WORD code = HIWORD(wParam);
            // A radio command with any notification code refills the list and stores the choice.
            if (control == kFonts || control == kBarcodes || control == kGraphics) {
                DescribeControl(dialog, context, control);
                FillTestPatternList(dialog, context, control);
            } else if (control == kRun && code == BN_CLICKED) {
                DescribeControl(dialog, context, control);
                if (SendTestPrint(dialog, context))
                    MessageBoxW(dialog, u"テスト印字を実行しました。", kCaption, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
                else
                    MessageBoxW(dialog, u"テスト印字を実行できませんでした。", kCaption, MB_OK | MB_ICONHAND);
            } else if (control == kClose && code == BN_CLICKED) {
                // Close ends the dialog with 1, while Cancel and WM_CLOSE end it with 2.
                // FontInfoDlgProc uses 1 for all three.
                EndDialog(dialog, 1);
            } else if (control == IDCANCEL && code == BN_CLICKED) {
                EndDialog(dialog, 2);
            }
            return TRUE;
        }
        case WM_CLOSE: EndDialog(dialog, 2); return TRUE;
        default: return FALSE;
    }
}
