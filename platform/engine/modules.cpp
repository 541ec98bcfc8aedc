// Driver modules and their resources (EngLoadModule, EngFindResource,
// EngFreeModule). A module is opened with dlopen; its resources are the
// entries of its exported QxResourceTable (see resource.h).
#include <dlfcn.h>

#include <filesystem>

#include "platform/core/error.h"
#include "platform/engine/internal.h"
#include "platform/sim/simsystem.h"

namespace {

// The resource is not in the module's table.
constexpr DWORD kResourceNameNotFound = 1814;

struct Module {
    void* dl = nullptr;
    const QXRESOURCE* table = nullptr;
};

qx::engine::detail::LiveSet<Module>& Modules() {
    static auto* s = new qx::engine::detail::LiveSet<Module>;
    return *s;
}

// A host path names the file as it is; otherwise the path is one of the
// simulated machine and is mapped into its root.
std::filesystem::path ResolveModulePath(LPCWSTR pwsz) {
    std::filesystem::path host(qx::engine::detail::ToUtf8(pwsz));
    std::error_code ec;
    if (std::filesystem::exists(host, ec)) return host;
    if (auto* sys = qx::sim::SimSystem::Current()) {
        std::filesystem::path mapped = sys->HostPath(std::u16string_view(pwsz));
        if (std::filesystem::exists(mapped, ec)) return mapped;
    }
    return host;
}

}  // namespace

HANDLE EngLoadModule(LPWSTR pwsz) {
    if (!pwsz || !pwsz[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::filesystem::path path = ResolveModulePath(pwsz);
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto* m = new Module;
    m->dl = dl;
    m->table = static_cast<const QXRESOURCE*>(dlsym(dl, QX_RESOURCE_TABLE_SYMBOL));
    Modules().Add(m);
    return m;
}

PVOID EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
    if (pulSize) *pulSize = 0;
    if (!h || !Modules().Has(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* m = static_cast<Module*>(h);
    for (const QXRESOURCE* r = m->table; r && r->data; ++r) {
        if (r->type == ULONG(iType) && r->id == ULONG(iName)) {
            if (pulSize) *pulSize = r->size;
            return const_cast<void*>(r->data);
        }
    }
    SetLastError(kResourceNameNotFound);
    return nullptr;
}

void EngFreeModule(HANDLE h) {
    if (!h || !Modules().Has(h)) return;
    auto* m = static_cast<Module*>(h);
    Modules().Remove(m);
    dlclose(m->dl);
    delete m;
}
