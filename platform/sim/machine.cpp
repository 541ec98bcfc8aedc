// The machine record in machine.json: read whole, changed and replaced
// whole under the machine's lock, so another run never sees half a file
// and two runs lose none of each other's changes.
#include "platform/sim/machine.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/core/text.h"
#include "platform/sim/files.h"
#include "platform/sim/json_file.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

namespace qx::sim {

namespace {

constexpr const char* kFileName = "machine.json";

// Orders this process's threads around the record. WriteMachineInfo and UpdateMachineInfoWith also
// take MachineLock inside it, always in that order, which keeps other runs out too.
std::mutex g_machineMutex;

// Text is stored as UTF-8. Printer names and held files come from UTF-16, and launch fields come
// from code-page text through UTF-16. Queued jobs become an object keyed by printer name.
nlohmann::json ToJson(const MachineInfo& m) {
    nlohmann::json j;
    j["os"] = {{"major", m.os.major},
               {"minor", m.os.minor},
               {"build", m.os.build},
               {"platformId", m.os.platformId},
               {"servicePackMajor", m.os.servicePackMajor},
               {"productType", m.os.productType},
               {"suiteMask", m.os.suiteMask}};
    j["architecture"] = m.architecture;
    j["uiLanguage"] = m.uiLanguage;
    j["spoolerRunning"] = m.spoolerRunning;
    nlohmann::json jobs = nlohmann::json::object();
    for (const auto& [printer, count] : m.queuedJobs) jobs[core::ToUtf8(printer)] = count;
    j["queuedJobs"] = jobs;
    nlohmann::json launches = nlohmann::json::array();
    for (const auto& l : m.launches)
        launches.push_back({{"file", core::ToUtf8(core::FromAnsi(l.file))},
                            {"resolved", core::ToUtf8(core::FromAnsi(l.resolved))},
                            {"parameters", core::ToUtf8(core::FromAnsi(l.parameters))},
                            {"exit", l.exitCode}});
    j["launches"] = launches;
    nlohmann::json held = nlohmann::json::array();
    for (const auto& f : m.heldFiles) held.push_back(core::ToUtf8(f));
    j["heldFiles"] = held;
    return j;
}

// Copies only a JSON integer; a missing key or a value of another type leaves out unchanged, so
// the member keeps its default.
template <class T>
void Take(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it != j.end() && it->is_number_integer()) out = it->get<T>();
}

// Takes each member only when it is present with the expected type, so a partial or hand-edited
// record still loads, with defaults for the rest.
MachineInfo FromJson(const nlohmann::json& j) {
    MachineInfo m;
    if (auto os = j.find("os"); os != j.end() && os->is_object()) {
        Take(*os, "major", m.os.major);
        Take(*os, "minor", m.os.minor);
        Take(*os, "build", m.os.build);
        Take(*os, "platformId", m.os.platformId);
        Take(*os, "servicePackMajor", m.os.servicePackMajor);
        Take(*os, "productType", m.os.productType);
        Take(*os, "suiteMask", m.os.suiteMask);
    }
    Take(j, "architecture", m.architecture);
    Take(j, "uiLanguage", m.uiLanguage);
    if (auto r = j.find("spoolerRunning"); r != j.end() && r->is_boolean()) m.spoolerRunning = r->get<bool>();
    if (auto jobs = j.find("queuedJobs"); jobs != j.end() && jobs->is_object())
        for (const auto& [printer, count] : jobs->items())
            if (count.is_number_unsigned()) m.queuedJobs[core::FromUtf8(printer)] = count.get<DWORD>();
    if (auto launches = j.find("launches"); launches != j.end() && launches->is_array())
        for (const auto& l : *launches) {
            // A non-object entry is skipped. A missing or non-string text becomes empty, and a
            // missing exit stays 0.
            if (!l.is_object()) continue;
            LaunchRecord r;
            auto text = [&](const char* key) {
                auto it = l.find(key);
                return it != l.end() && it->is_string() ? core::ToAnsi(core::FromUtf8(it->get<std::string>()))
                                                        : std::string();
            };
            r.file = text("file");
            r.resolved = text("resolved");
            r.parameters = text("parameters");
            Take(l, "exit", r.exitCode);
            m.launches.push_back(std::move(r));
        }
    if (auto held = j.find("heldFiles"); held != j.end() && held->is_array())
        for (const auto& f : *held)
            if (f.is_string()) m.heldFiles.push_back(core::FromUtf8(f.get<std::string>()));
    return m;
}

// The caller holds g_machineMutex. ReadJsonRecord gives an object or ends the run, so FromJson
// never sees anything else.
MachineInfo ReadLocked(const SimSystem& sys) { return FromJson(ReadJsonRecord(sys.Root() / kFileName)); }

// Durable(sys) decides whether the replacement is flushed. On failure the errno is reported and
// then mapped by ErrorFromErrno.
DWORD WriteLocked(const SimSystem& sys, const MachineInfo& info) {
    const auto file = sys.Root() / kFileName;
    int err = WriteJsonRecord(file, ToJson(info), Durable(sys));
    if (!err) return NO_ERROR;
    std::fprintf(stderr, "machine: cannot save %s: %s; the old record is kept\n", file.c_str(), std::strerror(err));
    return ErrorFromErrno(err);
}

}  // namespace

// Takes only the process mutex. Because the file is replaced whole, a read sees either the old
// record or the new one.
MachineInfo ReadMachineInfo(const SimSystem& sys) {
    std::lock_guard<std::mutex> lock(g_machineMutex);
    return ReadLocked(sys);
}

DWORD WriteMachineInfo(const SimSystem& sys, const MachineInfo& info) {
    std::lock_guard<std::mutex> lock(g_machineMutex);
    MachineLock machineLock(sys);
    return WriteLocked(sys, info);
}

MachineInfo CurrentMachineInfo() {
    SimSystem* sys = SimSystem::Current();
    return sys ? ReadMachineInfo(*sys) : MachineInfo{};
}

// Read, change and write all run under both locks, so an update from another thread or run cannot
// land between them and be lost. The change is called while g_machineMutex is held, and that mutex
// is not recursive, so the change must not call these functions. Without a current machine the
// change is never called.
DWORD UpdateMachineInfoWith(void (*change)(MachineInfo&, void*), void* context) {
    SimSystem* sys = SimSystem::Current();
    if (!sys) return ERROR_PATH_NOT_FOUND;
    std::lock_guard<std::mutex> lock(g_machineMutex);
    MachineLock machineLock(*sys);
    MachineInfo info = ReadLocked(*sys);
    change(info, context);
    return WriteLocked(*sys, info);
}

}  // namespace qx::sim

// Reads machine.json on each call; with no current machine the default LANGID, kLanguageJapanese,
// is answered.
LANGID GetUserDefaultUILanguage() { return qx::sim::CurrentMachineInfo().uiLanguage; }
