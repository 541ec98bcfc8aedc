/*
 * Builds and maintains the driver's settings image: a DRVDEVMODE (the public DEVMODEW followed by
 * the private DRVEXTRA) together with the printer-wide PRINTEREXTRA block. ReadPrinterSettings
 * fills the image from the printer's stored devmode and private block. It falls back to
 * SetDefaultDevmode when either cannot be read, is not recognised or holds out-of-range values.
 * MergeDevmodeReporting then lays a job's devmode over that image: it takes three public fields
 * through their Take functions, copies the listed private parts, and can report every part it
 * leaves out and why. Both the default path and the merge path end with FillPublicDevmode, so the
 * public fields are rebuilt from the private ones, and LoadDevmode chains the read and the merge
 * in a scratch buffer.
 */
#include "driver/common/settings.h"

#include <algorithm>
#include <cstring>

#include "driver/common/options.h"
#include "driver/common/os_code_driver_dll.h"
#include "driver/common/papers.h"
#include "driver/common/printerdata.h"
#include "driver/common/printerquery.h"
#include "driver/common/textconv.h"
#include "platform/core/memory.h"

// The colour adjustment SetDefaultDevmode puts into a new image's ColorAdjust.
const COLORADJUSTMENT DefaultColorAdjustment = {24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};

// The halftone information SetDefaultDevmode copies into the printer block's HTInfo.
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
// ReadAt and the merge tables address DEVMODEW by byte offset, so each of these offsets is fixed
// here; a layout change stops the build instead of letting the driver read the wrong bytes.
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

// The dmFields bits FillPublicDevmode announces; public fields outside this set stay zero from its
// memset.
constexpr DWORD kFilledFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                                DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_YRESOLUTION;
static_assert(kFilledFields == 0x270F);

// Bytes of the private part that a merge reads: up to the end of ColorText.
constexpr WORD kMergedExtraBytes = offsetof(DRVEXTRA, ColorText) + sizeof(SHORT);
// Both privateRead and PartsInOrder depend on this count, so a DRVEXTRA change that moves
// ColorText shows up here first.
static_assert(kMergedExtraBytes == 236);

// Copies a T out of any byte offset with memcpy, so the devmode need not be aligned for T and is
// never read through a pointer of another type.
template <class T>
T ReadAt(const BYTE* base, size_t offset) {
    T v;
    std::memcpy(&v, base + offset, sizeof(T));
    return v;
}

// The part of a name after its last backslash, cut at its first comma.
void NamePart(WCHAR* dest, const WCHAR* name) { GetDeviceNamePart(dest, name, 2); }

}  // namespace

// Compares the printer's driver name with each ModelTable name until the row with an empty name
// ends the table; a failed query and a missing match both give row 0, so callers always get a row
// to index.
int FindModelIndex(HANDLE hPrinter, const WCHAR* printerName) {
    WCHAR driverName[33];
    if (!GetPrinterInfo(hPrinter, printerName, driverName, sizeof(driverName), PRNINFO_DRIVERNAME)) return 0;
    for (int i = 0; ModelTable[i].ModelName[0] != 0; ++i) {
        const WCHAR* model = ModelTable[i].ModelName;
        size_t len = BoundedLength(model, 64);
        // The lengths are compared first, so a model name that is only a prefix of the driver name
        // does not match.
        if (BoundedLength(driverName, 33) == len && std::memcmp(model, driverName, len * sizeof(WCHAR)) == 0) return i;
    }
    return 0;
}

// Derives every public field from the private part and the model. The public part is zeroed first,
// so fields not written below stay zero.
void FillPublicDevmode(DEVMODEIMAGE* image, HANDLE /*hPrinter*/, const WCHAR* printerName) {
    DEVMODEW& dm = image->dev.dm;
    std::memset(&dm, 0, sizeof(dm));
    WCHAR device[DEVICE_NAME_CHARS];
    GetDeviceNamePart(device, printerName, 0);
    CopyBounded(dm.dmDeviceName, CCHDEVICENAME - 1, device, DEVICE_NAME_CHARS);

    const DRVEXTRA& ext = image->dev.ext;
    // The paper size and the form name both come from the paper PaperID selects, so they follow
    // the private choice.
    int index = GetPaperIndex(image, ext.PaperID);
    int width = 0, length = 0;
    GetPaperSize(image, index, &width, &length);

    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = DRIVER_VERSION;
    dm.dmSize = PUBLIC_DEVMODE_SIZE;
    dm.dmDriverExtra = DRVEXTRA_SIZE;
    dm.dmFields = kFilledFields;
    dm.dmOrientation = ext.Orient;
    dm.dmPaperSize = ext.PaperID;
    // The public size fields are 16-bit, so the sizes are cast to SHORT as GetPaperSize reports
    // them.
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

// Zeroes the whole image first, so every field not set below, the signature included, is zero; the
// model row supplies the head density and the overlay maximum.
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
    // The free paper starts as a copy of the first default paper under a new name; the name buffer
    // is cleared first so no character of the copied name survives past the new name's end.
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

    // The public part comes last because it is derived from the private fields just set.
    FillPublicDevmode(image, hPrinter, printerName);
}

// Recognises the driver's own devmode by its fixed head values and the private signature. The
// sizes are checked before the signature, so the signature is only read from a devmode whose head
// claims the driver's public and private sizes.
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

// Compares the name parts NamePart gives over the shorter part's length only. Example: the parts
// "Lbl" (3) and "Lbl2" (4) give n = 3, the first three characters agree, and the result is TRUE.
BOOL IsValidDevmodeLegacy(const DEVMODEW* devmode, const WCHAR* printerName) {
    if (!IsValidDevmode(devmode)) return FALSE;
    if (printerName == nullptr) return TRUE;
    // The buffer is one character longer than dmDeviceName and zero-initialised, so the copy ends
    // even when the device name fills all CCHDEVICENAME characters.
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
    // Dither and the block's counts must lie inside the tables they index. OverlayMax may be 0
    // here because OverlayMax() in setting_ranges.h raises a stored 0 to 1.
    bool ok = ext.Dither >= DITHER_MIN && ext.Dither <= DITHER_MAX &&
              prn.PaperNum >= 0 && prn.PaperNum <= MAX_PAPERS &&
              prn.OverlayNum >= 0 && prn.OverlayNum <= MAX_OVERLAYS &&
              prn.OverlayMax >= 0 && prn.OverlayMax <= MAX_OVERLAYS &&
              IsHeadDensityValue(prn.HeadDensity);
    return ok ? TRUE : FALSE;
}

}  // namespace

// Always TRUE: a failed read still leaves the defaults, with their signature, in the image.
BOOL ReadDevmode(DEVMODEIMAGE* image, HANDLE hPrinter, const WCHAR* printerName) {
    ReadPrinterSettings(image, hPrinter, printerName);
    return TRUE;
}

// The devmode is read and recognised before the private block is read, and values are
// range-checked only when both are present. Any failure replaces the whole image with defaults, so
// a stored devmode is never paired with a default block, or the reverse.
bool ReadPrinterSettings(DEVMODEIMAGE* image, HANDLE hPrinter, const WCHAR* printerName) {
    std::memset(image, 0, sizeof(*image));
    bool ok = GetPrinterInfo(hPrinter, printerName, &image->dev, sizeof(image->dev), PRNINFO_DEVMODE) != FALSE;
    if (ok) {
        // From OSVER_60 on only the devmode's own marks are checked; older systems also require
        // its device name to match the printer's.
        ok = GetOsVersionCode() >= OSVER_60 ? IsValidDevmode(&image->dev.dm) != FALSE
                                            : IsValidDevmodeLegacy(&image->dev.dm, printerName) != FALSE;
    }
    if (ok) ok = GetPrinterDataExact(hPrinter, VALUE_PRIVATE_DEVMODE, &image->prn, PRINTEREXTRA_SIZE) != FALSE;
    if (ok) ok = IsValidSettingsValues(image) != FALSE;
    if (!ok) {
        SetDefaultDevmode(image, hPrinter, printerName);
        // SetDefaultDevmode leaves the signature at 0, so it is set here to make the defaults a
        // devmode the driver recognises.
        image->dev.ext.Signature = DRVEXTRA_SIGNATURE;
    }
    return ok;
}

namespace {

// The offset of the private part within DRVDEVMODE; every private offset below is measured from
// the devmode's start.
constexpr WORD kExt = offsetof(DRVDEVMODE, ext);

// Sets `set` from a public field's value as the merge takes it; false when
// the merge drops the value.
using TakePublic = bool (*)(const DEVMODEIMAGE& image, SHORT value, SHORT* set);

// Only portrait and landscape are taken. Any other value is still written to `set`, but the merge
// ignores it and the image keeps its own.
bool TakeOrientation(const DEVMODEIMAGE&, SHORT value, SHORT* set) {
    *set = value;
    return value == DMORIENT_PORTRAIT || value == DMORIENT_LANDSCAPE;
}

// A paper id is taken only if GetPaperIndex finds it among the image's papers; otherwise the image
// keeps its PaperID.
bool TakePaperSize(const DEVMODEIMAGE& image, SHORT value, SHORT* set) {
    *set = value;
    return GetPaperIndex(&image, value) != -1;
}

// Copies below 1 are one copy.
bool TakeCopies(const DEVMODEIMAGE&, SHORT value, SHORT* set) {
    *set = value < 1 ? 1 : value;
    // Never refuses, so a marked dmCopies always reaches Copies: 0 or -5 become 1, and 3 stays 3.
    return true;
}

// A public field after the devmode's head, with its dmFields bit (0: it
// has none); `take` for the three the merge reads.
struct PublicField {
    const char* name;
    WORD offset;
    WORD size;
    DWORD bit;
    TakePublic take = nullptr;
};
// Stringizes the field name for reports and takes the offset and size from DEVMODEW; the bit and
// the optional take come from the remaining arguments.
#define QX_PUBLIC(f, ...) PublicField{#f, offsetof(DEVMODEW, f), sizeof(DEVMODEW::f), __VA_ARGS__}
// Listed in DEVMODEW order after the head. Only the three entries with a take are ever read; the
// others are listed so a report can say why each is left out.
constexpr PublicField kPublicFields[] = {
    QX_PUBLIC(dmOrientation, DM_ORIENTATION, TakeOrientation),
    QX_PUBLIC(dmPaperSize, DM_PAPERSIZE, TakePaperSize),
    QX_PUBLIC(dmPaperLength, DM_PAPERLENGTH),
    QX_PUBLIC(dmPaperWidth, DM_PAPERWIDTH),
    QX_PUBLIC(dmScale, DM_SCALE),
    QX_PUBLIC(dmCopies, DM_COPIES, TakeCopies),
    QX_PUBLIC(dmDefaultSource, DM_DEFAULTSOURCE),
    QX_PUBLIC(dmPrintQuality, DM_PRINTQUALITY),
    QX_PUBLIC(dmColor, DM_COLOR),
    QX_PUBLIC(dmDuplex, DM_DUPLEX),
    QX_PUBLIC(dmYResolution, DM_YRESOLUTION),
    QX_PUBLIC(dmTTOption, DM_TTOPTION),
    QX_PUBLIC(dmCollate, DM_COLLATE),
    QX_PUBLIC(dmFormName, DM_FORMNAME),
    QX_PUBLIC(dmLogPixels, DM_LOGPIXELS),
    QX_PUBLIC(dmBitsPerPel, DM_BITSPERPEL),
    QX_PUBLIC(dmPelsWidth, DM_PELSWIDTH),
    QX_PUBLIC(dmPelsHeight, DM_PELSHEIGHT),
    // dmDisplayFlags shares these bytes: either bit marks them.
    QX_PUBLIC(dmNup, DM_NUP | DM_DISPLAYFLAGS),
    QX_PUBLIC(dmDisplayFrequency, DM_DISPLAYFREQUENCY),
    QX_PUBLIC(dmICMMethod, DM_ICMMETHOD),
    QX_PUBLIC(dmICMIntent, DM_ICMINTENT),
    QX_PUBLIC(dmMediaType, DM_MEDIATYPE),
    QX_PUBLIC(dmDitherType, DM_DITHERTYPE),
    QX_PUBLIC(dmReserved1, 0),
    QX_PUBLIC(dmReserved2, 0),
    QX_PUBLIC(dmPanningWidth, 0),
    QX_PUBLIC(dmPanningHeight, 0),
};
#undef QX_PUBLIC

// A part of the private devmode the merge sets: from the public field of
// `fromBit`, or (0) copied from the job's private part, unless the
// printer's settings are compulsory. Every other private byte keeps the
// image's own. In the devmode's order.
struct PrivatePart {
    WORD offset;  // within DRVDEVMODE
    WORD size;
    DWORD fromBit = 0;
};
// The ## before __VA_ARGS__ lets a row omit fromBit, which then defaults to 0.
#define QX_PRIVATE(f, ...) PrivatePart{WORD(kExt + offsetof(DRVEXTRA, f)), sizeof(DRVEXTRA::f), ##__VA_ARGS__}
// FreePaper from Thickness through Yoshi (not the name, PaperKind or UserDef).
constexpr WORD kPaperFrom = kExt + offsetof(DRVEXTRA, FreePaper) + offsetof(PAPERINFO, Thickness);
constexpr WORD kPaperTo = kExt + offsetof(DRVEXTRA, FreePaper) + offsetof(PAPERINFO, Yoshi) + sizeof(SHORT);
constexpr WORD kSaveComment = kExt + offsetof(DRVEXTRA, SaveComment);
constexpr WORD kMoveMode = kExt + offsetof(DRVEXTRA, MoveMode);
// Must stay in DRVEXTRA order, because the merge walks this table to report the gaps between parts
// and PartsInOrder fails the build otherwise. The unnamed free-paper row is copied as one block.
constexpr PrivatePart kPrivateParts[] = {
    QX_PRIVATE(PaperID, DM_PAPERSIZE),
    {kPaperFrom, kPaperTo - kPaperFrom},
    QX_PRIVATE(Copies, DM_COPIES),
    QX_PRIVATE(VerticalBase),
    QX_PRIVATE(HorizonBase),
    QX_PRIVATE(Orient, DM_ORIENTATION),
    QX_PRIVATE(Flip),
    QX_PRIVATE(CutOffset),
    QX_PRIVATE(PeelOffset),
    QX_PRIVATE(TearOffset),
    QX_PRIVATE(PitchOffset),
    QX_PRIVATE(ControlCut),
    QX_PRIVATE(EndCut),
    QX_PRIVATE(CutNum),
    QX_PRIVATE(Cutting),
    QX_PRIVATE(Overlay),
    QX_PRIVATE(SaveKey),
    QX_PRIVATE(SaveComment),
    QX_PRIVATE(CallKey),
    QX_PRIVATE(PrintMethod),
    QX_PRIVATE(PrintSpeed),
    QX_PRIVATE(SensorKind),
    QX_PRIVATE(MoveMode),
    QX_PRIVATE(ColorText),
};
#undef QX_PRIVATE

// The parts follow one another, and every part copied lies within the
// bytes a merge reads.
constexpr bool PartsInOrder() {
    // Starting at kExt, each part must begin at or after the previous part's end. Copied parts
    // must also end within kMergedExtraBytes, the amount privateRead guarantees the job supplied.
    WORD at = kExt;
    for (const PrivatePart& part : kPrivateParts) {
        if (part.offset < at) return false;
        if (part.fromBit == 0 && part.offset + part.size > kExt + kMergedExtraBytes) return false;
        at = part.offset + part.size;
    }
    return true;
}
static_assert(PartsInOrder());

}  // namespace

// A linear search of kPublicFields; an offset in the head, or one inside a field rather than at
// its start, finds no row and gives 0.
DWORD PublicFieldBit(size_t offset) {
    for (const PublicField& f : kPublicFields)
        if (f.offset == offset) return f.bit;
    return 0;
}

namespace {

// Gives the name of the first field that carries `bit`, or "" when none does. The merge asks only
// with a private part's fromBit, and each of those belongs to one field.
const char* PublicName(DWORD bit) {
    for (const PublicField& f : kPublicFields)
        if (f.bit == bit) return f.name;
    return "";
}

}  // namespace

// Works in two passes. The public fields first decide which bits were taken. The private parts are
// then copied or reported, with the bytes between listed parts reported as kept, so the report
// covers the whole devmode.
void MergeDevmodeReporting(DEVMODEIMAGE* image, const DEVMODEW* devmode, HANDLE hPrinter, const WCHAR* printerName,
                           std::vector<MergeSkipped>* skipped) {
    // A null devmode changes nothing, not even the public part.
    if (devmode == nullptr) return;
    const BYTE* p = reinterpret_cast<const BYTE*>(devmode);
    BYTE* into = reinterpret_cast<BYTE*>(&image->dev);
    const WORD dmSize = ReadAt<WORD>(p, offsetof(DEVMODEW, dmSize));
    const WORD dmExtra = ReadAt<WORD>(p, offsetof(DEVMODEW, dmDriverExtra));
    // A field counts only if it ends within dmSize; a field that ends exactly at dmSize is inside.
    auto inside = [dmSize](size_t offset, size_t width) { return offset + width <= dmSize; };
    auto skip = [skipped](size_t offset, size_t size, MergeSkip why, const char* by = nullptr, int byValue = 0) {
        if (skipped) skipped->push_back(MergeSkipped{WORD(offset), WORD(size), why, by, byValue});
    };

    // The head, up to dmOrientation, is never merged, so it is reported unconditionally.
    skip(0, offsetof(DEVMODEW, dmOrientation), MergeSkip::Head);
    const bool fieldsRead = inside(offsetof(DEVMODEW, dmFields), sizeof(DWORD));
    // When dmFields itself lies past dmSize, no bit is tested and every public field is reported
    // BeyondSize. Example: dmSize 74 leaves dmFields (bytes 72 to 75) unread and dmOrientation (at
    // 76) beyond.
    const DWORD fields = fieldsRead ? ReadAt<DWORD>(p, offsetof(DEVMODEW, dmFields)) : 0;
    DWORD taken = 0;
    for (const PublicField& f : kPublicFields) {
        if (f.bit == 0) {
            skip(f.offset, f.size, MergeSkip::Unflagged);
        } else if (fieldsRead && (fields & f.bit) == 0) {
            skip(f.offset, f.size, MergeSkip::Unmarked);
        } else if (!inside(f.offset, f.size)) {
            skip(f.offset, f.size, MergeSkip::BeyondSize, "dmSize", dmSize);
        } else if (f.take == nullptr) {
            skip(f.offset, f.size, MergeSkip::NeverRead, f.name);
        } else if (SHORT set = 0; f.take(*image, ReadAt<SHORT>(p, f.offset), &set)) {
            for (const PrivatePart& part : kPrivateParts)
                if (part.fromBit == f.bit) std::memcpy(into + part.offset, &set, sizeof set);
            taken |= f.bit;
        } else {
            skip(f.offset, f.size, MergeSkip::Kept);
        }
    }

    // Private parts are read only when the public part has exactly the driver's size, so they sit
    // at their DRVDEVMODE offsets, and dmDriverExtra covers kMergedExtraBytes. Example: dmSize
    // PUBLIC_DEVMODE_SIZE with dmDriverExtra 100 is reported unread by "dmDriverExtra" 100.
    const bool privateRead = dmSize == PUBLIC_DEVMODE_SIZE && dmExtra >= kMergedExtraBytes;
    // What leaves the private part unread: its place, or its size.
    const char* unreadBy = dmSize != PUBLIC_DEVMODE_SIZE ? "dmSize" : "dmDriverExtra";
    const int unreadSize = dmSize != PUBLIC_DEVMODE_SIZE ? dmSize : dmExtra;
    auto keep = [&](size_t offset, size_t size) {
        if (privateRead) skip(offset, size, MergeSkip::Kept);
        else skip(offset, size, MergeSkip::PrivateUnread, unreadBy, unreadSize);
    };
    // CompulsorySet is read from the image itself and lies in no private part, so the job can
    // neither set nor clear it.
    const bool compulsory = image->dev.ext.CompulsorySet != 0;
    size_t at = kExt;
    for (const PrivatePart& part : kPrivateParts) {
        // Bytes between two listed parts, such as the free paper's name, are never copied and are
        // reported as kept.
        if (part.offset > at) keep(at, part.offset - at);
        at = part.offset + part.size;
        if (part.fromBit != 0) {
            // A part bound to a public bit is never copied from the job's private part, even when
            // the public field was dropped; the image then keeps its own value.
            if (taken & part.fromBit) skip(part.offset, part.size, MergeSkip::FromPublic, PublicName(part.fromBit));
            else keep(part.offset, part.size);
        } else if (!privateRead) {
            keep(part.offset, part.size);
        } else if (compulsory) {
            skip(part.offset, part.size, MergeSkip::Compulsory);
        } else if (part.offset == kSaveComment) {
            // Up to its terminator.
            WCHAR comment[SAVECOMMENT_CHARS];
            // The comment passes through a local buffer and the destination is zeroed first, so
            // nothing after the job's terminator reaches the image and at most SAVECOMMENT_CHARS
            // characters are kept.
            std::memcpy(comment, p + part.offset, sizeof(comment));
            std::memset(into + part.offset, 0, part.size);
            std::memcpy(into + part.offset, comment, BoundedLength(comment, SAVECOMMENT_CHARS) * sizeof(WCHAR));
        } else {
            std::memcpy(into + part.offset, p + part.offset, part.size);
        }
    }
    // The signature closes the private part: it marks the devmode as the
    // driver's and is no setting.
    constexpr WORD kSignature = kExt + offsetof(DRVEXTRA, Signature);
    // The signature must be the last field, so the gap check below covers every byte after the
    // last part.
    static_assert(kSignature + sizeof(DWORD) == sizeof(DRVDEVMODE));
    if (at < kSignature) keep(at, kSignature - at);
    // Reported unconditionally: the image always keeps its own signature.
    skip(kSignature, sizeof(DWORD), MergeSkip::Signature);

    // A MoveMode its mechanism's table lacks: the printer is sent another.
    const DRVEXTRA& ext = image->dev.ext;
    // IssueModeRow's row holds the value the printer is sent for this MoveMode under this Mecha; a
    // differing value means the merged MoveMode prints as another mode.
    const OPTIONENTRY& issueMode = IssueModeRow(ext.MoveMode, image->prn.Mecha);
    if (skipped && issueMode.Value != ext.MoveMode) {
        auto own = std::find_if(skipped->begin(), skipped->end(), [](const MergeSkipped& s) {
            return s.offset <= kMoveMode && kMoveMode < s.offset + s.size;
        });
        // If no report entry covers MoveMode, the job's value was copied, so a PrintsAs entry is
        // appended; otherwise the existing entry is marked.
        if (own == skipped->end())
            own = skipped->insert(own, MergeSkipped{kMoveMode, sizeof(SHORT), MergeSkip::PrintsAs, "Mecha",
                                                    image->prn.Mecha});
        own->printsOther = true;
        own->prints = issueMode.Value;
    }
    // The public part is rebuilt from the merged private fields, so dmPaperSize, dmCopies and the
    // rest reflect the image rather than the job.
    FillPublicDevmode(image, hPrinter, printerName);
}

void MergeDevmode(DEVMODEIMAGE* image, const DEVMODEW* devmode, HANDLE hPrinter, const WCHAR* printerName) {
    MergeDevmodeReporting(image, devmode, hPrinter, printerName, nullptr);
}

// The head, the signature and public fields with no bit or a clear bit are not requests; every
// other reason concerns something the job asked for.
bool JobAsks(const MergeSkipped& part) {
    return part.why != MergeSkip::Head && part.why != MergeSkip::Signature && part.why != MergeSkip::Unflagged &&
           part.why != MergeSkip::Unmarked;
}

// Every enumerator has its own phrase; Kept gives the caller's keptFrom, and so does a value
// outside the enumeration.
std::string MergeSkipReason(const MergeSkipped& part, const std::string& keptFrom) {
    const std::string by = part.by != nullptr ? part.by : "";
    const std::string value = std::to_string(part.byValue);
    switch (part.why) {
    case MergeSkip::Head: return "the devmode's head is no setting";
    case MergeSkip::Signature: return "it marks the driver's own devmode";
    case MergeSkip::Unflagged: return "it has no dmFields bit";
    case MergeSkip::Unmarked: return "dmFields does not mark it";
    case MergeSkip::BeyondSize: return "the driver reads nothing past " + by + " " + value;
    case MergeSkip::NeverRead: return "the driver never reads " + by;
    case MergeSkip::Kept: return keptFrom;
    case MergeSkip::FromPublic: return "the driver sets it from " + by;
    case MergeSkip::PrivateUnread: return "the driver reads no private part with " + by + " " + value;
    case MergeSkip::Compulsory: return "the printer's settings are compulsory";
    case MergeSkip::PrintsAs: return "it is not one of the issue modes of " + by + " " + value;
    }
    return keptFrom;
}

// Builds the image in a zeroed GlobalAlloc buffer and copies it out at the end, so `image` is
// untouched when the allocation fails. With no job devmode, the result is the printer's settings
// or the defaults.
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
