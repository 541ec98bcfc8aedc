// The device-font module: the packed font tables (resident, create, download
// and control fonts; barcode TrueType and outline faces), the face records
// the engine's font queries answer from, the Shift-JIS glyph set and the
// storage of the text queues. One FONTMODULE lives inside every per-device
// block and is driven by its events.
//
// The records (FONTMODULE, text queues, face records) are in
// device/fontmodule_types.h, so the per-device block can embed the module.
#pragma once

#include <cstddef>

#include "driver/render/device/fontmodule_types.h"
#include "platform/core/wintypes.h"
#include "platform/engine/winddi.h"

struct DECOFONT;
struct DEVMODEIMAGE;    // driver/common/devmode.h
struct DEVFONTENTRY;    // driver/render/fonts/devfont_tables.h
struct FONTATTR;
struct WIDTHTABLE;
struct DECOMETRICS;
struct NUMBERINGPARAM;
struct FONTCODEENTRY;
struct PDEV;            // driver/render/device/pdev.h

// ---------------------------------------------------------------------------
// Life cycle.

// PDEVEVENT_ENABLE_PDEV opens the module, DISABLE_PDEV closes it, START_PAGE
// resets the text queues; the others succeed and do nothing. Nonzero for
// success.
BOOL FontModuleEvent(PDEV* pdev, const DEVMODEIMAGE* image, PdevEvent event);
// Builds everything the module holds from the printer's data; the glyph set
// comes from `ownModule`, the driver's own file loaded by EngLoadModule.
// 0 at the first failure; whatever was built is then released.
BOOL OpenFontModule(FONTMODULE* module, const WCHAR* printerName, HANDLE hPrinter, const DEVMODEIMAGE* image,
                    HANDLE ownModule);
void CloseFontModule(FONTMODULE* module);
BOOL ResetFontModule(FONTMODULE* module);
// The face count the per-device block reports to the engine.
ULONG ReportFontCount(const FONTMODULE* module);

// Building (parts of OpenFontModule).
inline constexpr int CREATEFONTS_LOAD = 1;
inline constexpr int CREATEFONTS_FREE = 2;
BOOL LoadCreateFonts(FONTMODULE* module, int mode);
inline constexpr int TEXTQUEUE_ALLOC = 1;
inline constexpr int TEXTQUEUE_FREE = 2;
BOOL LoadTextQueue(FONTMODULE* module, int n, int mode);
BOOL AllocFontTables(FONTMODULE* module);
BOOL BuildFontTables(FONTMODULE* module);

// ---------------------------------------------------------------------------
// Font tables.

WORD FontTableCount(const FONTTABLE* table);
ULONGLONG FontTableSize(const FONTTABLE* table);
// The offset of record n, 0 when n is not below the count.
ULONGLONG FontTableRecordOffset(const FONTTABLE* table, size_t n);
void SetFontTableRecordOffset(FONTTABLE* table, size_t n, ULONGLONG offset);

// The record of a font id: 0x1000 set: the barcode TrueType table; 0x2000
// set: the outline table; else the device-font table. Null when the index is
// not below the table's count or the table is absent.
const BYTE* GetFontRecord(const FONTMODULE* module, WORD id);

// Copy-out accessors: nonzero when the record and the part exist.
BOOL GetFontEntry(const FONTMODULE* module, DEVFONTENTRY* dest, WORD id);
BOOL GetFontAttr(const FONTMODULE* module, FONTATTR* dest, WORD id);
BOOL GetFontWidths(const FONTMODULE* module, WIDTHTABLE* dest, WORD id);
BOOL GetFontMetrics(const FONTMODULE* module, DECOMETRICS* dest, WORD id);
BOOL GetCreateFontBody(const FONTMODULE* module, BYTE* dest, WORD id);  // 2992 bytes
BOOL GetFontExtra(const FONTMODULE* module, NUMBERINGPARAM* dest, WORD id);
BOOL GetFontCodeEntry(const FONTMODULE* module, FONTCODEENTRY* dest, WORD id, DWORD n);

// Record writers: copy a part to `at` and answer its size.
size_t PutFontEntry(BYTE* at, const DEVFONTENTRY* src);
size_t PutFontAttr(BYTE* at, const FONTATTR* src);
size_t PutWidthTable(BYTE* at, const WIDTHTABLE* src);
size_t PutFontMetrics(BYTE* at, const DECOMETRICS* src);
size_t PutCreateFontBody(BYTE* at, const BYTE* src);
size_t PutFontExtra(BYTE* at, const NUMBERINGPARAM* src);

// Ignores one leading "@", then compares the whole name with the barcode TrueType
// table (index | 0x1000), the outline table (index | 0x2000), then the
// device-font table (index); 4095 when none has it.
WORD FindFontByFace(const FONTMODULE* module, const WCHAR* faceName);
// FindFontByFace of a font object's own family (its IFIMETRICS), looked up
// once and kept with the object (pvConsumer, tagged with the font tables it
// was found in) for every later call on that object.
// Drops what the text queues' continuation search knows of a module's items
// (it learns them again from the queues).
void ForgetTextQueueIndex(const FONTMODULE* module);
WORD FindFontOfObject(const FONTMODULE* module, FONTOBJ* pfo, const WCHAR* family);

// 0.1 mm (unit 0) or 0.001 inch (unit 1) to dots; other units unchanged.
WORD ToDots(int unit, int resolution, int value);

// Field accessors used by the text capture and the text commands.
TEXTQUEUE* GetTextQueue(const FONTMODULE* module, int n);

// ---------------------------------------------------------------------------
// Faces and font queries.

WORD CountFontFaces(const FONTMODULE* module);
// Checks every font's entry and attributes and that the faces fit the
// records; the records themselves are built on first use.
BOOL BuildIfiMetrics(FONTMODULE* module, size_t recordsBytes);
// The record of a face (0-based), built when first asked for: its font,
// widths and metrics. Null for a face the module does not have.
FACERECORD* FaceRecord(FONTMODULE* module, size_t index);
void FreeFontBuffer(FACERECORD* face);
// The glyph-set resource of the driver's own module, and its size.
const void* FindGlyphSetResource(HANDLE ownModule, ULONG* size);
// Copies the glyph set into a block of its own and points each run at its
// handles; null when the resource is missing or malformed.
FD_GLYPHSET* LoadGlyphSet(const void* resource, ULONG size);

// Advance of a code in font units.
WORD GetCharWidth(const FACERECORD* face, WORD code);
// Smallest n >= max(|a|, |b|) with n * n >= a * a + b * b.
LONG IntHypot(LONG a, LONG b);
// A height in dots at a resolution, to font units; signed.
SHORT ScaleFontHeight(LONG value, LONG resolution);
