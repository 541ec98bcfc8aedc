// The device records of setup.json and their Enum keys.
#include "platform/setup/device_store.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

#include <nlohmann/json.hpp>

#include "platform/core/text.h"
#include "platform/sim/json_file.h"
#include "platform/sim/registry.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

namespace qx::setup {

namespace {

using nlohmann::json;
using core::FromAnsi;
using core::FromUtf8;
using core::ToAnsi;
using core::ToUtf8;

constexpr const char* kFileName = "setup.json";
constexpr const char16_t* kEnumKey = u"SYSTEM\\CurrentControlSet\\Enum\\";

// Serialises this process's readers and writers of setup.json; UpdateSetupRecordWith also takes
// the machine lock.
std::mutex g_setupMutex;

struct ClassName {
    const char* name;
    GUID guid;
};
// The name-to-GUID table used by SetupClassGuid; a class not listed here cannot be added.
constexpr ClassName kClasses[] = {{"USB", GUID_DEVCLASS_USB},
                                  {"Printer", GUID_DEVCLASS_PRINTER},
                                  {"PrintQueue", GUID_DEVCLASS_PRINTQUEUE}};

// setup.json holds UTF-8 while records in memory hold code page 932, so each field is converted as
// it crosses between them.
std::string Utf8(const std::string& ansi) { return ToUtf8(FromAnsi(ansi)); }
// Anything that is not a JSON string, a missing field included, becomes an empty string.
std::string Ansi(const json& j) { return j.is_string() ? ToAnsi(FromUtf8(j.get<std::string>())) : std::string(); }

DeviceRecord FromJson(const json& j) {
    DeviceRecord d;
    d.instanceId = Ansi(j.value("instanceId", json()));
    d.setupClass = Ansi(j.value("class", json()));
    // A hardware id that is not a string becomes an empty entry instead of being dropped.
    for (const auto& id : j.value("hardwareIds", json::array())) d.hardwareIds.push_back(Ansi(id));
    d.present = j.value("present", false);
    d.driverInf = Ansi(j.value("driverInf", json()));
    return d;
}

// Writes exactly these five fields, so an entry passed through FromJson and then ToJson loses any
// other field it had.
json ToJson(const DeviceRecord& d) {
    json ids = json::array();
    for (const auto& id : d.hardwareIds) ids.push_back(Utf8(id));
    return {{"instanceId", Utf8(d.instanceId)},
            {"class", Utf8(d.setupClass)},
            {"hardwareIds", ids},
            {"present", d.present},
            {"driverInf", Utf8(d.driverInf)}};
}

// A case-insensitive ASCII comparison, giving the "any case" rule for instance ids and hardware
// ids.
bool SameId(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string GuidText(const GUID& g) {
    char text[40];
    // The 38 characters plus the terminator fit the 40-byte buffer.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

LSTATUS SetText(HKEY key, const char16_t* name, DWORD type, const std::u16string& data) {
    // The size is in bytes and counts the terminator: 3 characters give (3+1)*2 = 8 bytes.
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * 2));
}

// The device's key and its values are one save.
bool WriteEnumKey(const DeviceRecord& d, const GUID& guid) {
    sim::RegistryBatch batch;
    HKEY key = nullptr;
    std::u16string path = kEnumKey + FromAnsi(d.instanceId);
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    std::u16string ids;
    // For the ids X and YZ this builds u"X\0YZ\0", five characters. SetText adds a sixth, the
    // closing empty string, and stores 12 bytes.
    for (const auto& id : d.hardwareIds) ids += FromAnsi(id) + u'\0';
    // SetText adds the list's closing empty string.
    LSTATUS a = SetText(key, u"HardwareID", REG_MULTI_SZ, ids);
    LSTATUS b = SetText(key, u"Class", REG_SZ, FromAnsi(d.setupClass));
    LSTATUS c = SetText(key, u"ClassGUID", REG_SZ, FromAnsi(GuidText(guid)));
    RegCloseKey(key);
    // A value that cannot be stored keeps the key out too.
    return batch.Finish(a != ERROR_SUCCESS ? a : b != ERROR_SUCCESS ? b : c) == ERROR_SUCCESS;
}

json ReadLocked() {
    auto* sys = sim::SimSystem::Current();
    // With no current machine there is no file, and the record reads as an empty object.
    return sys ? sim::ReadJsonRecord(sys->Root() / kFileName) : json::object();
}

}  // namespace

bool SetupClassGuid(const std::string& setupClass, GUID* guid) {
    for (const auto& c : kClasses)
        if (strcasecmp(c.name, setupClass.c_str()) == 0) {
            *guid = c.guid;
            return true;
        }
    return false;
}

json ReadSetupRecord() {
    // Only the process mutex is held here, not the machine lock.
    std::lock_guard<std::mutex> lock(g_setupMutex);
    return ReadLocked();
}

void UpdateSetupRecordWith(void (*change)(json&, void*), void* context) {
    auto* sys = sim::SimSystem::Current();
    if (!sys) return;
    std::lock_guard<std::mutex> lock(g_setupMutex);
    // Taken after the mutex. The whole read, change and write then happen under both locks, so two
    // updates cannot lose each other's changes.
    sim::MachineLock machineLock(*sys);
    json record = ReadLocked();
    change(record, context);
    // If the write fails, the changed record is dropped and only stderr is told; callers get no
    // status.
    if (int err = sim::WriteJsonRecord(sys->Root() / kFileName, record, sim::Durable(*sys)))
        std::fprintf(stderr, "setup: cannot save %s: %s; the old record is kept\n", (sys->Root() / kFileName).c_str(),
                     std::strerror(err));
}

std::vector<DeviceRecord> ListDevices() {
    std::vector<DeviceRecord> devices;
    json record = ReadSetupRecord();
    // Entries that are not objects are skipped, and every call reads the file again.
    for (const auto& d : record.value("devices", json::array()))
        if (d.is_object()) devices.push_back(FromJson(d));
    return devices;
}

bool FindDevice(const std::string& instanceId, DeviceRecord* device) {
    // The first match wins; device may be null when the caller only tests whether the device
    // exists.
    for (auto& d : ListDevices())
        if (SameId(d.instanceId, instanceId)) {
            if (device) *device = std::move(d);
            return true;
        }
    return false;
}

bool AddDevice(const DeviceRecord& device) {
    GUID guid{};
    // The key is written before the record, so a key that fails leaves setup.json untouched.
    if (device.instanceId.empty() || !SetupClassGuid(device.setupClass, &guid)) return false;
    if (!WriteEnumKey(device, guid)) return false;
    // Every entry with the same id, in any case, is dropped and the new one is appended last, so
    // re-adding a device moves it to the end.
    UpdateSetupRecord([&](json& record) {
        json devices = json::array();
        for (const auto& d : record.value("devices", json::array()))
            if (!SameId(FromJson(d).instanceId, device.instanceId)) devices.push_back(d);
        devices.push_back(ToJson(device));
        record["devices"] = devices;
    });
    return true;
}

bool RemoveDeviceRecord(const std::string& instanceId) {
    bool found = false;
    UpdateSetupRecord([&](json& record) {
        json devices = json::array();
        for (const auto& d : record.value("devices", json::array())) {
            // Every entry with the id is removed, not only the first.
            if (SameId(FromJson(d).instanceId, instanceId)) found = true;
            else devices.push_back(d);
        }
        record["devices"] = devices;
    });
    // The Enum key is deleted only after the record, and only when a device was found; the status
    // it returns is not checked.
    if (found) DeleteKeyTree(HKEY_LOCAL_MACHINE, kEnumKey + FromAnsi(instanceId));
    return found;
}

int BindDriver(const std::string& hardwareId, const std::string& infPath) {
    int bound = 0;
    UpdateSetupRecord([&](json& record) {
        json devices = json::array();
        for (const auto& j : record.value("devices", json::array())) {
            DeviceRecord d = FromJson(j);
            bool carries = false;
            // With the hardware id on two present devices and one absent one, both present devices
            // get the INF and 2 is returned.
            for (const auto& id : d.hardwareIds) carries = carries || SameId(id, hardwareId);
            if (d.present && carries) {
                d.driverInf = infPath;
                ++bound;
            }
            // Every entry is rewritten through ToJson, whether it matched or not.
            devices.push_back(ToJson(d));
        }
        record["devices"] = devices;
    });
    return bound;
}

std::vector<std::u16string> SubkeyNames(HKEY root, const std::u16string& path) {
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        // cch goes in as the buffer's capacity and comes back as the name's length without its
        // terminator.
        DWORD cch = 256;
        // Any status other than success ends the listing, including the end of the list.
        if (RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, cch);
    }
    RegCloseKey(key);
    return names;
}

LSTATUS DeleteKeyTree(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key);
    if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    // The key was opened only to learn whether it exists.
    RegCloseKey(key);
    // The names are listed once, before anything is deleted, so removing children cannot shift the
    // positions being enumerated. Children go depth first, and the first failure stops the walk
    // and is returned.
    for (const auto& child : SubkeyNames(root, path))
        if (LSTATUS e = DeleteKeyTree(root, path + u"\\" + child); e != ERROR_SUCCESS) return e;
    return RegDeleteKeyW(root, path.c_str());
}

}  // namespace qx::setup
