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

// Bit of the device's output state: a spool write failed; nothing more of
// the document reaches the spooler until the document ends.
inline constexpr DWORD OUTPUT_SPOOL_FAILED = 0x8;

inline constexpr DWORD NP_HEADER_MAX = 17;            // ESC NP ddd m + ten length digits
inline constexpr DWORD NP_LENGTH_DIGITS_MAX = 10;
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
NPFILEHEADER LoadFileHeader(const BYTE* src);

// Header texts; each answers its length (the destination holds at least
// NP_HEADER_MAX + 1 bytes and is terminated).
int FormatPacketHeader(char* dest, DWORD payloadLength, char mode);
int FormatDataPacketHeader(char* dest, DWORD payloadLength);
int FormatMessagePacketHeader(char* dest, DWORD byteCount);
int FormatFilePacketHeader(char* dest, DWORD byteCount);

// The header the current PacketMode puts in front of `length` bytes: modes
// '3' and '4' give one packet of their mode and fall back to '0', 'P' gives
// none (0), any other mode a header of that mode. `bytes` is not read.
DWORD BuildPacketHeader(PDEV* pdev, const BYTE* bytes, DWORD length, char* dest, DWORD size);

// Appends bytes to the output buffer (a write larger than the buffer leaves
// at once, framed by a header of the current mode). True unless a spool
// write has failed.
BOOL WriteOutput(PDEV* pdev, const void* bytes, DWORD length);
BOOL WriteOutput(PDEV* pdev, const char* text);   // a terminated text
// Sends what is buffered as one block, with the current mode's header.
BOOL FlushOutput(PDEV* pdev);
BOOL FlushPageOutput(PDEV* pdev);

// A '0' header for `length`, then the bytes (for writers that frame their
// own packets while PacketMode is 'P').
BOOL WriteDataPacket(PDEV* pdev, const void* bytes, DWORD length);

// Application data (the pass-through escape): appended like WriteOutput,
// but never read as packets by the spool writer. While a header of the
// current mode frames it that is so already; in mode 'P' the buffered bytes
// are sent first and the data leaves as opaque blocks of its own.
BOOL WritePassThroughData(PDEV* pdev, const void* bytes, DWORD length);

// Hands one block to the spooler, looking at it as an NP packet: message
// packets are dropped, file packets become data packets with the file's
// contents, anything else passes. `written` receives the bytes accepted.
BOOL WriteSpool(PDEV* pdev, const BYTE* block, DWORD length, DWORD* written);

// Forgets the rest of a packet still to pass unparsed (every page start).
void ResetPassThrough(PDEV* pdev);

// True while no spool write of the document has failed.
inline bool OutputFailed(DWORD outputState) { return (outputState & OUTPUT_SPOOL_FAILED) != 0; }
