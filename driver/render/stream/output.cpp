// The output buffer and NP packet framing of a device. Small writes gather
// in the output buffer (work-buffer slot 10, after 1024 bytes of headroom in
// which the packet header is built, so header and data leave in one
// WritePrinter call); a write larger than the buffer leaves directly. A
// failed spool write latches Output.Failed: nothing more reaches the
// spooler until the document ends. Everything here works on the device's
// OUTPUT record (device/output_types.h).
#include "driver/render/stream/output.h"

#include <algorithm>
#include <cstring>

#include "driver/common/nppacket.h"
#include "driver/common/textconv.h"
#include "driver/render/device/pdev.h"
#include "platform/core/handles.h"
#include "platform/core/memory.h"
#include "platform/sim/files.h"
#include "platform/spooler/winspool.h"

namespace {

// Defined further down, beside their kin.
int FormatDataPacketHeader(char* dest, DWORD payloadLength);
NPFILEHEADER LoadFileHeader(const BYTE* src);
BOOL WriteSpool(PDEV* pdev, const BYTE* block, DWORD length, DWORD* written);

void SetFailed(PDEV* pdev) { pdev->Output.Failed = 1; }

// Hands a whole block to the spooler: the first call goes through the spool
// writer, which may read the block's packet header; after a partial write
// the rest of the block follows as it is. A call that fails or makes no
// progress latches the failure.
bool SpoolBlock(PDEV* pdev, const BYTE* block, DWORD length) {
    if (OutputFailed(pdev)) return false;
    DWORD done = 0;
    bool first = true;
    while (done < length) {
        DWORD written = 0;
        BOOL ok = first ? WriteSpool(pdev, block + done, length - done, &written)
                        : WritePrinter(pdev->Output.Printer, const_cast<BYTE*>(block + done), length - done, &written);
        first = false;
        if (!ok || written == 0) {
            SetFailed(pdev);
            return false;
        }
        done += std::min(written, length - done);
    }
    return true;
}

int FormatHeaderWithCount(char* dest, DWORD count, char mode) {
    return FormatStringA(dest, NP_HEADER_MAX + 1, "\x1BNP%03d%c", static_cast<int>(count), mode);
}

WORD LoadU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD LoadU32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
void StoreU16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
void StoreU32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// The count field of a file packet in its format; "" for format 0.
int FormatFileCount(char* dest, size_t size, SHORT format, DWORD count) {
    const int n = static_cast<int>(count);
    switch (format) {
    case -4: return FormatStringA(dest, size, "%04d,", n);
    case -2: return FormatStringA(dest, size, "%02d,", n);
    case 2: return FormatStringA(dest, size, "%02d", n);
    case 4: return FormatStringA(dest, size, "%04d", n);
    default: dest[0] = 0; return 0;
    }
}

bool IsKnownCountFormat(SHORT format) {
    return format == -4 || format == -2 || format == 0 || format == 2 || format == 4;
}

// The largest file a file packet carries (it is read whole into memory).
constexpr DWORD kFilePacketMaxBytes = 0x10000000;

// Replaces a file packet by a data packet that carries the named file.
// `packet` points at the packet header; `packetLength` covers the header,
// NPFILEHEADER and the path.
BOOL SendFilePacket(PDEV* pdev, const BYTE* packet, DWORD declared) {
    const BYTE* fields = packet + 7;
    const NPFILEHEADER header = LoadFileHeader(fields);
    // Only a packet the driver's writers could have made is followed: a
    // consistent length, an even path of 2 to 512 bytes with its terminator,
    // a known prefix length and count format.
    if (header.PathBytes < 2 || header.PathBytes > NP_FILE_PATH_MAX || (header.PathBytes & 1) ||
        declared != NPFILEHEADER_SIZE + header.PathBytes || header.PrefixLength < 0 ||
        header.PrefixLength > static_cast<SHORT>(NPFILE_PREFIX_BYTES) || !IsKnownCountFormat(header.CountFormat))
        return FALSE;
    const BYTE* pathBytes = fields + NPFILEHEADER_SIZE;
    const DWORD pathChars = header.PathBytes / 2;
    WCHAR path[NP_FILE_PATH_MAX / 2];
    for (DWORD i = 0; i < pathChars; ++i) path[i] = static_cast<WCHAR>(LoadU16(pathBytes + 2 * i));
    if (path[pathChars - 1] != 0) return FALSE;

    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    int64_t size = 0;
    if (!GetFileSizeEx(file, &size) || size < 0) {
        CloseHandle(file);
        return FALSE;
    }
    uint64_t bytes = static_cast<uint64_t>(size);
    if (header.MaxBytes != 0xFFFFFFFF) bytes = std::min<uint64_t>(bytes, header.MaxBytes);
    if (bytes > kFilePacketMaxBytes) {
        CloseHandle(file);
        return FALSE;
    }
    const DWORD fileBytes = static_cast<DWORD>(bytes);
    char count[24];
    const int countLength = FormatFileCount(count, sizeof count, header.CountFormat, fileBytes);
    // The header carries the payload as it is really built, so a count wider
    // than its format still leaves a consistent packet.
    const DWORD payload = static_cast<DWORD>(header.PrefixLength) + countLength + fileBytes;
    char head[NP_HEADER_MAX + 1];
    const int headLength = FormatDataPacketHeader(head, payload);
    const DWORD total = headLength + payload;
    BYTE* out = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, total));
    if (!out) {
        CloseHandle(file);
        return FALSE;
    }
    BYTE* at = out;
    std::memcpy(at, head, headLength);
    at += headLength;
    std::memcpy(at, header.Prefix, header.PrefixLength);
    at += header.PrefixLength;
    std::memcpy(at, count, countLength);
    at += countLength;
    DWORD read = 0;
    const BOOL readOk = fileBytes == 0 || (ReadFile(file, at, fileBytes, &read, nullptr) && read == fileBytes);
    CloseHandle(file);
    BOOL ok = FALSE;
    if (readOk) {
        DWORD written = 0;
        ok = WritePrinter(pdev->Output.Printer, out, total, &written) && written == total;
    }
    GlobalFree(out);
    return ok;
}

}  // namespace

void StoreFileHeader(BYTE* dest, const NPFILEHEADER& header) {
    StoreU16(dest + NPFILE_PREFIXLENGTH, static_cast<WORD>(header.PrefixLength));
    std::memcpy(dest + NPFILE_PREFIX, header.Prefix, NPFILE_PREFIX_BYTES);
    StoreU16(dest + NPFILE_COUNTFORMAT, static_cast<WORD>(header.CountFormat));
    StoreU32(dest + NPFILE_MAXBYTES, header.MaxBytes);
    StoreU16(dest + NPFILE_PATHBYTES, header.PathBytes);
}

namespace {

NPFILEHEADER LoadFileHeader(const BYTE* src) {
    NPFILEHEADER h{};
    h.PrefixLength = static_cast<SHORT>(LoadU16(src + NPFILE_PREFIXLENGTH));
    std::memcpy(h.Prefix, src + NPFILE_PREFIX, NPFILE_PREFIX_BYTES);
    h.CountFormat = static_cast<SHORT>(LoadU16(src + NPFILE_COUNTFORMAT));
    h.MaxBytes = LoadU32(src + NPFILE_MAXBYTES);
    h.PathBytes = LoadU16(src + NPFILE_PATHBYTES);
    return h;
}

int FormatPacketHeader(char* dest, DWORD payloadLength, char mode) {
    char digits[12];
    const int n = FormatStringA(digits, sizeof digits, "%u", payloadLength);
    return FormatStringA(dest, NP_HEADER_MAX + 1, "\x1BNP%03d%c%s", n, mode, digits);
}

int FormatDataPacketHeader(char* dest, DWORD payloadLength) {
    return FormatPacketHeader(dest, payloadLength, NPMODE_DATA);
}

}  // namespace

int FormatMessagePacketHeader(char* dest, DWORD byteCount) {
    return FormatHeaderWithCount(dest, byteCount, NPMODE_MESSAGE);
}

int FormatFilePacketHeader(char* dest, DWORD byteCount) {
    return FormatHeaderWithCount(dest, byteCount, NPMODE_FILE);
}

// ---------------------------------------------------------------------------
// Packet framing.

void UseDataPackets(PDEV* pdev) { pdev->Output.PacketMode = NPMODE_DATA; }

void SendNextBlockAs(PDEV* pdev, char mode) { pdev->Output.PacketMode = mode; }

RawPackets::RawPackets(PDEV* pdev) : pdev_(pdev) {
    FlushOutput(pdev_);
    pdev_->Output.PacketMode = NPMODE_RASTER;
}

RawPackets::~RawPackets() {
    FlushOutput(pdev_);
    UseDataPackets(pdev_);
}

namespace {

// The header the packet mode puts in front of a block of `length` bytes
// (0 in raw mode 'P'); a one-block mode ('3', '4') is used up by it and
// data packets follow.
DWORD TakeBlockHeader(PDEV* pdev, DWORD length, char* dest, DWORD size) {
    const char mode = pdev->Output.PacketMode;
    if (mode == NPMODE_RASTER) return 0;
    char header[NP_HEADER_MAX + 1];
    const int n = FormatPacketHeader(header, length, mode);
    // A page header or job end is one block; data packets follow it.
    if (mode == NPMODE_PAGE || mode == NPMODE_JOBEND) UseDataPackets(pdev);
    if (static_cast<DWORD>(n) >= size) return 0;
    std::memcpy(dest, header, n + 1);
    return static_cast<DWORD>(n);
}

}  // namespace

bool OutputFailed(const PDEV* pdev) { return pdev->Output.Failed != 0; }

void ClearOutputFailure(PDEV* pdev) { pdev->Output.Failed = 0; }

// ---------------------------------------------------------------------------
// Writing.

BOOL FlushOutput(PDEV* pdev) {
    OUTPUT& out = pdev->Output;
    if (out.Length == 0) return !OutputFailed(pdev);
    const DWORD length = std::min(out.Length, out.Capacity);
    out.Length = 0;
    BYTE* data = out.Data;
    if (!data) return !OutputFailed(pdev);
    char header[NP_HEADER_MAX + 1];
    const DWORD headerLength = TakeBlockHeader(pdev, length, header, sizeof header);
    BYTE* block = data - headerLength;
    std::memcpy(block, header, headerLength);
    SpoolBlock(pdev, block, headerLength + length);
    return !OutputFailed(pdev);
}

BOOL WriteOutput(PDEV* pdev, const void* bytes, DWORD length) {
    if (length == 0) return TRUE;
    OUTPUT& out = pdev->Output;
    const auto* in = static_cast<const BYTE*>(bytes);
    BYTE* data = out.Data;
    if (!data || length > out.Capacity) {
        FlushOutput(pdev);
        if (out.PacketMode != NPMODE_RASTER) {
            char header[NP_HEADER_MAX + 1];
            const DWORD headerLength = TakeBlockHeader(pdev, length, header, sizeof header);
            if (headerLength && !SpoolBlock(pdev, reinterpret_cast<const BYTE*>(header), headerLength))
                return FALSE;
        }
        // The bytes follow as the rest of the packet just announced (the
        // spool writer passes them unread), or raw in mode 'P'.
        return SpoolBlock(pdev, in, length);
    }
    if (out.Length + length >= out.Capacity) FlushOutput(pdev);
    std::memcpy(data + out.Length, in, length);
    out.Length += length;
    return TRUE;
}

BOOL WriteOutput(PDEV* pdev, const char* text) {
    return WriteOutput(pdev, text, static_cast<DWORD>(std::strlen(text)));
}

BOOL WriteDataPacket(PDEV* pdev, const void* bytes, DWORD length) {
    char header[NP_HEADER_MAX + 1];
    const int n = FormatDataPacketHeader(header, length);
    WriteOutput(pdev, header, static_cast<DWORD>(n));
    return WriteOutput(pdev, bytes, length);
}

BOOL WritePassThroughData(PDEV* pdev, const void* bytes, DWORD length) {
    if (length == 0) return TRUE;
    if (pdev->Output.PacketMode != NPMODE_RASTER) return WriteOutput(pdev, bytes, length);
    // Unframed: the data must leave in blocks of its own that the spool
    // writer passes unread, whatever bytes they begin with.
    FlushOutput(pdev);
    if (OutputFailed(pdev)) return TRUE;
    pdev->Output.PassThroughCount = length;
    WriteOutput(pdev, bytes, length);
    FlushOutput(pdev);
    pdev->Output.PassThroughCount = 0;
    return TRUE;
}

namespace {

// Hands one block to the spooler, looking at it as an NP packet: message
// packets are dropped, file packets become data packets with the file's
// contents, anything else passes. `written` receives the bytes accepted.
BOOL WriteSpool(PDEV* pdev, const BYTE* block, DWORD length, DWORD* written) {
    *written = 0;
    HANDLE printer = pdev->Output.Printer;
    DWORD& passThrough = pdev->Output.PassThroughCount;
    auto passOn = [&](const BYTE* bytes, DWORD count) {
        return WritePrinter(printer, const_cast<BYTE*>(bytes), count, written);
    };
    if (passThrough != 0) {
        passThrough -= std::min(passThrough, length);
        return passOn(block, length);
    }
    NpPacketHead head;
    if (!ReadNpPacketHead(block, length, &head)) return passOn(block, length);
    const DWORD count = head.Count;
    switch (head.Mode) {
    case NPMODE_DATA:
    case NPMODE_PAGE: {
        if (head.LengthValid) {
            const uint64_t packet = uint64_t(head.HeadBytes) + head.PayloadBytes;
            passThrough = packet > length ? static_cast<DWORD>(std::min<uint64_t>(packet - length, 0xFFFFFFFF)) : 0;
        }
        return passOn(block, length);
    }
    case NPMODE_MESSAGE:
        *written = length;
        return TRUE;
    case NPMODE_FILE: {
        BOOL ok = FALSE;
        if (length >= 7 + NPFILEHEADER_SIZE && 7 + count <= length) ok = SendFilePacket(pdev, block, count);
        // Bytes behind the packet in the same block leave as they are.
        if (ok && 7 + count < length) {
            DWORD rest = 0;
            ok = WritePrinter(printer, const_cast<BYTE*>(block + 7 + count), length - 7 - count, &rest) &&
                 rest == length - 7 - count;
        }
        *written = length;
        return ok;
    }
    default:
        return passOn(block, length);
    }
}

}  // namespace

void ResetPassThrough(PDEV* pdev) { pdev->Output.PassThroughCount = 0; }
