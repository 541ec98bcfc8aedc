// The common-control classes: up-down, progress bar and tab control.
#pragma once

#include "platform/mfc/afxwin.h"

// Each method sends one up-down message to m_hWnd and casts the answer back, so the range,
// position, buddy and base are all kept by the control itself and not by this object.
class CSpinButtonCtrl : public CWnd {
public:
    void SetRange(short lower, short upper) {
        // The upper limit goes in the low word and the lower limit in the high word, which is the
        // reverse of CProgressCtrl::SetRange. The WORD casts keep the bit pattern, so a lower
        // limit of -5 travels as 0xFFFB.
        SendMessage(UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(upper), static_cast<WORD>(lower)));
    }
    void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    // The packed form: the maximum is in the low word and the minimum in the high word.
    DWORD GetRange() const { return static_cast<DWORD>(SendMessage(UDM_GETRANGE)); }
    // Forwards to the 32-bit query, so limits beyond 16 bits come back whole.
    void GetRange(int& lower, int& upper) const { GetRange32(lower, upper); }
    void GetRange32(int& lower, int& upper) const {
        // The control writes both limits through the addresses of the caller's ints.
        SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    }
    // The position in the low word; the high word is nonzero on an error.
    int GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS)); }
    // The position is cut to 16 bits, so 70000 is sent as 4464. Use SetPos32 for wider positions.
    int SetPos(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(pos), 0))); }
    // A null error pointer (the default) just leaves the error flag unreported.
    int GetPos32(BOOL* error = nullptr) const {
        return static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
    }
    int SetPos32(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
    CWnd* SetBuddy(CWnd* buddy) {
        // buddy must not be null, since its m_hWnd is read. The answer is the previous buddy,
        // which may be a temporary object from FromHandle.
        return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy->m_hWnd))));
    }
    CWnd* GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
    int SetBase(int base) { return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(base))); }
};

class CProgressCtrl : public CWnd {
public:
    // The lower limit goes in the low word, the opposite of the spin control's SetRange.
    void SetRange(short lower, short upper) {
        SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper)));
    }
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    // Adds delta to the position and answers the position before the move.
    int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
    // Advances by the amount last given to SetStep and answers the previous position.
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

class CTabCtrl : public CWnd {
public:
    // Inserts a tab whose text is code-page-932 bytes; answers its index.
    LONG InsertItem(int item, LPCSTR text);
    int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    // -1 when no tab is selected.
    int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    int SetCurSel(int item) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(item))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
};
