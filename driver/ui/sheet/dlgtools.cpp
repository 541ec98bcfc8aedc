// Small dialog helpers: hiding a control, the wait cursor and drawing a
// bitmap resource of the module over a control or into a rectangle.
#include "driver/ui/sheet/sheetcontext.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/ui/gdi.h"

namespace {

// Loads the bitmap resource from the module's instance and stretches the whole picture onto the
// given rectangle; for example, a 32x32 picture drawn at 64x48 is scaled 2x across and 1.5x down.
// Answers FALSE when the resource cannot be loaded or the stretch fails.
BOOL StretchResource(HDC target, int bitmapId, int left, int top, int width, int height) {
    HBITMAP bitmap = LoadBitmapW(GetDriverInstance(), MAKEINTRESOURCEW(bitmapId));
    if (bitmap == nullptr) return FALSE;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    HDC source = CreateCompatibleDC(target);
    HGDIOBJ old = SelectObject(source, bitmap);
    // When the picture is shrunk, BLACKONWHITE combines the dropped pixels with AND, so thin dark
    // lines are kept.
    SetStretchBltMode(target, BLACKONWHITE);
    BOOL ok = StretchBlt(target, left, top, width, height, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // The old object goes back before the DC and the bitmap are deleted, because a bitmap still
    // selected into a DC cannot be deleted.
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
    return ok ? TRUE : FALSE;
}

}  // namespace

// The control keeps its place but gets zero size and is disabled. GetWindowRect gives screen
// coordinates, and MoveWindow needs the dialog's client coordinates, so the corner is converted
// first.
void HideDialogControl(HWND window, int control) {
    HWND item = GetDlgItem(window, control);
    if (item == nullptr) return;
    RECT r{};
    GetWindowRect(item, &r);
    POINT at{r.left, r.top};
    ScreenToClient(window, &at);
    MoveWindow(item, at.x, at.y, 0, 0, TRUE);
    EnableWindow(item, FALSE);
}

void SetWaitCursor(BOOL on) { SetCursor(LoadCursorW(nullptr, on ? IDC_WAIT : IDC_ARROW)); }

// The picture fills the control's client area through the control's own DC, for example 120x90
// pixels for a 120x90 client area. Answers FALSE when the control is missing.
BOOL DrawGuideBitmap(HWND window, int bitmapId, int control) {
    HWND item = GetDlgItem(window, control);
    if (item == nullptr) return FALSE;
    RECT client{};
    GetClientRect(item, &client);
    HDC dc = GetDC(item);
    BOOL ok = StretchResource(dc, bitmapId, 0, 0, client.right - client.left, client.bottom - client.top);
    ReleaseDC(item, dc);
    return ok;
}

BOOL DrawBitmapResource(HDC dc, int bitmapId, const RECT* rect) {
    if (dc == nullptr || rect == nullptr) return FALSE;
    return StretchResource(dc, bitmapId, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
}
