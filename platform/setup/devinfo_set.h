// A device information set behind an HDEVINFO: the devices it holds (by
// instance id) and, for a set made with DIGCF_DEVICEINTERFACE, the device
// interfaces it holds.
#pragma once

#include <string>
#include <vector>

#include "platform/core/handles.h"
#include "platform/setup/setupapi.h"

namespace qx::setup {

struct DeviceInterfaceEntry {
    GUID interfaceClass{};
    std::string devicePath;  // code page 932
    std::string instanceId;  // the device it belongs to
};

struct DeviceInfoSet : core::KernelObject {
    GUID classGuid{};  // zero for a set of all classes
    DWORD flags = 0;
    struct Member {
        std::string instanceId;
        bool hasRemoveParams = false;
        SP_REMOVEDEVICE_PARAMS removeParams{};
    };
    std::vector<Member> devices;
    std::vector<DeviceInterfaceEntry> interfaces;
};

// Fills a set made with DIGCF_DEVICEINTERFACE with the interfaces of
// `interfaceClass` (null: of every class) the machine offers, only those of
// devices whose instance id begins with `enumerator` when it is given.
void AddDeviceInterfaces(DeviceInfoSet& set, const GUID* interfaceClass, const char* enumerator, DWORD flags);

}  // namespace qx::setup
