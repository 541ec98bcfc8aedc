// The barcode parameter record (BARCODEPARAM): 2990 bytes of little-endian
// 16-bit fields whose meaning from byte 12 on depends on the barcode kind.
// It travels in barcode create fonts (BARFONT::BarcodeParam) and in bitmaps
// that carry the barcode marker. Fields are read and written through their
// byte offsets, never through a structure laid over the bytes.
#pragma once

#include <cstddef>
#include <cstring>

#include "driver/common/createfont.h"
#include "platform/core/wintypes.h"

static_assert(BARCODEPARAM_BYTES == 2990);

// Barcode kinds (BarcodeID).
inline constexpr WORD BARCODE_UPCA = 100;
inline constexpr WORD BARCODE_UPCE = 200;
inline constexpr WORD BARCODE_JAN8 = 300;
inline constexpr WORD BARCODE_JAN13 = 400;
inline constexpr WORD BARCODE_CODE39 = 500;
inline constexpr WORD BARCODE_CODE93 = 600;
inline constexpr WORD BARCODE_CODE128 = 700;
inline constexpr WORD BARCODE_UCC128 = 800;
inline constexpr WORD BARCODE_INT25 = 900;
inline constexpr WORD BARCODE_IND25 = 1000;
inline constexpr WORD BARCODE_MAT25 = 1100;
inline constexpr WORD BARCODE_NW7 = 1200;
inline constexpr WORD BARCODE_CUSTOM = 1300;
inline constexpr WORD BARCODE_QR1 = 1400;
inline constexpr WORD BARCODE_QR2 = 1500;
inline constexpr WORD BARCODE_QRM = 1600;
inline constexpr WORD BARCODE_PDF417 = 1700;
inline constexpr WORD BARCODE_1800 = 1800;
inline constexpr WORD BARCODE_MAXI = 1900;
inline constexpr WORD BARCODE_ECC = 2000;
inline constexpr WORD BARCODE_MPDF417 = 2100;
inline constexpr WORD BARCODE_BOOK2 = 2200;
inline constexpr WORD BARCODE_BOOK5 = 2300;
inline constexpr WORD BARCODE_RSS = 2500;
inline constexpr WORD BARCODE_2700 = 2700;

// Byte offsets of the fields. The common head:
namespace barparam {
inline constexpr size_t BarcodeID = 0;
inline constexpr size_t Rotate = 2;
inline constexpr size_t Unit = 10;
// Linear kinds (100 to 1200) and the add-ons (2200, 2300).
inline constexpr size_t Expand = 12;
inline constexpr size_t Height = 14;
inline constexpr size_t Guide = 16;          // 100, 300, 400
inline constexpr size_t CommentChar = 16;    // 800
inline constexpr size_t Ratio = 16;          // 500, 900, 1000, 1100, 1200
inline constexpr size_t NarrowSpace = 18;
inline constexpr size_t WideSpace = 20;
inline constexpr size_t NarrowBar = 22;
inline constexpr size_t WideBar = 24;
inline constexpr size_t CharacterGap = 26;
// Postal customer code (1300).
inline constexpr size_t CustomZipSize = 12;
inline constexpr size_t CustomZipCode = 14;  // 7 bytes
inline constexpr size_t CustomZipCodeBytes = 7;
// QR codes (1400, 1500, 1600) and the keyed QR-type code (2700).
inline constexpr size_t ErrCollectLebel = 12;
inline constexpr size_t CellSize = 14;
inline constexpr size_t EstablishMode = 16;
inline constexpr size_t ConnectMode = 18;
inline constexpr size_t ConnectNum = 20;
inline constexpr size_t ConnectCur = 22;
inline constexpr size_t ConnectParity = 24;
inline constexpr size_t QRDataMode = 26;
inline constexpr size_t KeyedDataMode = 18;   // 2700
inline constexpr size_t Cipher = 20;          // 2700: 16 bytes
inline constexpr size_t CipherBytes = 16;
inline constexpr size_t Normal = 36;          // 2700: text up to its zero byte
inline constexpr size_t NormalBytesMax = 2953;
// PDF417 (1700) and MicroPDF417 (2100).
inline constexpr size_t ModuleWidth = 12;
inline constexpr size_t ModuleHeight = 14;
inline constexpr size_t PdfSecurityLevel = 16;
inline constexpr size_t CodeWordNum = 18;
inline constexpr size_t SymbolLineNum = 20;
inline constexpr size_t PdfCodeType = 22;
inline constexpr size_t ColsWordNum = 16;
inline constexpr size_t RowsLineNum = 18;
inline constexpr size_t BynalyType = 20;
// The matrix code of kind 1800.
inline constexpr size_t MatrixSecurityLevel = 12;
inline constexpr size_t MatrixSize = 14;
inline constexpr size_t CellWidth = 16;
inline constexpr size_t CellHeight = 18;
// MaxiCode (1900).
inline constexpr size_t MaxiCodeType = 12;
inline constexpr size_t ServiceCode = 14;
inline constexpr size_t CountryCode = 16;
inline constexpr size_t MaxiZipSize = 18;
inline constexpr size_t MaxiZipCode = 20;     // 9 bytes
inline constexpr size_t MaxiZipCodeBytes = 9;
// ECC (2000).
inline constexpr size_t EccWidth = 12;
inline constexpr size_t EccHeight = 14;
inline constexpr size_t EccLine = 16;
inline constexpr size_t EccLinesu = 18;
// RSS (2500).
inline constexpr size_t Segment = 16;
inline constexpr size_t BarType = 18;
}  // namespace barparam

// A 16-bit field of a parameter record.
inline WORD BarParamWord(const BYTE* param, size_t offset) {
    return static_cast<WORD>(param[offset] | (param[offset + 1] << 8));
}
inline void SetBarParamWord(BYTE* param, size_t offset, WORD value) {
    param[offset] = static_cast<BYTE>(value);
    param[offset + 1] = static_cast<BYTE>(value >> 8);
}

// The named fields of one kind's record, for tools that fill a record by
// field name: a word, or text of a fixed number of bytes (code page 932,
// padded with zero bytes).
struct BARPARAMFIELD {
    const char* Name;
    size_t Offset;
    size_t TextBytes;   // 0 for a 16-bit number
};
struct BARPARAMKIND {
    WORD Kind;
    const BARPARAMFIELD* Fields;   // ends with a null name
};
// Every kind that has a writer; ends with kind 0.
extern const BARPARAMKIND BarParamKinds[];
// The fields of a kind (the common head included), or null for a kind
// without a writer.
const BARPARAMFIELD* FindBarParamFields(WORD kind);
