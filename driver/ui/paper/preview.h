// The paper preview: a label record scaled into a preview control, the stack
// of labels around the first one, clipped to the control, and the lines of
// the base-point and offset settings.
#pragma once

#include "driver/common/devmode.h"
#include "driver/ui/sheet/sheetcontext.h"
#include "platform/core/wintypes.h"
#include "platform/ui/winuser.h"

// Preview controls and pictures.
inline constexpr int IDC_PAGE_PREVIEW = 1181;      // on the paper page
inline constexpr int IDC_REGISTER_PREVIEW = 1180;  // in the registration dialog
inline constexpr int BITMAP_PREVIEW_BACKGROUND = 160;

void DrawPaperPreview(HWND dialog, SHEETCONTEXT* context, const PAPERINFO* paper, PREVIEWGEOMETRY* geometry,
                      int controlId, BOOL wholeView);
void DrawBaseLine(HWND dialog, SHEETCONTEXT* context, const PREVIEWGEOMETRY* geometry, int controlId);
void DrawRegisterGuide(HWND control);
void DrawFeedDirection(const DRAWITEMSTRUCT* item);
int FindGuideBitmap(HWND dialog, int dialogId, int controlId);
// Forgets the geometry and the shapes (a new paper is about to be shown).
void ClearPreviewState(SHEETCONTEXT* context);
