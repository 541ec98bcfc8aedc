// Devmode conversion, device capabilities and printer initialisation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/common/createfont.h"
#include "driver/common/settings.h"
#include "driver/ui/device/htui.h"
#include "driver/ui/module/devmodesvc.h"
#include "driver/ui/module/sheets.h"
#include "driver/ui/sheet/pageframe.h"
#include "fakes/htui/htui.h"
#include "platform/core/error.h"
#include "platform/core/module.h"
#include "tests/driver/ui/support/drvui_fixture.h"
#include "tests/driver/ui/support/font_fixture.h"

namespace {

using drvuitest::At;
using drvuitest::DrvUiTest;

// Fixture for devmode conversion and capability calls, with helpers that build and store devmode
// images for the fixture's printer.
class DevmodeTest : public DrvUiTest {
protected:
    // The defaults this printer gets, signed as stored settings are.
    DEVMODEIMAGE Defaults() {
        DEVMODEIMAGE image;
        std::u16string name = PrinterName();
        SetDefaultDevmode(&image, printer, name.c_str());
        image.dev.ext.Signature = DRVEXTRA_SIGNATURE;
        return image;
    }
    // Stores an image as the printer's default devmode and "Private DevMode".
    void Store(const DEVMODEIMAGE& image) {
        // Only the DRVDEVMODE part goes into the printer's stored devmode; the PRINTEREXTRA part
        // is stored separately under "Private DevMode".
        std::vector<BYTE> devmode(sizeof(DRVDEVMODE));
        std::memcpy(devmode.data(), &image.dev, sizeof(DRVDEVMODE));
        AddPrinter(devmode);
        SetData(u"Private DevMode", &image.prn, sizeof(PRINTEREXTRA));
    }
    // Sets PaperNum to registered and fills slots 2 through registered-1 with copies of slot 0,
    // named "Paper 2", "Paper 3" and so on. Slots 0 and 1 keep their defaults.
    DEVMODEIMAGE WithPapers(int registered) {
        DEVMODEIMAGE image = Defaults();
        image.prn.PaperNum = static_cast<SHORT>(registered);
        for (int i = 2; i < registered; ++i) {
            image.prn.Papers[i] = image.prn.Papers[0];
            // A single digit is built from u'0' + i, so names are only correct while i stays below
            // 10.
            std::u16string name = u"Paper " + std::u16string(1, static_cast<char16_t>(u'0' + i));
            // The name field is zeroed first so that the shorter copied name stays terminated.
            std::memset(image.prn.Papers[i].PaperName, 0, sizeof image.prn.Papers[i].PaperName);
            std::memcpy(image.prn.Papers[i].PaperName, name.data(), name.size() * sizeof(WCHAR));
        }
        return image;
    }
    DWORD Caps(WORD index, void* out) {
        std::u16string name = PrinterName();
        // No devmode is passed, so answers come from the printer's stored settings, or from
        // defaults when none are stored.
        return DrvDeviceCapabilities(printer, name.data(), index, out, nullptr);
    }
    // Tests pass name.data() where the driver entry points take a non-const pointer.
    std::u16string name = PrinterName();
};

// Each case must fail and set the listed last error (87 is invalid parameter, 122 is insufficient
// buffer). Where a size pointer is passed, the size must then read sizeAfter. For example, a
// driver default call with size 100 fails with 122 and reports the 508 bytes it needs, while a
// short convert keeps its 507.
TEST_F(DevmodeTest, ConvertDevModeRejectsBadArguments) {
    BYTE in[508] = {}, out[508] = {};
    struct Case {
        const char* what;
        DEVMODEW* input;
        DEVMODEW* output;
        bool withSize;
        LONG size;
        DWORD mode;
        DWORD error;
        LONG sizeAfter;
    } cases[] = {
        {"default, short", nullptr, reinterpret_cast<DEVMODEW*>(out), true, 100, CDM_DRIVER_DEFAULT, 122, 508},
        {"default, no output", nullptr, nullptr, true, 508, CDM_DRIVER_DEFAULT, 122, 508},
        {"default, no size", nullptr, reinterpret_cast<DEVMODEW*>(out), false, 0, CDM_DRIVER_DEFAULT, 87, 0},
        {"convert, no input", nullptr, reinterpret_cast<DEVMODEW*>(out), true, 508, CDM_CONVERT, 87, 508},
        {"convert, no output", reinterpret_cast<DEVMODEW*>(in), nullptr, true, 508, CDM_CONVERT, 87, 508},
        {"convert, short", reinterpret_cast<DEVMODEW*>(in), reinterpret_cast<DEVMODEW*>(out), true, 507,
         CDM_CONVERT, 122, 507},
        {"convert351", reinterpret_cast<DEVMODEW*>(in), reinterpret_cast<DEVMODEW*>(out), true, 508,
         CDM_CONVERT351, 87, 508},
        {"other mode", reinterpret_cast<DEVMODEW*>(in), reinterpret_cast<DEVMODEW*>(out), true, 508, 3, 87, 508},
    };
    for (const Case& c : cases) {
        LONG size = c.size;
        // The error is cleared before each call so that a value left by an earlier case cannot
        // satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(DrvConvertDevMode(name.data(), c.input, c.output, c.withSize ? &size : nullptr, c.mode))
            << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        if (c.withSize) {
            EXPECT_EQ(size, c.sizeAfter) << c.what;
        }
    }
    std::u16string unknown = u"Nobody";
    LONG size = 508;
    SetLastError(0);
    // A printer that cannot be found fails with invalid parameter even though all the arguments
    // are valid.
    EXPECT_FALSE(DrvConvertDevMode(unknown.data(), nullptr, reinterpret_cast<DEVMODEW*>(out), &size,
                                   CDM_DRIVER_DEFAULT));
    EXPECT_EQ(GetLastError(), 87u);
}

// The driver default is the stored devmode, not freshly built defaults: the stored copies and
// orientation come back. dmSize 220 plus dmDriverExtra 288 gives the 508 reported size.
TEST_F(DevmodeTest, DriverDefaultIsThePrintersCurrentDevmode) {
    DEVMODEIMAGE stored = Defaults();
    stored.dev.ext.Copies = 4;
    stored.dev.ext.Orient = DMORIENT_LANDSCAPE;
    Store(stored);
    DRVDEVMODE out{};
    LONG size = 508;
    EXPECT_TRUE(DrvConvertDevMode(name.data(), nullptr, &out.dm, &size, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(size, 508);
    EXPECT_EQ(out.dm.dmSize, 220);
    EXPECT_EQ(out.dm.dmDriverExtra, 288);
    EXPECT_EQ(out.dm.dmDriverVersion, DRIVER_VERSION);
    EXPECT_EQ(out.ext.Signature, DRVEXTRA_SIGNATURE);
    EXPECT_EQ(out.ext.Copies, 4);
    EXPECT_EQ(out.ext.Orient, DMORIENT_LANDSCAPE);
}

TEST_F(DevmodeTest, ConvertKeepsAnOlderShorterDevmodeAsItCame) {
    // 156 public bytes and 288 private bytes of an older devmode.
    std::vector<BYTE> old(508, 0);
    // The pattern i*7+1 gives neighbouring bytes different values, so any shifted or reordered
    // copy fails the comparison.
    for (size_t i = 0; i < 444; ++i) old[i] = static_cast<BYTE>(i * 7 + 1);
    auto put = [&](size_t offset, WORD v) { std::memcpy(old.data() + offset, &v, 2); };
    put(offsetof(DEVMODEW, dmSpecVersion), 0x0320);
    put(offsetof(DEVMODEW, dmSize), 156);
    put(offsetof(DEVMODEW, dmDriverExtra), 288);
    DWORD noFields = 0;
    // dmFields is zero, so no public field asks to be merged.
    std::memcpy(old.data() + offsetof(DEVMODEW, dmFields), &noFields, 4);

    std::vector<BYTE> out(508, 0xEE);
    LONG size = 508;
    EXPECT_TRUE(DrvConvertDevMode(name.data(), reinterpret_cast<DEVMODEW*>(old.data()),
                                  reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_CONVERT));
    // The reported size is the driver's full 508, but only the 444 bytes the input owns are
    // written. The 0xEE byte at 444 shows that nothing past them is touched.
    EXPECT_EQ(size, 508);
    EXPECT_TRUE(std::equal(old.begin(), old.begin() + 444, out.begin()));
    EXPECT_EQ(out[444], 0xEE);

    // The same buffer as input and output.
    std::vector<BYTE> same = old;
    // Passing the same buffer as input and output must give the same bytes as the separate copy.
    EXPECT_TRUE(DrvConvertDevMode(name.data(), reinterpret_cast<DEVMODEW*>(same.data()),
                                  reinterpret_cast<DEVMODEW*>(same.data()), &size, CDM_CONVERT));
    EXPECT_TRUE(std::equal(old.begin(), old.begin() + 444, same.begin()));
}

TEST_F(DevmodeTest, ConvertMergesACurrentDevmode) {
    DEVMODEIMAGE job = Defaults();
    job.dev.dm.dmFields = DM_ORIENTATION | DM_COPIES;
    job.dev.dm.dmOrientation = DMORIENT_LANDSCAPE;
    job.dev.dm.dmCopies = 7;
    DRVDEVMODE out{};
    // A buffer larger than needed is accepted, and the size is reduced to the 508 bytes written.
    LONG size = 600;
    EXPECT_TRUE(DrvConvertDevMode(name.data(), &job.dev.dm, &out.dm, &size, CDM_CONVERT));
    EXPECT_EQ(size, 508);
    // Fields flagged in dmFields are carried into the driver's private orientation and copies.
    EXPECT_EQ(out.ext.Orient, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out.ext.Copies, 7);
    EXPECT_EQ(out.dm.dmSize, 220);
}

// With no stored settings, each capability index called with no output buffer must return the
// listed count or value. GDI_ERROR marks indexes the driver does not answer, including 0 and 36.
TEST_F(DevmodeTest, CapabilitiesOfAPrinterWithoutStoredSettings) {
    struct Case {
        WORD index;
        DWORD answer;
    } counts[] = {
        {DC_PAPERS, 3},        {DC_PAPERSIZE, 3},          {DC_MINEXTENT, static_cast<DWORD>(MAKELONG(250, 150))},
        {DC_MAXEXTENT, static_cast<DWORD>(MAKELONG(1180, 2060))},
        {DC_BINS, 1},          {DC_DUPLEX, 0},             {DC_SIZE, 220},          {DC_EXTRA, 288},
        {DC_VERSION, 0x401},   {DC_DRIVER, DRIVER_VERSION}, {DC_BINNAMES, 1},       {DC_ENUMRESOLUTIONS, 1},
        {DC_FILEDEPENDENCIES, 0}, {DC_TRUETYPE, 1},        {DC_PAPERNAMES, 3},      {DC_ORIENTATION, 90},
        {DC_COPIES, 32767},    {DC_BINADJUST, GDI_ERROR},  {DC_EMF_COMPLIANT, 1},   {DC_DATATYPE_PRODUCED, GDI_ERROR},
        {DC_COLLATE, 0},       {DC_MANUFACTURER, GDI_ERROR}, {DC_MODEL, GDI_ERROR}, {DC_PERSONALITY, GDI_ERROR},
        {DC_PRINTRATE, GDI_ERROR}, {DC_PRINTRATEUNIT, GDI_ERROR}, {DC_PRINTERMEM, GDI_ERROR},
        {DC_MEDIAREADY, 3},    {DC_STAPLE, 0},             {DC_PRINTRATEPPM, GDI_ERROR}, {DC_COLORDEVICE, 0},
        {DC_NUP, GDI_ERROR},   {DC_MEDIATYPENAMES, 3},     {DC_MEDIATYPES, 3},      {0, GDI_ERROR},
        {36, GDI_ERROR},
    };
    for (const Case& c : counts) EXPECT_EQ(Caps(c.index, nullptr), c.answer) << "capability " << c.index;
    // Only nonzero is required for DC_FIELDS, not a particular field mask.
    EXPECT_NE(Caps(DC_FIELDS, nullptr), 0u);

    // The same indexes are called again with buffers sized from the counts above, and the contents
    // are checked. Paper 257 comes last in the list, matching "フリーサイズ" as the last paper name.
    WORD papers[3] = {};
    Caps(DC_PAPERS, papers);
    EXPECT_EQ(papers[0], 258);
    EXPECT_EQ(papers[1], 259);
    EXPECT_EQ(papers[2], 257);
    POINT sizes[3] = {};
    Caps(DC_PAPERSIZE, sizes);
    EXPECT_EQ(sizes[0].x, 630);
    EXPECT_EQ(sizes[0].y, 580);
    EXPECT_EQ(sizes[1].x, 1070);
    EXPECT_EQ(sizes[1].y, 2000);
    POINT extent{};
    Caps(DC_MINEXTENT, &extent);
    EXPECT_EQ(extent.x, 250);
    EXPECT_EQ(extent.y, 150);
    Caps(DC_MAXEXTENT, &extent);
    EXPECT_EQ(extent.x, 1180);
    EXPECT_EQ(extent.y, 2060);
    WORD bins[1] = {};
    Caps(DC_BINS, bins);
    EXPECT_EQ(bins[0], 256);
    WCHAR binNames[24];
    Caps(DC_BINNAMES, binNames);
    EXPECT_EQ(std::u16string(binNames), u"標準");
    LONG resolution[2] = {};
    Caps(DC_ENUMRESOLUTIONS, resolution);
    EXPECT_EQ(resolution[0], 305);
    EXPECT_EQ(resolution[1], 305);
    WCHAR names[3][64];
    Caps(DC_PAPERNAMES, names);
    EXPECT_EQ(std::u16string(names[0]), u"標準ラベル１ 63 x 58 mm");
    EXPECT_EQ(std::u16string(names[1]), u"標準ラベル２ 107 x 200 mm");
    EXPECT_EQ(std::u16string(names[2]), u"フリーサイズ");
    WCHAR media[3][64];
    Caps(DC_MEDIATYPENAMES, media);
    EXPECT_EQ(std::u16string(media[0]), u"Plain paper");
    EXPECT_EQ(std::u16string(media[1]), u"Transparency");
    EXPECT_EQ(std::u16string(media[2]), u"Glossy paper");
    DWORD types[3] = {};
    Caps(DC_MEDIATYPES, types);
    EXPECT_EQ(types[0], 1u);
    EXPECT_EQ(types[1], 2u);
    EXPECT_EQ(types[2], 3u);
}

TEST_F(DevmodeTest, CapabilitiesFollowTheStoredPapers) {
    // Four registered papers plus the trailing 257 give five papers. The new slot 3 has id 261,
    // and 257 stays last.
    Store(WithPapers(4));
    EXPECT_EQ(Caps(DC_PAPERS, nullptr), 5u);
    WORD papers[5] = {};
    Caps(DC_PAPERS, papers);
    EXPECT_EQ(papers[3], 261);
    EXPECT_EQ(papers[4], 257);

    WCHAR names[5][64];
    // 0xFF fill marks every name slot the call does not write.
    std::memset(names, 0xFF, sizeof names);
    // The buffer length counts characters, and each name takes 64: 200 / 64 = 3, so three names
    // are written and 3 is returned.
    EXPECT_EQ(DrvSplDeviceCaps(printer, name.data(), DC_PAPERNAMES, names, 200, nullptr), 3u);
    EXPECT_EQ(std::u16string(names[2]), u"Paper 2");
    EXPECT_EQ(names[3][0], 0xFFFF);  // nothing past the three that fit
    // 320 = 5 × 64 is room for all five, and the last one is the free-size paper.
    EXPECT_EQ(DrvSplDeviceCaps(printer, name.data(), DC_MEDIAREADY, names, 320, nullptr), 5u);
    EXPECT_EQ(std::u16string(names[4]), u"フリーサイズ");
    // 63 characters cannot hold one name, so the call fails instead of writing a partial list.
    EXPECT_EQ(DrvSplDeviceCaps(printer, name.data(), DC_PAPERNAMES, names, 63, nullptr), GDI_ERROR);
    // A null buffer with length 0 asks only for the count.
    EXPECT_EQ(DrvSplDeviceCaps(printer, name.data(), DC_PAPERNAMES, nullptr, 0, nullptr), 5u);
    // Paper ids are refused through this entry point even though the buffer is large enough.
    EXPECT_EQ(DrvSplDeviceCaps(printer, name.data(), DC_PAPERS, names, 320, nullptr), GDI_ERROR);
}

TEST_F(DevmodeTest, InitialisingAPrinterStoresDefaultsAndTheUserModeMarker) {
    // Initialisation stores three things: default private settings equal to Defaults().prn, a
    // 12-byte marker, and the TrueType font table at its full size.
    EXPECT_TRUE(DrvPrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
    DEVMODEIMAGE defaults = Defaults();
    std::vector<BYTE> stored = GetData(u"Private DevMode");
    ASSERT_EQ(stored.size(), sizeof(PRINTEREXTRA));
    EXPECT_EQ(std::memcmp(stored.data(), &defaults.prn, sizeof(PRINTEREXTRA)), 0);
    std::vector<BYTE> marker = GetData(u"SPLUserModePrinterDriver");
    ASSERT_EQ(marker.size(), 12u);
    // The marker's 12 bytes are exactly six UTF-16 characters, so no terminator is stored.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(marker.data()), 6), u"QXDRV2");
    EXPECT_EQ(GetData(u"Agfa TrueType Font").size(), AGFA_TABLE_BYTES);
}

TEST_F(DevmodeTest, InitialisingAPrinterThatCannotBeOpenedWritesNothing) {
    std::u16string unknown = u"Nobody";
    // An unknown printer still reports success, and nothing is written.
    EXPECT_TRUE(DrvPrinterEvent(unknown.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_FALSE(HasData(u"Private DevMode"));
    EXPECT_FALSE(HasData(u"SPLUserModePrinterDriver"));
}

TEST_F(DevmodeTest, OtherPrinterEvents) {
    // These events succeed without storing anything. A configuration change, 9 and 100 fail with
    // invalid parameter.
    for (INT event : {1, 2, 4, 5, 6, 7, 8}) {
        EXPECT_TRUE(DrvPrinterEvent(name.data(), event, 0, 0)) << event;
    }
    for (INT event : {PRINTER_EVENT_CONFIGURATION_CHANGE, 9, 100}) {
        SetLastError(0);
        EXPECT_FALSE(DrvPrinterEvent(name.data(), event, 0, 0)) << event;
        EXPECT_EQ(GetLastError(), 87u) << event;
    }
    EXPECT_FALSE(HasData(u"Private DevMode"));
}

TEST_F(DevmodeTest, HalftoneDialogsShowOnlyWithoutPermission) {
    SHEETCONTEXT context{};
    std::memcpy(context.Printer.Name, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    DEVHTINFO defaultInfo{}, adjustable{};
    defaultInfo.HTPatternSize = 1;
    adjustable.HTPatternSize = 2;
    DEVHTADJDATA data{0x55, 305, 305, &defaultInfo, &adjustable};
    COLORADJUSTMENT adjustment{};
    // With no halftone library loaded, both dialogs return -1.
    EXPECT_EQ(RunHalftoneDialog(&context, &data, TRUE), -1);  // no library
    EXPECT_EQ(RunColorAdjustmentDialog(&context, &adjustment, TRUE), -1);

    // The fake answers calls in order: two device dialogs setting pattern size 5 and then 9, and
    // one colour dialog setting contrast -20.
    qx::fakes::htui::Install(nlohmann::json::parse(R"({
        "device": [{"answer": 7, "set": {"HTPatternSize": 5}}, {"answer": 7, "set": {"HTPatternSize": 9}}],
        "color": [{"answer": 5, "set": {"caContrast": -20}}]})"));
    EXPECT_EQ(RunHalftoneDialog(&context, &data, TRUE), 7);
    EXPECT_EQ(adjustable.HTPatternSize, 5u);
    // Without permission the values are shown as defaults and nothing can be adjusted.
    EXPECT_EQ(RunHalftoneDialog(&context, &data, FALSE), 7);
    EXPECT_EQ(adjustable.HTPatternSize, 5u);
    EXPECT_EQ(data.DeviceFlags, 0x55u);  // the caller's record is left as it was
    EXPECT_EQ(RunColorAdjustmentDialog(&context, &adjustment, FALSE), 5);
    EXPECT_EQ(adjustment.caContrast, -20);

    auto log = qx::fakes::htui::Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0]["device"], "Label");
    // The library receives DeviceFlags 0 in its copy, while the caller's record keeps 0x55.
    EXPECT_EQ(log[0]["data"]["DeviceFlags"], 0);
    EXPECT_EQ(log[0]["data"]["pDefHTInfo"]["HTPatternSize"], 1);
    EXPECT_EQ(log[0]["data"]["pAdjHTInfo"]["HTPatternSize"], 2);
    EXPECT_EQ(log[1]["data"]["pDefHTInfo"]["HTPatternSize"], 5);
    EXPECT_TRUE(log[1]["data"]["pAdjHTInfo"].is_null());
    EXPECT_EQ(log[2]["monochromeOnly"], true);
    EXPECT_EQ(log[2]["permission"], false);
    EXPECT_EQ(log[2]["picture"], nullptr);
    // A reference count of 0 shows the library is released after each dialog.
    EXPECT_EQ(qx::core::ModuleRefCount(u"htui.dll"), 0u);
    qx::fakes::htui::Uninstall();
}

// Reuses the font sheet fixture to run the printing sheet pages.
class HalftoneSheetTest : public drvuitest::FontSheetTest {};

// The colour-adjustment dialog of the operation page works on a copy: a
// library that writes into it and answers below 1 leaves the working image
// as it was; one that accepts changes it.
TEST_F(HalftoneSheetTest, ColourAdjustmentIsTakenOnlyWhenAccepted) {
    // The first answer, 0, discards its contrast of -20, so the working image still reads 0. The
    // second answer, 1, keeps -30.
    qx::fakes::htui::Install(nlohmann::json::parse(R"({"color": [
        {"answer": 0, "set": {"caContrast": -20}}, {"answer": 1, "set": {"caContrast": -30}}]})"));
    std::vector<SHORT> seen;
    const Step adjust = OnPage([&](HWND page) {
        // A failed ASSERT here ends only this lambda, not the test.
        ASSERT_NE(GetDlgItem(page, 1192), nullptr);  // the operation page
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(1180, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 1180)));
        seen.push_back(PageContext(page)->Image->dev.ext.ColorAdjust.caContrast);
    });
    // The operation page is shown on tab 2, and the adjustment runs twice before OK closes the
    // sheet.
    EXPECT_EQ(Run({ShowTab(2), adjust, adjust, Click(IDOK)}), CPSUI_OK);
    EXPECT_EQ(seen, (std::vector<SHORT>{0, -30}));
    EXPECT_EQ(qx::fakes::htui::Log().size(), 2u);
    qx::fakes::htui::Uninstall();
}

}  // namespace
