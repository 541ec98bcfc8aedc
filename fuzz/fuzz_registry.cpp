// The registry file of a machine may be anything a person or another program
// left there: it must load, or be refused with a message, never crash, hang
// or overflow the stack; a loaded one must save again.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"

namespace {

struct Root {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qxfuzz-registry-" + std::to_string(::getpid()));
    ~Root() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Root root;
    std::filesystem::create_directories(root.path);
    std::ofstream(root.path / "registry.json", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    qx::sim::SimSystem sys(root.path);
    sys.MakeCurrent();
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        DWORD value = static_cast<DWORD>(size);
        RegSetValueExW(key, u"Size", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        WCHAR name[256];
        DWORD chars = 256;
        RegEnumKeyExW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (RegCloseKey(key) != ERROR_SUCCESS) std::abort();  // a loaded registry saves
    }
    return 0;
}
