// Device installation: the machine's Plug-and-Play devices and device
// information sets, OEM INF copies of the INF folder, driver files and
// driver updates for devices.
//
// Every device of the machine, present or only recorded, has its key
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\<instance id>; removing
// the device removes the key. A set made with DIGCF_PRESENT holds the
// present devices only; SetupDiOpenDeviceInfoA opens any device of the
// machine by its instance id, present or not, and adds it to the set.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/setup/com.h"  // GUID

// Device setup classes.
inline constexpr GUID GUID_DEVCLASS_USB = {0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr GUID GUID_DEVCLASS_PRINTER = {0x4D36E979, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
inline constexpr GUID GUID_DEVCLASS_PRINTQUEUE = {0x1ED2BBF9, 0x11F0, 0x4084, {0xB2, 0x1F, 0xAD, 0x83, 0xA8, 0xE6, 0xDC, 0xDC}};

using HDEVINFO = PVOID;
using DI_FUNCTION = UINT;

// SetupDiGetClassDevsA flags.
inline constexpr DWORD DIGCF_DEFAULT = 0x01;
inline constexpr DWORD DIGCF_PRESENT = 0x02;
inline constexpr DWORD DIGCF_ALLCLASSES = 0x04;
inline constexpr DWORD DIGCF_PROFILE = 0x08;
inline constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;
// SetupDiOpenDeviceInfoA flags.
inline constexpr DWORD DIOD_INHERIT_CLASSDRVS = 0x02;
inline constexpr DWORD DIOD_CANCEL_REMOVE = 0x04;
// Class-installer functions and removal scopes.
inline constexpr DI_FUNCTION DIF_REMOVE = 5;
inline constexpr DWORD DI_REMOVEDEVICE_GLOBAL = 1;
inline constexpr DWORD DI_REMOVEDEVICE_CONFIGSPECIFIC = 2;

// Errors of the device functions.
inline constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;
inline constexpr DWORD ERROR_NO_SUCH_DEVINST = 0xE000020B;
inline constexpr DWORD ERROR_NO_ASSOCIATED_CLASS = 0xE0000200;
inline constexpr DWORD ERROR_INVALID_CLASS_INSTALLER = 0xE000020D;
inline constexpr DWORD ERROR_DI_DO_DEFAULT = 0xE000020E;
inline constexpr DWORD ERROR_NO_CLASSINSTALL_PARAMS = 0xE0000215;

// One device of a set: cbSize must be 32.
struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;
static_assert(sizeof(SP_DEVINFO_DATA) == 32 && offsetof(SP_DEVINFO_DATA, DevInst) == 20 &&
              offsetof(SP_DEVINFO_DATA, Reserved) == 24);

// The set's class and machine: cbSize must be 296.
struct SP_DEVINFO_LIST_DETAIL_DATA_A {
    DWORD cbSize;
    GUID ClassGuid;
    HANDLE RemoteMachineHandle;
    CHAR RemoteMachineName[263];
};
using PSP_DEVINFO_LIST_DETAIL_DATA_A = SP_DEVINFO_LIST_DETAIL_DATA_A*;
static_assert(sizeof(SP_DEVINFO_LIST_DETAIL_DATA_A) == 296 &&
              offsetof(SP_DEVINFO_LIST_DETAIL_DATA_A, RemoteMachineHandle) == 24 &&
              offsetof(SP_DEVINFO_LIST_DETAIL_DATA_A, RemoteMachineName) == 32);

// Class-install parameters: the header's cbSize must be 8; the removal
// parameters are 16 bytes.
struct SP_CLASSINSTALL_HEADER {
    DWORD cbSize;
    DI_FUNCTION InstallFunction;
};
using PSP_CLASSINSTALL_HEADER = SP_CLASSINSTALL_HEADER*;
static_assert(sizeof(SP_CLASSINSTALL_HEADER) == 8);
struct SP_REMOVEDEVICE_PARAMS {
    SP_CLASSINSTALL_HEADER ClassInstallHeader;
    DWORD Scope;
    DWORD HwProfile;
};
static_assert(sizeof(SP_REMOVEDEVICE_PARAMS) == 16 && offsetof(SP_REMOVEDEVICE_PARAMS, Scope) == 8);

// A new set of the machine's devices of one setup class (or of all classes
// with DIGCF_ALLCLASSES), only the present ones with DIGCF_PRESENT, only
// those whose instance id begins with `Enumerator` "\" when it is given.
// With DIGCF_DEVICEINTERFACE the set holds the devices' interfaces of the
// interface class instead. INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER
// when no class is named.
HDEVINFO SetupDiGetClassDevsA(const GUID* ClassGuid, PCSTR Enumerator, HWND hwndParent, DWORD Flags);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);

// ---------------------------------------------------------------- device interfaces
// One device interface of a set: cbSize must be 32.
struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};
using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 32 && offsetof(SP_DEVICE_INTERFACE_DATA, Flags) == 20 &&
              offsetof(SP_DEVICE_INTERFACE_DATA, Reserved) == 24);
inline constexpr DWORD SPINT_ACTIVE = 0x00000001;

// An interface's path: cbSize must be 8 (the fixed part), the path follows.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
    DWORD cbSize;
    CHAR DevicePath[1];
};
using PSP_DEVICE_INTERFACE_DETAIL_DATA_A = SP_DEVICE_INTERFACE_DETAIL_DATA_A*;
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 8 &&
              offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) == 4);

// The set's interfaces of the class one by one; ERROR_NO_MORE_ITEMS past the
// last, ERROR_INVALID_USER_BUFFER when cbSize is not 32.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, const GUID* InterfaceClassGuid,
                                 DWORD MemberIndex, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData);
// An interface's path with the two-call size protocol: without a buffer
// FALSE with ERROR_INSUFFICIENT_BUFFER and the size; a buffer whose cbSize is
// not 8 fails with ERROR_INVALID_USER_BUFFER.
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A DeviceInterfaceDetailData,
                                      DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                      PSP_DEVINFO_DATA DeviceInfoData);
// Opens the device with the instance id (any case) into the set; a device
// the machine does not have fails with ERROR_NO_SUCH_DEVINST.
BOOL SetupDiOpenDeviceInfoA(HDEVINFO DeviceInfoSet, PCSTR DeviceInstanceId, HWND hwndParent, DWORD OpenFlags,
                            PSP_DEVINFO_DATA DeviceInfoData);
BOOL SetupDiGetDeviceInfoListDetailA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_LIST_DETAIL_DATA_A DeviceInfoSetDetailData);
// Removes a device of the set from the machine.
BOOL SetupDiRemoveDevice(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData);
// Only DIF_REMOVE parameters are known.
BOOL SetupDiSetClassInstallParamsA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                   PSP_CLASSINSTALL_HEADER ClassInstallParams, DWORD ClassInstallParamsSize);
// DIF_REMOVE removes the device from the machine (globally, or for the
// configuration its parameters name, which on this machine is the same).
BOOL SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData);

// Media types and copy styles of SetupCopyOEMInfA.
inline constexpr DWORD SPOST_NONE = 0;
inline constexpr DWORD SPOST_PATH = 1;
inline constexpr DWORD SPOST_URL = 2;

// Copies an INF into the INF folder as oemN.inf (N the lowest free number)
// with an empty oemN.PNF. When a copy with the same bytes is there already,
// it answers success without copying again. The name of the copy goes to
// DestinationInfFileName (the two-call size protocol with RequiredSize).
BOOL SetupCopyOEMInfA(PCSTR SourceInfFileName, PCSTR OEMSourceMediaLocation, DWORD OEMSourceMediaType,
                      DWORD CopyStyle, PSTR DestinationInfFileName, DWORD DestinationInfFileNameSize,
                      PDWORD RequiredSize, PSTR* DestinationInfFileNameComponent);
// Copies a file (no file on this machine is compressed); answers an error
// code, NO_ERROR when it was copied.
DWORD SetupDecompressOrCopyFileA(PCSTR SourceFileName, PCSTR TargetFileName, PUINT CompressionType);

// Installs the INF's driver on every present device that carries the
// hardware id (any case); FALSE with ERROR_NO_SUCH_DEVINST when no present
// device does, with ERROR_FILE_NOT_FOUND when the INF is missing.
BOOL UpdateDriverForPlugAndPlayDevicesA(HWND hwndParent, LPCSTR HardwareId, LPCSTR FullInfPath, DWORD InstallFlags,
                                        PBOOL bRebootRequired);

inline constexpr DWORD SUOI_FORCEDELETE = 0x00000001;

// Removes the INF copy named by its file name (without folder, as
// "oem12.inf") from the Windows INF folder, with its PNF. A name with a
// folder, or one that is no OEM copy, fails with ERROR_INVALID_PARAMETER;
// a missing one with ERROR_FILE_NOT_FOUND.
BOOL SetupUninstallOEMInfA(LPCSTR InfFileName, DWORD Flags, PVOID Reserved);

namespace qx::setup {
// Whether a file name is an OEM INF copy's ("oem" and 1-4 digits, ".inf",
// in any case).
bool IsOemInfName(const char* name);
}  // namespace qx::setup
