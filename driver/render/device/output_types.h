// The output state of a device as the per-device block (PDEV) holds it: the
// output buffer, the NP packet mode of the next block, the pass-through
// count, the failure latch and the printer handle. Only the stream's output
// writer (stream/output.cpp) changes it, through the named transitions in
// stream/output.h.
#pragma once

#include "platform/core/wintypes.h"

// Packet modes (the mode character of a packet header).
inline constexpr char NPMODE_DATA = '0';    // every flushed block is one data packet
inline constexpr char NPMODE_PAGE = '3';    // the next block is one page-header packet
inline constexpr char NPMODE_JOBEND = '4';  // the next block is one job-end packet
inline constexpr char NPMODE_MESSAGE = 'A';
inline constexpr char NPMODE_FILE = 'B';
inline constexpr char NPMODE_RASTER = 'P';  // raw: no header, writers frame their own packets

struct OUTPUT {
    BYTE* Data;               // the buffer's data area; OUTPUT_HEADROOM bytes before it hold the
                              // packet header (null while the device has no surface)
    DWORD Capacity;           // bytes of Data
    DWORD Length;             // bytes buffered
    char PacketMode;          // NPMODE_* of the next block
    DWORD PassThroughCount;   // bytes of an NP packet still to pass to the spooler unparsed
    DWORD Failed;             // 1 once a spool write failed: nothing more is sent until the document ends
    HANDLE Printer;           // the spooler's handle of the printer
};

// The packet mode a device starts in, and returns to at the end of each
// document: raw, until a block writer chooses its packets.
inline void ResetPacketMode(OUTPUT& output) { output.PacketMode = NPMODE_RASTER; }
