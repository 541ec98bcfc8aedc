// The field names of every barcode kind's parameter record.
#include "driver/common/barcodeparam.h"

namespace {

using namespace barparam;

// QX_HEAD expands to the three common-head entries (offsets 0, 2 and 10) that open every table
// below, so each kind's list starts with BarcodeID, Rotate and Unit; it is undefined after the
// tables.
#define QX_HEAD {"BarcodeID", BarcodeID, 0}, {"Rotate", Rotate, 0}, {"Unit", Unit, 0}

// TextBytes 0 marks a 16-bit word at that offset, and the entry with a null name ends the table.
// Guide, CommentChar and Ratio all sit at offset 16, so the table a kind maps to decides which
// name that byte pair carries.
constexpr BARPARAMFIELD kGuided[] = {QX_HEAD, {"Expand", Expand, 0}, {"Height", Height, 0}, {"Guide", Guide, 0},
                                     {nullptr, 0, 0}};
constexpr BARPARAMFIELD kPlain[] = {QX_HEAD, {"Expand", Expand, 0}, {"Height", Height, 0}, {nullptr, 0, 0}};
constexpr BARPARAMFIELD kUcc[] = {QX_HEAD, {"Expand", Expand, 0}, {"Height", Height, 0},
                                  {"CommentChar", CommentChar, 0}, {nullptr, 0, 0}};
constexpr BARPARAMFIELD kRatio[] = {QX_HEAD,
                                    {"Expand", Expand, 0},
                                    {"Height", Height, 0},
                                    {"Ratio", Ratio, 0},
                                    {"NarrowSpace", NarrowSpace, 0},
                                    {"WideSpace", WideSpace, 0},
                                    {"NarrowBar", NarrowBar, 0},
                                    {"WideBar", WideBar, 0},
                                    {"CharacterGap", CharacterGap, 0},
                                    {nullptr, 0, 0}};
// ZipSize is a word at 12. ZipCode is 7 bytes of text starting at 14, so it fills bytes 14 to 20.
constexpr BARPARAMFIELD kCustom[] = {QX_HEAD, {"ZipSize", CustomZipSize, 0},
                                     {"ZipCode", CustomZipCode, CustomZipCodeBytes}, {nullptr, 0, 0}};
// Three QR kinds share this table. Here "DataMode" resolves to offset 26, while the same name in
// kKeyed resolves to 18, so a name lookup must go through the kind's own table.
constexpr BARPARAMFIELD kQR[] = {QX_HEAD,
                                 {"ErrCollectLebel", ErrCollectLebel, 0},
                                 {"CellSize", CellSize, 0},
                                 {"EstablishMode", EstablishMode, 0},
                                 {"ConnectMode", ConnectMode, 0},
                                 {"ConnectNum", ConnectNum, 0},
                                 {"ConnectCur", ConnectCur, 0},
                                 {"ConnectParity", ConnectParity, 0},
                                 {"DataMode", QRDataMode, 0},
                                 {nullptr, 0, 0}};
// "SecurityLevel" and "CodeType" also appear in kMatrix and kMaxi, but at other offsets (12 in
// both).
constexpr BARPARAMFIELD kPdf[] = {QX_HEAD,
                                  {"ModuleWidth", ModuleWidth, 0},
                                  {"ModuleHeight", ModuleHeight, 0},
                                  {"SecurityLevel", PdfSecurityLevel, 0},
                                  {"CodeWordNum", CodeWordNum, 0},
                                  {"SymbolLineNum", SymbolLineNum, 0},
                                  {"CodeType", PdfCodeType, 0},
                                  {nullptr, 0, 0}};
constexpr BARPARAMFIELD kMatrix[] = {QX_HEAD,
                                     {"SecurityLevel", MatrixSecurityLevel, 0},
                                     {"MatrixSize", MatrixSize, 0},
                                     {"CellWidth", CellWidth, 0},
                                     {"CellHeight", CellHeight, 0},
                                     {nullptr, 0, 0}};
// ZipCode is 9 bytes of text at 20, reaching byte 28. ZipSize sits just before it at 18.
constexpr BARPARAMFIELD kMaxi[] = {QX_HEAD,
                                   {"CodeType", MaxiCodeType, 0},
                                   {"ServiceCode", ServiceCode, 0},
                                   {"CountryCode", CountryCode, 0},
                                   {"ZipSize", MaxiZipSize, 0},
                                   {"ZipCode", MaxiZipCode, MaxiZipCodeBytes},
                                   {nullptr, 0, 0}};
constexpr BARPARAMFIELD kEcc[] = {QX_HEAD,           {"Width", EccWidth, 0},   {"height", EccHeight, 0},
                                  {"Line", EccLine, 0}, {"Linesu", EccLinesu, 0}, {nullptr, 0, 0}};
// ModuleWidth and ModuleHeight match the PDF417 table. ColsWordNum (16), RowsLineNum (18) and
// BynalyType (20) reuse bytes that PDF417 gives to other fields.
constexpr BARPARAMFIELD kMicroPdf[] = {QX_HEAD,
                                       {"ModuleWidth", ModuleWidth, 0},
                                       {"ModuleHeight", ModuleHeight, 0},
                                       {"ColsWordNum", ColsWordNum, 0},
                                       {"RowsLineNum", RowsLineNum, 0},
                                       {"BynalyType", BynalyType, 0},
                                       {nullptr, 0, 0}};
// Segment and BarType follow the linear Expand and Height words, at 16 and 18.
constexpr BARPARAMFIELD kRss[] = {QX_HEAD,
                                  {"Expand", Expand, 0},
                                  {"Height", Height, 0},
                                  {"Segment", Segment, 0},
                                  {"BarType", BarType, 0},
                                  {nullptr, 0, 0}};
// Cipher covers bytes 20 to 35, and Normal starts right after it. Normal's text length is
// BARCODEPARAM_BYTES - Normal = 2990 - 36 = 2954 bytes, so it runs to the last byte of the record.
constexpr BARPARAMFIELD kKeyed[] = {QX_HEAD,
                                    {"ErrCollectLebel", ErrCollectLebel, 0},
                                    {"CellSize", CellSize, 0},
                                    {"EstablishMode", EstablishMode, 0},
                                    {"DataMode", KeyedDataMode, 0},
                                    {"Cipher", Cipher, CipherBytes},
                                    {"Normal", Normal, BARCODEPARAM_BYTES - Normal},
                                    {nullptr, 0, 0}};

#undef QX_HEAD

}  // namespace

// Several kinds share one table; for example UPC-A, JAN-8 and JAN-13 all use kGuided. The list
// ends with {0, nullptr}, and the lookup stops on the null Fields pointer.
const BARPARAMKIND BarParamKinds[] = {
    {BARCODE_UPCA, kGuided},     {BARCODE_UPCE, kPlain},      {BARCODE_JAN8, kGuided},   {BARCODE_JAN13, kGuided},
    {BARCODE_CODE39, kRatio},    {BARCODE_CODE93, kPlain},    {BARCODE_CODE128, kPlain}, {BARCODE_UCC128, kUcc},
    {BARCODE_INT25, kRatio},     {BARCODE_IND25, kRatio},     {BARCODE_MAT25, kRatio},   {BARCODE_NW7, kRatio},
    {BARCODE_CUSTOM, kCustom},   {BARCODE_QR1, kQR},          {BARCODE_QR2, kQR},        {BARCODE_QRM, kQR},
    {BARCODE_PDF417, kPdf},      {BARCODE_1800, kMatrix},     {BARCODE_MAXI, kMaxi},     {BARCODE_ECC, kEcc},
    {BARCODE_MPDF417, kMicroPdf}, {BARCODE_BOOK2, kPlain},    {BARCODE_BOOK5, kPlain},   {BARCODE_RSS, kRss},
    {BARCODE_2700, kKeyed},      {0, nullptr},
};

// A linear scan in table order. For example, 1500 passes the QR1 entry and matches QR2, returning
// kQR. Kind 0 never matches, because the loop stops at the sentinel before comparing its Kind.
const BARPARAMFIELD* FindBarParamFields(WORD kind) {
    for (const BARPARAMKIND* k = BarParamKinds; k->Fields != nullptr; ++k)
        if (k->Kind == kind) return k->Fields;
    // Reached for any kind with no entry, such as 2400, which has no constant in the list.
    return nullptr;
}
