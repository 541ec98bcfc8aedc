/*
 * Models the service control manager over the registry: a service exists exactly when its key
 * under kServicesKey opens. OpenSCManagerA hands out a manager handle, OpenServiceA checks the
 * name against the registry and wraps it in a Service handle, and DeleteService removes the key
 * tree, after which every other handle to that service sees it as gone. AddService and
 * ListServices write and read the same keys for machine set-up, with ImagePath as the only value
 * used.
 */
#include "platform/setup/services.h"

#include <string>

#include "platform/core/error.h"
#include "platform/core/handles.h"
#include "platform/core/text.h"
#include "platform/setup/device_store.h"
#include "platform/sim/registry.h"

namespace {

// The trailing backslash lets KeyOf just append the name.
constexpr const char16_t* kServicesKey = u"SYSTEM\\CurrentControlSet\\Services\\";

struct ServiceManager : qx::core::KernelObject {};
struct Service : qx::core::KernelObject {
    std::u16string name;
};

std::u16string KeyOf(const std::u16string& name) { return kServicesKey + name; }

bool ServiceExists(const std::u16string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

}  // namespace

SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR, DWORD) {
    // Any non-empty machine name counts as remote.
    if (machine && *machine) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return nullptr;
    }
    SetLastError(NO_ERROR);
    return qx::core::AddHandle(std::make_shared<ServiceManager>());
}

SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD) {
    if (!qx::core::LookupHandleAs<ServiceManager>(manager)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::u16string wname = name ? qx::core::FromAnsi(name) : std::u16string();
    // A backslash would name a nested key path, so such names are refused.
    if (wname.empty() || wname.find(u'\\') != std::u16string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    if (!ServiceExists(wname)) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    auto service = std::make_shared<Service>();
    service->name = wname;
    SetLastError(NO_ERROR);
    return qx::core::AddHandle(service);
}

BOOL DeleteService(SC_HANDLE handle) {
    auto service = qx::core::LookupHandleAs<Service>(handle);
    if (!service) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A key already gone, deleted through this or any other handle, answers
    // ERROR_SERVICE_MARKED_FOR_DELETE.
    if (!ServiceExists(service->name)) {
        SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
        return FALSE;
    }
    // A failure of the tree deletion is passed through as the last error.
    if (LSTATUS e = qx::setup::DeleteKeyTree(HKEY_LOCAL_MACHINE, KeyOf(service->name)); e != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(e));
        return FALSE;
    }
    SetLastError(NO_ERROR);
    return TRUE;
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
    // Either kind of handle is accepted.
    if (!qx::core::LookupHandleAs<ServiceManager>(handle) && !qx::core::LookupHandleAs<Service>(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    qx::core::RemoveHandle(handle);
    SetLastError(NO_ERROR);
    return TRUE;
}

bool qx::setup::AddService(const char* name, const char* imagePath) {
    std::u16string wname = qx::core::FromAnsi(name);
    if (wname.empty() || wname.find(u'\\') != std::u16string::npos) return false;
    // The service's key and its image path are one save.
    qx::sim::RegistryBatch batch;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, KeyOf(wname).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    std::u16string path = qx::core::FromAnsi(imagePath);
    LSTATUS set = RegSetValueExW(key, u"ImagePath", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                 static_cast<DWORD>((path.size() + 1) * 2));
    RegCloseKey(key);
    return batch.Finish(set) == ERROR_SUCCESS;
}

std::vector<std::pair<std::string, std::string>> qx::setup::ListServices() {
    std::vector<std::pair<std::string, std::string>> services;
    std::u16string root(kServicesKey);
    // Drops the trailing backslash so the root names the Services key itself.
    root.pop_back();
    for (const auto& name : SubkeyNames(HKEY_LOCAL_MACHINE, root)) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        WCHAR image[1024] = {};
        // One WCHAR is held back so the zeroed buffer stays NUL-terminated.
        DWORD size = sizeof image - sizeof(WCHAR);
        LSTATUS read = RegQueryValueExW(key, u"ImagePath", nullptr, nullptr, reinterpret_cast<LPBYTE>(image), &size);
        RegCloseKey(key);
        // A service whose ImagePath cannot be read is listed with an empty path.
        services.emplace_back(qx::core::ToAnsi(name), read == ERROR_SUCCESS ? qx::core::ToAnsi(image) : std::string());
    }
    return services;
}
