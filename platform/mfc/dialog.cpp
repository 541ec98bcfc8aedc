// CDialog: modal and modeless dialogs from registered templates, their
// dialog procedure and the observer hooks the test kit uses.
#include <mutex>

#include "platform/mfc/afxhooks.h"
#include "platform/mfc/afxwin.h"
#include "platform/mfc/wndmap.h"
#include "platform/ui/uitest.h"

using namespace qx::mfc;

namespace {

std::mutex g_observerMu;
qx::mfc::DialogObserver g_observer;

// The observer is copied under the lock and called after the lock is released, so the callback
// never runs while g_observerMu is held.
void Notify(DialogEvent::Phase phase, HWND hwnd, const CDialog* dlg, bool modal) {
    qx::mfc::DialogObserver observer;
    {
        std::lock_guard lock(g_observerMu);
        observer = g_observer;
    }
    if (observer) observer(DialogEvent{phase, hwnd, static_cast<int>(dlg->m_nIDHelp), modal});
}

}  // namespace

namespace qx::mfc {

int TemplateIdOf(HWND hwnd) {
    auto* dlg = dynamic_cast<CDialog*>(MapPermanent(hwnd));
    // Dialogs made without a CDialog (DialogBoxParam, property pages) are
    // known by the template the window system made them from.
    return dlg ? static_cast<int>(dlg->m_nIDHelp) : qx::ui::DialogTemplateId(hwnd);
}

}  // namespace qx::mfc

IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

// Only an object still mapped to its window destroys it; detaching first means AfxDlgProc finds no
// object for the destroy messages, so no handler or PostNcDestroy runs on an object being
// destroyed.
CDialog::~CDialog() {
    if (m_hWnd && MapPermanent(m_hWnd) == this) {
        HWND h = m_hWnd;
        Detach();
        if (::IsWindow(h)) ::DestroyWindow(h);
    }
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = MapPermanent(hWnd);
    // Messages sent before WM_INITDIALOG find no object and answer FALSE; WM_INITDIALOG carries
    // the CDialog that DoModal or Create passed as the create parameter, and it is attached here.
    if (msg == WM_INITDIALOG && !wnd) {
        auto* dlg = reinterpret_cast<CDialog*>(lParam);
        if (!dlg) return FALSE;
        dlg->Attach(hWnd);
        wnd = dlg;
    }
    if (!wnd) return FALSE;

    // The current message and the default flag are saved and restored around the handler, because
    // a handler can send messages that re-enter this procedure for the same window.
    CWnd::CurrentMessage saved = wnd->m_current;
    bool savedDefault = wnd->m_defaultWanted;
    wnd->m_current = {msg, wParam, lParam};
    wnd->m_defaultWanted = false;
    INT_PTR answer = FALSE;
    if (msg == WM_INITDIALOG) {
        auto* dlg = static_cast<CDialog*>(wnd);
        Notify(DialogEvent::Phase::InitBegin, hWnd, dlg, dlg->m_modal);
        answer = dlg->OnInitDialog();
        // OnInitDialog may destroy the window, so InitEnd is reported only while the window still
        // exists.
        if (::IsWindow(hWnd)) Notify(DialogEvent::Phase::InitEnd, hWnd, dlg, dlg->m_modal);
    } else {
        LRESULT result = 0;
        BOOL handled = wnd->OnWndMsg(msg, wParam, lParam, &result);
        // A handled message whose handler asked for Default answers FALSE, so the dialog manager
        // runs its own handling.
        if (handled && !wnd->m_defaultWanted) {
            // The colour messages and WM_QUERYDRAGICON return their handle straight from the
            // dialog procedure; every other handled message stores its result in DWLP_MSGRESULT
            // and answers TRUE.
            switch (msg) {
                case WM_QUERYDRAGICON:
                case WM_CTLCOLORBTN:
                case WM_CTLCOLORDLG:
                case WM_CTLCOLOREDIT:
                case WM_CTLCOLORLISTBOX:
                case WM_CTLCOLORSTATIC:
                case WM_CTLCOLORMSGBOX:
                case WM_CTLCOLORSCROLLBAR: answer = result; break;
                default:
                    ::SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, result);
                    answer = TRUE;
            }
        }
    }
    wnd->m_current = saved;
    wnd->m_defaultWanted = savedDefault;
    // Cleanup runs after the saved state is put back; PostNcDestroy comes last, and the object is
    // not touched after it.
    if (msg == WM_NCDESTROY && MapPermanent(hWnd) == wnd) {
        auto* dlg = static_cast<CDialog*>(wnd);
        Notify(DialogEvent::Phase::Destroyed, hWnd, dlg, dlg->m_modal);
        wnd->Detach();
        wnd->PostNcDestroy();
    }
    return answer;
}

INT_PTR CDialog::DoModal() {
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!parent) {
        // Without a parent the owner is the application's main window, when
        // that is another window of this thread.
        CWnd* main = AfxGetMainWnd();
        if (main && main != this && main->m_hWnd && ::IsWindow(main->m_hWnd) &&
            ::GetWindowThreadProcessId(main->m_hWnd, nullptr) == CurrentUiThreadId())
            parent = main->m_hWnd;
    }
    // Set before the dialog exists so that the InitBegin report already says modal.
    m_modal = true;
    INT_PTR result = ::DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDHelp), parent, &AfxDlgProc,
                                       reinterpret_cast<LPARAM>(this));
    // The object is detached here if the procedure has not already done it, so the object can run
    // another dialog.
    if (m_hWnd) Detach();
    m_modal = false;
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (m_hWnd) return FALSE;
    m_nIDHelp = nIDTemplate;
    if (pParentWnd) m_pParentWnd = pParentWnd;
    m_modal = false;
    HWND h = ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDTemplate),
                                  m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr, &AfxDlgProc,
                                  reinterpret_cast<LPARAM>(this));
    // Succeeds only if AfxDlgProc attached this object to the new window during WM_INITDIALOG; a
    // null parent argument keeps the parent given earlier.
    return h != nullptr && m_hWnd == h;
}

void CDialog::EndDialog(int nResult) {
    if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
    // Loads the members into the controls; answering TRUE lets the dialog manager set the default
    // focus.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed validation keeps the dialog open, with the focus already on the control that Fail
    // chose.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

const AFX_MSGMAP* CDialog::GetThisMessageMap() {
    using ThisClass = CDialog;
    // The all-zero entry ends the table, since FindEntry stops at a null handler; lookups that
    // find nothing here continue in CWnd's map.
    static const AFX_MSGMAP_ENTRY entries[] = {
        ON_COMMAND(IDOK, &ThisClass::OnOK)
        ON_COMMAND(IDCANCEL, &ThisClass::OnCancel)
        {0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {&CWnd::GetThisMessageMap, entries};
    return &map;
}
const AFX_MSGMAP* CDialog::GetMessageMap() const { return GetThisMessageMap(); }
