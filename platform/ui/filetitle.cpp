// The file-title function of the common dialogs.
#include <algorithm>
#include <string_view>

#include "platform/ui/commdlg.h"

SHORT GetFileTitleW(LPCWSTR path, LPWSTR buffer, WORD cch) {
    if (path == nullptr) return -1;
    std::u16string_view all(path);
    // The title is the part after the last backslash, slash or colon: "C:\dir\a.txt" gives
    // "a.txt", which needs 6 units.
    size_t cut = all.find_last_of(u"\\/:");
    std::u16string_view part = cut == std::u16string_view::npos ? all : all.substr(cut + 1);
    // A path ending in a separator, or a title holding a control character or one of * ? " < > |,
    // gives -1.
    if (part.empty()) return -1;
    for (char16_t c : part)
        if (c < 0x20 || std::u16string_view(u"*?\"<>|").find(c) != std::u16string_view::npos) return -1;
    // With a null or too-small buffer nothing is written, and the size needed with the terminator
    // is returned, capped to fit a SHORT.
    if (part.size() + 1 > cch || buffer == nullptr) return static_cast<SHORT>(std::min<size_t>(part.size() + 1, 0x7FFF));
    std::copy(part.begin(), part.end(), buffer);
    buffer[part.size()] = 0;
    return 0;
}
