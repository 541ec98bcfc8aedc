// The simulated machine: one directory on the host holds a Windows machine's
// files, registry, spooler state, devices and settable OS version. Programs and
// tests choose the root; the platform functions act on the current system.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/wintypes.h"
#include "platform/sim/ending_cleanup.h"

namespace qx::sim {

// A machine that cannot be set up (its folder cannot be made or written);
// the message names the path.
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SimSystem {
public:
    // Opens (creating when needed) the machine rooted at `root`; SetupError
    // when it is not a folder this process can write or its lock cannot be
    // taken (MachineLock, rootfiles.h). The folder stays locked shared
    // (flock on the folder) while the system lives, so no sweep of abandoned
    // temporary machines takes a machine in use. The machine's own temporary
    // files that killed runs left in the root are removed. A `temporary` machine is
    // removed when the program ends, so its writes are not flushed to the
    // disk. A machine kept at `root` whose folder holds a temporary
    // machine's mark naming it (one a killed run left, made a kept one) is
    // refused while another run holds the folder (a run's temporary machine
    // still in use); otherwise the mark is removed before anything is
    // written there, so no sweep takes the machine. A temporary machine of
    // this process opened again keeps its mark. A machine opened `lookOnly`
    // (to be dumped or listed) needs only read and search access to its
    // folder and changes nothing there: it takes no
    // claim (a temporary machine's mark stays as it was, live or killed),
    // sweeps no copies, makes no folder, and makes no lock file where none
    // stands (MachineLock). A kept machine inside
    // another run's temporary machine's folder is refused (SetupError): it
    // would go with that folder.
    explicit SimSystem(std::filesystem::path root, bool temporary = false, bool lookOnly = false);
    ~SimSystem();
    SimSystem(const SimSystem&) = delete;
    SimSystem& operator=(const SimSystem&) = delete;

    // The system the platform functions act on; null when none is installed.
    static SimSystem* Current();
    // Makes this the current system (and stops being current on destruction).
    void MakeCurrent();

    const std::filesystem::path& Root() const { return root_; }
    bool Temporary() const { return temporary_; }
    bool LookOnly() const { return lookOnly_; }

    // Every store that changes the machine counts itself here: a file of
    // the machine replaced (the registry, profile files, records, copies),
    // a file call that makes, writes, moves or removes a file or folder, a
    // change of a registry kept in memory. The program host says from it
    // whether a run left anything on a temporary machine.
    void NoteStored() const { stores_.fetch_add(1, std::memory_order_relaxed); }
    // From now on StoredSinceMark answers whether a store changed the
    // machine (false until a mark is made): the program host marks the
    // start of a program without a UI script, the UI script its first
    // answer.
    void MarkStores() { mark_ = stores_.load(std::memory_order_relaxed); }
    bool StoredSinceMark() const { return mark_ != kUnmarked && stores_.load(std::memory_order_relaxed) != mark_; }

    // Maps a Windows path ("C:\Windows\System32\x.dll", "c:/x", a relative
    // path against the current directory) to the host path inside the root.
    // Existing components are matched without regard to case, keeping their
    // stored case; missing components keep the case given. A host link in
    // the root is followed only where it stays inside the root; a path that
    // would leave it maps to the empty path, which names no file.
    std::filesystem::path HostPath(std::u16string_view winPath) const;
    std::filesystem::path HostPath(std::string_view winPathAnsi) const;  // code page 932

    // Per-area state attached to this system (registry, spooler, ...), made
    // on first use and destroyed with the system.
    template <class T>
    T& State() const {
        std::lock_guard<std::mutex> lock(stateMutex_);
        auto& slot = states_[std::type_index(typeid(T))];
        if (!slot) {
            slot = std::shared_ptr<void>(std::make_shared<T>(const_cast<SimSystem&>(*this)));
            made_.push_back(slot);
        }
        return *static_cast<T*>(slot.get());
    }

    // Current directory of the simulated process (a Windows path).
    std::u16string currentDirectory = u"C:\\";

private:
    std::filesystem::path root_;
    bool temporary_ = false;
    bool lookOnly_ = false;
    int held_ = -1;  // the folder, locked shared while the system lives
    static constexpr uint64_t kUnmarked = UINT64_MAX;
    mutable std::atomic<uint64_t> stores_{0};
    uint64_t mark_ = kUnmarked;
    mutable std::mutex stateMutex_;
    mutable std::map<std::type_index, std::shared_ptr<void>> states_;
    mutable std::vector<std::shared_ptr<void>> made_;  // the states in the order they were made
};

// Whether the folder `root` holds a machine: its machine record
// (machine.json) or its registry (registry.json).
bool HoldsMachine(const std::filesystem::path& root);

// Whether a file of the name `name` in a machine's folder is the machine's
// own keeping (its lock, a temporary machine's mark), no file of anyone's.
bool MachineKeepingFile(const std::filesystem::path& name);

// A fresh machine in a new temporary folder (in TMPDIR, "qxsim-" and
// digits), current while it lives, removed with everything in it afterwards,
// and also when the process is ended by SIGINT, SIGTERM or SIGHUP. The folder stays
// locked (flock) for the machine's whole life and, once locked, gets a mark
// naming it (its device and inode). Making one first removes the temporary
// machines there that killed runs left: folders of this user that no run
// holds and whose mark names them; a folder only named like one (a kept
// machine, one of an earlier version, a copy) stays. SetupError when no
// folder can be made there. Tests use one each.
class TempSimSystem {
public:
    TempSimSystem();
    ~TempSimSystem();
    SimSystem& operator*() { return *system_; }
    SimSystem* operator->() { return system_.get(); }

private:
    std::unique_ptr<SimSystem> system_;
    std::filesystem::path root_;
    int slot_ = -1;  // its hold (HoldTree), removed on an ending signal
    int life_ = -1;  // the folder, locked while the machine lives
};

}  // namespace qx::sim
