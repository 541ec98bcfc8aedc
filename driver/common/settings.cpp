#include "driver/common/settings.h"

#include <cstring>

#include "driver/common/options.h"
#include "driver/common/os_code_driver_dll.h"
#include "driver/common/papers.h"
#include "driver/common/printerdata.h"
#include "driver/common/printerquery.h"
#include "driver/common/textconv.h"
#include "platform/core/memory.h"

const COLORADJUSTMENT DefaultColorAdjustment = {24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};

const DEVHTINFO DefaultDevHTInfo = {
    2,
    7,
    0,
    {
        {6810, 3050, 0},
        {2260, 6550, 0},
        {1810, 500, 0},
        {2000, 2450, 65534},
        {5210, 2100, 0},
        {4750, 5100, 0},
        {3324, 3474, 10000},
        10000,
        10000,
        10000,
        1422,
        952,
        787,
        495,
        324,
        248,
    },
};

// The public fields FillPublicDevmode writes, at their DEVMODEW offsets.
static_assert(offsetof(DEVMODEW, dmDeviceName) == 0);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64 && offsetof(DEVMODEW, dmDriverVersion) == 66);
static_assert(offsetof(DEVMODEW, dmSize) == 68 && offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmFields) == 72 && offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPaperSize) == 78 && offsetof(DEVMODEW, dmPaperLength) == 80);
static_assert(offsetof(DEVMODEW, dmPaperWidth) == 82 && offsetof(DEVMODEW, dmScale) == 84);
static_assert(offsetof(DEVMODEW, dmCopies) == 86 && offsetof(DEVMODEW, dmDefaultSource) == 88);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90 && offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmDuplex) == 94 && offsetof(DEVMODEW, dmYResolution) == 96);
static_assert(offsetof(DEVMODEW, dmTTOption) == 98 && offsetof(DEVMODEW, dmCollate) == 100);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(OVERLAYINFO, Comment) == 2);

namespace {

constexpr DWORD kPublicFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                                DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_YRESOLUTION;
static_assert(kPublicFields == 0x270F);

// Bytes of the private part that a merge reads: up to the end of ColorText.
constexpr WORD kMergedExtraBytes = offsetof(DRVEXTRA, ColorText) + sizeof(SHORT);
static_assert(kMergedExtraBytes == 236);

template <class T>
T ReadAt(const BYTE* base, size_t offset) {
    T v;
    std::memcpy(&v, base + offset, sizeof(T));
    return v;
}

// The part of a name after its last backslash, cut at its first comma.
void NamePart(WCHAR* dest, const WCHAR* name) { GetDeviceNamePart(dest, name, 2); }

}  // namespace

int FindModelIndex(HANDLE hPrinter, const WCHAR* printerName) {
    WCHAR driverName[33];
    if (!GetPrinterInfo(hPrinter, printerName, driverName, sizeof(driverName), PRNINFO_DRIVERNAME)) return 0;
    for (int i = 0; ModelTable[i].ModelName[0] != 0; ++i) {
        const WCHAR* model = ModelTable[i].ModelName;
        size_t len = BoundedLength(model, 64);
        if (BoundedLength(driverName, 33) == len && std::memcmp(model, driverName, len * sizeof(WCHAR)) == 0) return i;
    }
    return 0;
}

void FillPublicDevmode(DEVMODEIMAGE* image, HANDLE /*hPrinter*/, const WCHAR* printerName) {
    DEVMODEW& dm = image->dev.dm;
    std::memset(&dm, 0, sizeof(dm));
    WCHAR device[DEVICE_NAME_CHARS];
    GetDeviceNamePart(device, printerName, 0);
    CopyBounded(dm.dmDeviceName, CCHDEVICENAME - 1, device, DEVICE_NAME_CHARS);

    const DRVEXTRA& ext = image->dev.ext;
    int index = GetPaperIndex(image, ext.PaperID);
    int width = 0, length = 0;
    GetPaperSize(image, index, &width, &length);

    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = DRIVER_VERSION;
    dm.dmSize = PUBLIC_DEVMODE_SIZE;
    dm.dmDriverExtra = DRVEXTRA_SIZE;
    dm.dmFields = kPublicFields;
    dm.dmOrientation = ext.Orient;
    dm.dmPaperSize = ext.PaperID;
    dm.dmPaperLength = static_cast<SHORT>(length);
    dm.dmPaperWidth = static_cast<SHORT>(width);
    dm.dmScale = 100;
    dm.dmCopies = ext.Copies;
    dm.dmDefaultSource = 256;
    dm.dmPrintQuality = static_cast<SHORT>(GetResolutionX());
    dm.dmColor = DMCOLOR_MONOCHROME;
    dm.dmDuplex = 1;
    dm.dmYResolution = static_cast<SHORT>(GetResolutionY());
    dm.dmTTOption = DMTT_BITMAP;
    dm.dmCollate = DMCOLLATE_FALSE;
    GetPaperName(image, index, dm.dmFormName);
}

void SetDefaultDevmode(DEVMODEIMAGE* image, HANDLE hPrinter, const WCHAR* printerName) {
    std::memset(image, 0, sizeof(*image));
    const MODELINFO& model = ModelTable[FindModelIndex(hPrinter, printerName)];

    PRINTEREXTRA& prn = image->prn;
    prn.PaperNum = DEFAULT_PAPER_COUNT;
    for (int i = 0; i < DEFAULT_PAPER_COUNT; ++i) prn.Papers[i] = DefaultPaperTable[i];
    prn.HeadDensity = model.HeadDensity;
    prn.Mecha = 0;
    prn.OverlayNum = 0;
    prn.OverlayMax = model.OverlayMax;
    prn.HTInfo = DefaultDevHTInfo;

    DRVEXTRA& ext = image->dev.ext;
    ext.PaperID = PAPERID_BASE;
    ext.FreePaper = prn.Papers[0];
    std::memset(ext.FreePaper.PaperName, 0, sizeof(ext.FreePaper.PaperName));
    CopyBounded(ext.FreePaper.PaperName, PAPERNAME_CHARS - 1, FreePaperName, PAPERNAME_CHARS);
    ext.Copies = 1;
    ext.Orient = DMORIENT_PORTRAIT;
    ext.CutNum = 1;
    ext.SaveKey = 1;
    ext.PrintSpeed = 2;
    ext.Dither = 2;
    ext.ColorText = 1;
    ext.Reserved1 = 1;
    ext.ColorAdjust = DefaultColorAdjustment;
    ext.Position = 1;

    FillPublicDevmode(image, hPrinter, printerName);
}

BOOL IsValidDevmode(const DEVMODEW* devmode) {
    if (devmode == nullptr) return FALSE;
    const BYTE* p = reinterpret_cast<const BYTE*>(devmode);
    if (ReadAt<WORD>(p, offsetof(DEVMODEW, dmSpecVersion)) != DM_SPECVERSION) return FALSE;
    if (ReadAt<WORD>(p, offsetof(DEVMODEW, dmDriverVersion)) != DRIVER_VERSION) return FALSE;
    if (ReadAt<WORD>(p, offsetof(DEVMODEW, dmSize)) != PUBLIC_DEVMODE_SIZE) return FALSE;
    if (ReadAt<WORD>(p, offsetof(DEVMODEW, dmDriverExtra)) != DRVEXTRA_SIZE) return FALSE;
    if (ReadAt<DWORD>(p, offsetof(DRVDEVMODE, ext) + offsetof(DRVEXTRA, Signature)) != DRVEXTRA_SIGNATURE) return FALSE;
    return TRUE;
}

BOOL IsValidDevmodeLegacy(const DEVMODEW* devmode, const WCHAR* printerName) {
    if (!IsValidDevmode(devmode)) return FALSE;
    if (printerName == nullptr) return TRUE;
    WCHAR deviceName[CCHDEVICENAME + 1] = {};
    CopyBounded(deviceName, CCHDEVICENAME, devmode->dmDeviceName, CCHDEVICENAME);
    WCHAR a[DEVICE_NAME_CHARS], b[DEVICE_NAME_CHARS];
    NamePart(a, printerName);
    NamePart(b, deviceName);
    size_t la = BoundedLength(a, DEVICE_NAME_CHARS), lb = BoundedLength(b, DEVICE_NAME_CHARS);
    size_t n = la < lb ? la : lb;
    return std::memcmp(a, b, n * sizeof(WCHAR)) == 0 ? TRUE : FALSE;
}

namespace {

// Range checks of the stored values that index tables or divide: Dither,
// PaperNum, OverlayNum, OverlayMax and HeadDensity.
// HeadDensity must be one the table offers: every size in dots is computed
// from it. Mecha is not checked: the command writers give a mechanism outside the
// table its own answer (no stop offset, the plain issue mode).
BOOL IsValidSettingsValues(const DEVMODEIMAGE* image) {
    const DRVEXTRA& ext = image->dev.ext;
    const PRINTEREXTRA& prn = image->prn;
    bool ok = ext.Dither >= DITHER_MIN && ext.Dither <= DITHER_MAX &&
              prn.PaperNum >= 0 && prn.PaperNum <= MAX_PAPERS &&
              prn.OverlayNum >= 0 && prn.OverlayNum <= MAX_OVERLAYS &&
              prn.OverlayMax >= 0 && prn.OverlayMax <= MAX_OVERLAYS &&
              IsHeadDensityValue(prn.HeadDensity);
    return ok ? TRUE : FALSE;
}

}  // namespace

BOOL ReadDevmode(DEVMODEIMAGE* image, HANDLE hPrinter, const WCHAR* printerName) {
    std::memset(image, 0, sizeof(*image));
    bool ok = GetPrinterInfo(hPrinter, printerName, &image->dev, sizeof(image->dev), PRNINFO_DEVMODE) != FALSE;
    if (ok) {
        ok = GetOsVersionCode() >= OSVER_60 ? IsValidDevmode(&image->dev.dm) != FALSE
                                            : IsValidDevmodeLegacy(&image->dev.dm, printerName) != FALSE;
    }
    if (ok) ok = GetPrinterDataExact(hPrinter, VALUE_PRIVATE_DEVMODE, &image->prn, PRINTEREXTRA_SIZE) != FALSE;
    if (ok) ok = IsValidSettingsValues(image) != FALSE;
    if (!ok) {
        SetDefaultDevmode(image, hPrinter, printerName);
        image->dev.ext.Signature = DRVEXTRA_SIGNATURE;
    }
    return TRUE;
}

void MergeDevmode(DEVMODEIMAGE* image, const DEVMODEW* devmode, HANDLE hPrinter, const WCHAR* printerName) {
    if (devmode == nullptr) return;
    const BYTE* p = reinterpret_cast<const BYTE*>(devmode);
    WORD dmSize = ReadAt<WORD>(p, offsetof(DEVMODEW, dmSize));
    WORD dmExtra = ReadAt<WORD>(p, offsetof(DEVMODEW, dmDriverExtra));
    auto inside = [dmSize](size_t offset, size_t width) { return offset + width <= dmSize; };
    DRVEXTRA& ext = image->dev.ext;

    DWORD fields = inside(offsetof(DEVMODEW, dmFields), 4) ? ReadAt<DWORD>(p, offsetof(DEVMODEW, dmFields)) : 0;
    if ((fields & DM_ORIENTATION) && inside(offsetof(DEVMODEW, dmOrientation), 2)) {
        SHORT orient = ReadAt<SHORT>(p, offsetof(DEVMODEW, dmOrientation));
        if (orient == DMORIENT_PORTRAIT || orient == DMORIENT_LANDSCAPE) ext.Orient = orient;
    }
    if ((fields & DM_PAPERSIZE) && inside(offsetof(DEVMODEW, dmPaperSize), 2)) {
        SHORT paperId = ReadAt<SHORT>(p, offsetof(DEVMODEW, dmPaperSize));
        if (GetPaperIndex(image, paperId) != -1) ext.PaperID = paperId;
    }
    if ((fields & DM_COPIES) && inside(offsetof(DEVMODEW, dmCopies), 2)) {
        SHORT copies = ReadAt<SHORT>(p, offsetof(DEVMODEW, dmCopies));
        ext.Copies = copies < 1 ? 1 : copies;
    }

    bool privateReadable = dmSize == PUBLIC_DEVMODE_SIZE && dmExtra >= kMergedExtraBytes;
    if (ext.CompulsorySet == 0 && privateReadable) {
        const BYTE* job = p + offsetof(DRVDEVMODE, ext);
        // FreePaper from Thickness through Yoshi (not the name, PaperKind or UserDef).
        constexpr size_t paperFrom = offsetof(DRVEXTRA, FreePaper) + offsetof(PAPERINFO, Thickness);
        constexpr size_t paperTo = offsetof(DRVEXTRA, FreePaper) + offsetof(PAPERINFO, Yoshi) + sizeof(SHORT);
        std::memcpy(reinterpret_cast<BYTE*>(&ext) + paperFrom, job + paperFrom, paperTo - paperFrom);
#define QX_MERGE(field) ext.field = ReadAt<SHORT>(job, offsetof(DRVEXTRA, field))
        QX_MERGE(VerticalBase);
        QX_MERGE(HorizonBase);
        QX_MERGE(Flip);
        QX_MERGE(CutOffset);
        QX_MERGE(PeelOffset);
        QX_MERGE(TearOffset);
        QX_MERGE(PitchOffset);
        QX_MERGE(PrintMethod);
        QX_MERGE(PrintSpeed);
        QX_MERGE(SensorKind);
        QX_MERGE(MoveMode);
        QX_MERGE(ColorText);
        QX_MERGE(ControlCut);
        QX_MERGE(EndCut);
        QX_MERGE(CutNum);
        QX_MERGE(Cutting);
        QX_MERGE(Overlay);
        QX_MERGE(SaveKey);
        QX_MERGE(CallKey);
#undef QX_MERGE
        WCHAR comment[SAVECOMMENT_CHARS];
        std::memcpy(comment, job + offsetof(DRVEXTRA, SaveComment), sizeof(comment));
        std::memset(ext.SaveComment, 0, sizeof(ext.SaveComment));
        size_t n = BoundedLength(comment, SAVECOMMENT_CHARS);
        std::memcpy(ext.SaveComment, comment, n * sizeof(WCHAR));
    }
    FillPublicDevmode(image, hPrinter, printerName);
}

BOOL LoadDevmode(DEVMODEIMAGE* image, const DEVMODEW* jobDevmode, HANDLE hPrinter, const WCHAR* printerName) {
    HGLOBAL mem = GlobalAlloc(GPTR, sizeof(DEVMODEIMAGE));
    if (mem == nullptr) return FALSE;
    DEVMODEIMAGE* work = static_cast<DEVMODEIMAGE*>(mem);
    ReadDevmode(work, hPrinter, printerName);
    if (jobDevmode != nullptr) MergeDevmode(work, jobDevmode, hPrinter, printerName);
    std::memcpy(image, work, sizeof(DEVMODEIMAGE));
    GlobalFree(mem);
    return TRUE;
}
