// The application deployment's folder helpers: cutting a path at its
// separators character by character, and making every level of a folder.
#include <cstring>
#include <string>

#include "installer/apps/main_dialog.h"
#include "platform/core/codepage.h"
#include "platform/sim/files.h"

char* WendariDlg::SplitAtSeparator(const char* separator, char* text) {
    if (!text) return nullptr;
    for (char* p = text; *p; ++p) {
        // A lead byte and its trail byte are one character: a trail byte
        // equal to the separator never splits.
        if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1]) {
            const char pair[3] = {p[0], p[1], 0};
            if (std::strcmp(pair, separator) == 0) {
                *p = 0;
                return p[2] ? p + 2 : nullptr;
            }
            ++p;
            continue;
        }
        const char single[2] = {p[0], 0};
        if (std::strcmp(single, separator) == 0) {
            *p = 0;
            return p[1] ? p + 1 : nullptr;
        }
    }
    return nullptr;
}

int WendariDlg::CreateDirectoryTree(const char* path) {
    CString drive = CString(path).Left(2);
    std::string copy(path);
    CString built;
    char* component = copy.data();
    while (component) {
        char* rest = SplitAtSeparator("\\", component);
        if (*component) {
            built += component;
            // An existing folder or any other failure is left alone.
            if (built != drive) CreateDirectoryA(built, nullptr);
            built += "\\";
        }
        component = rest;
    }
    return 1;
}
