// The USB channel: the attached USB printers found through their device
// interfaces and named from the registry, their pipes opened for overlapped
// transfers, and transfers that end after the time-out.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/event.h"
#include "platform/core/text.h"
#include "platform/setup/setupapi.h"
#include "platform/sim/registry.h"
#include "platform/sim/usbpipe.h"
#include "settool/app.h"
#include "settool/channel.h"

namespace {

// The system's USB device setup class and the USB printing interface class.
constexpr GUID kUsbClass = {0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr GUID kUsbPrintClass = {0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};

// The generic USB printing device's descriptions, Japanese and English; its
// name is the text behind the ';' and its instance.
const char16_t* const kGenericDescriptions[] = {u"@usbprint.inf,%usbprint.devicedesc%;USB 印刷サポート",
                                                u"@usbprint.inf,%usbprint.devicedesc%;USB Printing Support"};
constexpr size_t kGenericPrefix = 36;

// A registry text value of at most 300 bytes; false when it is missing.
bool ReadText(HKEY key, const char* name, std::string& text) {
    char data[301] = {};
    DWORD size = 300, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) return false;
    text.assign(data, strnlen(data, size));
    return true;
}

// The name of the device whose vendor and product word is `word`, from its
// first instance's key; false when a key or value is missing.
bool DeviceName(const char* word, std::string& name) {
    std::string keyName = std::string("SYSTEM\\CurrentControlSet\\Enum\\USB\\") + word;
    HKEY device = nullptr, instance = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &device) != ERROR_SUCCESS)
        return false;
    char sub[301] = {};
    DWORD subSize = 300;
    bool ok = RegEnumKeyExA(device, 0, sub, &subSize, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    if (ok) {
        sub[63] = 0;
        ok = RegOpenKeyExA(device, sub, 0, KEY_READ, &instance) == ERROR_SUCCESS;
    }
    std::string desc, location;
    ok = ok && ReadText(instance, "DeviceDesc", desc);
    if (ok) {
        bool generic = false;
        for (const char16_t* g : kGenericDescriptions) generic |= desc == qx::core::ToAnsi(g);
        if (generic) name = desc.substr(kGenericPrefix) + sub;
        else if ((ok = ReadText(instance, "LocationInformation", location))) name = desc + location;
    }
    if (instance) RegCloseKey(instance);
    RegCloseKey(device);
    return ok;
}

// Copies a text of code page 932 into a field, cut at a whole character.
template <size_t N>
void Store(char (&field)[N], const std::string& text) {
    size_t n = qx::core::CutAnsi(text, N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

}  // namespace

int CUSB::Enumerate() {
    HDEVINFO set = SetupDiGetClassDevsA(&kUsbClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return 0;
    int first = EnumInterfaces(set, &kUsbClass, 0);
    SetupDiDestroyDeviceInfoList(set);
    set = SetupDiGetClassDevsA(&kUsbPrintClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return 0;
    int second = EnumInterfaces(set, &kUsbPrintClass, first);
    SetupDiDestroyDeviceInfoList(set);
    if (second > 0) return m_nDeviceCount = second, 1;
    m_nDeviceCount = first;
    return first > 0 ? 1 : 0;
}

int CUSB::EnumInterfaces(HDEVINFO set, const GUID* interfaceClass, int firstRow) {
    m_nDeviceCount = 0;
    int rows = 0;
    // Interfaces beyond the table's rows are not listed.
    for (DWORD member = 0; firstRow + rows < kMaxUsbDevices; ++member) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, interfaceClass, member, &data)) break;
        DWORD need = 0;
        SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &need, nullptr);
        if (need < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return m_nDeviceCount = 0;
        std::vector<DWORD> buffer((need + sizeof(DWORD) - 1) / sizeof(DWORD));
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        if (!SetupDiGetDeviceInterfaceDetailA(set, &data, detail, need, nullptr, nullptr)) return m_nDeviceCount = 0;
        std::string path(detail->DevicePath, strnlen(detail->DevicePath, need - sizeof(DWORD)));
        // A path that does not fit the row could not open the device's pipes.
        if (path.size() >= sizeof m_Devices[0].Path) continue;
        std::string words = path.substr(0, 255);
        for (char& c : words)
            if (c == '#') c = ' ';
        char word[4][64] = {};
        std::sscanf(words.c_str(), "%63s %63s %63s %63s", word[0], word[1], word[2], word[3]);
        std::string name;
        if (!DeviceName(word[1], name)) return m_nDeviceCount = 0;
        UsbDeviceEntry& row = m_Devices[firstRow + rows];
        Store(row.Path, path);
        Store(row.Name, name);
        ++rows;
    }
    m_nDeviceCount = rows ? firstRow + rows : 0;
    return m_nDeviceCount;
}

int CUSB::IsSameDevice(int row) {
    if (!Enumerate()) return 0;
    const char* wanted = g_pUsbSettings->DeviceName;
    const char* name = row >= 0 && row < m_nDeviceCount ? m_Devices[row].Name : "";
    return std::strncmp(wanted, name, strnlen(wanted, sizeof g_pUsbSettings->DeviceName)) == 0 ? 1 : 0;
}

int CUSB::OpenPipes(int row, int pipeOrder) {
    if (row < 0 || row >= m_nDeviceCount) return 0;
    UsbDeviceEntry& d = m_Devices[row];
    std::string writePath = std::string(d.Path) + (pipeOrder == 0 ? "\\PIPE01" : "\\PIPE00");
    std::string readPath = std::string(d.Path) + (pipeOrder == 0 ? "\\PIPE00" : "\\PIPE01");
    auto open = [](const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED, nullptr);
        if (h != INVALID_HANDLE_VALUE && GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(h);
            return INVALID_HANDLE_VALUE;
        }
        return h;
    };
    // A pipe left open by a failing step is closed before the failure.
    HANDLE write = open(writePath);
    if (write == INVALID_HANDLE_VALUE) return 0;
    HANDLE read = open(readPath);
    if (read == INVALID_HANDLE_VALUE) {
        CloseHandle(write);
        return 0;
    }
    d.WritePipe = write;
    d.ReadPipe = read;
    return 1;
}

namespace {

// One overlapped transfer on a pipe, waited for `ms`. A transfer cancelled
// after the time-out is waited for until it has let go of its block.
int Transfer(HANDLE pipe, bool read, BYTE* data, DWORD n, DWORD* count, DWORD ms) {
    *count = 0;
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!event) return 0;
    OVERLAPPED ov{};
    ov.hEvent = event;
    DWORD done = 0;
    BOOL ok = read ? ReadFile(pipe, data, n, &done, &ov) : WriteFile(pipe, data, n, &done, &ov);
    if (!ok && GetLastError() == ERROR_IO_PENDING) {
        if (WaitForSingleObject(event, ms) == WAIT_OBJECT_0) {
            ok = GetOverlappedResult(pipe, &ov, &done, TRUE);
        } else {
            CancelIo(pipe);
            GetOverlappedResult(pipe, &ov, &done, TRUE);
            ok = FALSE;
            if (read) done = 0;
        }
    }
    CloseHandle(event);
    *count = done;
    return ok ? 1 : 0;
}

}  // namespace

int CUSB::Write(int row, const BYTE* data, DWORD n, DWORD* count, DWORD ms) {
    *count = 0;
    if (row < 0 || row >= kMaxUsbDevices || !m_Devices[row].WritePipe) return 0;
    return Transfer(m_Devices[row].WritePipe, false, const_cast<BYTE*>(data), n, count, ms);
}

int CUSB::Read(int row, BYTE* buffer, DWORD n, DWORD* count, DWORD ms) {
    *count = 0;
    if (row < 0 || row >= kMaxUsbDevices || !m_Devices[row].ReadPipe) return 0;
    return Transfer(m_Devices[row].ReadPipe, true, buffer, n < 256 ? n : 256, count, ms);
}
