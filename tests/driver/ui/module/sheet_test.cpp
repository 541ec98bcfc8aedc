// Document and device sheets: requests without a sheet, the sheets'
// pages, OK and Cancel, what reaches the caller's devmode and the printer
// data, and the simple entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/common/createfont.h"
#include "driver/common/settings.h"
#include "driver/ui/module/sheets.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/sim/osversion.h"
#include "platform/ui/commctrl.h"
#include "tests/driver/ui/support/drvui_fixture.h"

namespace {

using drvuitest::DrvUiTest;

using Script = std::function<void(HWND sheet, int step)>;

// Asks the sheet for its tab control. Every helper below counts, names and clicks pages through
// it, so a page index in these scripts is a tab position.
HWND Tab(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)); }
// Only the window of the page now on show is returned. That is why the scripts switch tab on one
// step and look at controls on the next idle step.
HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// Reads each tab's text in tab order into a fresh zeroed 64-character buffer. A tab whose text is
// never copied shows up as an empty title, not as leftovers from the tab before it.
std::vector<std::u16string> TabTitles(HWND sheet) {
    std::vector<std::u16string> titles;
    HWND tab = Tab(sheet);
    int n = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        WCHAR text[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        titles.push_back(text);
    }
    return titles;
}

// Shows every page in turn, then presses OK.
void VisitAllThenOk(HWND sheet, int step) {
    // The step number counts idle calls and the first page is already on show, so step k opens tab
    // k+1. With seven tabs, steps 0 to 5 click tabs 1 to 6 and step 6 presses OK.
    int pages = static_cast<int>(SendMessageW(Tab(sheet), TCM_GETITEMCOUNT, 0, 0));
    if (step + 1 < pages) qx::ui::ClickTab(Tab(sheet), step + 1);
    else qx::ui::ClickItem(sheet, IDOK);
}

// A top-level window that records the printer names of WM_DEVMODECHANGE.
std::vector<std::u16string>& DevmodeChanges() {
    // This is static storage because ListenerProc is a bare window procedure with no context of
    // its own. SetUp clears it so each test sees only its own notifications.
    static std::vector<std::u16string> names;
    return names;
}
LRESULT ListenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A WM_DEVMODECHANGE with a null lParam is ignored, so only changes that name a printer are
    // recorded. The tests compare the last one with the fixture's printer name.
    if (msg == WM_DEVMODECHANGE && lParam) DevmodeChanges().push_back(reinterpret_cast<const char16_t*>(lParam));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class SheetTest : public DrvUiTest {
protected:
    // Order matters here. The default image is built for the fixture's printer and given the
    // driver-extra signature before any test copies it, and the recorded changes are cleared
    // before the listener exists to receive new ones.
    void SetUp() override {
        DrvUiTest::SetUp();
        std::u16string n = PrinterName();
        SetDefaultDevmode(&defaults, printer, n.c_str());
        defaults.dev.ext.Signature = DRVEXTRA_SIGNATURE;
        DevmodeChanges().clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = ListenerProc;
        wc.lpszClassName = u"DevmodeListener";
        // The result of this call is not checked, including when a later test registers the class
        // again. The ASSERT on the created window below is what fails if the class is not
        // available.
        RegisterClassW(&wc);
        listener = CreateWindowExW(0, u"DevmodeListener", u"listener", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
        ASSERT_NE(listener, nullptr);
    }
    // Runs whatever opens a sheet with a script for it.
    template <class F>
    auto WithSheet(Script script, F&& open) {
        // `step` lives on this frame and the idle handler captures it by reference. The handler
        // must therefore be removed before this function returns.
        int step = 0;
        // When no window is active the handler does nothing and returns false. The script runs
        // only once a sheet window is active, and each call gets the next step number.
        qx::ui::SetIdleHandler([&](HWND active) {
            if (!active) return false;
            // Steps 0 to 20 go to the script. On the 22nd idle call the test fails and cancels, so
            // a script that never closes its sheet cannot hang the run.
            if (step > 20) {
                ADD_FAILURE() << "the sheet stays open";
                qx::ui::ClickItem(active, IDCANCEL);
                return true;
            }
            script(active, step++);
            return true;
        });
        // open() runs the sheet and the script is driven from inside it. The handler is cleared
        // right after, so no later idle call touches the dead `step` or runs this script against
        // another window.
        auto result = open();
        qx::ui::SetIdleHandler(nullptr);
        return result;
    }
    // Opens document properties for the fixture printer with no parent window. Whatever the script
    // does decides the LONG returned.
    LONG Document(DWORD fMode, DEVMODEW* out, DEVMODEW* in, Script script) {
        return WithSheet(script, [&] { return DrvDocumentProperties(nullptr, printer, name.data(), out, in, fMode); });
    }
    // This is a copy of the defaults in which dmFields marks only orientation and copies. The
    // tests check that these two values, landscape and 3, travel into ext.Orient and ext.Copies.
    DEVMODEIMAGE LandscapeJob() {
        DEVMODEIMAGE job = defaults;
        job.dev.dm.dmFields = DM_ORIENTATION | DM_COPIES;
        job.dev.dm.dmOrientation = DMORIENT_LANDSCAPE;
        job.dev.dm.dmCopies = 3;
        return job;
    }
    // Writes count create-font records and a count header to the printer data. For example, count
    // 2 stores fonts named "A" and "B" plus a header holding 2 and DRIVER_VERSION. The memset
    // zeroes all padding and unused name characters, so the stored bytes can be compared exactly
    // after a sheet writes them back.
    void StoreCreateFonts(int count) {
        std::vector<CREATEFONT> fonts(static_cast<size_t>(count));
        std::memset(fonts.data(), 0, fonts.size() * sizeof(CREATEFONT));
        for (int i = 0; i < count; ++i) {
            fonts[static_cast<size_t>(i)].FontName[0] = static_cast<WCHAR>(u'A' + i);
            fonts[static_cast<size_t>(i)].FontKind = CREATEFONT_KIND_DECORATED;
        }
        // Count, version and a zero are given in that order. The count is narrowed to SHORT, which
        // is what the tests later read at offset 0.
        CREATEFONTCOUNT number{static_cast<SHORT>(count), DRIVER_VERSION, 0};
        SetData(u"CreateFont Number", &number, sizeof number);
        SetData(u"CreateFont Data", fonts.data(), static_cast<DWORD>(fonts.size() * sizeof(CREATEFONT)));
    }

    DEVMODEIMAGE defaults{};
    // This member is computed when the fixture is constructed, before SetUp runs. SetUp works from
    // its own local copy, `n`.
    std::u16string name = PrinterName();
    HWND listener = nullptr;
};

TEST_F(SheetTest, RequestsWithoutASheet) {
    DEVMODEIMAGE job = LandscapeJob();
    struct Case {
        const char* what;
        DWORD fMode;
        bool output, input;
        LONG answer;
        bool filled;
        DWORD error;
    } cases[] = {
        {"no mode", 0, true, true, 508, false, 0},
        {"copy without output", DM_COPY, false, true, -1, false, 87},
        {"in-buffer without input", DM_IN_BUFFER | DM_COPY, true, false, -1, false, 87},
        {"update, copy, in-buffer", DM_UPDATE | DM_COPY | DM_IN_BUFFER, true, true, 1, true, 0},
        {"update only", DM_UPDATE | DM_IN_BUFFER, true, true, 1, true, 0},
        {"in-buffer only", DM_IN_BUFFER, true, true, 1, false, 0},
    };
    // Each case calls without DM_PROMPT, so no sheet ever opens. The answer and the output buffer
    // alone show what the call did.
    for (const Case& c : cases) {
        DRVDEVMODE out;
        // The 0xAB fill makes an untouched output read dmSize 0xABAB, so any write at all by the
        // driver is visible.
        std::memset(&out, 0xAB, sizeof out);
        // The error is cleared first so that the value read after a -1 answer comes from this
        // call.
        SetLastError(0);
        LONG r = DrvDocumentProperties(nullptr, printer, name.data(), c.output ? &out.dm : nullptr,
                                       c.input ? &job.dev.dm : nullptr, c.fMode);
        EXPECT_EQ(r, c.answer) << c.what;
        if (c.answer == -1) {
            EXPECT_EQ(GetLastError(), c.error) << c.what;
        }
        // A filled output must be a 220-byte public part whose extra part carries the job's
        // landscape orientation and 3 copies. That proves the input went through the driver's
        // merge, not just a copy.
        if (c.filled) {
            EXPECT_EQ(out.dm.dmSize, 220) << c.what;
            EXPECT_EQ(out.ext.Orient, DMORIENT_LANDSCAPE) << c.what;
            EXPECT_EQ(out.ext.Copies, 3) << c.what;
        } else if (c.output) {
            EXPECT_EQ(out.dm.dmSize, 0xABAB) << c.what;
        }
    }
    // DM_UPDATE without a sheet writes no printer data.
    EXPECT_FALSE(HasData(u"Private DevMode"));

    // With a null info pointer, the property-sheet entry answers the same 508 as a size request.
    // It also reports that number in header.cbOut.
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), 508);
    EXPECT_EQ(header.cbOut, 508u);

    SetLastError(0);
    // Both devmode pointers are null here, so the call answers -1 and sets error 87 instead of
    // opening anything.
    EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, printer, name.data(), nullptr, nullptr), -1);
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(SheetTest, PrintingPreferencesOkFillsTheDevmodeAndStoresThePrinterBlock) {
    DEVMODEIMAGE job = LandscapeJob();
    DRVDEVMODE out{};
    std::vector<std::u16string> titles;
    LONG r = Document(DM_USER_DEFAULT | DM_PROMPT | DM_COPY | DM_IN_BUFFER, &out.dm, &job.dev.dm,
                      [&](HWND sheet, int step) {
                          // The titles are read only on step 0, before VisitAllThenOk has clicked
                          // any tab, so they show the order the sheet was built in.
                          if (step == 0) titles = TabTitles(sheet);
                          VisitAllThenOk(sheet, step);
                      });
    EXPECT_EQ(r, CPSUI_OK);
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"バージョン情報", u"用紙", u"動作モード", u"拡張処理設定",
                                                   u"クリエイトフォント", u"ユーティリティ", u"TrueTypeフォント"}));
    // 220 plus 288 makes 508, the value the requests without a mode return.
    EXPECT_EQ(out.dm.dmSize, 220);
    EXPECT_EQ(out.dm.dmDriverExtra, 288);
    EXPECT_EQ(out.dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out.ext.Orient, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out.ext.Copies, 3);
    EXPECT_EQ(out.ext.Signature, DRVEXTRA_SIGNATURE);
    // Nothing on the pages was changed, so the printer block written on OK must equal the defaults
    // byte for byte.
    std::vector<BYTE> stored = GetData(u"Private DevMode");
    ASSERT_EQ(stored.size(), sizeof(PRINTEREXTRA));
    EXPECT_EQ(std::memcmp(stored.data(), &defaults.prn, sizeof(PRINTEREXTRA)), 0);
    // Storing the preferences broadcasts WM_DEVMODECHANGE with this printer's name. back() is used
    // because other notifications may come before it.
    ASSERT_FALSE(DevmodeChanges().empty());
    EXPECT_EQ(DevmodeChanges().back(), name);
    // The pages' apply writes the create fonts (none stored: an empty list) and
    // the TrueType table; the barcode TrueType table was never read and stays unwritten.
    std::vector<BYTE> number = GetData(u"CreateFont Number");
    // The count header is 6 bytes, with the SHORT count at offset 0 and the version at offset 2. A
    // count of 0 is what is written when no fonts were stored beforehand.
    ASSERT_EQ(number.size(), 6u);
    EXPECT_EQ(drvuitest::At<SHORT>(number.data(), 0), 0);
    EXPECT_EQ(drvuitest::At<WORD>(number.data(), 2), DRIVER_VERSION);
    EXPECT_EQ(GetData(u"Agfa TrueType Font").size(), AGFA_TABLE_BYTES);
    EXPECT_FALSE(HasData(u"Barcode Truetype Font"));
}

// OK is pressed on step 0 without any other page ever being shown. Completing the sheet still
// fills the devmode and stores the printer block.
TEST_F(SheetTest, OkOnTheVersionPageAloneStillCompletesTheSheet) {
    DRVDEVMODE out{};
    LONG r = Document(DM_USER_DEFAULT | DM_PROMPT | DM_COPY, &out.dm, nullptr,
                      [](HWND sheet, int) { qx::ui::ClickItem(sheet, IDOK); });
    EXPECT_EQ(r, CPSUI_OK);
    EXPECT_EQ(out.dm.dmSize, 220);
    EXPECT_EQ(out.ext.Signature, DRVEXTRA_SIGNATURE);
    EXPECT_EQ(GetData(u"Private DevMode").size(), sizeof(PRINTEREXTRA));
}

TEST_F(SheetTest, CancelLeavesDevmodeAndPrinterDataAlone) {
    DRVDEVMODE out;
    std::memset(&out, 0xAB, sizeof out);
    LONG r = Document(DM_USER_DEFAULT | DM_PROMPT | DM_COPY, &out.dm, nullptr, [](HWND sheet, int step) {
        // Switching to tab 2 first means a second page has been created before Cancel. Even so,
        // neither the devmode nor any printer data may be written.
        if (step == 0) qx::ui::ClickTab(Tab(sheet), 2);
        else qx::ui::ClickItem(sheet, IDCANCEL);
    });
    EXPECT_EQ(r, CPSUI_CANCEL);
    EXPECT_EQ(out.dm.dmSize, 0xABAB);
    EXPECT_FALSE(HasData(u"Private DevMode"));
    EXPECT_FALSE(HasData(u"CreateFont Number"));
}

// With DM_NOPERMISSION, the listed controls on tab 2 must be disabled. OK then fills the caller's
// devmode but writes no printer block and sends no WM_DEVMODECHANGE.
TEST_F(SheetTest, WithoutPermissionGuardedControlsAreDisabledAndThePrinterBlockStays) {
    DRVDEVMODE out{};
    bool checked = false;
    LONG r = Document(DM_USER_DEFAULT | DM_NOPERMISSION | DM_PROMPT | DM_COPY, &out.dm, nullptr,
                      [&](HWND sheet, int step) {
                          if (step == 0) {
                              qx::ui::ClickTab(Tab(sheet), 2);  // the operation-mode page
                              return;
                          }
                          HWND page = CurrentPage(sheet);
                          for (int id : {1028, 1024, 1000, 1032, 1035, 1195, 1192, 1196})
                              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
                          // This flag proves the checking step ran. Without it, a sheet that
                          // closed before step 1 would pass with none of the EXPECTs evaluated.
                          checked = true;
                          qx::ui::ClickItem(sheet, IDOK);
                      });
    EXPECT_EQ(r, CPSUI_OK);
    EXPECT_TRUE(checked);
    EXPECT_EQ(out.dm.dmSize, 220);
    EXPECT_FALSE(HasData(u"Private DevMode"));
    EXPECT_TRUE(DevmodeChanges().empty());
}

TEST_F(SheetTest, ClickingAControlExplainsIt) {
    std::u16string line;
    DRVDEVMODE out{};
    Document(DM_USER_DEFAULT | DM_PROMPT | DM_COPY, &out.dm, nullptr, [&](HWND sheet, int step) {
        if (step == 0) {
            qx::ui::ClickTab(Tab(sheet), 2);  // the operation-mode page
            return;
        }
        HWND page = CurrentPage(sheet);
        EXPECT_EQ(qx::ui::Text(GetDlgItem(page, IDC_DESCRIPTION_LINE)),
                  u"ここにマウスカーソル位置についての説明が表示されます。");
        // Clicking control 1000 replaces the placeholder text on the description line with that
        // control's own explanation.
        qx::ui::ClickItem(page, 1000);
        // The text is read before Cancel, because closing the sheet destroys the page and its
        // description line.
        line = qx::ui::Text(GetDlgItem(page, IDC_DESCRIPTION_LINE));
        qx::ui::ClickItem(sheet, IDCANCEL);
    });
    EXPECT_EQ(line, u"濃淡印字を行ないません。");
}

TEST_F(SheetTest, DocumentPropertiesChangeOnlyTheJobsDevmode) {
    DRVDEVMODE out{};
    // Without DM_USER_DEFAULT this is a job's document properties. OK fills the output devmode but
    // leaves the stored printer block unwritten.
    LONG r = Document(DM_PROMPT | DM_COPY, &out.dm, nullptr, VisitAllThenOk);
    EXPECT_EQ(r, CPSUI_OK);
    EXPECT_EQ(out.dm.dmSize, 220);
    EXPECT_FALSE(HasData(u"Private DevMode"));
}

TEST_F(SheetTest, AdvancedPropertiesLeaveFontsTheyNeverReadAlone) {
    StoreCreateFonts(2);
    // The table is filled with 0x5A so that any rewrite of it by the sheet shows as a difference.
    std::vector<BYTE> table(AGFA_TABLE_BYTES, 0x5A);
    SetData(u"Agfa TrueType Font", table.data(), AGFA_TABLE_BYTES);
    std::vector<BYTE> fontsBefore = GetData(u"CreateFont Data");

    DRVDEVMODE out{};
    LONG r = WithSheet(VisitAllThenOk, [&] {
        return DrvAdvancedDocumentProperties(nullptr, printer, name.data(), &out.dm, nullptr);
    });
    EXPECT_EQ(r, CPSUI_OK);
    EXPECT_EQ(out.dm.dmSize, 220);
    // The count stays 2 and the records and table match what was stored. Advanced properties leave
    // font data they never read as it was.
    EXPECT_EQ(drvuitest::At<SHORT>(GetData(u"CreateFont Number").data(), 0), 2);
    EXPECT_EQ(GetData(u"CreateFont Data"), fontsBefore);
    EXPECT_EQ(GetData(u"Agfa TrueType Font"), table);
    EXPECT_FALSE(HasData(u"Barcode Truetype Font"));
    EXPECT_FALSE(HasData(u"Private DevMode"));
}

TEST_F(SheetTest, PrintingPreferencesWriteBackTheFontsTheyRead) {
    StoreCreateFonts(2);
    std::vector<BYTE> fontsBefore = GetData(u"CreateFont Data");
    DRVDEVMODE out{};
    // Printing preferences read the two stored fonts and, on OK, write them back unchanged. This
    // contrasts with the empty list written when nothing was stored.
    EXPECT_EQ(Document(DM_USER_DEFAULT | DM_PROMPT | DM_COPY, &out.dm, nullptr, VisitAllThenOk), CPSUI_OK);
    EXPECT_EQ(drvuitest::At<SHORT>(GetData(u"CreateFont Number").data(), 0), 2);
    EXPECT_EQ(GetData(u"CreateFont Data"), fontsBefore);
}

TEST_F(SheetTest, PrinterPropertiesShowTheVersionPageAndStoreThePrinterBlock) {
    std::vector<std::u16string> titles;
    BOOL ok = WithSheet(
        [&](HWND sheet, int) {
            // The device sheet shows a single tab, and its titles are read before OK.
            titles = TabTitles(sheet);
            qx::ui::ClickItem(sheet, IDOK);
        },
        [&] { return PrinterProperties(nullptr, printer); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(titles, std::vector<std::u16string>{u"バージョン情報"});
    std::vector<BYTE> permission = GetData(u"Permission");
    ASSERT_EQ(permission.size(), 4u);
    // The permission value is written as a 4-byte DWORD equal to 1.
    EXPECT_EQ(drvuitest::At<DWORD>(permission.data(), 0), 1u);
    EXPECT_EQ(GetData(u"Private DevMode").size(), sizeof(PRINTEREXTRA));
}

TEST_F(SheetTest, PrinterPropertiesWithoutWriteAccessStillStoreOnOk) {
    // The Permission write is made to fail with ERROR_ACCESS_DENIED. The sheet must still return
    // TRUE and store the printer block when OK is pressed.
    qx::spooler::FailPrinterDataWrite(name, u"Permission", ERROR_ACCESS_DENIED);
    BOOL ok = WithSheet([](HWND sheet, int) { qx::ui::ClickItem(sheet, IDOK); },
                        [&] { return PrinterProperties(nullptr, printer); });
    EXPECT_TRUE(ok);
    EXPECT_FALSE(HasData(u"Permission"));
    EXPECT_EQ(GetData(u"Private DevMode").size(), sizeof(PRINTEREXTRA));
}

TEST_F(SheetTest, PrinterPropertiesCancelled) {
    BOOL ok = WithSheet([](HWND sheet, int) { qx::ui::ClickItem(sheet, IDCANCEL); },
                        [&] { return PrinterProperties(nullptr, printer); });
    // On Cancel, PrinterProperties returns FALSE and no printer block is stored.
    EXPECT_FALSE(ok);
    EXPECT_FALSE(HasData(u"Private DevMode"));
}

TEST_F(SheetTest, WithoutTheSheetHostNoSheetIsShown) {
    // While compstui.dll cannot load, no sheet can be hosted. Document properties answers below 1
    // and PrinterProperties returns FALSE. The failure is switched off at the end so later tests
    // can load the module again.
    qx::core::FailModuleLoad(u"compstui.dll");
    DRVDEVMODE out{};
    EXPECT_LT(DrvDocumentProperties(nullptr, printer, name.data(), &out.dm, nullptr, DM_PROMPT | DM_COPY), 1);
    EXPECT_FALSE(PrinterProperties(nullptr, printer));
    qx::core::FailModuleLoad(u"compstui.dll", false);
}

TEST_F(SheetTest, CallbacksRefuseDamagedContextsAndMissingHeaders) {
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    std::vector<BYTE> stranger(sizeof(SHEETCONTEXT), 0);
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.lParamInit = reinterpret_cast<LPARAM>(&header);
    info.UserData = reinterpret_cast<ULONG_PTR>(stranger.data());
    for (WORD reason : {PROPSHEETUI_REASON_GET_INFO_HEADER, PROPSHEETUI_REASON_SET_RESULT,
                        PROPSHEETUI_REASON_DESTROY}) {
        info.Reason = reason;
        EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), -1) << reason;
        EXPECT_EQ(DrvDevicePropertySheets(&info, 0), -1) << reason;
    }
    EXPECT_TRUE(std::all_of(stranger.begin(), stranger.end(), [](BYTE b) { return b == 0; }));
    // INIT without a header in lParamInit is refused by both entry points, and so is a null info
    // pointer.
    info.lParamInit = 0;
    info.Reason = PROPSHEETUI_REASON_INIT;
    EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), -1);
    EXPECT_EQ(DrvDevicePropertySheets(&info, 0), -1);
    EXPECT_EQ(DrvDevicePropertySheets(nullptr, 0), -1);
}

TEST_F(SheetTest, ContextKeepsALongPrinterNameTerminated) {
    std::u16string longName(300, u'N');
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = longName.data();
    header.fMode = DM_ADVANCED;
    SHEETCONTEXT* context = CreateSheetContext(&header, nullptr);
    ASSERT_TRUE(IsValidSheetContext(context));
    // A 300-character name is kept as its first 259 characters plus a terminator.
    EXPECT_EQ(std::u16string(context->Printer.Name), std::u16string(259, u'N'));
    EXPECT_EQ(context->Access.SheetMode, SHEETMODE_ADVANCED);
    EXPECT_EQ(context->Pages.Count, 7);
    EXPECT_EQ(context->Access.Permission, 1);
    FreeSheetContext(context);

    // No name is given and DPS_NOPERMISSION is set. The context takes the name from the printer
    // handle, uses printer mode with one page built from template 145, and sets permission 0.
    DEVICEPROPERTYHEADER device{sizeof(DEVICEPROPERTYHEADER), DPS_NOPERMISSION, printer, nullptr};
    context = CreateSheetContext(nullptr, &device);
    ASSERT_TRUE(IsValidSheetContext(context));
    EXPECT_EQ(std::u16string(context->Printer.Name), name);  // taken from the handle
    EXPECT_EQ(context->Access.SheetMode, SHEETMODE_PRINTER);
    EXPECT_EQ(context->Pages.Count, 1);
    EXPECT_EQ(context->Pages.Entry[0].TemplateId, 145u);
    EXPECT_EQ(context->Access.Permission, 0);
    FreeSheetContext(context);
    // With neither header given, no context is created.
    EXPECT_EQ(CreateSheetContext(nullptr, nullptr), nullptr);
}

TEST_F(SheetTest, SimpleEntryPoints) {
    BYTE info[16] = {};
    EXPECT_TRUE(DrvUpgradePrinter(1, info));
    EXPECT_TRUE(DrvUpgradePrinter(2, info));
    // Levels 1 and 2 with data are accepted. Level 3, level 1 with null data and level 0 are each
    // refused with error 87.
    for (auto [level, data] : {std::pair<DWORD, LPBYTE>{3, info}, {1, nullptr}, {0, info}}) {
        SetLastError(0);
        EXPECT_FALSE(DrvUpgradePrinter(level, data)) << level;
        EXPECT_EQ(GetLastError(), 87u);
    }
    // resId is preset to 99 so the check can see DevQueryPrint overwrite it with 0. A null resId
    // is accepted too.
    DWORD resId = 99;
    EXPECT_TRUE(DevQueryPrint(printer, nullptr, &resId));
    EXPECT_EQ(resId, 0u);
    EXPECT_TRUE(DevQueryPrint(printer, nullptr, nullptr));
    DEVQUERYPRINT_INFO dq{};
    EXPECT_TRUE(DevQueryPrintEx(&dq));
    SetLastError(0);
    EXPECT_FALSE(DrvQueryColorProfile(printer, nullptr, 0, nullptr, nullptr, nullptr));
    // The failing color-profile query leaves error 50.
    EXPECT_EQ(GetLastError(), 50u);
    BYTE attributes[64] = {};
    EXPECT_FALSE(DrvQueryJobAttributes(printer, &defaults.dev.dm, 1, attributes));
    EXPECT_FALSE(DrvQueryJobAttributes(printer, nullptr, 2, attributes));
    // Each escape in the list, including 100, answers 0.
    for (INT escape : {1, 2, 5, 100}) EXPECT_EQ(DrvDocumentEvent(printer, nullptr, escape, 0, nullptr, 0, nullptr), 0);
}

TEST_F(SheetTest, TheShellsRequestOnWindows2000IsPrintingPreferences) {
    DRVDEVMODE devmode = defaults.dev;
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.fMode = DM_PROMPT | DM_COPY;
    header.pdmIn = &devmode.dm;
    header.pdmOut = &devmode.dm;
    // The program path is saved here and restored at the end of the test.
    std::u16string program = qx::core::ProgramPath();
    qx::core::SetProgramPath(u"C:\\WINDOWS\\Explorer.EXE");
    // Matching the Explorer path alone is not enough. Preferences mode also needs OS version 5.0,
    // a zero cbOut and no DM_ADVANCED, and DM_ADVANCED takes precedence over the preferences
    // choice.
    EXPECT_EQ(DocumentSheetMode(&header), SHEETMODE_DOCUMENT);  // not Windows 2000
    qx::sim::OsVersion w2000;
    w2000.major = 5;
    w2000.minor = 0;
    qx::sim::SetCurrentOsVersion(w2000);
    EXPECT_EQ(DocumentSheetMode(&header), SHEETMODE_PREFERENCES);
    header.cbOut = 508;
    EXPECT_EQ(DocumentSheetMode(&header), SHEETMODE_DOCUMENT);
    header.cbOut = 0;
    header.fMode |= DM_ADVANCED;
    EXPECT_EQ(DocumentSheetMode(&header), SHEETMODE_ADVANCED);
    header.fMode = DM_PROMPT;
    // An explorer.exe in another folder gives document mode, so the whole program path is
    // compared, not just the file name.
    qx::core::SetProgramPath(u"C:\\Program Files\\App\\explorer.exe");
    EXPECT_EQ(DocumentSheetMode(&header), SHEETMODE_DOCUMENT);
    qx::core::SetProgramPath(program);
}

TEST_F(SheetTest, AFailedContextCreationLeavesNothingAllocated) {
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    header.fMode = DM_USER_DEFAULT;
    qx::core::ResetAllocationFailures();
    size_t heaps = qx::core::LiveHeapCount();
    size_t blocks = qx::core::LiveBlockCount();
    SHEETCONTEXT* context = CreateSheetContext(&header, nullptr);
    ASSERT_NE(context, nullptr);
    FreeSheetContext(context);
    // The successful run counts how many allocations one creation makes. If it needs 5, passes n =
    // 0 to 4 each make creation fail at a different allocation.
    size_t needed = qx::core::AllocationCount();
    ASSERT_GT(needed, 0u);
    for (size_t n = 0; n < needed; ++n) {
        qx::core::ResetAllocationFailures();
        qx::core::FailAllocationAfter(n);
        context = CreateSheetContext(&header, nullptr);
        // Failures are reset before the checks, so FreeSheetContext and the live-count queries run
        // without an injected failure.
        qx::core::ResetAllocationFailures();
        if (context != nullptr) {
            EXPECT_TRUE(IsValidSheetContext(context)) << n;
            FreeSheetContext(context);
        }
        // Whether creation failed or succeeded and was freed, the heap and block counts must
        // return to their starting values. Every partial creation frees whatever it had already
        // allocated.
        EXPECT_EQ(qx::core::LiveHeapCount(), heaps) << n;
        EXPECT_EQ(qx::core::LiveBlockCount(), blocks) << n;
    }
}

}  // namespace
