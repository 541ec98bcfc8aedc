// Settings files come from users: any bytes must read and rewrite safely.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_file.h"
#include "platform/sim/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* file = "C:\\fuzz.ini";
    if (!qxfuzz::WriteInputFile(file, data, size)) return 0;

    // The section and key buffers receive name lists of up to 4096 characters; values get only 64,
    // so longer ones come back cut short.
    std::vector<char> sections(4096), keys(4096), value(64);
    // With no section or key named, the call lists every section name, each ended by a zero and
    // the list by one more.
    GetPrivateProfileStringA(nullptr, nullptr, "", sections.data(), static_cast<DWORD>(sections.size()), file);
    // Steps past each name and its zero; the empty name at the list's end stops the loop.
    for (const char* s = sections.data(); *s; s += std::char_traits<char>::length(s) + 1) {
        GetPrivateProfileStringA(s, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), file);
        for (const char* k = keys.data(); *k; k += std::char_traits<char>::length(k) + 1) {
            GetPrivateProfileStringA(s, k, "", value.data(), static_cast<DWORD>(value.size()), file);
            GetPrivateProfileIntA(s, k, 0, file);
        }
    }
    // With at least one section, a key is added to the first one and then that whole section is
    // deleted by passing no key.
    if (sections[0]) {
        WritePrivateProfileStringA(sections.data(), "Key", "Value", file);
        WritePrivateProfileStringA(sections.data(), nullptr, nullptr, file);
    }
    // Writes a fresh section whether the input had sections or not.
    WritePrivateProfileStringA("New", "Key", "Value", file);
    return 0;
}
