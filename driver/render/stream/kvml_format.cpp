// Parameter rules of the KVML commands that do not depend on a device:
// positions, the name cut, the label-size clamp and the cut decision.
#include <algorithm>
#include <cstring>

#include "driver/common/textconv.h"
#include "driver/render/stream/kvml.h"

int FormatHPosition(char* dest, size_t size, LONG column) {
    return FormatStringA(dest, size, "\x1BH%d", std::max<LONG>(column, 0) + 1);
}

int FormatVPosition(char* dest, size_t size, LONG row) {
    return FormatStringA(dest, size, "\x1BV%d", std::max<LONG>(row, 0) + 1);
}

int CutNameForPrinter(const WCHAR* text, size_t chars, char* dest) {
    dest[0] = 0;
    if (!text) return 0;
    const int length = static_cast<int>(BoundedLength(text, std::min<size_t>(chars, KVML_NAME_CHARS)));
    // Every character of code page 932 is at most two bytes.
    char converted[2 * KVML_NAME_CHARS + 2];
    const int bytes = WideToMultiByte(text, length, converted, sizeof converted, 932);
    // Walk the characters: a double-byte character that would end past the
    // 16th byte is left out whole.
    int cut = 0;
    while (cut < bytes) {
        int step = (IsDbcsLeadByte(static_cast<BYTE>(converted[cut])) && cut + 1 < bytes) ? 2 : 1;
        if (cut + step > KVML_NAME_BYTES) break;
        cut += step;
    }
    std::memcpy(dest, converted, cut);
    dest[cut] = 0;
    return cut;
}

LABELSIZE ClampLabelSize(LONG pageWidthDots, LONG pageHeightDots, int orient, int headDensity) {
    LONG width = pageWidthDots;
    LONG length = pageHeightDots;
    if (orient != 1) std::swap(width, length);
    const LONG minimum = headDensity * 10 / 254;
    width = std::clamp<LONG>(width, minimum, std::max(minimum, LABEL_WIDTH_MAX));
    length = std::clamp<LONG>(length, minimum, std::max(minimum, LABEL_LENGTH_MAX));
    return {length, width};
}

int FormatCutCommand(char* dest, size_t size, int controlCut, int cutting, int cutNum, DWORD copyCount,
                     DWORD jobPageCount) {
    if (size) dest[0] = 0;
    if (controlCut != 0) return 0;
    if (cutting == 0) return FormatStringA(dest, size, "\x1B~0000");
    const DWORD every = static_cast<DWORD>(std::max(cutNum, 1));
    if (copyCount == 1) return FormatStringA(dest, size, "\x1B~%04d", jobPageCount % every == 0 ? 1 : 0);
    return FormatStringA(dest, size, "\x1B" "CT%04d", static_cast<int>(every));
}
