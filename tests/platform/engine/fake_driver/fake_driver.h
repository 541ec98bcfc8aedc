// What the test driver module records about the calls it receives; the
// tests reach it through the module's exported FakeDriverState.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/winddi.h"

struct FakeDriverState {
    std::vector<std::string> calls;      // hook names in order of arrival
    HINSTANCE module = nullptr;          // DllMain's module handle
    ULONG engineVersion = 0;
    ULONG enableDataSize = 0;
    HANDLE printer = nullptr;            // DrvEnablePDEV's printer handle
    std::u16string deviceName;
    bool devmodeGiven = false;
    SHORT devmodeOrientation = 0;
    ULONG patternCount = 0;
    HDEV enableHdev = nullptr;           // the device handle DrvEnablePDEV saw
    HDEV completeHdev = nullptr;         // the one DrvCompletePDEV stored
    std::u16string documentName;
    DWORD jobId = 0;
    void* resetOld = nullptr;
    void* resetNew = nullptr;
    ULONG realizeHatch = 0;
    std::u16string ownPath;              // GetModuleFileNameW of its module
};

using FakeDriverStateProc = FakeDriverState* (*)();

// The driver's per-device block.
struct FakePdev {
    ULONG magic = 0x46414B45;
    HDEV hdev = nullptr;
    HPALETTE palette = nullptr;
    HSURF surface = nullptr;
    HANDLE ownModule = nullptr;
    SHORT orientation = 0;
    IFIMETRICS faces[2] = {};
};

// The test resource: type 260, id 6.
inline constexpr char kFakeGlyphSetText[] = "glyph set bytes";
