// The print-stream output of a device: one output buffer per device, the NP
// packets that frame the bytes for the printer's spooler side, and the spool
// writer, the only caller of WritePrinter.
//
// NP packet: ESC "NP", three decimal digits, a mode character, then by mode
//   '0' data, '3' page header, '4' job end: the payload length in decimal
//        (the digits count its digits) and the payload;
//   'A' message: the digits count the bytes of a UTF-16 message;
//   'B' file: the digits count NPFILEHEADER plus the path; the spool writer
//        replaces the packet by a data packet that carries the file;
//   'P' raw: no header; bytes written in this mode leave as they are.
#pragma once

#include <cstddef>

#include "driver/render/device/output_types.h"
#include "driver/render/device/surface_types.h"  // OUTPUT_HEADROOM, the output buffer slot
#include "platform/core/wintypes.h"

struct PDEV;

// ESC NP, the count of length digits (three digits), the mode and the length.
inline constexpr DWORD NP_LENGTH_DIGITS_MAX = 10;     // a 32-bit length
inline constexpr DWORD NP_HEADER_MAX = 7 + NP_LENGTH_DIGITS_MAX;
inline constexpr DWORD NP_FILE_PATH_MAX = 512;         // bytes, terminator included

// The header of a file packet: 74 bytes, little-endian, followed by the
// UTF-16 path with its terminator. Read and written through the offsets
// below (the record is not naturally aligned).
inline constexpr size_t NPFILEHEADER_SIZE = 74;
inline constexpr size_t NPFILE_PREFIXLENGTH = 0;   // i16: bytes of Prefix to send (0-64)
inline constexpr size_t NPFILE_PREFIX = 2;         // 64 bytes of command bytes
inline constexpr size_t NPFILE_PREFIX_BYTES = 64;
inline constexpr size_t NPFILE_COUNTFORMAT = 66;   // i16: -4 "%04d,", -2 "%02d,", 2 "%02d", 4 "%04d", 0 none
inline constexpr size_t NPFILE_MAXBYTES = 68;      // u32: most bytes to send, 0xFFFFFFFF all
inline constexpr size_t NPFILE_PATHBYTES = 72;     // u16: path bytes with terminator

struct NPFILEHEADER {
    SHORT PrefixLength;
    BYTE Prefix[NPFILE_PREFIX_BYTES];
    SHORT CountFormat;
    DWORD MaxBytes;
    WORD PathBytes;
};
// Serialises a header into 74 bytes (field by field).
void StoreFileHeader(BYTE* dest, const NPFILEHEADER& header);

// Header texts; each answers its length (the destination holds at least
// NP_HEADER_MAX + 1 bytes and is terminated).
int FormatMessagePacketHeader(char* dest, DWORD byteCount);
int FormatFilePacketHeader(char* dest, DWORD byteCount);

// ---------------------------------------------------------------------------
// Packet framing. The packet mode says how the next block leaves; it is
// changed only through these transitions.

// From now on every flushed block is one data packet ('0').
void UseDataPackets(PDEV* pdev);
// The next block leaves as one packet of `mode` (NPMODE_PAGE for the page
// header, NPMODE_JOBEND for the job end); data packets follow it.
void SendNextBlockAs(PDEV* pdev, char mode);
// A scope in which the output frames nothing: what is buffered leaves first
// (in the current mode), the bytes written inside leave as they are (their
// writer frames its own packets), and at the end of the scope they are
// flushed and data packets follow.
class RawPackets {
public:
    explicit RawPackets(PDEV* pdev);
    ~RawPackets();
    RawPackets(const RawPackets&) = delete;
    RawPackets& operator=(const RawPackets&) = delete;

private:
    PDEV* pdev_;
};

// ---------------------------------------------------------------------------
// Writing.

// Appends bytes to the output buffer (a write larger than the buffer leaves
// at once, framed by a header of the current mode). True unless a spool
// write has failed.
BOOL WriteOutput(PDEV* pdev, const void* bytes, DWORD length);
BOOL WriteOutput(PDEV* pdev, const char* text);   // a terminated text
// Sends what is buffered as one block, with the current mode's header.
BOOL FlushOutput(PDEV* pdev);

// A '0' header for `length`, then the bytes (for writers that frame their
// own packets inside RawPackets).
BOOL WriteDataPacket(PDEV* pdev, const void* bytes, DWORD length);

// Application data (the pass-through escape): appended like WriteOutput,
// but never read as packets by the spool writer. While a header of the
// current mode frames it that is so already; in mode 'P' the buffered bytes
// are sent first and the data leaves as opaque blocks of its own.
BOOL WritePassThroughData(PDEV* pdev, const void* bytes, DWORD length);

// Forgets the rest of a packet still to pass unparsed (every page start).
void ResetPassThrough(PDEV* pdev);

// True once a spool write of the document has failed.
bool OutputFailed(const PDEV* pdev);
// At the end of a document: the output may reach the spooler again.
void ClearOutputFailure(PDEV* pdev);
