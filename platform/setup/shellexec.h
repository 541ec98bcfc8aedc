// The shell's open-a-document call. Nothing is started on this machine: each
// call is recorded, and answers 42 (a value above 32 means success).
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"


HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                        INT nShowCmd);

namespace qx::setup {

struct ShellExecuteRecord {
    std::u16string verb;  // empty for a null verb
    std::u16string file;
    std::u16string parameters;
    std::u16string directory;
    INT show = 0;
};
std::vector<ShellExecuteRecord> ShellExecuteLog();
void ClearShellExecuteLog();

}  // namespace qx::setup
