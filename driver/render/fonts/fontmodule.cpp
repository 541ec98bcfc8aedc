// The device-font module: opening and closing, the text queues, the packed
// tables' accessors and the font lookups.
#include "driver/render/fonts/fontmodule_internal.h"

#include <algorithm>

#include "driver/common/devmode.h"
#include "driver/common/devmode_values.h"
#include "driver/common/textconv.h"
#include "driver/common/units.h"
#include "platform/core/memory.h"
#include "platform/engine/winddi.h"

namespace {

// Defined further down, beside their kin.
void ResetTextQueues(FONTMODULE* module);
// Declared ahead of the public life-cycle functions below so that OpenFontModule, which comes
// first, can call them.
BOOL LoadFontModule(FONTMODULE* module, const WCHAR* printerName, HANDLE hPrinter, const DEVMODEIMAGE* image);
void SetFontRotation(FONTMODULE* module, const DEVMODEIMAGE* image);
void SetFontResolution(FONTMODULE* module, const DEVMODEIMAGE* image);

}  // namespace

namespace qx::fonts {

// Zero bytes gives null rather than a block, so a caller asking for count × size with count 0 must
// accept null. GPTR asks for fixed, zero-filled memory, which is why every offset of a fresh table
// reads 0, the value the accessors treat as "no record".
void* FontAlloc(size_t bytes) {
    if (bytes == 0) return nullptr;
    return GlobalAlloc(GPTR, bytes);
}

// Null is ignored, so the release paths free their fields without testing them first.
void FontFree(void* block) {
    if (block != nullptr) GlobalFree(block);
}

// Refuses a size too small for the header plus `count` 8-byte offsets; for count 4 that is
// kFontTableOffsetsAt + 32 bytes. Only the count and the total size are written here, and that
// size becomes the bound every later table read and write checks against.
FONTTABLE* NewFontTable(size_t bytes, WORD count) {
    if (bytes < kFontTableOffsetsAt + size_t{count} * sizeof(ULONGLONG)) return nullptr;
    auto* t = static_cast<FONTTABLE*>(FontAlloc(bytes));
    if (t == nullptr) return nullptr;
    SetFontTableCount(t, count);
    StoreAt<ULONGLONG>(TableBytes(t) + kFontTableSizeAt, bytes);
    return t;
}

// Also used after building, to lower the device table's count to the records actually written.
void SetFontTableCount(FONTTABLE* table, WORD count) {
    StoreAt<WORD>(TableBytes(table) + kFontTableCountAt, count);
}

// Clears all kFaceNameChars first, then passes one less than that as the copy limit, so the last
// element stays the fill's zero; a null source leaves an empty name.
void CopyFaceName(WCHAR* dest, const WCHAR* src, size_t srcChars) {
    std::fill(dest, dest + kFaceNameChars, WCHAR{0});
    if (src != nullptr) CopyBounded(dest, kFaceNameChars - 1, src, srcChars);
}

}  // namespace qx::fonts

using namespace qx::fonts;

// ---------------------------------------------------------------------------
// Life cycle.

BOOL OpenFontModule(FONTMODULE* module, const WCHAR* printerName, HANDLE hPrinter, const DEVMODEIMAGE* image,
                    HANDLE ownModule) {
    // Fails before touching the module when either pointer is null.
    if (module == nullptr || image == nullptr) return FALSE;
    // Releases whatever an earlier open left before LoadFontModule overwrites the module with a
    // fresh value, which would otherwise lose those pointers.
    CloseFontModule(module);
    // Every failure below goes through CloseFontModule, so a FALSE result leaves nothing
    // allocated.
    if (!LoadFontModule(module, printerName, hPrinter, image)) {
        CloseFontModule(module);
        return FALSE;
    }
    const WORD faces = CountFontFaces(module);
    // A printer whose tables yield no faces fails the open instead of reporting zero fonts.
    if (faces == 0) {
        CloseFontModule(module);
        return FALSE;
    }
    if (module->Faces != nullptr) {
        for (WORD i = 0; i < module->FaceCount; ++i) FreeFontBuffer(&module->Faces[i]);
        FontFree(module->Faces);
        module->Faces = nullptr;
    }
    module->FaceCount = faces;
    // One FACERECORD per face, zero-filled by FontAlloc; 12 faces take 12 × sizeof(FACERECORD)
    // bytes, the size BuildIfiMetrics checks the faces against.
    const size_t recordsBytes = size_t{faces} * sizeof(FACERECORD);
    module->Faces = static_cast<FACERECORD*>(FontAlloc(recordsBytes));
    if (module->Faces == nullptr || !BuildIfiMetrics(module, recordsBytes)) {
        CloseFontModule(module);
        return FALSE;
    }
    ULONG size = 0;
    // The glyph set comes from the driver's own resource; LoadGlyphSet answers a block of its own,
    // which CloseFontModule frees.
    const void* resource = FindGlyphSetResource(ownModule, &size);
    module->GlyphSet = LoadGlyphSet(resource, size);
    if (module->GlyphSet == nullptr) {
        CloseFontModule(module);
        return FALSE;
    }
    return TRUE;
}

namespace {

void FreeFontModule(FONTMODULE* module) {
    // The continuation search forgets first, since the queues it learned from are freed next.
    ForgetTextQueueIndex(module);
    LoadCreateFonts(module, CREATEFONTS_FREE);
    // Every queue slot is freed, not only queue 0; the create fonts are freed too, although
    // LoadFontModule normally releases them already.
    for (int n = 0; n < TEXTQUEUE_COUNT; ++n) LoadTextQueue(module, n, TEXTQUEUE_FREE);
    FontFree(module->DeviceTable);
    FontFree(module->BarcodeTTTable);
    FontFree(module->OutlineTable);
    // Nulling the fields makes a second close harmless.
    module->DeviceTable = nullptr;
    module->BarcodeTTTable = nullptr;
    module->OutlineTable = nullptr;
}

}  // namespace

// Accepts null and repeated calls; FaceCount drops to 0, so ReportFontCount reports no fonts after
// a close.
void CloseFontModule(FONTMODULE* module) {
    if (module == nullptr) return;
    FreeFontModule(module);
    if (module->Faces != nullptr) {
        for (WORD i = 0; i < module->FaceCount; ++i) FreeFontBuffer(&module->Faces[i]);
        FontFree(module->Faces);
        module->Faces = nullptr;
    }
    module->FaceCount = 0;
    FontFree(module->GlyphSet);
    module->GlyphSet = nullptr;
}

// Per-page reset: queues 1 and up are freed and queue 0 is cleared or allocated; the result is
// whether queue 0 exists afterwards.
BOOL ResetFontModule(FONTMODULE* module) {
    if (module == nullptr) return FALSE;
    ResetTextQueues(module);
    return module->TextQueues[0] != nullptr;
}

ULONG ReportFontCount(const FONTMODULE* module) { return module != nullptr ? module->FaceCount : 0; }

namespace {

// Clears the whole module and then fills it; each building step runs only when the ones before
// succeeded, and the first failure makes the result FALSE.
BOOL LoadFontModule(FONTMODULE* module, const WCHAR* printerName, HANDLE hPrinter, const DEVMODEIMAGE* image) {
    *module = FONTMODULE{};
    ForgetTextQueueIndex(module);
    module->PrinterName = printerName;
    module->PrinterHandle = hPrinter;
    // Rotation and resolution are set before the tables are built, because BuildFontTables
    // converts sizes and looks up attributes with module->Resolution.
    SetFontRotation(module, image);
    SetFontResolution(module, image);
    // Create fonts that cannot be read leave the device without create fonts;
    // only a shortage of memory fails the module.
    BOOL ok = LoadCreateFonts(module, CREATEFONTS_LOAD);
    if (ok) ok = LoadTextQueue(module, 0, TEXTQUEUE_ALLOC);
    if (ok) ok = AllocFontTables(module);
    if (ok) ok = BuildFontTables(module);
    // Runs whether the build succeeded or not; the decorated and barcode records already hold
    // copies of what they took from the create fonts.
    LoadCreateFonts(module, CREATEFONTS_FREE);
    return ok;
}

}  // namespace

// Out-of-range n or an unknown mode gives FALSE. ALLOC keeps an existing queue's block and zeroes
// it in place instead of allocating again; FREE always succeeds and leaves the slot null.
BOOL LoadTextQueue(FONTMODULE* module, int n, int mode) {
    if (module == nullptr || n < 0 || n >= TEXTQUEUE_COUNT) return FALSE;
    if (mode == TEXTQUEUE_ALLOC) {
        if (module->TextQueues[n] != nullptr) {
            std::memset(module->TextQueues[n], 0, sizeof(TEXTQUEUE));
            return TRUE;
        }
        module->TextQueues[n] = static_cast<TEXTQUEUE*>(FontAlloc(sizeof(TEXTQUEUE)));
        return module->TextQueues[n] != nullptr;
    }
    if (mode == TEXTQUEUE_FREE) {
        FontFree(module->TextQueues[n]);
        module->TextQueues[n] = nullptr;
        return TRUE;
    }
    return FALSE;
}

namespace {

// Only queue 0 survives a reset, emptied; the index is forgotten first, as in FreeFontModule.
void ResetTextQueues(FONTMODULE* module) {
    ForgetTextQueueIndex(module);
    for (int n = 1; n < TEXTQUEUE_COUNT; ++n) LoadTextQueue(module, n, TEXTQUEUE_FREE);
    LoadTextQueue(module, 0, TEXTQUEUE_ALLOC);
}

void SetFontRotation(FONTMODULE* module, const DEVMODEIMAGE* image) {
    module->Rotation = RotationOf(image->dev.ext);
}

void SetFontResolution(FONTMODULE* module, const DEVMODEIMAGE* image) {
    module->Resolution = image->prn.HeadDensity;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables.

WORD FontTableCount(const FONTTABLE* table) {
    // A null table reads as count 0, which also makes FontTableRecordOffset answer 0 for it.
    return table != nullptr ? LoadAt<WORD>(TableBytes(table) + kFontTableCountAt) : 0;
}

ULONGLONG FontTableSize(const FONTTABLE* table) {
    return table != nullptr ? LoadAt<ULONGLONG>(TableBytes(table) + kFontTableSizeAt) : 0;
}

// 0 doubles as "no record": no record can start at offset 0, where the header lies.
ULONGLONG FontTableRecordOffset(const FONTTABLE* table, size_t n) {
    if (n >= FontTableCount(table)) return 0;
    return LoadAt<ULONGLONG>(TableBytes(table) + kFontTableOffsetsAt + n * sizeof(ULONGLONG));
}

void SetFontTableRecordOffset(FONTTABLE* table, size_t n, ULONGLONG offset) {
    if (table == nullptr) return;
    const size_t at = kFontTableOffsetsAt + n * sizeof(ULONGLONG);
    // Bounded by the stored size rather than by the count; an offset that would not fit is dropped
    // without any signal.
    if (at + sizeof(ULONGLONG) > FontTableSize(table)) return;
    StoreAt<ULONGLONG>(TableBytes(table) + at, offset);
}


namespace {

// The barcode flag is tested before the outline flag, so an id carrying both resolves to the
// barcode table. With either flag the low 12 bits are the index; a device id is used whole, so id
// 7 is device row 7 and kFontIdOutline | 7 is outline row 7.
const FONTTABLE* TableOfId(const FONTMODULE* module, WORD id, size_t* index) {
    if (id & kFontIdBarcodeTT) {
        *index = id & 0xFFF;
        return module->BarcodeTTTable;
    }
    if (id & kFontIdOutline) {
        *index = id & 0xFFF;
        return module->OutlineTable;
    }
    *index = id;
    return module->DeviceTable;
}

// The record of `id` and the table size left from its start.
const BYTE* RecordOf(const FONTMODULE* module, WORD id, ULONGLONG* room) {
    // `room` bounds every part read: in a 1000-byte table a record at offset 900 leaves 100 bytes,
    // and its parts must end within them. The entry itself must fit whole.
    if (module == nullptr) return nullptr;
    size_t index = 0;
    const FONTTABLE* table = TableOfId(module, id, &index);
    if (table == nullptr || index >= FontTableCount(table)) return nullptr;
    const ULONGLONG offset = FontTableRecordOffset(table, index);
    const ULONGLONG size = FontTableSize(table);
    if (offset == 0 || offset + sizeof(DEVFONTENTRY) > size) return nullptr;
    *room = size - offset;
    return TableBytes(table) + offset;
}

// Copies the part at the entry's offset field `field` when it is present.
BOOL CopyPart(const FONTMODULE* module, WORD id, size_t field, void* dest, size_t bytes, size_t extra = 0) {
    // `field` names an offset member of the record's DEVFONTENTRY; the value it holds is relative
    // to the record's start, 0 meaning the part is absent. `extra` steps into an array part, and
    // the whole span offset + extra + bytes must lie within room.
    ULONGLONG room = 0;
    const BYTE* record = RecordOf(module, id, &room);
    if (record == nullptr || dest == nullptr) return FALSE;
    const ULONGLONG offset = LoadAt<ULONGLONG>(record + field);
    if (offset == 0 || offset + extra + bytes > room) return FALSE;
    std::memcpy(dest, record + offset + extra, bytes);
    return TRUE;
}

}  // namespace

const BYTE* GetFontRecord(const FONTMODULE* module, WORD id) {
    ULONGLONG room = 0;
    return RecordOf(module, id, &room);
}

BOOL GetFontEntry(const FONTMODULE* module, DEVFONTENTRY* dest, WORD id) {
    const BYTE* record = GetFontRecord(module, id);
    if (record == nullptr || dest == nullptr) return FALSE;
    std::memcpy(dest, record, sizeof(DEVFONTENTRY));
    return TRUE;
}

BOOL GetFontAttr(const FONTMODULE* module, FONTATTR* dest, WORD id) {
    return CopyPart(module, id, offsetof(DEVFONTENTRY, AttrOffset), dest, sizeof(FONTATTR));
}
BOOL GetFontWidths(const FONTMODULE* module, WIDTHTABLE* dest, WORD id) {
    return CopyPart(module, id, offsetof(DEVFONTENTRY, WidthOffset), dest, sizeof(WIDTHTABLE));
}
BOOL GetFontMetrics(const FONTMODULE* module, DECOMETRICS* dest, WORD id) {
    return CopyPart(module, id, offsetof(DEVFONTENTRY, DecoMetricsOffset), dest, sizeof(DECOMETRICS));
}
BOOL GetCreateFontBody(const FONTMODULE* module, BYTE* dest, WORD id) {
    return CopyPart(module, id, offsetof(DEVFONTENTRY, BodyOffset), dest, kCreateFontBodyBytes);
}
BOOL GetFontExtra(const FONTMODULE* module, NUMBERINGPARAM* dest, WORD id) {
    return CopyPart(module, id, offsetof(DEVFONTENTRY, NumberingOffset), dest, sizeof(NUMBERINGPARAM));
}
// n is first checked against the entry's CodeCount; element n is then read n ×
// sizeof(FONTCODEENTRY) past the code map offset, still bounded by room.
BOOL GetFontCodeEntry(const FONTMODULE* module, FONTCODEENTRY* dest, WORD id, DWORD n) {
    DEVFONTENTRY entry;
    if (!GetFontEntry(module, &entry, id) || n >= entry.CodeCount) return FALSE;
    return CopyPart(module, id, offsetof(DEVFONTENTRY, CodeMapOffset), dest, sizeof(FONTCODEENTRY),
                    size_t{n} * sizeof(FONTCODEENTRY));
}

// The writers check no bounds: the caller must have reserved the space, as TableWriter::Begin
// does, and adds the returned size to its cursor.
size_t PutFontEntry(BYTE* at, const DEVFONTENTRY* src) {
    std::memcpy(at, src, sizeof *src);
    return sizeof *src;
}
size_t PutFontAttr(BYTE* at, const FONTATTR* src) {
    std::memcpy(at, src, sizeof *src);
    return sizeof *src;
}
size_t PutWidthTable(BYTE* at, const WIDTHTABLE* src) {
    std::memcpy(at, src, sizeof *src);
    return sizeof *src;
}
size_t PutFontMetrics(BYTE* at, const DECOMETRICS* src) {
    std::memcpy(at, src, sizeof *src);
    return sizeof *src;
}
// Always copies kCreateFontBodyBytes, so src must hold that many bytes.
size_t PutCreateFontBody(BYTE* at, const BYTE* src) {
    std::memcpy(at, src, kCreateFontBodyBytes);
    return kCreateFontBodyBytes;
}
size_t PutFontExtra(BYTE* at, const NUMBERINGPARAM* src) {
    std::memcpy(at, src, sizeof *src);
    return sizeof *src;
}

// ---------------------------------------------------------------------------
// Lookups.

namespace {

// Index of the font named `name` in a table, or -1.
int FindInTable(const FONTTABLE* table, const WCHAR* name) {
    // The first match wins; records with an absent offset or an entry that does not fit are
    // skipped.
    const WORD count = FontTableCount(table);
    for (WORD i = 0; i < count; ++i) {
        const ULONGLONG offset = FontTableRecordOffset(table, i);
        if (offset == 0 || offset + sizeof(DEVFONTENTRY) > FontTableSize(table)) continue;
        WCHAR face[kFaceNameChars];
        // Copied out, as the record lies at an arbitrary byte offset in the table.
        std::memcpy(face, TableBytes(table) + offset + offsetof(DEVFONTENTRY, FaceName), sizeof face);
        size_t k = 0;
        while (k < kFaceNameChars && face[k] != 0 && face[k] == name[k]) ++k;
        const WCHAR ours = k < kFaceNameChars ? face[k] : 0;
        if (ours == 0 && name[k] == 0) return i;
    }
    return -1;
}

}  // namespace

WORD FindFontByFace(const FONTMODULE* module, const WCHAR* faceName) {
    if (module == nullptr || faceName == nullptr) return kNoDeviceFont;
    // A single leading '@' is dropped, so "@Name" and "Name" find the same font.
    if (faceName[0] == u'@') ++faceName;
    // The order settles ties: a name in both the barcode TrueType table and the device table
    // returns the barcode id.
    int i = FindInTable(module->BarcodeTTTable, faceName);
    if (i >= 0) return static_cast<WORD>(i | kFontIdBarcodeTT);
    i = FindInTable(module->OutlineTable, faceName);
    if (i >= 0) return static_cast<WORD>(i | kFontIdOutline);
    i = FindInTable(module->DeviceTable, faceName);
    if (i >= 0) return static_cast<WORD>(i);
    return kNoDeviceFont;
}

namespace {

// The kept answer of FindFontOfObject: the font id, a flag that it is set,
// and in the upper half a tag of the device-font table it came from.
constexpr uintptr_t kKeptFontId = 0x10000;

uintptr_t TableTag(const FONTMODULE* module) {
    // The pointer's two halves are XORed and folded to 32 bits; a kept answer is reused only while
    // its tag equals the one of the current device table.
    const auto table = reinterpret_cast<uintptr_t>(module->DeviceTable);
    return static_cast<uint32_t>(table ^ (table >> 32));
}

}  // namespace

WORD FindFontOfObject(const FONTMODULE* module, FONTOBJ* pfo, const WCHAR* family) {
    // Without a module or an object there is nowhere to keep the answer, so it is looked up every
    // time.
    if (module == nullptr || pfo == nullptr) return FindFontByFace(module, family);
    static_assert(sizeof(uintptr_t) == 8, "the tag takes the upper half of the pointer");
    const uintptr_t kept = reinterpret_cast<uintptr_t>(pfo->pvConsumer);
    // Layout of pvConsumer: tag in bits 32–63, kKeptFontId (bit 16) as the set flag, the id in
    // bits 0–15. With the flag set and a matching tag the id is answered without a search.
    if ((kept & kKeptFontId) && (kept >> 32) == TableTag(module)) return static_cast<WORD>(kept & 0xFFFF);
    const WORD id = FindFontByFace(module, family);
    // kNoDeviceFont is kept too, so a failed search is not repeated for the same object.
    pfo->pvConsumer = reinterpret_cast<PVOID>((TableTag(module) << 32) | kKeptFontId | id);
    return id;
}

// The result is truncated to WORD; any unit other than UNIT_MM and UNIT_INCH passes the value
// through unchanged.
WORD ToDots(int unit, int resolution, int value) {
    if (unit == UNIT_MM) return static_cast<WORD>(TenthMmToDotsRounded(value, resolution));
    if (unit == UNIT_INCH) return static_cast<WORD>(ThousandthInchToDots(value, resolution));
    return static_cast<WORD>(value);
}

TEXTQUEUE* GetTextQueue(const FONTMODULE* module, int n) {
    // Null for a bad n or module; a valid slot can itself hold null after a reset or close.
    if (module == nullptr || n < 0 || n >= TEXTQUEUE_COUNT) return nullptr;
    return module->TextQueues[n];
}

