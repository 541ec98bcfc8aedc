// Device information sets and the removal of devices.
#include <cstring>
#include <strings.h>

#include "platform/core/error.h"
#include "platform/setup/device_store.h"
#include "platform/setup/devinfo_set.h"

namespace {

using qx::setup::DeviceInfoSet;
using qx::setup::DeviceRecord;

// Finds the set behind the handle only when it really is a DeviceInfoSet; a handle of any other
// kind, or a closed one, answers null and sets ERROR_INVALID_HANDLE for every caller.
std::shared_ptr<DeviceInfoSet> SetOf(HDEVINFO handle) {
    auto set = qx::core::LookupHandleAs<DeviceInfoSet>(handle);
    if (!set) SetLastError(ERROR_INVALID_HANDLE);
    return set;
}

// Matches a whole first segment, case-insensitively: for "USB\ROOT" and "usb", n is 3, the size 8
// is greater than 3, the prefix matches and [3] is '\\', so true; "USBSTOR\X" fails because [3] is
// 'S'.
bool StartsWithEnumerator(const std::string& instanceId, const char* enumerator) {
    size_t n = std::strlen(enumerator);
    return instanceId.size() > n && strncasecmp(instanceId.c_str(), enumerator, n) == 0 && instanceId[n] == '\\';
}

// The member a device-data record names; null (with the error set) for a
// record of the wrong size or one that names no member of the set.
DeviceInfoSet::Member* MemberOf(DeviceInfoSet& set, const SP_DEVINFO_DATA* data) {
    if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(data ? ERROR_INVALID_USER_BUFFER : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Reserved holds the member's index plus one, as SetupDiOpenDeviceInfoA writes it, so 0 marks
    // a record that was never filled.
    if (data->Reserved == 0 || data->Reserved > set.devices.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The pointer stays valid only until devices grows, so callers use it at once.
    return &set.devices[data->Reserved - 1];
}

// Removes the member's device from the machine.
BOOL RemoveMember(DeviceInfoSet::Member& member) {
    // The member stays in the set after removal, so Reserved indices of other records keep
    // pointing at the same devices.
    if (!qx::setup::RemoveDeviceRecord(member.instanceId)) {
        SetLastError(ERROR_NO_SUCH_DEVINST);
        return FALSE;
    }
    SetLastError(NO_ERROR);
    return TRUE;
}

}  // namespace

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, PCSTR enumerator, HWND, DWORD flags) {
    bool allClasses = (flags & DIGCF_ALLCLASSES) != 0;
    // A class GUID is required unless DIGCF_ALLCLASSES is given; with it the GUID is ignored and
    // classGuid stays zero.
    if (!classGuid && !allClasses) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto set = std::make_shared<DeviceInfoSet>();
    set->flags = flags;
    if (classGuid && !allClasses) set->classGuid = *classGuid;
    // An empty enumerator string counts as none.
    const char* only = enumerator && *enumerator ? enumerator : nullptr;
    // An interface set fills only interfaces and leaves devices empty.
    if (flags & DIGCF_DEVICEINTERFACE) {
        qx::setup::AddDeviceInterfaces(*set, allClasses ? nullptr : classGuid, only, flags);
    } else {
        for (const DeviceRecord& d : qx::setup::ListDevices()) {
            GUID guid{};
            // A device whose setup class maps to no GUID is left out, even from an all-classes
            // set.
            if (!qx::setup::SetupClassGuid(d.setupClass, &guid)) continue;
            if (!allClasses && !(guid == *classGuid)) continue;
            if ((flags & DIGCF_PRESENT) && !d.present) continue;
            if (only && !StartsWithEnumerator(d.instanceId, only)) continue;
            set->devices.push_back({d.instanceId});
        }
    }
    SetLastError(NO_ERROR);
    return qx::core::AddHandle(set);
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO handle) {
    if (!SetOf(handle)) return FALSE;
    qx::core::RemoveHandle(handle);
    SetLastError(NO_ERROR);
    return TRUE;
}

BOOL SetupDiOpenDeviceInfoA(HDEVINFO handle, PCSTR instanceId, HWND, DWORD, PSP_DEVINFO_DATA data) {
    auto set = SetOf(handle);
    if (!set) return FALSE;
    if (data && data->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    DeviceRecord device;
    if (!instanceId || !qx::setup::FindDevice(instanceId, &device)) {
        SetLastError(ERROR_NO_SUCH_DEVINST);
        return FALSE;
    }
    // Case-insensitive search, so opening the same device twice reuses its member; a new one is
    // appended, e.g. with two members the index becomes 2 and Reserved 3.
    size_t index = 0;
    while (index < set->devices.size() && strcasecmp(set->devices[index].instanceId.c_str(), device.instanceId.c_str()))
        ++index;
    if (index == set->devices.size()) set->devices.push_back({device.instanceId});
    if (data) {
        qx::setup::SetupClassGuid(device.setupClass, &data->ClassGuid);
        data->DevInst = static_cast<DWORD>(index + 1);
        data->Reserved = index + 1;
    }
    SetLastError(NO_ERROR);
    return TRUE;
}

BOOL SetupDiGetDeviceInfoListDetailA(HDEVINFO handle, PSP_DEVINFO_LIST_DETAIL_DATA_A detail) {
    auto set = SetOf(handle);
    if (!set) return FALSE;
    if (!detail || detail->cbSize != sizeof(SP_DEVINFO_LIST_DETAIL_DATA_A)) {
        SetLastError(detail ? ERROR_INVALID_USER_BUFFER : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    detail->ClassGuid = set->classGuid;
    detail->RemoteMachineHandle = nullptr;
    detail->RemoteMachineName[0] = '\0';
    SetLastError(NO_ERROR);
    return TRUE;
}

BOOL SetupDiRemoveDevice(HDEVINFO handle, PSP_DEVINFO_DATA data) {
    auto set = SetOf(handle);
    if (!set) return FALSE;
    DeviceInfoSet::Member* member = MemberOf(*set, data);
    return member ? RemoveMember(*member) : FALSE;
}

// Parameters are kept on the member only for DIF_REMOVE with exactly the SP_REMOVEDEVICE_PARAMS
// size, whose whole struct is copied from the header on; SetupDiCallClassInstaller reads them
// later.
BOOL SetupDiSetClassInstallParamsA(HDEVINFO handle, PSP_DEVINFO_DATA data, PSP_CLASSINSTALL_HEADER params,
                                   DWORD size) {
    auto set = SetOf(handle);
    if (!set) return FALSE;
    DeviceInfoSet::Member* member = MemberOf(*set, data);
    if (!member) return FALSE;
    if (!params || params->cbSize != sizeof(SP_CLASSINSTALL_HEADER)) {
        SetLastError(params ? ERROR_INVALID_USER_BUFFER : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (params->InstallFunction != DIF_REMOVE || size != sizeof(SP_REMOVEDEVICE_PARAMS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memcpy(&member->removeParams, params, sizeof(SP_REMOVEDEVICE_PARAMS));
    member->hasRemoveParams = true;
    SetLastError(NO_ERROR);
    return TRUE;
}

BOOL SetupDiCallClassInstaller(DI_FUNCTION function, HDEVINFO handle, PSP_DEVINFO_DATA data) {
    auto set = SetOf(handle);
    if (!set) return FALSE;
    DeviceInfoSet::Member* member = MemberOf(*set, data);
    if (!member) return FALSE;
    // Any function other than DIF_REMOVE answers ERROR_DI_DO_DEFAULT.
    if (function != DIF_REMOVE) {
        SetLastError(ERROR_DI_DO_DEFAULT);
        return FALSE;
    }
    // Without stored parameters the scope is global; config-specific scope removes the device the
    // same way as global.
    DWORD scope = member->hasRemoveParams ? member->removeParams.Scope : DI_REMOVEDEVICE_GLOBAL;
    if (scope != DI_REMOVEDEVICE_GLOBAL && scope != DI_REMOVEDEVICE_CONFIGSPECIFIC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return RemoveMember(*member);
}
