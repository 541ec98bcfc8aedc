// Device information sets, device removal and services.
#include <gtest/gtest.h>

#include "platform/core/error.h"
#include "platform/setup/device_store.h"
#include "platform/setup/devinfo_set.h"
#include "platform/setup/services.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"

namespace {

// Two USB instance ids that differ only in their last part, and one printer instance id.
constexpr const char* kPresent = "USB\\Vid_2F1A&Pid_0016\\5&2B0C7F&0&1";
constexpr const char* kRecorded = "USB\\Vid_2F1A&Pid_0016\\5&2B0C7F&0&2";
constexpr const char* kPrinter = "USBPRINT\\ZEPAPLAXEN\\7&1F2&0&USB001";

// Opens under HKEY_LOCAL_MACHINE for reading only; any failure to open, not just a missing key,
// counts as absent.
bool KeyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Reads instance ids from the DeviceInfoSet behind the handle, in the set's own order; the handle
// must name a live set.
std::vector<std::string> Members(HDEVINFO set) {
    std::vector<std::string> ids;
    for (const auto& m : qx::core::LookupHandleAs<qx::setup::DeviceInfoSet>(set)->devices) ids.push_back(m.instanceId);
    return ids;
}

class DevicesTest : public ::testing::Test {
protected:
    // Each test starts with the same three devices: kPresent present with two hardware ids,
    // kRecorded recorded but not present, and kPrinter present in the Printer class.
    void SetUp() override {
        ASSERT_TRUE(qx::setup::AddDevice({kPresent, "USB", {"USB\\Vid_2F1A&Pid_0016&Rev_0100", "USB\\Vid_2F1A&Pid_0016"}, true, ""}));
        ASSERT_TRUE(qx::setup::AddDevice({kRecorded, "USB", {"USB\\Vid_2F1A&Pid_0016"}, false, ""}));
        ASSERT_TRUE(qx::setup::AddDevice({kPrinter, "Printer", {"USBPRINT\\ZEPAPLAXEN"}, true, ""}));
    }
    // The fixture's members are built before SetUp runs, so the devices go into this test's own
    // temporary system.
    qx::sim::TempSimSystem machine_;
};

}  // namespace

// Without DIGCF_PRESENT the USB set also holds the recorded device; with DIGCF_ALLCLASSES the
// enumerator "usbprint" alone selects the printer, though its id is written in upper case.
TEST_F(DevicesTest, SetsHoldTheClassAndPresenceAsked) {
    EXPECT_TRUE(KeyExists(std::string("SYSTEM\\CurrentControlSet\\Enum\\") + kRecorded));
    HDEVINFO present = SetupDiGetClassDevsA(&GUID_DEVCLASS_USB, nullptr, nullptr, DIGCF_PRESENT);
    HDEVINFO all = SetupDiGetClassDevsA(&GUID_DEVCLASS_USB, nullptr, nullptr, 0);
    HDEVINFO every = SetupDiGetClassDevsA(nullptr, "usbprint", nullptr, DIGCF_ALLCLASSES);
    EXPECT_EQ(Members(present), std::vector<std::string>{kPresent});
    EXPECT_EQ(Members(all), (std::vector<std::string>{kPresent, kRecorded}));
    EXPECT_EQ(Members(every), std::vector<std::string>{kPrinter});
    // An interface set is filled from the interfaces the machine offers.
    HDEVINFO interfaces = SetupDiGetClassDevsA(&GUID_DEVCLASS_USB, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    EXPECT_TRUE(Members(interfaces).empty());
    // Once destroyed, a handle is dead: destroying it again fails with ERROR_INVALID_HANDLE.
    for (HDEVINFO set : {present, all, every, interfaces}) EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(present));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // With no class, no enumerator and no DIGCF_ALLCLASSES there is nothing to select by, which is
    // refused as an invalid parameter.
    EXPECT_EQ(SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DevicesTest, AnOpenedDeviceIsRemovedWithItsKey) {
    // This interface set is empty here, as the previous test shows, yet opening a device by its id
    // still finds it in the store.
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVCLASS_USB, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // A recorded device opens by its id in any case, though the set holds
    // the present ones only.
    std::string lower = kRecorded;
    // Lowering the whole id checks that the lookup ignores case.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(SetupDiOpenDeviceInfoA(set, lower.c_str(), nullptr, DIOD_INHERIT_CLASSDRVS, &device));
    EXPECT_TRUE(device.ClassGuid == GUID_DEVCLASS_USB);
    // Removal deletes the device from the store together with its own Enum key, while the parent
    // key above it stays.
    EXPECT_TRUE(SetupDiRemoveDevice(set, &device));
    EXPECT_FALSE(qx::setup::FindDevice(kRecorded, nullptr));
    EXPECT_FALSE(KeyExists(std::string("SYSTEM\\CurrentControlSet\\Enum\\") + kRecorded));
    EXPECT_TRUE(KeyExists("SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_2F1A&Pid_0016"));
    // Removed once: a second removal finds no device.
    EXPECT_FALSE(SetupDiRemoveDevice(set, &device));
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
    // After removal even the exact-case id no longer opens.
    EXPECT_FALSE(SetupDiOpenDeviceInfoA(set, kRecorded, nullptr, 0, &device));
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
    SetupDiDestroyDeviceInfoList(set);
}

// Record sizes are checked exactly: cbSize 28 is refused with ERROR_INVALID_USER_BUFFER and 32 is
// accepted, and likewise 292 is refused and 296 accepted for the list detail.
TEST_F(DevicesTest, ClassInstallerRemovalChecksEveryRecordSize) {
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVCLASS_PRINTER, nullptr, nullptr, DIGCF_PRESENT);
    SP_DEVINFO_DATA device{};
    device.cbSize = 28;
    EXPECT_FALSE(SetupDiOpenDeviceInfoA(set, kPrinter, nullptr, 0, &device));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    device.cbSize = 32;
    ASSERT_TRUE(SetupDiOpenDeviceInfoA(set, kPrinter, nullptr, 0, &device));

    SP_DEVINFO_LIST_DETAIL_DATA_A detail{};
    detail.cbSize = 292;
    EXPECT_FALSE(SetupDiGetDeviceInfoListDetailA(set, &detail));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    detail.cbSize = 296;
    EXPECT_TRUE(SetupDiGetDeviceInfoListDetailA(set, &detail));
    EXPECT_TRUE(detail.ClassGuid == GUID_DEVCLASS_PRINTER);

    SP_REMOVEDEVICE_PARAMS params{};
    params.ClassInstallHeader.InstallFunction = DIF_REMOVE;
    params.Scope = DI_REMOVEDEVICE_GLOBAL;
    struct Case {
        DWORD headerSize, size, error;
    };
    // A header cbSize of 16 with a total of 16 fails as a bad user buffer, and a header of 8 with
    // a total of 12 fails as a bad parameter; only header 8 with total 16 is accepted next.
    for (Case c : {Case{16, 16, ERROR_INVALID_USER_BUFFER}, Case{8, 12, ERROR_INVALID_PARAMETER}}) {
        params.ClassInstallHeader.cbSize = c.headerSize;
        EXPECT_FALSE(SetupDiSetClassInstallParamsA(set, &device, &params.ClassInstallHeader, c.size));
        EXPECT_EQ(GetLastError(), c.error);
    }
    params.ClassInstallHeader.cbSize = 8;
    ASSERT_TRUE(SetupDiSetClassInstallParamsA(set, &device, &params.ClassInstallHeader, 16));
    // Setting the parameters alone removes nothing; the device goes only when
    // SetupDiCallClassInstaller runs DIF_REMOVE.
    EXPECT_TRUE(qx::setup::FindDevice(kPrinter, nullptr));
    EXPECT_TRUE(SetupDiCallClassInstaller(DIF_REMOVE, set, &device));
    EXPECT_FALSE(qx::setup::FindDevice(kPrinter, nullptr));
    SetupDiDestroyDeviceInfoList(set);
}

// A remote machine name fails with RPC_S_SERVER_UNAVAILABLE, and an empty service name fails as an
// invalid name rather than as missing; "QXUSB" opens the service added as "qxusb", so names match
// regardless of case.
TEST(ServicesTest, DeletingAServiceRemovesItsKey) {
    qx::sim::TempSimSystem machine;
    ASSERT_TRUE(qx::setup::AddService("qxusb", "System32\\DRIVERS\\qxusb.sys"));
    EXPECT_EQ(OpenSCManagerA("\\\\other", nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(OpenServiceA(manager, "other", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_EQ(OpenServiceA(manager, "", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    SC_HANDLE service = OpenServiceA(manager, "QXUSB", SERVICE_ALL_ACCESS);
    ASSERT_NE(service, nullptr);
    // The Services key is gone right after DeleteService, while the handle stays usable; a second
    // delete through it reports ERROR_SERVICE_MARKED_FOR_DELETE.
    EXPECT_TRUE(DeleteService(service));
    EXPECT_FALSE(KeyExists("SYSTEM\\CurrentControlSet\\Services\\qxusb"));
    EXPECT_FALSE(DeleteService(service));
    EXPECT_EQ(GetLastError(), ERROR_SERVICE_MARKED_FOR_DELETE);
    EXPECT_TRUE(CloseServiceHandle(service));
    EXPECT_TRUE(CloseServiceHandle(manager));
    // A handle closes once; closing it again fails.
    EXPECT_FALSE(CloseServiceHandle(manager));
}
