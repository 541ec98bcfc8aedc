// Control helpers that carry text, paint contexts.
#include <string>

#include "platform/core/codepage.h"
#include "platform/mfc/afxcmn.h"
#include "platform/mfc/afxwin.h"

namespace {

std::u16string Wide(LPCSTR text) {
    if (!text) return {};
    // Makes two passes. The first measures the converted length, terminator included; the second
    // fills the buffer; then the terminator is dropped. Null or unconvertible input gives an empty
    // string.
    int n = MultiByteToWideChar(932, 0, text, -1, nullptr, 0);
    if (n <= 0) return {};
    std::u16string w(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(932, 0, text, -1, w.data(), n);
    w.resize(static_cast<size_t>(n - 1));
    return w;
}

}  // namespace

// A negative result from the control means the index is invalid, and GetLBText below checks for
// it.
int CComboBox::GetLBTextLen(int index) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index))); }

int CComboBox::GetLBText(int index, LPSTR buffer) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}

void CComboBox::GetLBText(int index, CString& text) const {
    int n = GetLBTextLen(index);
    if (n < 0) {
        text.Empty();
        return;
    }
    // The length is in bytes of the A form; leave room for double-byte text.
    LPSTR buf = text.GetBufferSetLength(n * 2 + 2);
    int got = GetLBText(index, buf);
    text.ReleaseBuffer(got < 0 ? 0 : got);
}

int CListBox::GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index))); }

int CListBox::GetText(int index, LPSTR buffer) const {
    return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}

void CListBox::GetText(int index, CString& text) const {
    int n = GetTextLen(index);
    if (n < 0) {
        text.Empty();
        return;
    }
    // Same sizing and trimming as CComboBox::GetLBText.
    LPSTR buf = text.GetBufferSetLength(n * 2 + 2);
    int got = GetText(index, buf);
    text.ReleaseBuffer(got < 0 ? 0 : got);
}

LONG CTabCtrl::InsertItem(int item, LPCSTR text) {
    // The caption is sent in its wide form, converted from code page 932. The local w lives until
    // SendMessageW returns.
    std::u16string w = Wide(text);
    TCITEMW tc{};
    tc.mask = TCIF_TEXT;
    tc.pszText = w.data();
    return static_cast<LONG>(::SendMessageW(m_hWnd, TCM_INSERTITEMW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&tc)));
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

// BeginPaint here pairs with EndPaint in the destructor, so the paint cycle ends when dc leaves
// scope.
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }

bool qx::mfc::PaintMinimisedIcon(CWnd& wnd, HICON icon) {
    // Returns false for a window that is not minimised, so the caller paints normally.
    if (!wnd.IsIconic()) return false;
    CPaintDC dc(&wnd);
    wnd.SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    CRect client;
    wnd.GetClientRect(client);
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    // Centres the icon and rounds up. Example: with a 36-pixel-wide client and a 32-pixel icon, x
    // is (36 - 32 + 1) / 2 = 2.
    dc.DrawIcon((client.Width() - cx + 1) / 2, (client.Height() - cy + 1) / 2, icon);
    return true;
}
