#include "platform/setup/setupapi.h"

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

#include "platform/core/error.h"
#include "platform/sim/files.h"

bool qx::setup::IsOemInfName(const char* name) {
    if (!name) return false;
    size_t n = std::strlen(name);
    if (n < 8 || n > 11 || strncasecmp(name, "oem", 3) != 0 || strcasecmp(name + n - 4, ".inf") != 0) return false;
    for (size_t i = 3; i < n - 4; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

BOOL SetupUninstallOEMInfA(LPCSTR InfFileName, DWORD, PVOID) {
    if (!qx::setup::IsOemInfName(InfFileName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string inf = std::string("C:\\Windows\\INF\\") + InfFileName;
    if (GetFileAttributesA(inf.c_str()) == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    SetFileAttributesA(inf.c_str(), 0);
    if (!DeleteFileA(inf.c_str())) return FALSE;
    std::string pnf = inf.substr(0, inf.size() - 4) + ".PNF";
    DeleteFileA(pnf.c_str());
    return TRUE;
}
