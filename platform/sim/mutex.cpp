// Mutex objects. Ownership across processes is an exclusive lock (flock) on
// the name's lock file; inside the process all handles of one name share one
// object, so the owning thread's second take is recursive, not a deadlock.
#include "platform/sim/mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/sim/registry_text.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

namespace {

struct MutexCore {
    std::mutex lock;                 // guards the fields below
    int fd = -1;                     // the lock file of a named mutex
    std::thread::id owner;
    int count = 0;
    ~MutexCore() {
        if (fd >= 0) ::close(fd);
    }
    // One attempt to take it; true when this thread owns it afterwards.
    bool TryTake() {
        std::lock_guard<std::mutex> g(lock);
        auto self = std::this_thread::get_id();
        if (count > 0 && owner == self) {
            ++count;
            return true;
        }
        if (count > 0) return false;
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
        owner = self;
        count = 1;
        return true;
    }
    bool Release() {
        std::lock_guard<std::mutex> g(lock);
        if (count == 0 || owner != std::this_thread::get_id()) return false;
        if (--count == 0) {
            owner = {};
            if (fd >= 0) ::flock(fd, LOCK_UN);
        }
        return true;
    }
};

struct MutexObject : qx::core::Waitable {
    std::shared_ptr<MutexCore> core;
    DWORD Wait(DWORD ms) override {
        const ULONGLONG start = GetTickCount64();
        for (;;) {
            if (core->TryTake()) return WAIT_OBJECT_0;
            if (ms != INFINITE && GetTickCount64() - start >= ms) return WAIT_TIMEOUT;
            Sleep(1);
        }
    }
};

std::mutex g_namesMutex;
std::map<std::string, std::weak_ptr<MutexCore>> g_names;  // by machine root and folded name

HANDLE Create(BOOL initialOwner, const std::u16string* name) {
    auto object = std::make_shared<MutexObject>();
    bool existed = false;
    if (name && !name->empty()) {
        qx::sim::SimSystem* sys = qx::sim::SimSystem::Current();
        if (!sys) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return nullptr;
        }
        // The name may hold any character but a backslash; the lock file is
        // named by its hexadecimal UTF-16 units, so no name reaches a path.
        std::u16string folded = qx::sim::Fold(*name);
        std::string file;
        static const char* hex = "0123456789abcdef";
        for (char16_t c : folded)
            for (int shift = 12; shift >= 0; shift -= 4) file += hex[(c >> shift) & 15];
        std::string key = sys->Root().string() + "\n" + file;
        std::lock_guard<std::mutex> g(g_namesMutex);
        if (auto found = g_names[key].lock()) {
            object->core = found;
            existed = true;
        } else {
            // The lock files live in the root's "mutexes" folder, reached
            // without following a link.
            auto core = std::make_shared<MutexCore>();
            int dir = qx::sim::OpenFolderBelow(sys->Root(), "mutexes", true);
            if (dir >= 0) {
                core->fd = qx::sim::OpenRegularAt(dir, file.c_str(), O_RDWR | O_CREAT);
                ::close(dir);
            }
            if (core->fd < 0) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            g_names[key] = core;
            object->core = core;
        }
    } else {
        object->core = std::make_shared<MutexCore>();
    }
    if (initialOwner && !existed) object->core->TryTake();
    HANDLE h = qx::core::AddHandle(object);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : NO_ERROR);
    return h;
}

}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
    if (!lpName) return Create(bInitialOwner, nullptr);
    std::u16string name = qx::core::FromAnsi(lpName);
    return Create(bInitialOwner, &name);
}

BOOL ReleaseMutex(HANDLE hMutex) {
    auto object = qx::core::LookupHandleAs<MutexObject>(hMutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->core->Release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
