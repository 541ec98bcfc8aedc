// Driving one dialog and reading its controls.
#include <algorithm>
#include <cstdint>
#include <string>
#include <nlohmann/json.hpp>

#include "platform/core/codepage.h"
#include "platform/mfc/afxhooks.h"
#include "platform/testkit/testkit.h"
#include "platform/testkit/text.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/uitest.h"

namespace qx::testkit {

// The first call measures the UTF-8 length and the second fills the string. A measure of zero or
// less gives an empty string.
std::string Utf8(const std::u16string& s) {
    if (s.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Same two calls as Utf8, in the other direction. A failed measure gives an empty string.
std::u16string Utf16(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n > 0 ? n : 0), u'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

namespace {

// Only ASCII letters are folded: adding 32 maps A–Z onto a–z, so "BUTTON" matches u"Button". Every
// other character must match exactly.
bool Is(const std::u16string& a, const char16_t* cls) {
    std::u16string b = cls;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? a[i] + 32 : a[i];
        char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? b[i] + 32 : b[i];
        if (x != y) return false;
    }
    return true;
}

bool Is(HWND h, const char16_t* cls) { return Is(qx::ui::ClassName(h), cls); }

// An enabled button is clicked as a user would click it. A missing or disabled one still reaches
// the dialog through a posted BN_CLICKED command, which the message loop handles later.
void Press(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (button && IsWindowEnabled(button)) qx::ui::Click(button);
    else PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

}  // namespace

std::vector<ControlState> DumpControls(HWND dialog) {
    std::vector<ControlState> out;
    // The walk covers only direct children, in window order, so controls nested inside a child
    // window are not listed.
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        ControlState c;
        c.id = GetDlgCtrlID(h);
        c.className = Utf8(qx::ui::ClassName(h));
        c.text = Utf8(qx::ui::Text(h));
        c.enabled = IsWindowEnabled(h) != FALSE;
        c.visible = IsWindowVisible(h) != FALSE;
        // Only buttons get a check state; other classes keep the ControlState default.
        if (Is(h, u"Button")) c.check = static_cast<int>(SendMessageW(h, BM_GETCHECK, 0, 0));
        if (Is(h, u"ComboBox")) c.selection = static_cast<int>(SendMessageW(h, CB_GETCURSEL, 0, 0));
        else if (Is(h, u"ListBox")) c.selection = static_cast<int>(SendMessageW(h, LB_GETCURSEL, 0, 0));
        // List and combo boxes also record their items and selected indexes. Multi-select list
        // boxes list every index with LB_GETSEL above zero; any other list or combo box lists its
        // one current selection, or nothing when that is -1. The else branches that follow reuse
        // selection for the tab index, the up-down position and the progress position.
        if (Is(h, u"ComboBox") || Is(h, u"ListBox")) {
            c.hasItems = true;
            for (const auto& item : qx::ui::Items(h)) c.items.push_back(Utf8(item));
            const bool combo = Is(h, u"ComboBox");
            const auto style = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE));
            if (!combo && (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))) {
                for (int i = 0; i < static_cast<int>(c.items.size()); ++i)
                    if (SendMessageW(h, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) c.selected.push_back(i);
            } else if (c.selection >= 0) {
                c.selected.push_back(c.selection);
            }
        }
        else if (Is(h, u"SysTabControl32")) c.selection = static_cast<int>(SendMessageW(h, TCM_GETCURSEL, 0, 0));
        else if (Is(h, u"msctls_updown32")) c.selection = static_cast<int>(SendMessageW(h, UDM_GETPOS32, 0, 0));
        else if (Is(h, u"msctls_progress32")) c.selection = static_cast<int>(SendMessageW(h, PBM_GETPOS, 0, 0));
        out.push_back(c);
    }
    return out;
}

nlohmann::json ToJson(const ControlState& c) {
    nlohmann::json j{{"id", c.id},          {"class", c.className}, {"text", c.text},
                     {"check", c.check},    {"selection", c.selection},
                     {"enabled", c.enabled}, {"visible", c.visible}};
    // Only controls with items get the "items" and "selected" keys, so other controls' JSON lacks
    // them.
    if (c.hasItems) {
        j["items"] = c.items;
        j["selected"] = c.selected;
    }
    return j;
}

HWND DialogDriver::Controls() const {
    // On a property sheet the current page holds the controls, so Item, Click, Type and Selection
    // address that page; a plain dialog addresses itself.
    HWND page = qx::ui::SheetCurrentPage(dlg_);
    return page ? page : dlg_;
}

HWND DialogDriver::Item(int id) const { return GetDlgItem(Controls(), id); }

int DialogDriver::TemplateId() const { return qx::mfc::TemplateIdOf(dlg_); }

std::string DialogDriver::Title() const { return Utf8(qx::ui::Text(dlg_)); }

void DialogDriver::Click(int id) { qx::ui::ClickItem(Controls(), id); }

void DialogDriver::Ok() { Press(dlg_, IDOK); }

void DialogDriver::Cancel() { Press(dlg_, IDCANCEL); }

// The template's position among the sheet's pages is the tab index clicked. The answer is false
// when the template is not a page, or when the tab control does not then report that index as
// current.
bool DialogDriver::SelectPage(int templateId) {
    std::vector<int> pages = qx::ui::SheetPageTemplates(dlg_);
    auto it = std::find(pages.begin(), pages.end(), templateId);
    if (it == pages.end()) return false;
    auto tab = reinterpret_cast<HWND>(SendMessageW(dlg_, PSM_GETTABCONTROL, 0, 0));
    int index = static_cast<int>(it - pages.begin());
    qx::ui::ClickTab(tab, index);
    return SendMessageW(tab, TCM_GETCURSEL, 0, 0) == index;
}

void DialogDriver::Type(int id, const std::string& text) {
    HWND h = Item(id);
    qx::ui::FocusControl(h);
    // Typing starts at the end of what is there.
    int n = GetWindowTextLengthW(h);
    // EM_SETSEL with start and end both at the text length puts the caret after the last
    // character.
    SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(n), n);
    qx::ui::TypeText(h, Utf16(text));
}

void DialogDriver::Replace(int id, const std::string& text) {
    HWND h = Item(id);
    if (Is(h, u"ComboBox")) {
        // The edit of a combo box is emptied key by key, then typed into.
        qx::ui::FocusControl(h);
        // One backspace WM_CHAR (repeat count 1) is sent per UTF-16 unit of the current text,
        // which empties it before typing.
        for (size_t n = qx::ui::Text(h).size(); n > 0; --n) SendMessageW(h, WM_CHAR, 0x08, 1);
        qx::ui::TypeText(h, Utf16(text));
        return;
    }
    qx::ui::ReplaceText(h, Utf16(text));
}

void DialogDriver::Select(int id, int index) {
    HWND h = Item(id);
    // Combo boxes choose an item, tabs are clicked, and any other control is treated as a list.
    if (Is(h, u"ComboBox")) qx::ui::ChooseComboItem(h, index);
    else if (Is(h, u"SysTabControl32")) qx::ui::ClickTab(h, index);
    else qx::ui::ClickListItem(h, index);
}

void DialogDriver::CtrlClick(int id, int index) { qx::ui::ClickListItem(Item(id), index, true); }

void DialogDriver::ShiftClick(int id, int index) { qx::ui::ShiftClickListItem(Item(id), index); }

void DialogDriver::SetCheck(int id, bool checked) {
    // A click is made only when the state differs; an indeterminate state counts as not checked.
    if ((Check(id) == BST_CHECKED) != checked) Click(id);
}

void DialogDriver::Spin(int id, int delta) {
    HWND h = Item(id);
    // Clicks past the end of the range change nothing, and a wrapping
    // control is back where it was after one round, so only the clicks that
    // matter are made (and never more than a fixed cap).
    INT lower = 0, upper = 0;
    SendMessageW(h, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    // The range is inclusive and held in 64 bits so extreme ranges do not overflow, for example
    // 0..10 gives 11 positions.
    const int64_t positions = (upper > lower ? int64_t(upper) - lower : int64_t(lower) - upper) + 1;
    const int64_t asked = delta < 0 ? -int64_t(delta) : int64_t(delta);
    const bool wraps = (GetWindowLongW(h, GWL_STYLE) & UDS_WRAP) != 0;
    constexpr int64_t kMaxClicks = 100000;
    // Wrapping, a delta of -13 on 11 positions needs 13 % 11 = 2 clicks down. Not wrapping, a
    // delta of 50 is cut to 11 clicks. Either way the count is capped at 100000.
    const int64_t steps = std::min(wraps ? asked % positions : std::min(asked, positions), kMaxClicks);
    for (int64_t i = 0; i < steps; ++i) qx::ui::ClickUpDown(h, delta < 0 ? -1 : 1);
}

void DialogDriver::Focus(int id) { qx::ui::FocusControl(Item(id)); }

void DialogDriver::Key(UINT vk) { qx::ui::PressKey(dlg_, vk); }

void DialogDriver::Menu(int command) {
    HMENU sys = GetSystemMenu(dlg_, FALSE);
    // GetMenuState answers -1 for a command the menu lacks. A command found in the system menu is
    // sent as WM_SYSCOMMAND.
    if (sys && GetMenuState(sys, static_cast<UINT>(command), MF_BYCOMMAND) != static_cast<UINT>(-1)) {
        SendMessageW(dlg_, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
        return;
    }
    // A grayed item of the menu bar cannot be chosen: the action waits.
    const UINT state = GetMenuState(GetMenu(dlg_), static_cast<UINT>(command), MF_BYCOMMAND);
    // The command is not sent here; Hold is called instead.
    if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) {
        Hold();
        return;
    }
    // A high word of zero in WPARAM is how a menu item reports its command.
    SendMessageW(dlg_, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

namespace {

// The menu is read recursively. Popups carry their nested items and no id; plain items carry their
// id and whether they can be chosen. Item text is cut to 255 characters.
nlohmann::json MenuItems(HMENU menu) {
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char16_t text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        nlohmann::json item{{"text", Utf8(text)}};
        if (HMENU popup = GetSubMenu(menu, i)) {
            item["items"] = MenuItems(popup);
        } else {
            item["id"] = GetMenuItemID(menu, i);
            item["enabled"] = !(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
        }
        items.push_back(item);
    }
    return items;
}

}  // namespace

nlohmann::json MenuBarJson(HWND window) {
    HMENU bar = GetMenu(window);
    // A window with no menu bar answers a null JSON value rather than an empty array.
    return bar ? MenuItems(bar) : nlohmann::json();
}

std::string DialogDriver::Text(int id) const { return Utf8(qx::ui::Text(Item(id))); }

int DialogDriver::Check(int id) const { return static_cast<int>(SendMessageW(Item(id), BM_GETCHECK, 0, 0)); }

// All controls are dumped again and the one with the id is picked; -1 when no control has that id.
int DialogDriver::Selection(int id) const {
    for (const ControlState& c : DumpControls(Controls()))
        if (c.id == id) return c.selection;
    return -1;
}

bool DialogDriver::Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }

bool DialogDriver::Visible(int id) const { return IsWindowVisible(Item(id)) != FALSE; }

// Names must match exactly, in upper case. Aliases such as ESC and ESCAPE give the same key, and
// an unknown name answers 0.
UINT KeyFromName(const std::string& name) {
    static const std::pair<const char*, UINT> keys[] = {
        {"ENTER", VK_RETURN}, {"RETURN", VK_RETURN}, {"ESC", VK_ESCAPE}, {"ESCAPE", VK_ESCAPE},
        {"TAB", VK_TAB},      {"SPACE", VK_SPACE},   {"UP", VK_UP},      {"DOWN", VK_DOWN},
        {"LEFT", VK_LEFT},    {"RIGHT", VK_RIGHT},   {"BACK", VK_BACK},  {"BACKSPACE", VK_BACK},
        {"DELETE", VK_DELETE}, {"HOME", VK_HOME},    {"END", VK_END},    {"F1", VK_F1},
    };
    for (const auto& [n, vk] : keys)
        if (name == n) return vk;
    return 0;
}

}  // namespace qx::testkit
