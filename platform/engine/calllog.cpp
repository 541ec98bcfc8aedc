// Recording of the engine's drawing services.
#include <mutex>

#include "platform/engine/engine.h"

namespace qx::engine {
namespace {

// The one recording state shared by every CallLog method; each method holds its mutex while
// reading or changing active and records.
struct LogState {
    std::mutex mutex;
    bool active = false;
    std::vector<CallRecord> records;
};

LogState& L() {
    // Created on the first call and never deleted, so the log stays usable from any static
    // destructor that still records.
    static auto* state = new LogState;
    return *state;
}

}  // namespace

void CallLog::Start() {
    std::lock_guard<std::mutex> lock(L().mutex);
    // Start drops earlier records, so each recording begins empty; Stop keeps them for Records and
    // Count.
    L().records.clear();
    L().active = true;
}

void CallLog::Stop() {
    std::lock_guard<std::mutex> lock(L().mutex);
    L().active = false;
}

bool CallLog::Active() {
    std::lock_guard<std::mutex> lock(L().mutex);
    return L().active;
}

std::vector<CallRecord> CallLog::Records() {
    std::lock_guard<std::mutex> lock(L().mutex);
    // Returns a copy taken under the lock, so callers can read it while other threads go on
    // adding.
    return L().records;
}

size_t CallLog::Count(const std::string& name) {
    std::lock_guard<std::mutex> lock(L().mutex);
    size_t n = 0;
    for (const auto& r : L().records) n += r.name == name;
    return n;
}

void CallLog::Add(std::string name, std::string args) {
    std::lock_guard<std::mutex> lock(L().mutex);
    // A call made while recording is off is dropped.
    if (L().active) L().records.push_back(CallRecord{std::move(name), std::move(args)});
}

std::string FormatRect(const RECTL* r) {
    if (!r) return "null";
    return "(" + std::to_string(r->left) + "," + std::to_string(r->top) + "," +
           std::to_string(r->right) + "," + std::to_string(r->bottom) + ")";
}

std::string FormatPoint(const POINTL* p) {
    if (!p) return "null";
    return "(" + std::to_string(p->x) + "," + std::to_string(p->y) + ")";
}

std::string FormatClip(const CLIPOBJ* pco) {
    if (!pco) return "none";
    // A clip with complexity 1 and bounds (0,0,10,5) prints as "rect(0,0,10,5)"; any value other
    // than 0 or 1 prints as complex.
    switch (pco->iDComplexity) {
    case 0: return "trivial";
    case 1: return "rect" + FormatRect(&pco->rclBounds);
    default: return "complex" + FormatRect(&pco->rclBounds);
    }
}

}  // namespace qx::engine
