// Property sheets: page handles, the sheet window with its tab, OK, Cancel
// and Apply buttons, lazy page creation, PSN_SETACTIVE / PSN_KILLACTIVE (a
// page refuses to be left through DWLP_MSGRESULT), PSN_APPLY to every page
// made so far, PSN_RESET on Cancel, and the PSM_ messages of the pages.
#include "platform/ui/propsheet.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/core/error.h"
#include "platform/ui/uistate.h"

using namespace qx::ui::detail;

namespace {

// Control id of the tab strip. SheetProc recognizes tab notifications by comparing the sender's
// window handle with s->tab, not by this id.
constexpr int kTabId = 0x3020;
// CreatePropertySheetPageW rejects any record whose dwSize is below this. Records of this size or
// larger are copied whole.
constexpr DWORD kMinPageSize = 72;  // the first version of the page record

// An HPROPSHEETPAGE is a pointer to one of these. storage holds the caller's PROPSHEETPAGEW copy,
// in max_align_t units so the cast in psp() is aligned. title owns the text the copy's pszTitle
// points at. hwnd is the page dialog once it is made, and it is set back to null after each sheet
// run.
struct Page {
    std::vector<std::max_align_t> storage;
    std::u16string title;
    HWND hwnd = nullptr;
    PROPSHEETPAGEW* psp() { return reinterpret_cast<PROPSHEETPAGEW*>(storage.data()); }
};

// Every page handed out and not yet destroyed. The set is allocated once and never deleted, so it
// stays usable during static destruction.
std::set<Page*>& LivePages() {
    static auto* pages = new std::set<Page*>();
    return *pages;
}

// A handle counts only if its pointer is in LivePages, checked under the lock. A handle already
// passed to DestroyPropertySheetPage, or any other value, yields null.
Page* PageOf(HPROPSHEETPAGE h) {
    auto lock = Locked();
    auto* p = reinterpret_cast<Page*>(h);
    return LivePages().count(p) ? p : nullptr;
}

// Per-run state of one sheet. current indexes pages and is -1 until the first Activate. restart,
// when nonzero, replaces 1 as OK's dialog result.
struct Sheet {
    HWND hwnd = nullptr;
    HWND tab = nullptr;
    std::vector<Page*> pages;
    int current = -1;
    bool noApply = false;
    INT_PTR restart = 0;  // 2 restart, 3 reboot
};

// Sheets keyed by their window, so SheetProc can find its state from the hwnd alone. The
// shared_ptr keeps a Sheet alive for a handler still running after its entry is erased.
std::map<HWND, std::shared_ptr<Sheet>>& Sheets() {
    static auto* sheets = new std::map<HWND, std::shared_ptr<Sheet>>();
    return *sheets;
}

std::shared_ptr<Sheet> SheetOf(HWND hwnd) {
    auto lock = Locked();
    auto it = Sheets().find(hwnd);
    return it == Sheets().end() ? nullptr : it->second;
}

// Answers SendMessageW's result, or 0 when the page was never made or its window is gone. Callers
// read 0 as "no objection".
LRESULT Notify(const std::shared_ptr<Sheet>& s, HWND page, UINT code, LPARAM lParam) {
    if (!page || !IsWindow(page)) return 0;
    PSHNOTIFY nm{};
    nm.hdr.hwndFrom = s->hwnd;
    nm.hdr.idFrom = 0;
    nm.hdr.code = code;
    nm.lParam = lParam;
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

// Tab text for a page. A PSP_USETITLE string id is loaded from the page's module, up to 255 units,
// and an unknown id gives empty text. A string title comes from the copy kept in Page. Otherwise
// the caption of the page's registered dialog template is used, and a template named by string
// gives an empty title.
std::u16string PageTitle(Page* p) {
    PROPSHEETPAGEW* psp = p->psp();
    if (psp->dwFlags & PSP_USETITLE) {
        if (IS_INTRESOURCE(psp->pszTitle)) {
            WCHAR buf[256];
            LoadStringW(psp->hInstance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psp->pszTitle)), buf, 256);
            return buf;
        }
        return p->title;
    }
    if (IS_INTRESOURCE(psp->pszTemplate)) {
        const auto* t = qx::ui::FindDialogTemplate(
            psp->hInstance, static_cast<int>(reinterpret_cast<ULONG_PTR>(psp->pszTemplate)));
        if (t) return t->title;
    }
    return {};
}

// Makes page i's dialog at most once; a live window already there answers true. A PSPCB_CREATE
// callback that returns 0 vetoes creation. PSP_DLGINDIRECT pages are never made, so Activate
// answers false for them.
bool CreatePage(const std::shared_ptr<Sheet>& s, int i) {
    Page* p = s->pages[static_cast<size_t>(i)];
    if (p->hwnd && IsWindow(p->hwnd)) return true;
    PROPSHEETPAGEW* psp = p->psp();
    if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback && !psp->pfnCallback(nullptr, PSPCB_CREATE, psp))
        return false;
    if (psp->dwFlags & PSP_DLGINDIRECT) return false;
    // The template is made a hidden child control of the sheet: WS_CHILD and DS_CONTROL are added,
    // and popup, caption and WS_VISIBLE are removed. The page stays hidden until Activate shows
    // it. The page receives the psp copy as its init parameter.
    HWND page = CreateDialogFromTemplate(psp->hInstance, psp->pszTemplate, s->hwnd, psp->pfnDlgProc,
                                         reinterpret_cast<LPARAM>(psp), false, WS_CHILD | DS_CONTROL,
                                         WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME);
    if (!page) return false;
    // Moves the page inside the tab area, below the strip of the tab control at (7,7), keeping the
    // template's size.
    SetWindowPos(page, nullptr, 7, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    p->hwnd = page;
    return true;
}

// Leaves the current page: false when it refuses.
bool LeaveCurrent(const std::shared_ptr<Sheet>& s) {
    // With no page shown yet nothing can refuse. A nonzero answer to PSN_KILLACTIVE keeps the
    // current page.
    if (s->current < 0) return true;
    return Notify(s, s->pages[static_cast<size_t>(s->current)]->hwnd, PSN_KILLACTIVE, 0) == 0;
}

// Shows page i (made when first shown) and tells it PSN_SETACTIVE.
bool Activate(const std::shared_ptr<Sheet>& s, int i) {
    // An index out of range, such as -1, answers false and leaves the current page unchanged.
    if (i < 0 || i >= static_cast<int>(s->pages.size())) return false;
    if (!CreatePage(s, i)) return false;
    // The old page is only hidden, never destroyed, so its controls keep their state and it still
    // receives PSN_APPLY later.
    if (s->current >= 0 && s->current != i) {
        HWND old = s->pages[static_cast<size_t>(s->current)]->hwnd;
        if (IsWindow(old)) ShowWindow(old, SW_HIDE);
    }
    // current is set before PSN_SETACTIVE, so a page asking PSM_GETCURRENTPAGEHWND during that
    // notification gets its own window. TCM_SETCURSEL keeps the tab in step when the change did
    // not come from a click.
    s->current = i;
    SendMessageW(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
    HWND page = s->pages[static_cast<size_t>(i)]->hwnd;
    Notify(s, page, PSN_SETACTIVE, 0);
    ShowWindow(page, SW_SHOW);
    return true;
}

// OK (ok=true) or Apply: KILLACTIVE to the current page, then PSN_APPLY to
// every page made so far; false when a page refuses, and the sheet stays.
bool Apply(const std::shared_ptr<Sheet>& s, bool ok) {
    if (!LeaveCurrent(s)) return false;
    for (size_t i = 0; i < s->pages.size(); ++i) {
        HWND page = s->pages[i]->hwnd;
        if (!page || !IsWindow(page)) continue;
        // lParam TRUE tells pages the sheet is closing (OK); FALSE means Apply.
        LRESULT r = Notify(s, page, PSN_APPLY, ok ? TRUE : FALSE);
        // PSNRET_INVALID brings the refusing page to the front and stops the loop, so later pages
        // get no PSN_APPLY.
        if (r == PSNRET_INVALID) {
            Activate(s, static_cast<int>(i));
            return false;
        }
        // The current page stays, but it already received PSN_KILLACTIVE, so it is made active
        // again.
        if (r == PSNRET_INVALID_NOCHANGEPAGE) {
            Notify(s, s->pages[static_cast<size_t>(s->current)]->hwnd, PSN_SETACTIVE, 0);
            return false;
        }
    }
    if (!ok) {
        // Apply keeps the sheet: the current page is active again.
        Notify(s, s->pages[static_cast<size_t>(s->current)]->hwnd, PSN_SETACTIVE, 0);
        // Apply stays disabled until a page sends PSM_CHANGED again.
        EnableWindow(GetDlgItem(s->hwnd, ID_APPLY_NOW), FALSE);
    }
    return true;
}

// A nonzero PSN_QUERYCANCEL answer from the current page keeps the sheet open. Otherwise every
// page made so far gets PSN_RESET, with lParam TRUE when the close box caused it, and the sheet
// ends with 0.
void Cancel(const std::shared_ptr<Sheet>& s, bool closeBox) {
    if (s->current >= 0 && Notify(s, s->pages[static_cast<size_t>(s->current)]->hwnd, PSN_QUERYCANCEL, 0)) return;
    for (Page* p : s->pages)
        if (p->hwnd && IsWindow(p->hwnd)) Notify(s, p->hwnd, PSN_RESET, closeBox ? TRUE : FALSE);
    EndDialog(s->hwnd, 0);
}

// Dialog procedure convention: the message result goes into DWLP_MSGRESULT, and returning TRUE
// marks the message handled.
INT_PTR Result(HWND hwnd, LRESULT value) {
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, value);
    return TRUE;
}

INT_PTR SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto s = SheetOf(hwnd);
    if (!s) return FALSE;
    switch (msg) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    // The result is the requested restart code (2 or 3), otherwise 1. When a page
                    // refuses, the sheet stays open.
                    if (Apply(s, true)) EndDialog(hwnd, s->restart ? s->restart : 1);
                    return TRUE;
                case IDCANCEL: Cancel(s, false); return TRUE;
                case ID_APPLY_NOW: Apply(s, false); return TRUE;
                default: return FALSE;
            }
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<NMHDR*>(lParam);
            // Only the tab's own notifications are handled; other WM_NOTIFY traffic gets default
            // handling.
            if (nm->hwndFrom != s->tab) return FALSE;
            // A result of TRUE blocks the switch, so a page refusing PSN_KILLACTIVE keeps its tab
            // selected.
            if (nm->code == TCN_SELCHANGING) return Result(hwnd, LeaveCurrent(s) ? FALSE : TRUE);
            if (nm->code == TCN_SELCHANGE) {
                int i = static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0));
                Activate(s, i);
                return TRUE;
            }
            return FALSE;
        }
        case PSM_CHANGED:
            // Apply is enabled only on sheets that have the button. PSM_UNCHANGED below does not
            // disable it again.
            if (!s->noApply) EnableWindow(GetDlgItem(hwnd, ID_APPLY_NOW), TRUE);
            return Result(hwnd, TRUE);
        case PSM_UNCHANGED: return Result(hwnd, TRUE);
        case PSM_SETCURSEL: {
            // When lParam is one of this sheet's page handles, it wins over the wParam index; an
            // unknown handle falls back to the index. Example: wParam 2 with the handle of page 0
            // selects page 0.
            int i = static_cast<int>(static_cast<intptr_t>(wParam));
            if (lParam) {
                auto it = std::find(s->pages.begin(), s->pages.end(), reinterpret_cast<Page*>(lParam));
                if (it != s->pages.end()) i = static_cast<int>(it - s->pages.begin());
            }
            // Selecting the current page succeeds without any notifications.
            if (i == s->current) return Result(hwnd, TRUE);
            if (!LeaveCurrent(s)) return Result(hwnd, FALSE);
            return Result(hwnd, Activate(s, i) ? TRUE : FALSE);
        }
        case PSM_PRESSBUTTON: {
            int id = wParam == static_cast<WPARAM>(PSBTN_OK)         ? IDOK
                     : wParam == static_cast<WPARAM>(PSBTN_CANCEL)   ? IDCANCEL
                     : wParam == static_cast<WPARAM>(PSBTN_APPLYNOW) ? ID_APPLY_NOW
                                                                     : 0;
            // The command is posted, not sent, so the button runs after the current handler
            // returns. Unknown button ids do nothing but still answer TRUE.
            if (id) PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
            return Result(hwnd, TRUE);
        }
        case PSM_GETCURRENTPAGEHWND:
            return Result(hwnd, s->current >= 0 ? reinterpret_cast<LRESULT>(s->pages[static_cast<size_t>(s->current)]->hwnd)
                                                : 0);
        case PSM_GETTABCONTROL: return Result(hwnd, reinterpret_cast<LRESULT>(s->tab));
        // The query is forwarded to each made page in order. The first nonzero answer stops the
        // loop and becomes the result.
        case PSM_QUERYSIBLINGS:
            for (Page* p : s->pages) {
                if (!p->hwnd || !IsWindow(p->hwnd)) continue;
                LRESULT r = SendMessageW(p->hwnd, PSM_QUERYSIBLINGS, wParam, lParam);
                if (r) return Result(hwnd, r);
            }
            return Result(hwnd, 0);
        // std::max keeps an earlier reboot request (3) from being lowered to restart (2).
        case PSM_RESTARTWINDOWS: s->restart = std::max<INT_PTR>(s->restart, 2); return Result(hwnd, TRUE);
        case PSM_REBOOTSYSTEM: s->restart = 3; return Result(hwnd, TRUE);
        case PSM_CANCELTOCLOSE:
            EnableWindow(GetDlgItem(hwnd, IDCANCEL), FALSE);
            SetDlgItemTextW(hwnd, IDOK, u"Close");
            return Result(hwnd, TRUE);
        case PSM_SETTITLEW:
            // Titles given as string ids are ignored; only pointer titles change the caption.
            if (lParam && !IS_INTRESOURCE(reinterpret_cast<LPCWSTR>(lParam)))
                SetWindowTextW(hwnd, reinterpret_cast<LPCWSTR>(lParam));
            return Result(hwnd, TRUE);
        // Runs as the Apply button does (not OK) and answers FALSE when a page refuses.
        case PSM_APPLY: return Result(hwnd, Apply(s, false) ? TRUE : FALSE);
        default: return FALSE;
    }
}

}  // namespace

namespace qx::ui::detail {

// Every handle is checked before any window exists. An unknown handle or an empty list answers -1
// with ERROR_INVALID_PARAMETER.
INT_PTR RunPropertySheet(const SheetOptions& o) {
    auto s = std::make_shared<Sheet>();
    for (HPROPSHEETPAGE h : o.pages) {
        Page* p = PageOf(h);
        if (!p) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        s->pages.push_back(p);
    }
    if (s->pages.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    s->noApply = o.noApply;
    // The sheet is owned by the top-level window, so disabling that owner blocks the whole window
    // tree it heads.
    HWND owner = o.owner ? TopLevelOf(o.owner) : nullptr;
    HWND sheet = CreateWindowInternal(WS_EX_CONTROLPARENT, u"#32770", o.title,
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 420, 460, owner,
                                      nullptr, nullptr, nullptr, false);
    if (!sheet) return -1;
    s->hwnd = sheet;
    {
        auto lock = Locked();
        // Registered before any page is made, so PSM_ messages a page sends while being created
        // find their sheet.
        Sheets()[sheet] = s;
    }
    s->tab = CreateWindowExW(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 7, 7, 406, 400, sheet,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(kTabId)), nullptr, nullptr);
    CreateWindowExW(0, u"Button", u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 180, 420, 75, 23,
                    sheet, reinterpret_cast<HMENU>(static_cast<intptr_t>(IDOK)), nullptr, nullptr);
    CreateWindowExW(0, u"Button", u"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 260, 420, 75, 23, sheet,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(IDCANCEL)), nullptr, nullptr);
    // Apply starts disabled; PSM_CHANGED enables it.
    if (!o.noApply)
        CreateWindowExW(0, u"Button", u"Apply", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 340, 420, 75, 23,
                        sheet, reinterpret_cast<HMENU>(static_cast<intptr_t>(ID_APPLY_NOW)), nullptr, nullptr);
    // Tab i is inserted for pages[i]. SheetProc relies on this to map the tab selection to a page.
    for (size_t i = 0; i < s->pages.size(); ++i) {
        std::u16string title = PageTitle(s->pages[i]);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = title.data();
        SendMessageW(s->tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    SetWindowLongPtrW(sheet, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&SheetProc));
    {
        auto w = Get(sheet);
        auto lock = Locked();
        w->modal = true;
    }
    // pages is non-empty here, so the range is valid. Example: startPage 5 with 3 pages gives 2,
    // and -1 gives 0.
    int start = std::clamp(o.startPage, 0, static_cast<int>(s->pages.size()) - 1);
    // If the first page cannot be made, the sheet is torn down and -1 is answered.
    if (!Activate(s, start)) {
        DestroyWindow(sheet);
        auto lock = Locked();
        Sheets().erase(sheet);
        return -1;
    }
    bool disabledOwner = false;
    // The owner is disabled only if it was enabled, and re-enabled only in that case.
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabledOwner = true;
    }
    ShowWindow(sheet, SW_SHOWNORMAL);
    NotifyDialogObserver({qx::ui::DialogEvent::Phase::Sheet, sheet, -1, true, qx::ui::SheetPageTemplates(sheet)});
    RunModalLoop(sheet);
    // Stays -1 when the sheet window is gone by the time the loop returns.
    INT_PTR result = -1;
    if (auto w = Get(sheet)) {
        auto lock = Locked();
        result = w->endResult;
    }
    if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(sheet)) DestroyWindow(sheet);
    // Clearing hwnd makes a later sheet given the same handles create fresh page dialogs instead
    // of trusting stale windows.
    for (Page* p : s->pages) p->hwnd = nullptr;
    {
        auto lock = Locked();
        Sheets().erase(sheet);
    }
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    return result;
}

}  // namespace qx::ui::detail

namespace qx::ui {

// Null when hwnd is not a running sheet or no page has been shown.
HWND SheetCurrentPage(HWND hwnd) {
    auto s = SheetOf(hwnd);
    if (!s || s->current < 0) return nullptr;
    return s->pages[static_cast<size_t>(s->current)]->hwnd;
}

// One entry per page in tab order, with -1 for templates named by string. A window that is not a
// sheet gives an empty vector.
std::vector<int> SheetPageTemplates(HWND hwnd) {
    std::vector<int> ids;
    if (auto s = SheetOf(hwnd))
        for (Page* p : s->pages) {
            LPCWSTR t = p->psp()->pszTemplate;
            ids.push_back(IS_INTRESOURCE(t) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(t)) : -1);
        }
    return ids;
}

}  // namespace qx::ui

// Rejects null records and records shorter than kMinPageSize with ERROR_INVALID_PARAMETER.
HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW psp) {
    if (!psp || psp->dwSize < kMinPageSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* p = new Page();
    // The page keeps a copy of the caller's record, extra bytes included.
    size_t size = std::max<size_t>(psp->dwSize, sizeof(PROPSHEETPAGEW));
    // Rounds up to whole units. Example: if max_align_t is 16 bytes, a 100-byte record takes 7
    // units (112 bytes).
    p->storage.assign((size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), std::max_align_t{});
    std::memcpy(p->storage.data(), psp, psp->dwSize);
    PROPSHEETPAGEW* copy = p->psp();
    // The title text is owned by Page, and the copy's pszTitle is redirected to it, so the
    // caller's buffer need not outlive the call.
    if ((copy->dwFlags & PSP_USETITLE) && copy->pszTitle && !IS_INTRESOURCE(copy->pszTitle)) {
        p->title = copy->pszTitle;
        copy->pszTitle = p->title.c_str();
    }
    {
        auto lock = Locked();
        LivePages().insert(p);
    }
    // PSPCB_ADDREF and, later, PSPCB_RELEASE receive the kept copy, not the caller's record.
    if ((copy->dwFlags & PSP_USECALLBACK) && copy->pfnCallback) copy->pfnCallback(nullptr, PSPCB_ADDREF, copy);
    return reinterpret_cast<HPROPSHEETPAGE>(p);
}

// An unknown or already destroyed handle answers FALSE instead of freeing twice. The release
// callback runs before the page is deleted.
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE h) {
    Page* p = PageOf(h);
    if (!p) return FALSE;
    if ((p->psp()->dwFlags & PSP_USECALLBACK) && p->psp()->pfnCallback)
        p->psp()->pfnCallback(nullptr, PSPCB_RELEASE, p->psp());
    {
        auto lock = Locked();
        LivePages().erase(p);
    }
    delete p;
    return TRUE;
}

// Captions given as string ids leave the title empty. PSH_USEPSTARTPAGE starts at page 0.
INT_PTR PropertySheetW(const PROPSHEETHEADERW* h) {
    if (!h) return -1;
    SheetOptions o;
    o.owner = h->hwndParent;
    if (h->pszCaption && !IS_INTRESOURCE(h->pszCaption)) o.title = h->pszCaption;
    o.noApply = (h->dwFlags & PSH_NOAPPLYNOW) != 0;
    o.startPage = (h->dwFlags & PSH_USEPSTARTPAGE) ? 0 : static_cast<int>(h->nStartPage);
    std::vector<HPROPSHEETPAGE> made;
    for (UINT i = 0; i < h->nPages; ++i) {
        if (h->dwFlags & PSH_PROPSHEETPAGE) {
            // Records are walked with the first record's dwSize as the stride. Example: with
            // dwSize 100, record 2 starts 200 bytes in.
            const auto* rec = reinterpret_cast<LPCPROPSHEETPAGEW>(reinterpret_cast<const BYTE*>(h->ppsp) +
                                                                   static_cast<size_t>(i) * h->ppsp->dwSize);
            HPROPSHEETPAGE page = CreatePropertySheetPageW(rec);
            if (!page) return -1;
            made.push_back(page);
            o.pages.push_back(page);
        } else {
            o.pages.push_back(h->phpage[i]);
        }
    }
    INT_PTR r = RunPropertySheet(o);
    // Pages a sheet was given by handle are destroyed with it, as Windows does.
    for (HPROPSHEETPAGE page : o.pages) DestroyPropertySheetPage(page);
    return r;
}
