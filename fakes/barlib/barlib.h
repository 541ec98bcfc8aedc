// A scripted stand-in for the barcode-parameter library QXBAR.DLL. It exports
// GetBarName<S>, Init<S> and ShowDlg<S> for each of its 23 barcode kinds and
// logs every call as a JSON object.
//
// Script: {"present": true, "missing": ["ShowDlgQR1"], "names": {"UPCA": "UPC-A"},
//          "defaults": {"UPCA": "<hex>"}, "dialogs": [{"answer": 1, "set": {"14": "9600"}}, {"answer": 2}]}
// - present false: loading the library fails (126);
// - missing: functions the library does not export;
// - names: the name GetBarName<S> writes (code page 932), S itself by default;
// - defaults: bytes Init<S> writes at the start of the zero-filled block,
//   instead of {kind, 0, 0, 0, 0, 2, 3, 100} as 16-bit words;
// - dialogs: answers of the parameter dialogs in turn, each writing its "set"
//   bytes (hex) at their offsets; with none left a dialog answers 2.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qx::fakes::barlib {

// Where the driver user interface loads it from on the simulated machine.
inline constexpr char16_t kDefaultPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXBAR.DLL";

// Registers the library at `windowsPath` as the script says (replacing an
// earlier installation); calls are logged in memory and, when `logPath` is
// given, appended to that host file as JSON lines. Throws
// std::invalid_argument for a malformed script.
void Install(const nlohmann::json& script, const std::u16string& windowsPath = kDefaultPath,
             const std::string& logPath = {});
void Uninstall();
std::vector<nlohmann::json> Log();

}  // namespace qx::fakes::barlib
