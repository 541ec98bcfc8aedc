// Version resources of the simulated machine's files. A file has a version
// when the machine was told one (SetFileVersion); the version is kept in the
// machine's root, so another run on the same root sees it.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/core/wintypes.h"

// The fixed part of a version resource: 52 bytes.
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileVersionMS) == 8);

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

// Size of the file's version block; 0 with error 2 when the file is missing,
// 1813 when it has no version. The handle out-argument is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies the version block (at most dwLen bytes; a shorter buffer fails with
// error 122).
BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\\" answers the VS_FIXEDFILEINFO inside the block; any other sub-block is
// not found (FALSE).
BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
// The same with code page 932 names.
DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);

namespace qx::sim {

class SimSystem;

// Gives the file at a Windows path the version a.b.c.d (the file itself need
// not exist yet).
void SetFileVersion(SimSystem& sys, std::u16string_view winPath, WORD a, WORD b, WORD c, WORD d);

// The running program's own version resource: its program file (the path
// GetModuleFileName answers) has version a.b.c.d in this process, whether or
// not the machine holds the file.
void SetProgramVersion(WORD a, WORD b, WORD c, WORD d);

}  // namespace qx::sim
