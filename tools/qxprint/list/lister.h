// A readable listing of a printer command stream: the WritePrinter calls
// that carried it, the NP packets (mode and length) and the ESC-led KVML
// commands inside them, one per line, with binary payloads (raster rows,
// messages, file packets) abbreviated.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/core/wintypes.h"

namespace qxprint {

// `callSizes` are the byte counts of the WritePrinter calls in order; their
// sum should be the stream's length (extra or missing counts are tolerated).
std::string ListStream(std::span<const uint8_t> bytes, std::span<const DWORD> callSizes);

// The commands of a packet payload, one per line, each led by `indent`.
std::string ListCommands(std::span<const uint8_t> payload, const std::string& indent);

}  // namespace qxprint
