// Dialog data exchange: members to controls (bSaveAndValidate FALSE) and
// controls to members (TRUE), with the validation messages of the class
// library. A failed validation shows its message, puts the focus on the
// control and ends the exchange; UpdateData then answers FALSE.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "platform/mfc/afxwin.h"
#include "platform/mfc/wndmap.h"

namespace {

// Looks the control up among the children of the exchange's dialog window; a missing ID gives a
// null handle, which every routine below except DDX_Control treats as nothing to exchange.
HWND Control(CDataExchange* pDX, int id) {
    HWND h = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, id);
    return h;
}

// A radio button is a Button-class window whose type bits are one of the two radio styles; a
// longer class name is cut to the buffer and cannot match.
bool IsRadio(HWND h) {
    char cls[16] = {};
    ::GetClassNameA(h, cls, sizeof cls);
    if (::strcasecmp(cls, "Button") != 0) return false;
    DWORD type = static_cast<DWORD>(::GetWindowLongPtrW(h, GWL_STYLE)) & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Parses a whole decimal integer with optional blanks around it, as the
// exchange accepts it; false for anything else or a value out of range.
bool ParseInt(const std::string& text, long long lo, long long hi, long long* out) {
    const char* p = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    // Rejects texts with no digits, such as an empty field, and values that overflow long long;
    // trailing blanks are then skipped, so " 42 " gives 42 while "4x" fails.
    if (end == p || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return false;
    // strtoll skips leading white space itself; a text of blanks has no digits.
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

CString TextOf(HWND h) {
    CString s;
    int n = ::GetWindowTextLengthA(h);
    LPSTR buf = s.GetBufferSetLength(n + 1);
    ::GetWindowTextA(h, buf, n + 1);
    s.ReleaseBuffer();
    return s;
}

}  // namespace

// Every exchange routine calls this first, so that Fail and a following DDV check act on the
// control exchanged last.
HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND h = Control(this, nIDC);
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

// Marks the control as an edit so that a failure also selects its whole text.
HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

// Focus and selection change only while saving. The thrown DataExchangeFailure leaves
// DoDataExchange at once, so later controls are not exchanged, and UpdateData catches it and
// answers FALSE.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw qx::mfc::DataExchangeFailure{};
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // An object already attached keeps its window, so repeated exchanges subclass the control only
    // once; a missing control or a refused subclass ends the exchange.
    if (rControl.m_hWnd) return;
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h || !rControl.SubclassWindow(h)) pDX->Fail();
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    HWND first = pDX->PrepareCtrl(nIDC);
    if (!first) return;
    // While saving, -1 stays the answer when no button of the group is checked.
    if (pDX->m_bSaveAndValidate) value = -1;
    int index = 0;
    // Walks the siblings in window order from the first button up to, not including, the next
    // WS_GROUP control; index counts radio buttons only. Loading 2 checks the third radio button
    // and clears the rest; loading -1 clears them all.
    for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (h != first && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_GROUP)) break;
        if (!IsRadio(h)) continue;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED && value == -1) value = index;
        } else {
            ::SendMessageW(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!h) return;
    if (pDX->m_bSaveAndValidate) value = TextOf(h);
    else ::SetWindowTextA(h, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareEditCtrl(nIDC);
    if (!h) return;
    if (pDX->m_bSaveAndValidate) {
        long long v = 0;
        // The whole int range is accepted here, and narrower limits belong to a DDV_MinMaxInt call
        // after this one. Fail throws, so value is not changed when the text is rejected.
        if (!ParseInt(TextOf(h).str(), INT_MIN, INT_MAX, &v)) {
            AfxMessageBox("Please enter an integer.", MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        value = static_cast<int>(v);
    } else {
        ::SetWindowTextA(h, std::to_string(value).c_str());
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h) return;
    // A three-state box can answer BST_INDETERMINATE, which is stored as its number.
    if (pDX->m_bSaveAndValidate) value = static_cast<int>(::SendMessageW(h, BM_GETCHECK, 0, 0));
    else ::SendMessageW(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (!h) return;
    // With nothing selected the stored index is CB_ERR, that is -1.
    if (pDX->m_bSaveAndValidate) index = static_cast<int>(::SendMessageW(h, CB_GETCURSEL, 0, 0));
    else ::SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    // Checks only while saving, against the control of the preceding DDX call, so it must follow
    // that control's exchange; a value of 0 with limits 1 and 10 shows "Please enter an integer
    // between 1 and 10."
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
    CString text;
    text.Format("Please enter an integer between %d and %d.", minVal, maxVal);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
}
