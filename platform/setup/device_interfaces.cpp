// Device interfaces of the simulated machine: the USB printer interfaces of
// the device table, in sets made with DIGCF_DEVICEINTERFACE, enumerated and
// described with their paths.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/core/error.h"
#include "platform/setup/devinfo_set.h"
#include "platform/sim/usbpipe.h"

namespace {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (any case) as a GUID.
bool GuidOf(const std::string& text, GUID& g) {
    unsigned d1 = 0, d2 = 0, d3 = 0, b[8] = {};
    char end = 0;
    // The trailing %c converts only when text follows the closing brace, which raises the count to
    // 12. A result of exactly 11 therefore means the GUID text ends at the brace. The field widths
    // are upper limits, not exact lengths.
    if (std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%c", &d1, &d2, &d3, &b[0], &b[1], &b[2],
                    &b[3], &b[4], &b[5], &b[6], &b[7], &end) != 11)
        return false;
    g.Data1 = d1;
    g.Data2 = static_cast<WORD>(d2);
    g.Data3 = static_cast<WORD>(d3);
    for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<BYTE>(b[i]);
    return true;
}

// The instance id of an interface path "\\?\usb#vid_1234&pid_5678#ABC123#{...}":
// "USB\VID_1234&PID_5678\ABC123".
std::string InstanceIdOf(const std::string& path) {
    // The "\\?\" prefix is four characters. The text from the last '#' on is the interface class
    // and is dropped; a path with no '#' is kept whole because rfind gives npos.
    std::string id = path.rfind("\\\\?\\", 0) == 0 ? path.substr(4) : path;
    id = id.substr(0, id.rfind('#'));
    for (char& c : id) c = c == '#' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

std::shared_ptr<qx::setup::DeviceInfoSet> InterfaceSetOf(HDEVINFO handle) {
    // When the lookup yields no set, ERROR_INVALID_HANDLE is set and null is returned, so the
    // caller answers FALSE.
    auto set = qx::core::LookupHandleAs<qx::setup::DeviceInfoSet>(handle);
    if (!set) SetLastError(ERROR_INVALID_HANDLE);
    return set;
}

}  // namespace

void qx::setup::AddDeviceInterfaces(DeviceInfoSet& set, const GUID* interfaceClass, const char* enumerator, DWORD) {
    // A table row yields an entry only when its class text parses. When interfaceClass is given,
    // the class must also equal it; a null interfaceClass keeps every class.
    for (const qx::sim::UsbInterfaceRow& row : qx::sim::UsbInterfaceRows()) {
        GUID g{};
        if (!GuidOf(row.interfaceClass, g) || (interfaceClass && !(g == *interfaceClass))) continue;
        std::string id = InstanceIdOf(row.path);
        // The enumerator must match the start of the instance id in any case and be followed by a
        // backslash. "usb" takes "USB\VID_1234&..." but "US" does not. The flags argument is not
        // used.
        if (enumerator && (strncasecmp(id.c_str(), enumerator, std::strlen(enumerator)) != 0 ||
                           id[std::strlen(enumerator)] != '\\'))
            continue;
        set.interfaces.push_back({g, row.path, id});
    }
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA, const GUID* InterfaceClassGuid,
                                 DWORD MemberIndex, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
    auto set = InterfaceSetOf(DeviceInfoSet);
    if (!set) return FALSE;
    if (!InterfaceClassGuid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!DeviceInterfaceData || DeviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    DWORD seen = 0;
    for (size_t i = 0; i < set->interfaces.size(); ++i) {
        // seen counts only entries of the requested class, because the short-circuit skips seen++
        // for the others. With classes A, B, A and MemberIndex 1 for A, the match is index 2.
        if (!(set->interfaces[i].interfaceClass == *InterfaceClassGuid) || seen++ != MemberIndex) continue;
        DeviceInterfaceData->InterfaceClassGuid = set->interfaces[i].interfaceClass;
        DeviceInterfaceData->Flags = SPINT_ACTIVE;
        // Reserved holds the index plus one, so zero marks data this function never filled;
        // SetupDiGetDeviceInterfaceDetailA reads it back.
        DeviceInterfaceData->Reserved = i + 1;
        SetLastError(NO_ERROR);
        return TRUE;
    }
    // Callers raise MemberIndex from zero until they get this error.
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A DeviceInterfaceDetailData,
                                      DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                      PSP_DEVINFO_DATA DeviceInfoData) {
    auto set = InterfaceSetOf(DeviceInfoSet);
    if (!set) return FALSE;
    if (!DeviceInterfaceData || DeviceInterfaceData->Reserved == 0 ||
        DeviceInterfaceData->Reserved > set->interfaces.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string& path = set->interfaces[DeviceInterfaceData->Reserved - 1].devicePath;
    // The size is the fixed part up to DevicePath, plus the path and its terminator.
    const DWORD need = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
    if (RequiredSize) *RequiredSize = need;
    // The usual first call passes no buffer and a size of zero to learn RequiredSize, and it gets
    // ERROR_INSUFFICIENT_BUFFER. No buffer with a nonzero size is treated as a caller error.
    if (!DeviceInterfaceDetailData) {
        SetLastError(DeviceInterfaceDetailDataSize ? ERROR_INVALID_USER_BUFFER : ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // cbSize must be the structure's own size, not the buffer's; the buffer's length comes from
    // DeviceInterfaceDetailDataSize.
    if (DeviceInterfaceDetailData->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    if (DeviceInterfaceDetailDataSize < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(DeviceInterfaceDetailData->DevicePath, path.c_str(), path.size() + 1);
    // The device is reported only as DevInst 0, and only when its cbSize is right.
    if (DeviceInfoData && DeviceInfoData->cbSize == sizeof(SP_DEVINFO_DATA)) DeviceInfoData->DevInst = 0;
    SetLastError(NO_ERROR);
    return TRUE;
}
