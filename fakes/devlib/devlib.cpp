/*
 * Fakes the QX4Lib.dll device library for tests. Install parses a JSON script into one reply queue
 * per function, stores them with the log path in one process-wide State, and then either registers
 * the five entry points at the given Windows path or makes loading that path fail. Each exported
 * function takes its next Reply through Next, fills the caller's buffer or count, and passes a
 * JSON entry to Record, which keeps it in memory and may append it to a file. Uninstall empties
 * the state and unregisters the module, and Log returns a copy of the entries. Every State access
 * holds its mutex.
 */
#include "fakes/devlib/devlib.h"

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

namespace qx::fakes::devlib {
namespace {

// Read demands exactly these sizes of both its size argument and *sizeIn, and answers 0 to
// anything else.
constexpr DWORD kModeBytes = 30, kVersionBytes = 50, kOverlayBytes = 1782;
constexpr size_t kFirmwareBytes = 20, kFontBytes = 10;
// ParseReply pads each overlay key to kKeyBytes, cuts each comment to kCommentBytes and accepts at
// most kSlots entries.
constexpr size_t kSlotBytes = 18, kKeyBytes = 2, kCommentBytes = 16, kSlots = 99;
// A slot is its key and its comment; the overlay list holds every slot.
static_assert(kSlotBytes == kKeyBytes + kCommentBytes && kOverlayBytes == kSlots * kSlotBytes);

// One scripted answer: the result and the bytes copied into the buffer.
struct Reply {
    // Nonzero by default, so an entry without "answer" reports success; Read also stores this
    // value in *value.
    INT answer = 1;
    std::vector<uint8_t> bytes;
};

// Indexes State::queues; kQueueNames must list the script keys in the same order, because Install
// finds a queue by its position there.
enum Queue { kMode, kVersion, kOverlays, kClear, kWrite, kQueues };
constexpr const char* kQueueNames[kQueues] = {"mode", "version", "overlays", "clear", "write"};

struct State {
    std::mutex lock;
    std::u16string path;
    std::string logPath;
    // Next removes the front of a queue only while more than one entry remains, so a queue lasts
    // until the next Install or Uninstall.
    std::deque<Reply> queues[kQueues];
    std::vector<nlohmann::json> log;
};

// A function-local static, so one State serves every call in the process and is built on first
// use.
State& S() {
    static State state;
    return state;
}

[[noreturn]] void Bad(const std::string& why) { throw std::invalid_argument("devlib: " + why); }

// The file is reopened in append mode for each entry under the lock, so concurrent calls write
// whole lines; if it cannot be opened, nothing is written there but the entry is still kept in
// memory.
void Record(nlohmann::json entry) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.logPath.empty()) std::ofstream(s.logPath, std::ios::app) << entry.dump() << '\n';
    s.log.push_back(std::move(entry));
}

// The next answer of a queue; its last entry repeats, an empty one gives the default.
Reply Next(Queue q) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    std::deque<Reply>& queue = s.queues[q];
    // An empty mode queue answers 1 with one zero byte, the same as a mode entry without "reply";
    // the other queues answer 1 with no bytes, so the buffer keeps the caller's contents.
    if (queue.empty()) return q == kMode ? Reply{1, {0}} : Reply{};
    Reply r = queue.front();
    // Keeping the last entry makes it repeat: a queue [A, B] gives A, then B, then B on every
    // later call.
    if (queue.size() > 1) queue.pop_front();
    return r;
}

std::string Text(const WCHAR* s) { return s ? core::ToUtf8(s) : std::string(); }

// A text in code page 932, cut to `bytes` without splitting a character and
// zero-padded to that length.
std::vector<uint8_t> Field(const std::string& utf8, size_t bytes) {
    std::string ansi = core::ToAnsi(core::FromUtf8(utf8));
    ansi.resize(core::CutAnsi(ansi, bytes));
    std::vector<uint8_t> out(ansi.begin(), ansi.end());
    out.resize(bytes, 0);
    return out;
}

// Captures the buffer before the reply overwrites it. Thirty 0xff bytes give "ff"; an empty buffer
// or any byte that differs from the first gives "mixed".
std::string Prefill(const BYTE* buffer, DWORD size) {
    if (size == 0) return "mixed";
    for (DWORD i = 1; i < size; ++i)
        if (buffer[i] != buffer[0]) return "mixed";
    return core::ToHex(buffer, 1);
}

// The three reads: the sizes checked, the reply copied within the size.
INT Read(Queue q, const char* fn, DWORD expected, const WCHAR* printer, BYTE* buffer, DWORD size, DWORD* sizeIn,
         DWORD* value) {
    // sizeIn is logged as null when the pointer is null, so the log can tell a null pointer from a
    // wrong preset size.
    nlohmann::json entry = {{"fn", fn}, {"printer", Text(printer)}, {"size", size}};
    entry["sizeIn"] = sizeIn ? nlohmann::json(*sizeIn) : nlohmann::json();
    // Every check must pass before a reply is taken, so a refused call neither advances the queue
    // nor writes to buffer or *value.
    if (buffer == nullptr || size != expected || sizeIn == nullptr || *sizeIn != expected) {
        entry["badSize"] = true;
        entry["answer"] = 0;
        Record(std::move(entry));
        return 0;
    }
    // Taken before the copy so it shows what the caller put in the buffer.
    entry["prefill"] = Prefill(buffer, size);
    Reply r = Next(q);
    // A reply longer than size is cut, and a shorter one leaves the remaining bytes as the caller
    // set them; reply "02" on a 30-byte mode buffer writes byte 0 only.
    if (!r.bytes.empty()) std::memcpy(buffer, r.bytes.data(), std::min<size_t>(r.bytes.size(), size));
    // A negative answer is stored converted to DWORD.
    if (value != nullptr) *value = static_cast<DWORD>(r.answer);
    entry["answer"] = r.answer;
    Record(std::move(entry));
    return r.answer;
}

INT GetMode(const WCHAR* printer, BYTE* reply, DWORD size, DWORD* sizeIn, DWORD* value) {
    return Read(kMode, "RtlGetModeComW", kModeBytes, printer, reply, size, sizeIn, value);
}
INT GetVersion(const WCHAR* printer, BYTE* reply, DWORD size, DWORD* sizeIn, DWORD* value) {
    return Read(kVersion, "RtlGetVersionComW", kVersionBytes, printer, reply, size, sizeIn, value);
}
INT GetOverlayInfo(const WCHAR* printer, BYTE* reply, DWORD size, DWORD* sizeIn, DWORD* value) {
    return Read(kOverlays, "RtlGetOverlayInfoComW", kOverlayBytes, printer, reply, size, sizeIn, value);
}

// Takes no buffer and checks nothing; each call takes the next clear entry, which answers 1 by
// default.
INT SetOverlayClear(const WCHAR* printer) {
    Reply r = Next(kClear);
    Record({{"fn", "RtlSetOverlayClearComW"}, {"printer", Text(printer)}, {"answer", r.answer}});
    return r.answer;
}

INT WritePrinterEx(const WCHAR* printer, const WCHAR* document, const BYTE* data, DWORD count, DWORD* written) {
    Reply r = Next(kWrite);
    // Reports all count bytes written when the answer is nonzero and none when it is 0; the data
    // is only logged, as the hex of count bytes.
    if (written != nullptr) *written = r.answer != 0 ? count : 0;
    Record({{"fn", "RtlWritePrinterExW"},
            {"printer", Text(printer)},
            {"document", Text(document)},
            {"count", count},
            {"data", data != nullptr ? core::ToHex(data, count) : std::string()},
            {"answer", r.answer}});
    return r.answer;
}

// An absent member gives empty text, which Field turns into an all-zero field.
std::string TextMember(const nlohmann::json& entry, const char* name, const std::string& where) {
    if (!entry.contains(name)) return {};
    if (!entry[name].is_string()) Bad(where + "." + name + " must be a text");
    return entry[name].get<std::string>();
}

// One answer of a queue's script, checked.
Reply ParseReply(Queue q, const nlohmann::json& entry, const std::string& where) {
    // Members are checked per queue: "reply" only for the three reads, "firmware" and "font" only
    // for version, "entries" only for overlays; clear and write accept only "answer".
    if (!entry.is_object()) Bad(where + " must be an object");
    Reply r;
    for (const auto& [key, value] : entry.items()) {
        bool known = key == "answer" || (q == kMode && key == "reply") ||
                     (q == kVersion && (key == "reply" || key == "firmware" || key == "font")) ||
                     (q == kOverlays && (key == "reply" || key == "entries"));
        if (!known) Bad(where + "." + key + " is not a member");
    }
    if (entry.contains("answer")) {
        if (!entry["answer"].is_number_integer()) Bad(where + ".answer must be an integer");
        r.answer = entry["answer"].get<INT>();
    }
    // A hex reply replaces the structured fields and is kept as given, without padding to the
    // read's size.
    if (entry.contains("reply")) {
        if (entry.contains("firmware") || entry.contains("font") || entry.contains("entries"))
            Bad(where + " takes either reply or its fields");
        if (!entry["reply"].is_string() || !core::FromHex(entry["reply"].get<std::string>(), &r.bytes))
            Bad(where + ".reply must be hex bytes");
        return r;
    }
    // A mode entry without "reply" gives a single zero byte, as the empty queue does.
    if (q == kMode) r.bytes = {0};
    // Firmware fills bytes 0 to 19 and font bytes 20 to 29, so 30 bytes in all; firmware "FW1.00"
    // gives six text bytes followed by fourteen zeros.
    if (q == kVersion) {
        r.bytes = Field(TextMember(entry, "firmware", where), kFirmwareBytes);
        std::vector<uint8_t> font = Field(TextMember(entry, "font", where), kFontBytes);
        r.bytes.insert(r.bytes.end(), font.begin(), font.end());
    }
    if (q == kOverlays && entry.contains("entries")) {
        const nlohmann::json& entries = entry["entries"];
        // Each entry takes one 18-byte slot, so 99 entries fill the 1782-byte list exactly; with
        // fewer, the later slots of the buffer stay as the caller left them.
        if (!entries.is_array() || entries.size() > kSlots) Bad(where + ".entries must be a list of at most 99");
        for (const auto& e : entries) {
            if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_string())
                Bad(where + ".entries takes [key, comment] texts");
            std::string key = e[0].get<std::string>();
            // The key is copied as raw UTF-8 bytes with no code-page conversion and is cut or
            // zero-padded to two bytes, so "1" becomes '1' followed by 0.
            key.resize(kKeyBytes, 0);
            r.bytes.insert(r.bytes.end(), key.begin(), key.end());
            std::vector<uint8_t> comment = Field(e[1].get<std::string>(), kCommentBytes);
            r.bytes.insert(r.bytes.end(), comment.begin(), comment.end());
        }
    }
    return r;
}

}  // namespace

// The script is checked and parsed into local queues and a local symbol table before any state
// changes, so a malformed script throws and the earlier installation stays in place.
void Install(const nlohmann::json& script, const std::u16string& windowsPath, const std::string& logPath) {
    if (!script.is_object()) Bad("the script must be an object");
    std::deque<Reply> queues[kQueues];
    for (const auto& [key, value] : script.items()) {
        // These two keys are read after the loop; every other key must name a queue.
        if (key == "present" || key == "missing") continue;
        int q = 0;
        while (q < kQueues && key != kQueueNames[q]) ++q;
        if (q == kQueues) Bad(key + " is not a member of the script");
        if (!value.is_array()) Bad(key + " must be a list");
        for (size_t i = 0; i < value.size(); ++i)
            queues[q].push_back(ParseReply(static_cast<Queue>(q), value[i], key + "[" + std::to_string(i) + "]"));
    }
    if (script.contains("present") && !script["present"].is_boolean()) Bad("present must be true or false");
    // "missing" defaults to an empty list, and each name in it is erased from the table before
    // registration.
    const nlohmann::json missing = script.value("missing", nlohmann::json::array());
    if (!missing.is_array()) Bad("missing must be a list of function names");
    core::SymbolTable table = {
        {"RtlGetModeComW", core::ToProc(&GetMode)},
        {"RtlGetVersionComW", core::ToProc(&GetVersion)},
        {"RtlGetOverlayInfoComW", core::ToProc(&GetOverlayInfo)},
        {"RtlSetOverlayClearComW", core::ToProc(&SetOverlayClear)},
        {"RtlWritePrinterExW", core::ToProc(&WritePrinterEx)},
    };
    for (const auto& name : missing) {
        if (!name.is_string()) Bad("missing must be a list of function names");
        table.erase(name.get<std::string>());
    }
    // Runs only after validation; it also clears the previous log and log path.
    Uninstall();
    State& s = S();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.path = windowsPath;
        s.logPath = logPath;
        for (int q = 0; q < kQueues; ++q) s.queues[q] = std::move(queues[q]);
    }
    // With "present" false the queues and log path are stored, but nothing is registered and
    // loading the path is made to fail.
    if (!script.value("present", true)) {
        core::FailModuleLoad(windowsPath, true);
        return;
    }
    core::RegisterModule(u"QX4Lib.dll", std::move(table), windowsPath);
}

void Uninstall() {
    State& s = S();
    // The path is copied out so that the module calls run after the lock is released.
    std::u16string path;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        path = s.path;
        s.path.clear();
        for (auto& q : s.queues) q.clear();
        s.log.clear();
        s.logPath.clear();
    }
    // An empty path means nothing is installed, so a second Uninstall only clears the state.
    if (path.empty()) return;
    // Called for both kinds of installation, since Install either set a load failure at this path
    // or registered the module.
    core::FailModuleLoad(path, false);
    core::UnregisterModule(u"QX4Lib.dll");
}

// Returns a copy, so the caller can read it while further calls are logged.
std::vector<nlohmann::json> Log() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.log;
}

}  // namespace qx::fakes::devlib
