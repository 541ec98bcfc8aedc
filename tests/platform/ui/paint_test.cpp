// Painting of the built-in controls: a repaint shows the control's current
// state alone, on the background the window system gives it.
#include <functional>

#include "platform/ui/gdi.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

constexpr int kChanged = 1001, kFresh = 1002;
constexpr COLORREF kFace = RGB(240, 240, 240);  // the window system's dialog face

std::vector<COLORREF> Pixels(HWND window) {
    RECT rc{};
    GetClientRect(window, &rc);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < rc.bottom; ++y)
        for (int x = 0; x < rc.right; ++x) pixels.push_back(qx::ui::WindowPixel(window, x, y));
    return pixels;
}

using Step = std::function<void(HWND)>;

Step Text(const char16_t* text) {
    return [text](HWND h) { SetWindowTextW(h, text); };
}
Step Check(UINT state) {
    return [state](HWND h) { SendMessageW(h, BM_SETCHECK, state, 0); };
}
Step Position(int pos) {
    return [pos](HWND h) { SendMessageW(h, PBM_SETPOS, static_cast<WPARAM>(pos), 0); };
}
Step OnlyTab(const char16_t* text) {
    return [text](HWND h) {
        SendMessageW(h, TCM_DELETEALLITEMS, 0, 0);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPWSTR>(text);
        SendMessageW(h, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    };
}

// One control taken from a first state to a second and repainted shows the
// same pixels as one of the same size painted in the second state alone.
TEST_F(UiTest, ARepaintedControlShowsOnlyItsCurrentState) {
    struct Case {
        const char* name;
        const char16_t* cls;
        DWORD style;
        Step first, second;
    };
    const Case cases[] = {
        {"left static", u"Static", SS_LEFT, Text(u"AB"), Text(u"CD")},
        {"centred static", u"Static", SS_CENTER | SS_NOPREFIX, Text(u"用紙"), Text(u"名前")},
        {"right static", u"Static", SS_RIGHT, Text(u"AB"), Text(u"CD")},
        {"group box caption", u"Button", BS_GROUPBOX, Text(u"AB"), Text(u"CD")},
        {"push button", u"Button", BS_PUSHBUTTON, Text(u"AB"), Text(u"CD")},
        {"check box text", u"Button", BS_AUTOCHECKBOX, Text(u"AB"), Text(u"CD")},
        {"check box cleared", u"Button", BS_AUTOCHECKBOX, Check(BST_CHECKED), Check(BST_UNCHECKED)},
        {"radio text", u"Button", BS_AUTORADIOBUTTON, Text(u"AB"), Text(u"CD")},
        {"progress going back", PROGRESS_CLASSW, 0, Position(80), Position(20)},
        {"tab renamed", WC_TABCONTROLW, 0, OnlyTab(u"AB"), OnlyTab(u"CD")},
    };
    for (const Case& c : cases) {
        Register(810, {Ctl(kChanged, c.cls, c.style), Ctl(kFresh, c.cls, c.style)});
        HWND dlg = Modeless(810);
        HWND changed = GetDlgItem(dlg, kChanged), fresh = GetDlgItem(dlg, kFresh);
        c.first(changed);
        qx::ui::ProcessPending();
        const auto before = Pixels(changed);
        c.second(changed);
        c.second(fresh);
        qx::ui::ProcessPending();
        const auto after = Pixels(fresh);
        EXPECT_TRUE(before != after) << c.name;  // the two states look different
        EXPECT_TRUE(Pixels(changed) == after) << c.name;
        DestroyWindow(dlg);
    }
    EXPECT_TRUE(failures_.empty());
}

// A text static's background is the brush its parent returns to
// WM_CTLCOLORSTATIC, else the dialog face.
TEST_F(UiTest, AStaticIsFilledWithItsParentsBrushElseTheDialogFace) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    Hook() = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> INT_PTR {
        if (msg == WM_INITDIALOG) return TRUE;
        if (msg != WM_CTLCOLORSTATIC || GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != kChanged) return FALSE;
        return reinterpret_cast<INT_PTR>(red);
    };
    Register(811, {Ctl(kChanged, u"Static", SS_LEFT, u"AB"), Ctl(kFresh, u"Static", SS_LEFT, u"AB")});
    HWND dlg = Modeless(811);
    qx::ui::ProcessPending();
    RECT rc{};
    GetClientRect(GetDlgItem(dlg, kChanged), &rc);
    // The corner away from the text.
    EXPECT_EQ(qx::ui::WindowPixel(GetDlgItem(dlg, kChanged), rc.right - 1, rc.bottom - 1), RGB(255, 0, 0));
    EXPECT_EQ(qx::ui::WindowPixel(GetDlgItem(dlg, kFresh), rc.right - 1, rc.bottom - 1), kFace);
    DestroyWindow(dlg);
    Hook() = nullptr;
    DeleteObject(red);
}

}  // namespace
