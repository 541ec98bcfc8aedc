// Building blocks of the module's dialog templates: controls in dialog units
// with the styles the pages and dialogs use.
#pragma once

#include <utility>
#include <vector>

#include "driver/ui/sheet/toolkit.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/uitest.h"

namespace drvui {

using qx::ui::ControlTemplate;
using qx::ui::DialogTemplate;

// DS_CONTROL lets the child page nest in a sheet with tabbing across its controls; DS_SETFONT
// makes the template's font fields apply.
inline constexpr DWORD kPageStyle = WS_CHILD | WS_CAPTION | DS_CONTROL | DS_SETFONT;
inline constexpr DWORD kVisible = WS_CHILD | WS_VISIBLE;
// Without WS_VISIBLE and with WS_DISABLED, such a control starts unseen and takes no input until
// its dialog shows and enables it.
inline constexpr DWORD kHidden = WS_CHILD | WS_DISABLED;

inline ControlTemplate Ctl(int id, const char16_t* cls, const char16_t* text, DWORD style, RECT r) {
    return ControlTemplate{id, cls, text, style, r, 0};
}
// Only the first button of a group gets WS_GROUP; the group runs to the next WS_GROUP control, so
// a wrong `first` splits or joins groups.
inline ControlTemplate Radio(int id, const char16_t* text, bool first, RECT r) {
    return Ctl(id, u"Button", text, kVisible | WS_TABSTOP | BS_AUTORADIOBUTTON | (first ? WS_GROUP : 0), r);
}
inline ControlTemplate Check(int id, const char16_t* text, RECT r, DWORD show = kVisible) {
    return Ctl(id, u"Button", text, show | WS_TABSTOP | BS_AUTOCHECKBOX, r);
}
inline ControlTemplate Push(int id, const char16_t* text, RECT r, DWORD show = kVisible) {
    return Ctl(id, u"Button", text, show | WS_TABSTOP | BS_PUSHBUTTON, r);
}
inline ControlTemplate DropList(int id, RECT r, DWORD show = kVisible) {
    return Ctl(id, u"ComboBox", u"", show | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, r);
}
inline ControlTemplate List(int id, RECT r) {
    // LBS_NOTIFY makes the list send selection and double-click notifications to its dialog.
    return Ctl(id, u"ListBox", u"", kVisible | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | WS_BORDER, r);
}
inline ControlTemplate Edit(int id, RECT r) {
    return Ctl(id, u"Edit", u"", kVisible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, r);
}
// UDS_SETBUDDYINT makes the up-down write its position into its buddy as an integer, and
// UDS_ALIGNRIGHT places it at the buddy's right edge.
inline ControlTemplate Spin(int id, RECT r) {
    return Ctl(id, UPDOWN_CLASSW, u"", kVisible | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_SETBUDDYINT, r);
}
// An up-down of integers written without thousands separators, which the
// integer check of its edit (CheckIntegerEdit) would refuse.
inline ControlTemplate NumberSpin(int id, RECT r) {
    ControlTemplate c = Spin(id, r);
    c.style |= UDS_NOTHOUSANDS;
    return c;
}
// An up-down whose dialog writes the buddy's text itself (lengths with decimals).
inline ControlTemplate SizeSpin(int id, RECT r) {
    return Ctl(id, UPDOWN_CLASSW, u"", kVisible | UDS_ALIGNRIGHT | UDS_ARROWKEYS, r);
}
inline ControlTemplate Text(int id, const char16_t* text, RECT r, DWORD show = kVisible) {
    return Ctl(id, u"Static", text, show | SS_LEFT, r);
}
inline ControlTemplate OwnerDraw(int id, RECT r) { return Ctl(id, u"Button", u"", kVisible | BS_OWNERDRAW, r); }
// The static gets IDC_DESCRIPTION_LINE, the control ShowControlDescription writes each row's help
// text into.
inline ControlTemplate Line(const char16_t* text, RECT r = RECT{7, 190, 236, 24}) {
    return Ctl(IDC_DESCRIPTION_LINE, u"Static", text, kVisible | SS_LEFT, r);
}

inline DialogTemplate Page(int id, const char16_t* title, std::vector<ControlTemplate> controls,
                    RECT rect = RECT{0, 0, 250, 220}) {
    DialogTemplate t;
    t.id = id;
    t.title = title;
    t.style = kPageStyle;
    t.rect = rect;
    // The font name and size take effect only because both page and modal styles carry DS_SETFONT.
    t.fontName = u"MS UI Gothic";
    t.fontPoints = 9;
    t.controls = std::move(controls);
    return t;
}

inline DialogTemplate Modal(int id, const char16_t* title, RECT rect, std::vector<ControlTemplate> controls) {
    DialogTemplate t = Page(id, title, std::move(controls), rect);
    // The whole page style is replaced, dropping WS_CHILD and DS_CONTROL, so the same controls and
    // font make a popup with a modal frame and system menu.
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    return t;
}

}  // namespace drvui
