// Barcodes drawn by the printer: a parameter record (BARCODEPARAM) and the
// data become the barcode command and its data in the page body. Text in a
// barcode font and bitmaps that carry the barcode marker both end here.
//
// A kind writer composes the command into the command record (the 74-byte
// record a file packet carries: the command bytes, the form of the count
// written before the data, and the most data bytes sent); the data step
// then writes command, count and data.
#pragma once

#include <cstddef>

#include "driver/common/barcodeparam.h"
#include "driver/render/stream/output.h"
#include "platform/core/wintypes.h"
#include "platform/engine/winddi.h"

struct PDEV;
struct NUMBERINGPARAM;

// Where the data come from.
inline constexpr DWORD BARDATA_BYTES = 0x2000;
inline constexpr DWORD BARDATA_FILE = 0x4000;

// Data limit "all".
inline constexpr DWORD BARDATA_ALL = 0xFFFFFFFF;
// Count forms of the command record.
inline constexpr SHORT COUNT_NONE = 0;
inline constexpr SHORT COUNT_2 = 2;
inline constexpr SHORT COUNT_4 = 4;
inline constexpr SHORT COUNT_2_COMMA = -2;
inline constexpr SHORT COUNT_4_COMMA = -4;

// Kind writers: fill the cleared command record from the parameters at a
// head density (dots per inch); a field outside its range leaves no command
// (PrefixLength 0).
using BARCODEWRITER = void (*)(int density, const BYTE* param, NPFILEHEADER* record);
// The writer of a kind, or null for a kind without one.
BARCODEWRITER FindBarcodeWriter(WORD kind);

// The data step: command, count and at most the data limit of the bytes,
// in one piece; nothing when no command was composed.
void WriteBarcodeData(PDEV* pdev, const NPFILEHEADER& record, const BYTE* data, DWORD length);
// The data step for a file: a file packet that the spool writer replaces by
// the command, the count and the file's bytes. `path` is UTF-16LE bytes.
void WriteBarcodeFileData(PDEV* pdev, NPFILEHEADER record, const BYTE* path, DWORD pathBytes);
// The plain text of kind 2700, after its data.
void Write2D33Data(PDEV* pdev, const BYTE* param);

// One barcode at a band position: rotation and position, numbering when a
// record is given, the command and the data (`mode` BARDATA_BYTES or
// BARDATA_FILE). `param` holds BARCODEPARAM_BYTES bytes.
void WriteBarcode(PDEV* pdev, const BYTE* param, WORD x, WORD y, DWORD length, const BYTE* data,
                  const NUMBERINGPARAM* numbering, DWORD mode);
