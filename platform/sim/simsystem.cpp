#include "platform/sim/simsystem.h"

#include <atomic>
#include <random>

namespace qx::sim {

namespace {
std::atomic<SimSystem*> g_current{nullptr};
}

SimSystem::SimSystem(std::filesystem::path root) : root_(std::move(root)) {
    std::filesystem::create_directories(root_);
}

SimSystem::~SimSystem() {
    SimSystem* self = this;
    g_current.compare_exchange_strong(self, nullptr);
    // Areas may refer to the system while they go; drop them in a defined order.
    std::lock_guard<std::mutex> lock(stateMutex_);
    states_.clear();
}

SimSystem* SimSystem::Current() { return g_current.load(); }

void SimSystem::MakeCurrent() { g_current.store(this); }

TempSimSystem::TempSimSystem() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        root_ = base / ("qxsim-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(root_, ec)) break;
    }
    system_ = std::make_unique<SimSystem>(root_);
    system_->MakeCurrent();
}

TempSimSystem::~TempSimSystem() {
    system_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

}  // namespace qx::sim
