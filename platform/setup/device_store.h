// The machine's Plug-and-Play devices, kept in setup.json in the machine's
// root with the other setup records (declared fonts, tools marked missing,
// the log of shutdown and shell notifications), so every program run on the
// machine sees the same devices. Each device also has its registry key
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\<instance id> (values
// HardwareID, Class, ClassGUID), made and removed with it.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/wintypes.h"
#include "platform/setup/setupapi.h"
#include "platform/sim/registry.h"

namespace qx::setup {

struct DeviceRecord {
    std::string instanceId;                // code page 932, as "USB\Vid_2F1A&Pid_0016\5&1A"
    std::string setupClass;                // "USB", "Printer" or "PrintQueue"
    std::vector<std::string> hardwareIds;  // code page 932
    bool present = false;
    std::string driverInf;                 // the INF last installed for it; empty for none
};

// The setup class's GUID by name (any case); false for an unknown class.
bool SetupClassGuid(const std::string& setupClass, GUID* guid);

std::vector<DeviceRecord> ListDevices();
// The device with the instance id (any case); false when there is none.
bool FindDevice(const std::string& instanceId, DeviceRecord* device);
// Adds or replaces a device and writes its Enum key; false for an unknown
// class, an empty instance id or a key that cannot be written.
bool AddDevice(const DeviceRecord& device);
// Removes a device and its Enum key; false when there is no such device.
bool RemoveDeviceRecord(const std::string& instanceId);
// Records the INF installed on every present device with the hardware id;
// answers how many there were.
int BindDriver(const std::string& hardwareId, const std::string& infPath);

// The names of a key's subkeys (none when it cannot be opened).
std::vector<std::u16string> SubkeyNames(HKEY root, const std::u16string& path);
// Deletes a registry key with everything below it; ERROR_SUCCESS also when
// it is missing.
LSTATUS DeleteKeyTree(HKEY root, const std::u16string& path);

// Reads and changes the whole setup.json record under the machine's lock.
nlohmann::json ReadSetupRecord();
void UpdateSetupRecordWith(void (*change)(nlohmann::json&, void*), void* context);
template <class F>
void UpdateSetupRecord(F&& change) {
    UpdateSetupRecordWith([](nlohmann::json& j, void* c) { (*static_cast<F*>(c))(j); }, &change);
}

}  // namespace qx::setup
