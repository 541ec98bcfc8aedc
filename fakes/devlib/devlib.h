// A scripted stand-in for the device-communication library QX4Lib.dll. It
// exports RtlGetModeComW, RtlGetVersionComW, RtlGetOverlayInfoComW,
// RtlSetOverlayClearComW and RtlWritePrinterExW, answers from a script and
// logs every call as a JSON object.
//
// Script: {"present": true, "missing": ["RtlWritePrinterExW"],
//          "mode": [{"answer": 1, "reply": "02"}],
//          "version": [{"answer": 1, "firmware": "FW1.00", "font": "F2.0"}],
//          "overlays": [{"answer": 1, "entries": [["01", "ABC"], ["02", "DEF"]]}],
//          "clear": [{"answer": 1}], "write": [{"answer": 1}]}
// - present false: loading the library fails (126); missing: functions it
//   does not export;
// - each list is a queue of answers, one per call, whose last entry repeats;
//   without one a call answers 1 with mode byte 0 = 0, empty version texts
//   and no overlays;
// - the three reads check that the size argument and the size the pointer
//   presets are the reply's (30 mode, 50 version, 1782 overlays); otherwise
//   they answer 0, write nothing and log "badSize": true. They copy the reply
//   into the buffer, never beyond the size: "reply" as hex bytes from byte 0;
//   or the version texts in code page 932 at bytes 0 (cut to 20 bytes) and 20
//   (cut to 10), zero-padded, unterminated when full; or the overlay entries
//   in 18-byte slots of two key characters and a comment cut to 16 bytes.
// Log lines: {"fn": "RtlGetModeComW", "printer": "Label", "size": 30,
//   "sizeIn": 30, "prefill": "ff", "answer": 1} ("prefill": the value every
//   buffer byte held on entry as hex, or "mixed"); {"fn": "RtlSetOverlayClearComW",
//   "printer", "answer"}; {"fn": "RtlWritePrinterExW", "printer", "document",
//   "count", "data": hex, "answer"}.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qx::fakes::devlib {

// Where the driver user interface loads it from: the system directory.
inline constexpr char16_t kDefaultPath[] = u"C:\\Windows\\System32\\QX4Lib.dll";

// Registers the library at `windowsPath` as the script says (replacing an
// earlier installation); calls are logged in memory and, when `logPath` is
// given, appended to that host file as JSON lines. Throws
// std::invalid_argument for a malformed script.
void Install(const nlohmann::json& script, const std::u16string& windowsPath = kDefaultPath,
             const std::string& logPath = {});
void Uninstall();
std::vector<nlohmann::json> Log();

}  // namespace qx::fakes::devlib
