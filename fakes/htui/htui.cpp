/*
 * Fakes htui.dll's two dialogs for tests. Install checks a JSON script, turns it into two queues
 * of Answer, one per dialog, and registers both exported functions by module name. Each call takes
 * the next Answer from its queue, logs its arguments through Record, with records expanded field
 * by field by Fields, and then writes the answer's "set" values into the caller's adjustable
 * record through Apply. The field tables map JSON names to struct members, so Fields and Apply
 * share one list. State is a process-wide singleton guarded by its mutex.
 */
#include "fakes/htui/htui.h"

#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "driver/ui/device/htui.h"
#include "platform/core/module.h"
#include "platform/core/text.h"

namespace qx::fakes::htui {
namespace {

struct Answer {
    // The default gives answer 0 and an empty set, which Apply leaves without effect; Next returns
    // it once a queue runs out.
    LONG answer = 0;
    nlohmann::json set = nlohmann::json::object();
};

struct State {
    std::mutex lock;
    std::string logPath;
    std::deque<Answer> device;
    std::deque<Answer> color;
    std::vector<nlohmann::json> log;
};

State& S() {
    static State state;
    return state;
}

void Record(nlohmann::json entry) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.logPath.empty()) std::ofstream(s.logPath, std::ios::app) << entry.dump() << '\n';
    s.log.push_back(std::move(entry));
}

Answer Next(std::deque<Answer> State::*queue) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    auto& q = s.*queue;
    // Each entry is used once; after the last one, calls get the default Answer.
    if (q.empty()) return {};
    Answer a = std::move(q.front());
    q.pop_front();
    return a;
}

std::string Text(LPCWSTR s) { return s ? qx::core::ToUtf8(s) : std::string(); }

// The fields of the records, by name.
struct DwordField {
    const char* name;
    DWORD DEVHTINFO::*member;
};
// These names serve as JSON keys both in the log and in a script's "set", so Fields and Apply stay
// in step.
constexpr DwordField kHtFields[] = {
    {"HTFlags", &DEVHTINFO::HTFlags}, {"HTPatternSize", &DEVHTINFO::HTPatternSize},
    {"DevPelsDPI", &DEVHTINFO::DevPelsDPI}};

struct WordField {
    const char* name;
    WORD COLORADJUSTMENT::*member;
};
constexpr WordField kCaWords[] = {
    {"caSize", &COLORADJUSTMENT::caSize},           {"caFlags", &COLORADJUSTMENT::caFlags},
    {"caIlluminantIndex", &COLORADJUSTMENT::caIlluminantIndex}, {"caRedGamma", &COLORADJUSTMENT::caRedGamma},
    {"caGreenGamma", &COLORADJUSTMENT::caGreenGamma}, {"caBlueGamma", &COLORADJUSTMENT::caBlueGamma},
    {"caReferenceBlack", &COLORADJUSTMENT::caReferenceBlack},
    {"caReferenceWhite", &COLORADJUSTMENT::caReferenceWhite}};
struct ShortField {
    const char* name;
    SHORT COLORADJUSTMENT::*member;
};
constexpr ShortField kCaShorts[] = {
    {"caContrast", &COLORADJUSTMENT::caContrast},         {"caBrightness", &COLORADJUSTMENT::caBrightness},
    {"caColorfulness", &COLORADJUSTMENT::caColorfulness}, {"caRedGreenTint", &COLORADJUSTMENT::caRedGreenTint}};

nlohmann::json Fields(const DEVHTINFO* info) {
    if (info == nullptr) return nullptr;
    nlohmann::json j;
    for (const auto& f : kHtFields) j[f.name] = info->*(f.member);
    // ColorInfo is logged as the hex of its raw bytes; no script field can set it.
    j["ColorInfo"] = qx::core::ToHex(&info->ColorInfo, sizeof info->ColorInfo);
    return j;
}

nlohmann::json Fields(const COLORADJUSTMENT* ca) {
    // A null record is logged as JSON null.
    if (ca == nullptr) return nullptr;
    nlohmann::json j;
    for (const auto& f : kCaWords) j[f.name] = ca->*(f.member);
    for (const auto& f : kCaShorts) j[f.name] = ca->*(f.member);
    return j;
}

void Apply(const nlohmann::json& set, DEVHTINFO* info) {
    if (info == nullptr) return;
    for (const auto& f : kHtFields)
        if (set.contains(f.name)) info->*(f.member) = set[f.name].get<DWORD>();
}

void Apply(const nlohmann::json& set, COLORADJUSTMENT* ca) {
    if (ca == nullptr) return;
    for (const auto& f : kCaWords)
        if (set.contains(f.name)) ca->*(f.member) = set[f.name].get<WORD>();
    for (const auto& f : kCaShorts)
        if (set.contains(f.name)) ca->*(f.member) = set[f.name].get<SHORT>();
}

LONG DeviceColorAdjustment(LPWSTR deviceName, PDEVHTADJDATA data) {
    Answer a = Next(&State::device);
    // Null data is logged as "data": null, and Apply is then skipped.
    nlohmann::json args = nullptr;
    if (data != nullptr)
        args = {{"DeviceFlags", data->DeviceFlags}, {"DeviceXDPI", data->DeviceXDPI}, {"DeviceYDPI", data->DeviceYDPI},
                {"pDefHTInfo", Fields(data->pDefHTInfo)}, {"pAdjHTInfo", Fields(data->pAdjHTInfo)}};
    Record({{"function", "HTUI_DeviceColorAdjustmentW"}, {"device", Text(deviceName)}, {"data", args},
            {"answer", a.answer}});
    // Applied after logging, so the log shows the record as the caller passed it.
    if (data != nullptr) Apply(a.set, data->pAdjHTInfo);
    return a.answer;
}

LONG ColorAdjustment(LPWSTR callerTitle, HANDLE defDib, LPWSTR defDibTitle, COLORADJUSTMENT* adjustment,
                     BOOL monochromeOnly, BOOL permission) {
    Answer a = Next(&State::color);
    Record({{"function", "HTUI_ColorAdjustmentW"},
            {"title", Text(callerTitle)},
            {"picture", defDib ? nlohmann::json("set") : nlohmann::json()},
            {"pictureTitle", defDibTitle ? nlohmann::json(Text(defDibTitle)) : nlohmann::json()},
            {"adjustment", Fields(adjustment)},
            {"monochromeOnly", monochromeOnly != FALSE},
            {"permission", permission != FALSE},
            {"answer", a.answer}});
    // Apply does nothing when adjustment is null.
    Apply(a.set, adjustment);
    return a.answer;
}

std::deque<Answer> Queue(const nlohmann::json& script, const char* key) {
    std::deque<Answer> q;
    if (!script.contains(key)) return q;
    const nlohmann::json& list = script[key];
    // A missing key gives an empty queue, so every call answers 0.
    if (!list.is_array()) throw std::invalid_argument(std::string("htui: \"") + key + "\" must be a list");
    for (const nlohmann::json& e : list) {
        if (!e.is_object() || !e.contains("answer") || !e["answer"].is_number_integer())
            throw std::invalid_argument("htui: each answer needs an integer \"answer\"");
        Answer a;
        a.answer = e["answer"].get<LONG>();
        if (e.contains("set")) {
            if (!e["set"].is_object()) throw std::invalid_argument("htui: \"set\" must be an object");
            // Every set value must be an integer; names are not checked against the field tables,
            // so an unknown name passes here and Apply ignores it.
            for (const auto& [name, value] : e["set"].items())
                if (!value.is_number_integer()) throw std::invalid_argument("htui: \"" + name + "\" needs an integer");
            a.set = e["set"];
        }
        q.push_back(std::move(a));
    }
    return q;
}

}  // namespace

// Both queues are parsed before the state changes, so a malformed script throws and leaves the old
// state; a successful Install also clears the log.
void Install(const nlohmann::json& script, const std::string& logPath) {
    if (!script.is_object()) throw std::invalid_argument("htui: the script must be an object");
    auto device = Queue(script, "device");
    auto color = Queue(script, "color");
    {
        State& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        s.device = std::move(device);
        s.color = std::move(color);
        s.logPath = logPath;
        s.log.clear();
    }
    // Registered by name alone, with no Windows path.
    qx::core::RegisterModule(u"htui.dll", {{"HTUI_DeviceColorAdjustmentW", qx::core::ToProc(&DeviceColorAdjustment)},
                                           {"HTUI_ColorAdjustmentW", qx::core::ToProc(&ColorAdjustment)}});
}

// Only unregisters; the queues, log path and log stay until the next Install.
void Uninstall() { qx::core::UnregisterModule(u"htui.dll"); }

std::vector<nlohmann::json> Log() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.log;
}

}  // namespace qx::fakes::htui
