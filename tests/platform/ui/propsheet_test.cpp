// The property sheet host through the common property sheet UI: lazy page
// creation, activation and its refusal, apply to every page made, reset.
#include "platform/core/module.h"
#include "platform/ui/compstui.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// EXPECT_EQ compares and prints whole vectors of these, so the type needs == and <<.
struct PageEvent {
    int page;
    std::string what;
    bool operator==(const PageEvent& o) const { return page == o.page && what == o.what; }
};
std::ostream& operator<<(std::ostream& os, const PageEvent& e) { return os << e.page << ":" << e.what; }

// A plain function pointer cannot capture, so the callbacks and the tests share these globals;
// SheetTest::SetUp resets them before every test.
std::vector<PageEvent> g_log;
// -1 matches no page, so every page lets the sheet leave it.
int g_refuseLeave = -1;   // page that refuses PSN_KILLACTIVE
int g_setResultFrom = -1; // page that reports OK through CPSFUNC_SET_RESULT at PSN_APPLY
// Set on every SheetCallback call, so PageProc can call back into the sheet through
// pfnComPropSheet.
PROPSHEETUI_INFO* g_info = nullptr;
// Handles from CPSFUNC_ADD_HPROPSHEETPAGE, in page order 0 to 2.
std::vector<HANDLE> g_pageHandles;
std::vector<std::pair<WORD, LRESULT>> g_reasons;  // reason, SET_RESULT result

INT_PTR PageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
        // WM_NOTIFY does not carry the page's index, so it is stored in DWLP_USER from the
        // PROPSHEETPAGE passed at WM_INITDIALOG.
        SetWindowLongPtrW(page, DWLP_USER, psp->lParam);
        g_log.push_back({static_cast<int>(psp->lParam), "init"});
        return TRUE;
    }
    if (msg != WM_NOTIFY) return FALSE;
    int index = static_cast<int>(GetWindowLongPtrW(page, DWLP_USER));
    auto* nm = reinterpret_cast<PSHNOTIFY*>(lParam);
    LRESULT result = 0;
    switch (nm->hdr.code) {
        case PSN_SETACTIVE: g_log.push_back({index, "active"}); break;
        case PSN_KILLACTIVE:
            g_log.push_back({index, "leave"});
            // A nonzero DWLP_MSGRESULT at PSN_KILLACTIVE refuses the switch, so the page stays
            // current.
            result = index == g_refuseLeave;
            break;
        case PSN_APPLY:
            g_log.push_back({index, nm->lParam ? "apply-ok" : "apply"});
            // This page reports CPSUI_OK against the first page's handle, which reaches
            // SheetCallback as PROPSHEETUI_REASON_SET_RESULT.
            if (index == g_setResultFrom)
                g_info->pfnComPropSheet(g_info->hComPropSheet, CPSFUNC_SET_RESULT,
                                        reinterpret_cast<LPARAM>(g_pageHandles.front()), CPSUI_OK);
            break;
        case PSN_RESET: g_log.push_back({index, "reset"}); break;
        // Notifications not handled here return FALSE, so the sheet's default handling applies.
        default: return FALSE;
    }
    // Every handled notification but a refused leave answers 0.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
    return TRUE;
}

LONG SheetCallback(PPROPSHEETUI_INFO info, LPARAM lParam) {
    g_info = info;
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT:
            g_reasons.push_back({info->Reason, 0});
            // INIT adds three pages from templates 701 to 703, each with its index in lParam; a
            // null handle from the host ends INIT with -1.
            for (int i = 0; i < 3; ++i) {
                PROPSHEETPAGEW psp{};
                psp.dwSize = sizeof psp;
                psp.hInstance = Module();
                psp.pszTemplate = MAKEINTRESOURCEW(701 + i);
                psp.pfnDlgProc = PageProc;
                psp.lParam = i;
                HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
                LONG_PTR h = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                   reinterpret_cast<LPARAM>(page), 0);
                if (!h) return -1;
                g_pageHandles.push_back(reinterpret_cast<HANDLE>(h));
            }
            info->Result = 0;
            return 1;
        case PROPSHEETUI_REASON_GET_INFO_HEADER: {
            g_reasons.push_back({info->Reason, 0});
            auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
            header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
            // Static storage keeps the title valid after the callback returns.
            static WCHAR title[] = u"Sheet";
            header->pTitle = title;
            return 1;
        }
        case PROPSHEETUI_REASON_SET_RESULT: {
            auto* sr = reinterpret_cast<SETRESULT_INFO*>(lParam);
            g_reasons.push_back({info->Reason, sr->Result});
            info->Result = static_cast<ULONG_PTR>(sr->Result);
            return 1;
        }
        case PROPSHEETUI_REASON_DESTROY: g_reasons.push_back({info->Reason, 0}); return 1;
        default: return -1;
    }
}

class SheetTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Each page template is a DS_CONTROL child holding one edit, 1000 + i; the globals are
        // reset because an earlier test may have changed them.
        for (int i = 0; i < 3; ++i) Register(701 + i, {Ctl(1000 + i, u"Edit", WS_TABSTOP)}, WS_CHILD | DS_CONTROL);
        g_log.clear();
        g_reasons.clear();
        g_pageHandles.clear();
        g_refuseLeave = g_setResultFrom = -1;
        g_info = nullptr;
    }
    // Runs the sheet through the module registry's compstui.dll; the script
    // gets the sheet window and its step number.
    LONG Run(std::function<void(HWND sheet, int step)> script, DWORD* result) {
        // The module is registered first, so that LoadLibraryW can find compstui.dll in the
        // registry.
        qx::ui::RegisterCommonPropertySheetModule();
        HMODULE lib = LoadLibraryW(u"compstui.dll");
        EXPECT_NE(lib, nullptr);
        auto fn = qx::core::ProcAs<decltype(CommonPropertySheetUIW)>(GetProcAddress(lib, "CommonPropertySheetUIW"));
        int step = 0;
        // While the sheet's loop is idle with an active window, each call runs one script step and
        // increments step; with no active window it returns false.
        qx::ui::SetIdleHandler([&](HWND active) {
            if (!active) return false;
            script(active, step++);
            return true;
        });
        // The call returns only after the sheet has closed, so all script steps have run by then.
        LONG r = fn(nullptr, SheetCallback, 0, result);
        FreeLibrary(lib);
        return r;
    }
    static HWND Tab(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)); }
};

TEST_F(SheetTest, PagesAreMadeWhenShownLeavingCanBeRefusedAndOkAppliesMadePages) {
    g_setResultFrom = 1;
    DWORD result = 99;
    LONG r = Run(
        [](HWND sheet, int step) {
            switch (step) {
                // Page 1 is created only when its tab is first clicked, which is when its "init"
                // appears in the log.
                case 0: qx::ui::ClickTab(Tab(sheet), 1); break;
                case 1:
                    g_refuseLeave = 1;
                    qx::ui::ClickTab(Tab(sheet), 2);
                    // The refused leave keeps tab 1 selected.
                    EXPECT_EQ(SendMessageW(Tab(sheet), TCM_GETCURSEL, 0, 0), 1);
                    break;
                case 2:
                    g_refuseLeave = -1;
                    // OK leaves page 1, then applies to pages 0 and 1 only; page 2 was never made
                    // and gets nothing.
                    qx::ui::ClickItem(sheet, IDOK);
                    break;
                // Steps past 2 mean the sheet did not close; Cancel ends it so Run can return.
                default: ADD_FAILURE() << "sheet still open"; qx::ui::ClickItem(sheet, IDCANCEL);
            }
        },
        &result);
    EXPECT_EQ(r, CPSUI_OK);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    EXPECT_EQ(g_log, (std::vector<PageEvent>{{0, "init"},
                                             {0, "active"},
                                             {0, "leave"},
                                             {1, "init"},
                                             {1, "active"},
                                             {1, "leave"},  // refused
                                             {1, "leave"},
                                             {0, "apply-ok"},
                                             {1, "apply-ok"}}));
    EXPECT_EQ(g_reasons, (std::vector<std::pair<WORD, LRESULT>>{{PROPSHEETUI_REASON_INIT, 0},
                                                                 {PROPSHEETUI_REASON_GET_INFO_HEADER, 0},
                                                                 {PROPSHEETUI_REASON_SET_RESULT, CPSUI_OK},
                                                                 {PROPSHEETUI_REASON_DESTROY, 0}}));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(SheetTest, CancelResetsMadePagesAndRefusedLeaveKeepsSheetOpenOnOk) {
    DWORD result = 99;
    LONG r = Run(
        [](HWND sheet, int step) {
            switch (step) {
                case 0:
                    // A page reports a change; the sheet has no Apply button here.
                    EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);
                    g_refuseLeave = 0;
                    // Page 0 refuses to be left, so OK neither applies nor closes the sheet.
                    qx::ui::ClickItem(sheet, IDOK);  // refused: stays open
                    break;
                case 1:
                    g_refuseLeave = -1;
                    // Escape cancels: the only made page, 0, gets PSN_RESET, and the result stays
                    // the 0 set at INIT.
                    qx::ui::PressKey(sheet, VK_ESCAPE);
                    break;
                default: break;
            }
        },
        &result);
    EXPECT_EQ(r, CPSUI_CANCEL);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(g_log, (std::vector<PageEvent>{{0, "init"}, {0, "active"}, {0, "leave"}, {0, "reset"}}));
}

TEST_F(SheetTest, PropertySheetApplyKeepsTheSheetAndReactivatesThePage) {
    std::vector<HPROPSHEETPAGE> pages;
    for (int i = 0; i < 2; ++i) {
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof psp;
        psp.hInstance = Module();
        psp.pszTemplate = MAKEINTRESOURCEW(701 + i);
        psp.pfnDlgProc = PageProc;
        psp.lParam = i;
        pages.push_back(CreatePropertySheetPageW(&psp));
    }
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.nPages = 2;
    h.phpage = pages.data();
    int step = 0;
    bool applyEnabledAfterChange = false;
    qx::ui::SetIdleHandler([&](HWND sheet) {
        if (!sheet) return false;
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        switch (step++) {
            case 0:
                // PSM_CHANGED goes to the page's parent, the sheet, and enables Apply Now.
                SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
                applyEnabledAfterChange = IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)) != 0;
                // Apply leaves and applies page 0, then makes it active again while the sheet
                // stays open; the next step's OK closes it.
                qx::ui::ClickItem(sheet, ID_APPLY_NOW);
                break;
            default: qx::ui::ClickItem(sheet, IDOK); break;
        }
        return true;
    });
    // PropertySheetW returns 1 when the sheet is closed with OK.
    EXPECT_EQ(PropertySheetW(&h), 1);
    EXPECT_TRUE(applyEnabledAfterChange);
    EXPECT_EQ(g_log, (std::vector<PageEvent>{{0, "init"},
                                             {0, "active"},
                                             {0, "leave"},
                                             {0, "apply"},
                                             {0, "active"},
                                             {0, "leave"},
                                             {0, "apply-ok"}}));
}

}  // namespace
