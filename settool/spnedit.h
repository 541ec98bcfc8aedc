// Numeric edit controls of the main dialog: CSpnEdit couples an up-down
// control and an edit to show and enter a value with one decimal place (the
// label sizes); CIntEdit takes only the keys of a signed integer (the
// base-point corrections).
#pragma once

#include "platform/mfc/afxcmn.h"
#include "platform/mfc/afxwin.h"

class CSpnEdit : public CObject {
    DECLARE_DYNAMIC(CSpnEdit)
public:
    CSpnEdit() = default;
    ~CSpnEdit() override = default;

    // Range and value in tenths.
    void SetRange(int minimum, int maximum, int value);
    int GetValue();
    int OnEditUpdate();
    // 0 inside, 1 below, 2 above the up-down's range.
    int CheckRange();
    int CheckRangeAtDpi(int dpi);
    void OnDeltaPos(int delta);
    static int GetTextLimit(int minimum, int maximum);
    // 1 valid; 0 when the text was rewritten from the up-down's position.
    int IsValidText();
    static char* FormatValue(int value, char* buffer, int decimals);
    // Saturates at the ends of the int range instead of overflowing.
    static int ParseValue(const char* text, int decimals);

    HWND m_pSpin = nullptr;  // looked up by id at the start of every operation
    HWND m_pEdit = nullptr;
    HWND m_hParent = nullptr;
    int m_nSpinID = 0;
    int m_nEditID = 0;
    int m_bDelta = 0;

private:
    void Lookup();
    void Range(int& lower, int& upper);
};

class CIntEdit : public CEdit {
public:
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);

protected:
    DECLARE_MESSAGE_MAP()
};
