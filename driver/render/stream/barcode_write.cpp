// A barcode at its position: rotation, position, numbering, command and data.
#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/common/textconv.h"
#include "driver/render/stream/barcode.h"
#include "driver/render/stream/kvml.h"
#include "driver/render/device/pdev.h"
#include "driver/render/stream/textcmd.h"

namespace {

using namespace barparam;

// Rotate values 0 to 3 index these angles; WriteBarcode sends 0 for any other value.
constexpr int kAngles[] = {0, 900, 1800, 2700};

// The count in front of the data, by the record's count form.
int FormatCount(char* dest, size_t size, SHORT form, DWORD count) {
    int n = 0;
    if (form == COUNT_2 || form == COUNT_2_COMMA) n = FormatStringA(dest, size, "%02d", static_cast<int>(count));
    else if (form == COUNT_4 || form == COUNT_4_COMMA) n = FormatStringA(dest, size, "%04d", static_cast<int>(count));
    if (form < 0) n += FormatStringA(dest + n, size - static_cast<size_t>(n), ",");
    return n;
}

// Fails when the writer rejected a field, when the kind had no writer, or when Store recorded a
// command longer than the prefix it copied.
bool HasCommand(const NPFILEHEADER& record) {
    return record.PrefixLength > 0 && record.PrefixLength <= static_cast<SHORT>(NPFILE_PREFIX_BYTES);
}

}  // namespace

void WriteBarcodeData(PDEV* pdev, const NPFILEHEADER& record, const BYTE* data, DWORD length) {
    // No command composed: the data alone would print as text.
    if (!HasCommand(record)) return;
    // The count written is the number of bytes sent, not the length given: QR1 data of 600 bytes
    // send 486 bytes and the count "0486,". BARDATA_ALL leaves the length as given.
    const DWORD m = std::min(record.MaxBytes, length);
    char count[16];
    const int countLength = FormatCount(count, sizeof count, record.CountFormat, m);
    std::vector<BYTE> piece;
    piece.reserve(static_cast<size_t>(record.PrefixLength) + static_cast<size_t>(countLength) + m);
    piece.insert(piece.end(), record.Prefix, record.Prefix + record.PrefixLength);
    piece.insert(piece.end(), count, count + countLength);
    const size_t dataAt = piece.size();
    piece.insert(piece.end(), data, data + m);
    // Data without a count ends at the next command.
    if (record.CountFormat == COUNT_NONE) BlankEscapes(piece.data() + dataAt, m);
    WriteLargeData(pdev, piece.data(), static_cast<DWORD>(piece.size()));
}

void WriteBarcodeFileData(PDEV* pdev, NPFILEHEADER record, const BYTE* path, DWORD pathBytes) {
    // The record travels inside the packet; here the length is the path's byte count.
    if (HasCommand(record)) WriteFilePacket(pdev, record, path, pathBytes);
}

void Write2D33Data(PDEV* pdev, const BYTE* param) {
    const BYTE* normal = param + Normal;
    // The text runs to the first zero byte of the Normal field, bounded by NormalBytesMax and the
    // end of the parameter block: "ABC" gives ESC "DN0003,ABC".
    const DWORD t = static_cast<DWORD>(
        std::find(normal, normal + std::min<size_t>(NormalBytesMax, BARCODEPARAM_BYTES - Normal), 0) - normal);
    const WORD establish = BarParamWord(param, EstablishMode), dataMode = BarParamWord(param, KeyedDataMode);
    char head[24];
    // This is the same test as in Write2D33Barcode, so the text is counted exactly when the
    // barcode's data were.
    const bool counted = !(establish == 0 && dataMode != 0);
    const int n = counted ? FormatStringA(head, sizeof head, "\x1B" "DN%04d,", static_cast<int>(t))
                          : FormatStringA(head, sizeof head, "\x1B" "DS%1d,", dataMode);
    std::vector<BYTE> piece(head, head + n);
    piece.insert(piece.end(), normal, normal + t);
    if (!counted) BlankEscapes(piece.data() + n, t);
    WriteLargeData(pdev, piece.data(), static_cast<DWORD>(piece.size()));
}

void WriteBarcode(PDEV* pdev, const BYTE* param, WORD x, WORD y, DWORD length, const BYTE* data,
                  const NUMBERINGPARAM* numbering, DWORD mode) {
    // Cleared, so a kind without a writer keeps PrefixLength 0 and the data step writes nothing.
    NPFILEHEADER record{};
    const WORD rotate = BarParamWord(param, Rotate);
    WriteItemPosition(pdev, x, y, rotate < 4 ? kAngles[rotate] : 0, 0, 0, 0, 0, 0);
    if (numbering != nullptr) WriteSequenceCommand(pdev, *numbering);
    const WORD kind = BarParamWord(param, BarcodeID);
    // The head density passed to the writer is the font module's Resolution.
    if (BARCODEWRITER writer = FindBarcodeWriter(kind)) writer(pdev->FontModule.Resolution, param, &record);
    if (mode == BARDATA_BYTES) WriteBarcodeData(pdev, record, data, length);
    else if (mode == BARDATA_FILE) WriteBarcodeFileData(pdev, record, data, length);
    // Runs after the data step for any mode, including a mode that is neither BARDATA_BYTES nor
    // BARDATA_FILE.
    if (kind == BARCODE_2700) Write2D33Data(pdev, param);
}
