// Printing preferences driven step by step for the create-font and TrueType
// pages and their dialogs, with the stored create fonts put in place and read
// back as records.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/common/createfont.h"
#include "driver/common/devmode.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/uitest.h"
#include "tests/driver/ui/support/drvui_fixture.h"

namespace drvuitest {

inline constexpr int kCreateFontTab = 4;
inline constexpr int kTrueTypeTab = 6;

// A record with every byte zero and the name set in the places given.
inline void SetName(WCHAR* field, std::u16string_view name) {
    std::memset(field, 0, FONTNAME_CHARS * sizeof(WCHAR));
    name.copy(field, FONTNAME_CHARS - 1);
}

inline CREATEFONT DecoFont(std::u16string_view name, std::u16string_view resident = u"X20") {
    CREATEFONT f;
    std::memset(&f, 0, sizeof f);
    SetName(f.FontName, name);
    f.FontKind = CREATEFONT_KIND_DECORATED;
    SetName(f.Deco.DecoFontName, name);
    SetName(f.Deco.ResiFontName, resident);
    return f;
}

inline CREATEFONT BarFont(std::u16string_view name, SHORT kind = 100) {
    CREATEFONT f;
    std::memset(&f, 0, sizeof f);
    SetName(f.FontName, name);
    f.FontKind = CREATEFONT_KIND_BARCODE;
    SetName(f.Bar.BarFontName, name);
    f.Bar.FontCategory = 8200;
    f.Bar.BarcodeKind = kind;
    f.Bar.PrintNum = f.Bar.Incriment = f.Bar.ActiveData = 1;
    return f;
}

class FontSheetTest : public DrvUiTest {
protected:
    using Step = std::function<void(HWND active)>;

    void SetUp() override {
        DrvUiTest::SetUp();
        qx::ui::SetMessageBoxHandler([](const qx::ui::MessageBoxRecord&) { return IDOK; });
    }

    // Opens printing preferences (or another document sheet) and runs one
    // step each time the innermost modal window is idle; a step that opens a
    // dialog gets the next steps served inside it.
    LONG Run(std::vector<Step> steps, DWORD fMode = DM_USER_DEFAULT | DM_PROMPT | DM_COPY) {
        size_t next = 0;
        qx::ui::SetIdleHandler([&](HWND active) {
            if (!active) return false;
            if (next >= steps.size()) {
                ADD_FAILURE() << "a window stays open after the last step";
                qx::ui::ClickItem(active, IDCANCEL);
                return true;
            }
            Step step = steps[next++];
            step(active);
            return true;
        });
        std::u16string name = PrinterName();
        DRVDEVMODE out{};
        LONG r = DrvDocumentProperties(nullptr, printer, name.data(), &out.dm, nullptr, fMode);
        qx::ui::SetIdleHandler(nullptr);
        EXPECT_EQ(next, steps.size()) << "steps left over";
        return r;
    }

    static HWND CurrentPage(HWND sheet) {
        return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    }
    static Step ShowTab(int index) {
        return [index](HWND sheet) {
            qx::ui::ClickTab(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)), index);
        };
    }
    // A step on the sheet's current page.
    static Step OnPage(std::function<void(HWND page)> f) {
        return [f](HWND sheet) { f(CurrentPage(sheet)); };
    }
    static Step Click(int id) {
        return [id](HWND w) { qx::ui::ClickItem(w, id); };
    }
    static Step ClickOnPage(int id) {
        return OnPage([id](HWND page) { qx::ui::ClickItem(page, id); });
    }
    static Step Replace(int id, std::u16string text) {
        return [id, text](HWND w) { qx::ui::ReplaceText(GetDlgItem(w, id), text); };
    }
    static Step Choose(int id, int index) {
        return [id, index](HWND w) { qx::ui::ChooseComboItem(GetDlgItem(w, id), index); };
    }

    void Store(const std::vector<CREATEFONT>& fonts) {
        CREATEFONTCOUNT number{static_cast<SHORT>(fonts.size()), DRIVER_VERSION, 0};
        SetData(u"CreateFont Number", &number, sizeof number);
        SetData(u"CreateFont Data", fonts.data(), static_cast<DWORD>(fonts.size() * sizeof(CREATEFONT)));
    }

    // The stored records, after checking "CreateFont Number" names them all.
    std::vector<CREATEFONT> Stored() {
        std::vector<BYTE> number = GetData(u"CreateFont Number");
        EXPECT_EQ(number.size(), 6u);
        if (number.size() != 6) return {};
        EXPECT_EQ(At<WORD>(number.data(), 2), DRIVER_VERSION);
        EXPECT_EQ(At<WORD>(number.data(), 4), 0);
        std::vector<BYTE> data = GetData(u"CreateFont Data");
        EXPECT_EQ(data.size(), static_cast<size_t>(At<SHORT>(number.data(), 0)) * sizeof(CREATEFONT));
        std::vector<CREATEFONT> fonts(data.size() / sizeof(CREATEFONT));
        if (!data.empty()) std::memcpy(fonts.data(), data.data(), fonts.size() * sizeof(CREATEFONT));
        return fonts;
    }

    static std::u16string Name(const WCHAR* field) { return std::u16string(field, std::u16string_view(field).size()); }
};

inline bool SameRecord(const CREATEFONT& a, const CREATEFONT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace drvuitest
