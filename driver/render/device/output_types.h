// The output state of a device as the per-device block (PDEV) holds it:
// the NP packet modes. The writers that use them are in stream/output.h.
#pragma once

// Packet modes (the mode character of a packet header).
inline constexpr char NPMODE_DATA = '0';
inline constexpr char NPMODE_PAGE = '3';
inline constexpr char NPMODE_JOBEND = '4';
inline constexpr char NPMODE_MESSAGE = 'A';
inline constexpr char NPMODE_FILE = 'B';
inline constexpr char NPMODE_RASTER = 'P';

