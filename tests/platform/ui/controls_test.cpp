// Control behaviour and the notifications a dialog receives, in Windows' order.
#include "ui_fixture.h"

using namespace uitest;

namespace {

constexpr int kDlg = 501;
constexpr int kEdit = 1001, kCombo = 1002, kPlain = 1003, kNotify = 1004, kList = 1005, kAnsiEdit = 1006;

// Each test starts from a fresh modeless dialog holding an edit, a drop-down list combo, a plain
// and a BS_NOTIFY push button and an extended-selection list box, and compares the Event list the
// fixture collects with the one it expects.
class ControlsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The order here is the tab order, so the edit, listed first, takes the focus; that is why
        // tests whose first action moves the focus expect an EN_KILLFOCUS from kEdit first.
        Register(kDlg, {Ctl(kEdit, u"Edit", WS_TABSTOP | ES_AUTOHSCROLL),
                        Ctl(kCombo, u"ComboBox", WS_TABSTOP | CBS_DROPDOWNLIST),
                        Ctl(kPlain, u"Button", WS_TABSTOP | BS_PUSHBUTTON, u"plain"),
                        Ctl(kNotify, u"Button", WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, u"notify"),
                        Ctl(kList, u"ListBox", WS_TABSTOP | LBS_NOTIFY | LBS_EXTENDEDSEL)});
        dlg_ = Modeless(kDlg);  // the edit, its first tab stop, has the focus
    }
    // Looks a control up by id in the dialog SetUp made; GetDlgItem gives null for an id that is
    // not there.
    HWND Item(int id) { return GetDlgItem(dlg_, id); }
    HWND dlg_ = nullptr;
};

// Setting text by code still notifies, with one EN_UPDATE then one EN_CHANGE, and GetDlgItemTextW
// returns the character count, 4, without the terminator.
TEST_F(ControlsTest, SettingEditTextSendsUpdateThenChange) {
    SetDlgItemTextW(dlg_, kEdit, u"12.5");
    EXPECT_EQ(Events(), (std::vector<Event>{{kEdit, EN_UPDATE}, {kEdit, EN_CHANGE}}));
    WCHAR buf[16];
    EXPECT_EQ(GetDlgItemTextW(dlg_, kEdit, buf, 16), 4u);
    EXPECT_EQ(std::u16string(buf), u"12.5");
}

TEST_F(ControlsTest, TextLimitAppliesToTypingOnly) {
    HWND edit = Item(kEdit);
    // The limit is 3 characters, so typing "12345" keeps only the first three.
    SendMessageW(edit, EM_LIMITTEXT, 3, 0);
    qx::ui::TypeText(edit, u"12345");
    EXPECT_EQ(qx::ui::Text(edit), u"123");
    SetWindowTextW(edit, u"123456");  // code is not limited
    EXPECT_EQ(qx::ui::Text(edit), u"123456");
    // Typing over a selection replaces it within the limit.
    qx::ui::ReplaceText(edit, u"9");
    // The six-character text, already over the limit, is replaced whole by the one typed
    // character.
    EXPECT_EQ(qx::ui::Text(edit), u"9");
}

TEST_F(ControlsTest, TypingNotifiesPerCharacterAndBackspaceDeletes) {
    HWND edit = Item(kEdit);
    // Focus is moved and the events cleared first, so only typing events remain: three keys, the
    // backspace included, give three EN_UPDATE/EN_CHANGE pairs, six events.
    qx::ui::FocusControl(edit);
    Events().clear();
    qx::ui::TypeText(edit, u"ab\b");
    EXPECT_EQ(qx::ui::Text(edit), u"a");
    std::vector<Event> want;
    for (int i = 0; i < 3; ++i) {
        want.push_back({kEdit, EN_UPDATE});
        want.push_back({kEdit, EN_CHANGE});
    }
    EXPECT_EQ(Events(), want);
}

TEST_F(ControlsTest, AnsiEditLimitCountsCodePageBytes) {
    // Created directly with the ANSI API rather than from the template, so its limit is counted in
    // code-page bytes, not in characters.
    HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 12, dlg_,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(kAnsiEdit)), nullptr, nullptr);
    // Four bytes hold two of the three typed characters; the third is refused, and GetWindowTextA
    // reports the 4 bytes.
    SendMessageA(edit, EM_LIMITTEXT, 4, 0);
    qx::ui::TypeText(edit, u"あいう");  // two bytes each in code page 932
    EXPECT_EQ(qx::ui::Text(edit), u"あい");
    char buf[16];
    EXPECT_EQ(GetWindowTextA(edit, buf, sizeof buf), 4);
}

TEST_F(ControlsTest, ComboSelectionByCodeSendsNothingByMouseNotifies) {
    HWND combo = Item(kCombo);
    for (const char16_t* s : {u"A", u"B", u"C"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // CB_SETCURSEL returns the new index and raises no CBN_ notification.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(qx::ui::Text(combo), u"B");

    qx::ui::ChooseComboItem(combo, 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    // Choosing by mouse first takes the focus from the edit, then opens the list, confirms,
    // closes, and reports CBN_SELCHANGE last.
    EXPECT_EQ(Events(), (std::vector<Event>{{kEdit, EN_KILLFOCUS},
                                            {kCombo, CBN_SETFOCUS},
                                            {kCombo, CBN_DROPDOWN},
                                            {kCombo, CBN_SELENDOK},
                                            {kCombo, CBN_CLOSEUP},
                                            {kCombo, CBN_SELCHANGE}}));
    // An index out of range clears the selection and fails.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 7, 0), CB_ERR);
    // Index 7 is past the three items, so after the failure no item is selected at all.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(ControlsTest, ButtonFocusNotificationsOnlyWithNotifyStyle) {
    // The plain button reports neither gaining nor losing the focus, while the notify button
    // reports both, so three moves give only these three events.
    qx::ui::FocusControl(Item(kPlain));
    qx::ui::FocusControl(Item(kNotify));
    qx::ui::FocusControl(Item(kPlain));
    EXPECT_EQ(Events(), (std::vector<Event>{{kEdit, EN_KILLFOCUS}, {kNotify, BN_SETFOCUS}, {kNotify, BN_KILLFOCUS}}));
    // Edits and list boxes report focus always.
    Events().clear();
    // Focus comes here from the plain button, which reports nothing, so the list starts with
    // EN_SETFOCUS.
    qx::ui::FocusControl(Item(kEdit));
    qx::ui::FocusControl(Item(kList));
    EXPECT_EQ(Events(), (std::vector<Event>{{kEdit, EN_SETFOCUS}, {kEdit, EN_KILLFOCUS}, {kList, LBN_SETFOCUS}}));
}

TEST_F(ControlsTest, ExtendedListIgnoresSetCurSelAndSelectsByClick) {
    HWND list = Item(kList);
    for (const char16_t* s : {u"one", u"two", u"three"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // An extended-selection list box refuses LB_SETCURSEL, even with -1, and answers LB_ERR.
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    qx::ui::ClickListItem(list, 1);
    // With the third argument true the click adds item 2 to item 1, giving two selected and the
    // caret on 2; a plain click on 0 then leaves only item 0 selected.
    qx::ui::ClickListItem(list, 2, true);
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), 2);
    qx::ui::ClickListItem(list, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(list, LB_GETSEL, 0, 0), 1);
    int selChanges = 0;
    // Each of the three clicks counts once, whether it extended the selection or reset it.
    for (const Event& e : Events()) selChanges += e.id == kList && e.code == LBN_SELCHANGE;
    EXPECT_EQ(selChanges, 3);
}

TEST_F(ControlsTest, ClickOnDisabledButtonDoesNothing) {
    EnableWindow(Item(kPlain), FALSE);
    // The disabled button takes neither the click nor the focus, so not even the edit's
    // EN_KILLFOCUS is recorded.
    qx::ui::Click(Item(kPlain));
    EXPECT_TRUE(Events().empty());
    EnableWindow(Item(kPlain), TRUE);
    qx::ui::Click(Item(kPlain));
    EXPECT_EQ(Events(), (std::vector<Event>{{kEdit, EN_KILLFOCUS}, {kPlain, BN_CLICKED}}));
}

TEST_F(ControlsTest, GetDlgItemIntParsesLikeWindows) {
    struct Case {
        const char16_t* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    };
    // Leading spaces are skipped; a minus sign fails when unsigned; trailing letters and empty
    // text fail; 4294967295 fits unsigned while 2147483648 overflows a signed int; each failure
    // returns 0.
    const Case cases[] = {
        {u"  42", TRUE, 42, TRUE},       {u"-7", TRUE, static_cast<UINT>(-7), TRUE},
        {u"-7", FALSE, 0, FALSE},        {u"12a", TRUE, 0, FALSE},
        {u"", TRUE, 0, FALSE},           {u"4294967295", FALSE, 4294967295u, TRUE},
        {u"2147483648", TRUE, 0, FALSE},
    };
    for (const Case& c : cases) {
        SetDlgItemTextW(dlg_, kEdit, c.text);
        // 2 is neither TRUE nor FALSE, so the check below proves the call wrote the flag in every
        // case.
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(dlg_, kEdit, &ok, c.isSigned), c.value) << qx::core::ToUtf8(c.text);
        EXPECT_EQ(ok, c.ok) << qx::core::ToUtf8(c.text);
    }
}

// ---------------------------------------------------------------- radio groups

TEST_F(UiTest, AutoRadioButtonsUncheckOnlyTheirGroup) {
    constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
    // Each WS_GROUP starts a group: 11 to 13, then 21 to 22, and the push button 30 closes the
    // second one.
    Register(502, {Ctl(11, u"Button", kRadio | WS_GROUP), Ctl(12, u"Button", kRadio), Ctl(13, u"Button", kRadio),
                   Ctl(21, u"Button", kRadio | WS_GROUP), Ctl(22, u"Button", kRadio),
                   Ctl(30, u"Button", BS_PUSHBUTTON | WS_GROUP)});
    HWND dlg = Modeless(502);
    CheckRadioButton(dlg, 11, 13, 11);
    CheckRadioButton(dlg, 21, 22, 21);
    EXPECT_TRUE(Events().empty());  // set by code: no notifications
    // Clicking 12 unchecks 11 but leaves 21, which is in another group; clicking 22 then unchecks
    // only 21.
    qx::ui::ClickItem(dlg, 12);
    qx::ui::ClickItem(dlg, 22);
    struct Expect {
        int id;
        UINT state;
    };
    for (Expect e : {Expect{11, BST_UNCHECKED}, {12, BST_CHECKED}, {13, BST_UNCHECKED}, {21, BST_UNCHECKED},
                     {22, BST_CHECKED}})
        EXPECT_EQ(IsDlgButtonChecked(dlg, e.id), e.state) << e.id;
    // Only the clicked buttons notify; the ones unchecked as a side effect send nothing.
    EXPECT_EQ(Events(), (std::vector<Event>{{12, BN_CLICKED}, {22, BN_CLICKED}}));
}

// ---------------------------------------------------------------- up-down with a buddy

class UpDownTest : public UiTest {
protected:
    static constexpr int kBuddy = 1099, kSpin = 1100;
    // Each test calls this once with the style under test; it fills dlg_, spin_ and buddy_, which
    // stay null until then.
    HWND Make(DWORD spinStyle) {
        // The buddy is listed before the spin, and UDS_AUTOBUDDY attaches the spin to it.
        Register(503, {Ctl(kBuddy, u"Edit", WS_TABSTOP), Ctl(kSpin, u"msctls_updown32", spinStyle | UDS_AUTOBUDDY)});
        HWND dlg = Modeless(503);
        dlg_ = dlg;
        spin_ = GetDlgItem(dlg, kSpin);
        buddy_ = GetDlgItem(dlg, kBuddy);
        // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, so the
        // range is -10 to 50.
        SendMessageW(spin_, UDM_SETRANGE, 0, MAKELPARAM(50, -10));
        return spin_;
    }
    HWND dlg_ = nullptr, spin_ = nullptr, buddy_ = nullptr;
};

TEST_F(UpDownTest, SetPosRewritesBuddyAndClampsToRange) {
    Make(UDS_SETBUDDYINT | UDS_NOTHOUSANDS);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin_, UDM_GETBUDDY, 0, 0)), buddy_);
    // UDM_GETRANGE packs the range the same way, with 50 low and -10 as a 16-bit word high.
    EXPECT_EQ(SendMessageW(spin_, UDM_GETRANGE, 0, 0), MAKELONG(50, static_cast<WORD>(-10)));
    struct Case {
        int set;
        int pos;
        const char16_t* text;
    };
    for (Case c : {Case{20, 20, u"20"}, {-4, -4, u"-4"}, {99, 50, u"50"}, {-30, -10, u"-10"}}) {
        Events().clear();
        // The position goes in the low word, cast to WORD so negatives survive, and is read back
        // as SHORT for the same reason; 99 clamps to 50 and -30 to -10.
        SendMessageW(spin_, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(c.set), 0));
        EXPECT_EQ(static_cast<SHORT>(LOWORD(SendMessageW(spin_, UDM_GETPOS, 0, 0))), c.pos);
        EXPECT_EQ(qx::ui::Text(buddy_), c.text);
        // The buddy's own notifications come with the rewrite.
        EXPECT_EQ(Events(), (std::vector<Event>{{kBuddy, EN_UPDATE}, {kBuddy, EN_CHANGE}}));
    }
}

TEST_F(UpDownTest, GetPosReadsBuddyAndReportsBadText) {
    Make(UDS_SETBUDDYINT | UDS_NOTHOUSANDS);
    // Each case reads after the one before: bad text leaves the last good position, 33 and later
    // -9, and sets the high word of the answer.
    SendMessageW(spin_, UDM_SETPOS, 0, 7);
    struct Case {
        const char16_t* text;
        int pos;
        bool error;
    };
    // 60 is above the maximum of 50, so it counts as bad text, like "x1" and the empty string.
    for (Case c : {Case{u"33", 33, false}, {u"x1", 33, true}, {u"60", 33, true}, {u"-9", -9, false}, {u"", -9, true}}) {
        SetWindowTextW(buddy_, c.text);
        LRESULT r = SendMessageW(spin_, UDM_GETPOS, 0, 0);
        EXPECT_EQ(static_cast<SHORT>(LOWORD(r)), c.pos) << qx::core::ToUtf8(c.text);
        EXPECT_EQ(HIWORD(r) != 0, c.error) << qx::core::ToUtf8(c.text);
    }
}

TEST_F(UpDownTest, WithoutSetBuddyIntTheBuddyIsLeftAlone) {
    Make(UDS_ARROWKEYS);
    SetWindowTextW(buddy_, u"12.5");
    // Without UDS_SETBUDDYINT the spin keeps its own position and neither writes nor parses the
    // buddy, whose text is not an integer.
    SendMessageW(spin_, UDM_SETPOS, 0, 30);
    EXPECT_EQ(qx::ui::Text(buddy_), u"12.5");
    EXPECT_EQ(SendMessageW(spin_, UDM_GETPOS, 0, 0), 30);
}

TEST_F(UpDownTest, DeltaPosRefusedByParentKeepsPosition) {
    Make(UDS_SETBUDDYINT | UDS_NOTHOUSANDS);
    SendMessageW(spin_, UDM_SETPOS, 0, 10);
    std::vector<NMUPDOWN> seen;
    bool refuse = true;
    // The parent refuses UDN_DELTAPOS by leaving TRUE in DWLP_MSGRESULT; the procedure's own TRUE
    // only says the message was handled.
    Hook() = [&](HWND dlg, UINT msg, WPARAM, LPARAM lParam) -> INT_PTR {
        if (msg != WM_NOTIFY || reinterpret_cast<NMHDR*>(lParam)->code != UDN_DELTAPOS) return FALSE;
        seen.push_back(*reinterpret_cast<NMUPDOWN*>(lParam));
        SetWindowLongPtrW(dlg, DWLP_MSGRESULT, refuse ? TRUE : FALSE);
        return TRUE;
    };
    // Refused, the position stays 10; allowed, 10 minus 1 gives 9, which is written to the buddy.
    qx::ui::ClickUpDown(spin_, +1);
    EXPECT_EQ(SendMessageW(spin_, UDM_GETPOS, 0, 0), 10);
    refuse = false;
    qx::ui::ClickUpDown(spin_, -1);
    EXPECT_EQ(SendMessageW(spin_, UDM_GETPOS, 0, 0), 9);
    EXPECT_EQ(qx::ui::Text(buddy_), u"9");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].iPos, 10);
    EXPECT_EQ(seen[0].iDelta, 1);
    EXPECT_EQ(seen[1].iDelta, -1);
    // At the limit the click is still offered, and the position stays.
    SendMessageW(spin_, UDM_SETPOS, 0, 50);
    qx::ui::ClickUpDown(spin_, +1);
    EXPECT_EQ(SendMessageW(spin_, UDM_GETPOS, 0, 0), 50);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(UpDownTest, ThousandsSeparatorUnlessNoThousands) {
    Make(UDS_SETBUDDYINT);
    // The 32-bit range is needed because 100000 does not fit a 16-bit word; without
    // UDS_NOTHOUSANDS the buddy shows a separator, yet UDM_GETPOS32 still reads 12345.
    SendMessageW(spin_, UDM_SETRANGE32, 0, 100000);
    SendMessageW(spin_, UDM_SETPOS32, 0, 12345);
    EXPECT_EQ(qx::ui::Text(buddy_), u"12,345");
    EXPECT_EQ(SendMessageW(spin_, UDM_GETPOS32, 0, 0), 12345);
}

// ---------------------------------------------------------------- progress and tab

TEST_F(UiTest, ProgressBarClampsAndAnswersPrevious) {
    HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_POPUP, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr);
    SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 200));
    // PBM_SETPOS answers the previous position, 0 at first and then 150; 500 is clamped to the
    // high limit 200.
    EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 150, 0), 0);
    EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 500, 0), 150);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 200);
    PBRANGE r{};
    // TRUE asks for the low limit as the result and fills the PBRANGE with both limits.
    SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.iHigh, 200);
}

}  // namespace
