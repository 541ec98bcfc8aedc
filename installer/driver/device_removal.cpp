// SystemUtility's removal of Plug-and-Play devices and services through the
// setup functions and the service manager.
#include "installer/driver/system_utility.h"

#include "platform/setup/services.h"
#include "platform/setup/setupapi.h"

namespace {

// Opens the device with the instance id in a fresh set of the class's
// present devices and hands it to `remove`; the set is destroyed on every
// path. 0 when the set cannot be made, the device cannot be opened or the
// removal fails.
template <class Remove>
int RemoveDeviceOfClass(const GUID& setupClass, LPCSTR instanceId, Remove remove) {
    HDEVINFO set = SetupDiGetClassDevsA(&setupClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return 0;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    int removed = SetupDiOpenDeviceInfoA(set, instanceId, nullptr, DIOD_INHERIT_CLASSDRVS, &device) &&
                  remove(set, device);
    SetupDiDestroyDeviceInfoList(set);
    return removed;
}

// The class installer's removal: list details, removal parameters
// (global scope), then DIF_REMOVE.
int RemoveThroughClassInstaller(const GUID& setupClass, LPCSTR instanceId) {
    return RemoveDeviceOfClass(setupClass, instanceId, [](HDEVINFO set, SP_DEVINFO_DATA& device) {
        SP_DEVINFO_LIST_DETAIL_DATA_A detail{};
        detail.cbSize = sizeof detail;
        if (!SetupDiGetDeviceInfoListDetailA(set, &detail)) return false;
        SP_REMOVEDEVICE_PARAMS params{};
        params.ClassInstallHeader.cbSize = sizeof params.ClassInstallHeader;
        params.ClassInstallHeader.InstallFunction = DIF_REMOVE;
        params.Scope = DI_REMOVEDEVICE_GLOBAL;
        params.HwProfile = 0;
        if (!SetupDiSetClassInstallParamsA(set, &device, &params.ClassInstallHeader, sizeof params)) return false;
        return SetupDiCallClassInstaller(DIF_REMOVE, set, &device) != FALSE;
    });
}

}  // namespace

int SystemUtility::RemoveUsbDevice(LPCSTR instanceId) {
    return RemoveDeviceOfClass(GUID_DEVCLASS_USB, instanceId, [](HDEVINFO set, SP_DEVINFO_DATA& device) {
        return SetupDiRemoveDevice(set, &device) != FALSE;
    });
}

int SystemUtility::RemovePrinterDevice(LPCSTR instanceId) {
    return RemoveThroughClassInstaller(GUID_DEVCLASS_PRINTER, instanceId);
}

int SystemUtility::RemovePrintQueueDevice(LPCSTR instanceId) {
    return RemoveThroughClassInstaller(GUID_DEVCLASS_PRINTQUEUE, instanceId);
}

int SystemUtility::RemoveService(LPCSTR serviceName) {
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return 0;
    SC_HANDLE service = OpenServiceA(manager, serviceName, SERVICE_ALL_ACCESS);
    if (!service) {
        CloseServiceHandle(manager);
        return 0;
    }
    int deleted = DeleteService(service) ? 1 : 0;
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return deleted;
}
