// The escape hook: the escapes an application can send to the device
// (support query, copy count, pass-through data). Pass-through data goes to
// the output as it is, so the hook sits with the stream.
#include <cstring>

#include "driver/render/device/hooks.h"
#include "driver/render/device/pdev.h"
#include "driver/render/stream/output.h"
#include "platform/core/error.h"

namespace {

// Escapes the driver knows.
constexpr ULONG ESC_QUERYESCSUPPORT = 8;
constexpr ULONG ESC_SETCOPYCOUNT = 17;
constexpr ULONG ESC_PASSTHROUGH = 19;
constexpr ULONG ESC_GETTECHNOLOGY = 20;

constexpr LONG COPY_COUNT_MIN = 1;
constexpr LONG COPY_COUNT_MAX = 32767;

struct EscapeArgs {
    PDEV* pdev;
    ULONG cjIn;
    PVOID pvIn;
    ULONG cjOut;
    PVOID pvOut;
};

// SETCOPYCOUNT: a 32-bit count in, the stored count out (both optional).
// Buffers too small for the count are refused before anything changes.
ULONG DoSetCopyCount(const EscapeArgs& a) {
    if ((a.pvIn && a.cjIn < sizeof(LONG)) || (a.pvOut && a.cjOut < sizeof(DWORD))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (a.pvIn) {
        LONG count;
        std::memcpy(&count, a.pvIn, sizeof count);
        if (count < COPY_COUNT_MIN) count = COPY_COUNT_MIN;
        if (count > COPY_COUNT_MAX) count = COPY_COUNT_MAX;
        a.pdev->CopyCount = static_cast<DWORD>(count);
    }
    if (a.pvOut) std::memcpy(a.pvOut, &a.pdev->CopyCount, sizeof(DWORD));
    return 1;
}

// PASSTHROUGH: a 16-bit count word (not read), then the data, which goes to
// the output as it is. The result of the output is not reported.
ULONG DoPassThrough(const EscapeArgs& a) {
    if (!a.pvIn || a.cjIn < sizeof(WORD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD length = a.cjIn - sizeof(WORD);
    if (length > 0) WritePassThroughData(a.pdev, static_cast<const BYTE*>(a.pvIn) + sizeof(WORD), length);
    return 1;
}

// One row per escape: whether a support query answers 1 for it, and what the
// escape itself does (none: it answers 0).
struct EscapeRow {
    ULONG escape;
    ULONG supported;
    ULONG (*run)(const EscapeArgs&);
};

constexpr EscapeRow kEscapes[] = {
    {ESC_QUERYESCSUPPORT, 1, nullptr},
    {ESC_SETCOPYCOUNT, 1, DoSetCopyCount},
    {ESC_PASSTHROUGH, 1, DoPassThrough},
    {ESC_GETTECHNOLOGY, 0, nullptr},
};

// Called with the escape the engine passed: a support query answers the
// row's support; the escape itself runs only when supported.
ULONG RunEscape(const EscapeRow& row, ULONG iEsc, const EscapeArgs& args) {
    if (iEsc == ESC_QUERYESCSUPPORT) return row.supported;
    if (row.supported != 1 || !row.run) return 0;
    return row.run(args);
}

}  // namespace

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    PDEV* pdev = PdevOfSurface(pso);
    if (!IsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ULONG asked = iEsc;
    if (iEsc == ESC_QUERYESCSUPPORT) {
        if (!pvIn || cjIn < sizeof(WORD)) return 0;
        WORD word;
        std::memcpy(&word, pvIn, sizeof word);
        asked = word;
    }
    const EscapeArgs args{pdev, cjIn, pvIn, cjOut, pvOut};
    for (const EscapeRow& row : kEscapes) {
        if (row.escape == asked) return RunEscape(row, iEsc, args);
    }
    return 0;
}
