/*
 * Registers a scripted QXBAR.DLL with the module loader. Install reads the script into a
 * process-wide State guarded by one mutex, then registers three exports per barcode kind. Each
 * export is a template instance fixed to its kind index and forwards to GetBarNameOf, InitOf or
 * ShowDlgOf, which log every call through Record and answer from State. ShowDlg takes the scripted
 * dialogs in queue order. Install first calls Uninstall, which empties State and unregisters the
 * module; Log returns a copy of the calls recorded since.
 */
#include "fakes/barlib/barlib.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/core/module.h"
#include "platform/core/text.h"
#include "platform/ui/winuser.h"

namespace qx::fakes::barlib {
namespace {

// Size of the block Init zero-fills; ShowDlg writes are clipped to it.
constexpr size_t kBlockBytes = 2990;
// Names are cut to 95 bytes plus the terminator.
constexpr size_t kNameBytes = 96;

struct Kind {
    const char* suffix;
    int16_t code;
};
// The library's kinds, in the order of its exports.
constexpr Kind kKinds[] = {
    {"UPCA", 100},   {"UPCE", 200},   {"JAN8", 300},    {"JAN13", 400},  {"CODE39", 500}, {"CODE93", 600},
    {"CODE128", 700}, {"UCC128", 800}, {"INT25", 900},   {"IND25", 1000}, {"MAT25", 1100}, {"NW7", 1200},
    {"CUSTOM", 1300}, {"RSS", 2500},  {"Book2", 2200},  {"Book5", 2300}, {"QR1", 1400},   {"QR2", 1500},
    {"QRM", 1600},   {"PDF417", 1700}, {"MAXI", 1900},  {"ECC", 2000},   {"MPDF417", 2100},
};
constexpr int kKindCount = static_cast<int>(sizeof kKinds / sizeof kKinds[0]);

// A default Dialog answers 2 and writes nothing.
struct Dialog {
    int answer = 2;
    std::vector<std::pair<size_t, std::vector<uint8_t>>> writes;
};

// Every member is touched only under lock, by the exports as well as Install, Uninstall and Log.
struct State {
    std::mutex lock;
    std::u16string path;
    std::string logPath;
    std::map<std::string, std::string> names;  // code page 932
    std::map<std::string, std::vector<uint8_t>> defaults;
    std::deque<Dialog> dialogs;
    std::vector<nlohmann::json> log;
};

State& S() {
    static State state;
    return state;
}

std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    if (!core::FromHex(text, &bytes)) throw std::invalid_argument("not hex bytes: " + text);
    return bytes;
}

// Both the file append and the memory log happen under the lock, so file lines keep call order;
// the file is reopened for each call.
void Record(nlohmann::json entry) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.logPath.empty()) {
        std::ofstream out(s.logPath, std::ios::app);
        out << entry.dump() << '\n';
    }
    s.log.push_back(std::move(entry));
}

nlohmann::json Resolution(const WORD* res) {
    nlohmann::json words = nlohmann::json::array();
    for (int i = 0; i < 4; ++i) words.push_back(res != nullptr ? res[i] : 0);
    return words;
}

// Logs the call even with a null buffer and answers 1 in every case. The name is copied out under
// the lock and written after release.
int GetBarNameOf(int kind, LPSTR buffer) {
    const std::string suffix = kKinds[kind].suffix;
    Record({{"fn", "GetBarName" + suffix}});
    if (buffer == nullptr) return 1;
    std::string name;
    {
        State& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        auto it = s.names.find(suffix);
        name = it != s.names.end() ? it->second : suffix;
    }
    name.resize(std::min(name.size(), kNameBytes - 1));
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = 0;
    return 1;
}

int InitOf(int kind, BYTE* block, WORD* res, HWND /*window*/) {
    const std::string suffix = kKinds[kind].suffix;
    Record({{"fn", "Init" + suffix}, {"res", Resolution(res)}});
    if (block == nullptr) return 1;
    std::memset(block, 0, kBlockBytes);
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.defaults.find(suffix);
    if (it != s.defaults.end()) {
        std::memcpy(block, it->second.data(), std::min(it->second.size(), kBlockBytes));
        return 1;
    }
    // Pairs of byte offset and 16-bit value, copied in host byte order: kind code at 0, 2 at 10, 3
    // at 12, 100 at 14.
    const int16_t words[][2] = {{0, kKinds[kind].code}, {10, 2}, {12, 3}, {14, 100}};
    for (const auto& w : words) std::memcpy(block + w[0], &w[1], sizeof w[1]);
    return 1;
}

// With the queue empty, the default dialog answers 2. A write starting past the block is skipped
// and one reaching its end is cut: 4 bytes at offset 2988 write 2. The call is logged after the
// writes.
int ShowDlgOf(int kind, BYTE* block, WORD* res, HWND /*window*/) {
    Dialog dialog;
    {
        State& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.dialogs.empty()) {
            dialog = std::move(s.dialogs.front());
            s.dialogs.pop_front();
        }
    }
    if (block != nullptr)
        for (const auto& [offset, bytes] : dialog.writes)
            if (offset < kBlockBytes) std::memcpy(block + offset, bytes.data(), std::min(bytes.size(), kBlockBytes - offset));
    Record({{"fn", std::string("ShowDlg") + kKinds[kind].suffix}, {"res", Resolution(res)}, {"answer", dialog.answer}});
    return dialog.answer;
}

// One function per kind index, so each export has its own address with the library's signature.
template <int K>
INT GetBarName(LPSTR buffer) { return GetBarNameOf(K, buffer); }
template <int K>
INT Init(BYTE* block, WORD* res, HWND window) { return InitOf(K, block, res, window); }
template <int K>
INT ShowDlg(BYTE* block, WORD* res, HWND window) { return ShowDlgOf(K, block, res, window); }

// A comma fold over the kind indices that adds the three exports of each.
template <int... K>
void AddExports(core::SymbolTable& table, std::integer_sequence<int, K...>) {
    ((table[std::string("GetBarName") + kKinds[K].suffix] = core::ToProc(&GetBarName<K>),
      table[std::string("Init") + kKinds[K].suffix] = core::ToProc(&Init<K>),
      table[std::string("ShowDlg") + kKinds[K].suffix] = core::ToProc(&ShowDlg<K>)),
     ...);
}

}  // namespace

// A script that is not an object throws before anything is replaced. State is filled before
// registration, so the first call already sees it.
void Install(const nlohmann::json& script, const std::u16string& windowsPath, const std::string& logPath) {
    if (!script.is_object()) throw std::invalid_argument("the barcode library's script is not an object");
    Uninstall();
    State& s = S();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.path = windowsPath;
        s.logPath = logPath;
        const nlohmann::json names = script.value("names", nlohmann::json::object());
        for (const auto& [suffix, name] : names.items())
            s.names[suffix] = core::ToAnsi(core::FromUtf8(name.get<std::string>()));
        const nlohmann::json defaults = script.value("defaults", nlohmann::json::object());
        for (const auto& [suffix, hex] : defaults.items()) s.defaults[suffix] = Hex(hex.get<std::string>());
        for (const auto& d : script.value("dialogs", nlohmann::json::array())) {
            Dialog dialog;
            dialog.answer = d.value("answer", 2);
            const nlohmann::json writes = d.value("set", nlohmann::json::object());
            for (const auto& [offset, hex] : writes.items())
                dialog.writes.emplace_back(std::stoul(offset), Hex(hex.get<std::string>()));
            s.dialogs.push_back(std::move(dialog));
        }
    }
    // With present false the load fails and no exports are registered; path stays set, so
    // Uninstall undoes the failure.
    if (!script.value("present", true)) {
        core::FailModuleLoad(windowsPath, true);
        return;
    }
    core::SymbolTable table;
    AddExports(table, std::make_integer_sequence<int, kKindCount>{});
    const nlohmann::json missing = script.value("missing", nlohmann::json::array());
    for (const auto& name : missing) table.erase(name.get<std::string>());
    core::RegisterModule(u"QXBAR.DLL", std::move(table), windowsPath);
}

// Clears the script and log under the lock but calls the loader outside it; the loader is left
// alone when Install never set a path.
void Uninstall() {
    State& s = S();
    std::u16string path;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        path = s.path;
        s.names.clear();
        s.defaults.clear();
        s.dialogs.clear();
        s.log.clear();
        s.logPath.clear();
    }
    if (path.empty()) return;
    core::FailModuleLoad(path, false);
    core::UnregisterModule(u"QXBAR.DLL");
}

std::vector<nlohmann::json> Log() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.log;
}

}  // namespace qx::fakes::barlib
