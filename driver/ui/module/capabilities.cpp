// Device capabilities: what the driver answers applications and the spooler
// about papers, bins, media, extents and resolution.
#include <cstring>

#include "driver/common/options.h"
#include "driver/common/papers.h"
#include "driver/common/setting_ranges.h"
#include "driver/common/textconv.h"
#include "driver/ui/module/devmodesvc.h"
#include "platform/core/memory.h"

namespace {

// Each slot of a DC_BINNAMES answer is 24 characters wide, the same width as the bin table rows,
// so bin i starts i * 24 characters into the output.
constexpr int BIN_NAME_CHARS = 24;
constexpr int MEDIA_NAME_CHARS = 64;
// Width of each paper-name slot for DC_PAPERNAMES, DC_MEDIAREADY and DrvSplDeviceCaps; a buffer of
// 200 characters holds 3 slots (200 / 64, rounded down).
constexpr int CAP_PAPER_NAME_CHARS = 64;
// The extents are reported both as a POINT and packed by MAKELONG with x in the low word: 250 and
// 150 give 150 * 65536 + 250 = 9830650.
constexpr SHORT MIN_EXTENT_X = 250, MIN_EXTENT_Y = 150;
constexpr SHORT MAX_EXTENT_X = 1180, MAX_EXTENT_Y = 2060;

// One row of the bin table; DC_BINS reports Id for the row's position and DC_BINNAMES reports
// Name.
struct BINENTRY {
    WCHAR Name[BIN_NAME_CHARS];  // empty ends the table
    WORD Id;
};
struct MEDIATYPEENTRY {
    WCHAR Name[MEDIA_NAME_CHARS];  // empty ends the table
    DWORD Value;
};

// A single bin plus the terminating row, so GetBinCount answers 1 and DC_BINS writes one WORD,
// DMBIN_USER (256).
constexpr BINENTRY BinTable[] = {
    {u"標準", static_cast<WORD>(DMBIN_USER)},
    {u"", 0},
};

// Three media types and a terminating row; their order gives the index shared by DC_MEDIATYPENAMES
// and DC_MEDIATYPES.
constexpr MEDIATYPEENTRY MediaTypeTable[] = {
    {u"Plain paper", DMMEDIA_STANDARD},
    {u"Transparency", DMMEDIA_TRANSPARENCY},
    {u"Glossy paper", DMMEDIA_GLOSSY},
    {u"", 0},
};

// Zeroes all `chars` slots first and caps the copy at chars - 1 characters, so the last slot stays
// zero and ends the name even when the source fills its whole width; `chars` must be at least 1.
void CopyName(WCHAR* output, int chars, const WCHAR* name, size_t nameChars) {
    std::memset(output, 0, static_cast<size_t>(chars) * sizeof(WCHAR));
    CopyBounded(output, static_cast<size_t>(chars) - 1, name, nameChars);
}

// An index the image has no registered paper for gets the shared FreePaperName instead.
void CopyPaperName(const DEVMODEIMAGE* image, int index, WCHAR* output, int chars) {
    if (IsRegisteredPaperIndex(image, index))
        CopyName(output, chars, image->prn.Papers[index].PaperName, PAPERNAME_CHARS);
    else
        CopyName(output, chars, FreePaperName, PAPERNAME_CHARS);
}

// Counts rows up to the first empty name, so the scan depends on the terminating row being
// present.
int GetBinCount() {
    int n = 0;
    while (BinTable[n].Name[0] != 0) ++n;
    return n;
}

void GetBinName(int index, WCHAR* output, int chars) { CopyName(output, chars, BinTable[index].Name, BIN_NAME_CHARS); }

WORD GetBinId(int index) { return BinTable[index].Id; }

int GetMediaTypeCount() {
    int n = 0;
    while (MediaTypeTable[n].Name[0] != 0) ++n;
    return n;
}

void GetMediaTypeName(int index, WCHAR* output, int chars) {
    CopyName(output, chars, MediaTypeTable[index].Name, MEDIA_NAME_CHARS);
}

DWORD GetMediaTypeId(int index) { return MediaTypeTable[index].Value; }

LONG GetMinExtent() { return MAKELONG(MIN_EXTENT_X, MIN_EXTENT_Y); }

LONG GetMaxExtent() { return MAKELONG(MAX_EXTENT_X, MAX_EXTENT_Y); }

LONG GetOrientationAngle() { return 90; }

LONG GetMaxCopies() { return MAX_COPIES; }

LONG CapabilityUnsupported() { return -1; }

// Writes the paper names, 64 characters each, as many as `outputChars`
// holds; answers the number written.
int ListPaperNames(const DEVMODEIMAGE* image, DWORD outputChars, WCHAR* output) {
    int count = GetPaperCount(image);
    int room = static_cast<int>(outputChars / CAP_PAPER_NAME_CHARS);
    int n = count < room ? count : room;
    // Slot i starts at output + i * 64, and names past the room are dropped rather than cut: with
    // 5 papers and 150 characters only 2 names are written and 2 is returned.
    for (int i = 0; i < n; ++i) CopyPaperName(image, i, output + i * CAP_PAPER_NAME_CHARS, CAP_PAPER_NAME_CHARS);
    return n;
}

// Gives the same list as ListPaperNames, so every paper is reported as ready.
int ListReadyPaperNames(const DEVMODEIMAGE* image, DWORD outputChars, WCHAR* output) {
    return ListPaperNames(image, outputChars, output);
}

// Stores value as element `index` of an array of T by a byte copy, so `output` needs no particular
// alignment; a POINT at index 2 lands at byte 2 * sizeof(POINT).
template <class T>
void Put(void* output, int index, T value) {
    std::memcpy(static_cast<BYTE*>(output) + static_cast<size_t>(index) * sizeof(T), &value, sizeof(T));
}

// A LONG of -1 becomes 0xFFFFFFFF, the value of GDI_ERROR, which is how CapabilityUnsupported
// reaches the caller.
DWORD Answer(LONG v) { return static_cast<DWORD>(v); }

// Reads the printer's image with the caller's devmode merged in.
DEVMODEIMAGE* LoadImage(HANDLE hPrinter, const WCHAR* deviceName, const DEVMODEW* devmode) {
    // GPTR memory starts zeroed; the caller owns the image and must release it with GlobalFree.
    HGLOBAL mem = GlobalAlloc(GPTR, sizeof(DEVMODEIMAGE));
    if (mem == nullptr) return nullptr;
    auto* image = static_cast<DEVMODEIMAGE*>(mem);
    // On failure the block is freed here, so a null answer leaves nothing for the caller to
    // release.
    if (!ProcessDevmodeRequest(image, devmode, hPrinter, deviceName, REQUEST_IMAGE | DM_IN_BUFFER)) {
        GlobalFree(mem);
        return nullptr;
    }
    return image;
}

// `out` may be null, in which case only the count or value is returned; when it is set, it must
// hold as many entries as that count.
DWORD Capability(const DEVMODEIMAGE* image, WORD index, void* out) {
    const int papers = GetPaperCount(image);
    switch (index) {
        case DC_FIELDS: return image->dev.dm.dmFields;
        case DC_PAPERS:
            // Paper indices 0 to papers - 1 become paper ids through PaperIndexToId, narrowed to
            // WORD.
            if (out)
                for (int i = 0; i < papers; ++i) Put<WORD>(out, i, static_cast<WORD>(PaperIndexToId(image, i)));
            return Answer(papers);
        case DC_PAPERSIZE:
            if (out)
                for (int i = 0; i < papers; ++i) {
                    int w = 0, l = 0;
                    GetPaperSize(image, i, &w, &l);
                    Put<POINT>(out, i, POINT{w, l});
                }
            return Answer(papers);
        case DC_MINEXTENT:
            // The return value packs the same pair; see GetMinExtent.
            if (out) Put<POINT>(out, 0, POINT{MIN_EXTENT_X, MIN_EXTENT_Y});
            return Answer(GetMinExtent());
        case DC_MAXEXTENT:
            if (out) Put<POINT>(out, 0, POINT{MAX_EXTENT_X, MAX_EXTENT_Y});
            return Answer(GetMaxExtent());
        case DC_BINS:
            if (out)
                for (int i = 0; i < GetBinCount(); ++i) Put<WORD>(out, i, GetBinId(i));
            return Answer(GetBinCount());
        case DC_DUPLEX: return 0;
        case DC_SIZE: return image->dev.dm.dmSize;
        case DC_EXTRA: return image->dev.dm.dmDriverExtra;
        case DC_VERSION: return image->dev.dm.dmSpecVersion;
        case DC_DRIVER: return image->dev.dm.dmDriverVersion;
        case DC_BINNAMES:
            if (out)
                for (int i = 0; i < GetBinCount(); ++i)
                    GetBinName(i, static_cast<WCHAR*>(out) + i * BIN_NAME_CHARS, BIN_NAME_CHARS);
            return Answer(GetBinCount());
        case DC_ENUMRESOLUTIONS:
            // A single resolution pair, x then y as two LONGs, so the count is 1.
            if (out) {
                Put<LONG>(out, 0, GetResolutionX());
                Put<LONG>(out, 1, GetResolutionY());
            }
            return 1;
        case DC_FILEDEPENDENCIES: return 0;
        case DC_TRUETYPE: return DCTT_BITMAP;
        case DC_PAPERNAMES:
            // The room passed is exactly `papers` slots, so every name is written.
            if (out) ListPaperNames(image, static_cast<DWORD>(papers * CAP_PAPER_NAME_CHARS), static_cast<WCHAR*>(out));
            return Answer(papers);
        case DC_MEDIAREADY:
            if (out)
                ListReadyPaperNames(image, static_cast<DWORD>(papers * CAP_PAPER_NAME_CHARS), static_cast<WCHAR*>(out));
            return Answer(papers);
        case DC_ORIENTATION: return Answer(GetOrientationAngle());
        case DC_COPIES: return Answer(GetMaxCopies());
        case DC_EMF_COMPLIANT: return 1;
        case DC_COLLATE:
        case DC_STAPLE:
        case DC_COLORDEVICE: return 0;
        case DC_MEDIATYPENAMES:
            if (out)
                for (int i = 0; i < GetMediaTypeCount(); ++i)
                    GetMediaTypeName(i, static_cast<WCHAR*>(out) + i * MEDIA_NAME_CHARS, MEDIA_NAME_CHARS);
            return Answer(GetMediaTypeCount());
        case DC_MEDIATYPES:
            if (out)
                for (int i = 0; i < GetMediaTypeCount(); ++i) Put<DWORD>(out, i, GetMediaTypeId(i));
            return Answer(GetMediaTypeCount());
        // Any index without a case, such as DC_BINADJUST or DC_NUP, answers GDI_ERROR.
        default: return Answer(CapabilityUnsupported());
    }
}

}  // namespace

DWORD DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, void* pvOutput, DEVMODEW* pDevMode) {
    // Each query builds a fresh image from the printer with pDevMode merged in and frees it
    // afterwards, so nothing is kept between calls.
    DEVMODEIMAGE* image = LoadImage(hPrinter, pDeviceName, pDevMode);
    if (image == nullptr) return GDI_ERROR;
    DWORD answer = Capability(image, iDevCap, pvOutput);
    GlobalFree(image);
    return answer;
}

DWORD DrvSplDeviceCaps(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, void* pvOutput, DWORD cchBuf,
                       DEVMODEW* pDevMode) {
    DEVMODEIMAGE* image = LoadImage(hPrinter, pDeviceName, pDevMode);
    if (image == nullptr) return GDI_ERROR;
    DWORD answer = GDI_ERROR;
    // Only the paper-name queries are answered here; every other iDevCap returns GDI_ERROR.
    if (iDevCap == DC_PAPERNAMES || iDevCap == DC_MEDIAREADY) {
        // A null buffer asks for the count; a buffer shorter than one 64-character slot leaves the
        // answer at GDI_ERROR.
        if (pvOutput == nullptr)
            answer = static_cast<DWORD>(GetPaperCount(image));
        else if (cchBuf >= static_cast<DWORD>(CAP_PAPER_NAME_CHARS))
            answer = static_cast<DWORD>(ListPaperNames(image, cchBuf, static_cast<WCHAR*>(pvOutput)));
    }
    GlobalFree(image);
    return answer;
}
