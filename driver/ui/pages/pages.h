// The pages of the sheets: their procedures, what the pages do besides the
// common conventions, the launcher of the modal dialogs they open, and the
// module's resources (the pages' templates with those of every dialog).
#pragma once

#include "driver/common/devmode.h"
#include "driver/ui/sheet/sheetcontext.h"
#include "platform/ui/uitest.h"

// Registers the module's resources of one kind for its instance: its dialog
// templates, its strings or its pictures. The module start hands it to the
// window system, which calls it when one of that kind is first asked for.
void MakeDriverResources(HINSTANCE instance, qx::ui::ResourceKind kind);

// ---------------------------------------------------------------- modal dialogs
// Opens one of the modal dialogs of the pages with the sheet context as its
// parameter; answers its end code, -1 when it cannot be made, 2 for a dialog
// that is not offered.
INT_PTR OpenModalDialog(HWND parent, int dialogId, SHEETCONTEXT* context);

// ---------------------------------------------------------------- pages
void DeletePaper(DEVMODEIMAGE* image, int index);
// The create-font page's font dialogs (the TrueType page opens them too).
INT_PTR OpenFontDialog(HWND page, int dialogId, SHEETCONTEXT* context);

// ---------------------------------------------------------------- page procedures
INT_PTR VersionPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR PaperPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR OperationPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ExtendedPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CreateFontPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR UtilityPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR TrueTypePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
