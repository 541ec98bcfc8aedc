// Basic Windows-style types, handles, geometry records and error codes used
// across the platform stand-in and the system's own code.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define APIENTRY
#define CALLBACK
#define WINAPIV
#define STDAPI
#define IN
#define OUT
#define OPTIONAL
// The calling-convention and annotation macros above expand to nothing, so declarations written
// with them compile unchanged; CONST keeps its meaning as const.
#define CONST const

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using ULONG = uint32_t;
using USHORT = uint16_t;
using UCHAR = uint8_t;
using LONG = int32_t;
using INT = int32_t;
using BOOL = int32_t;
using SHORT = int16_t;
using CHAR = char;
using WCHAR = char16_t;
using BOOLEAN = uint8_t;
using FLOAT = float;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORD64 = uint64_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using SSIZE_T = intptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using LCID = uint32_t;
using LANGID = uint16_t;
using COLORREF = uint32_t;
using HRESULT = int32_t;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using PBYTE = BYTE*;
using LPBYTE = BYTE*;
using PWORD = WORD*;
using LPWORD = WORD*;
using PDWORD = DWORD*;
using LPDWORD = DWORD*;
using PLONG = LONG*;
using LPLONG = LONG*;
using PULONG = ULONG*;
using PINT = INT*;
using LPINT = INT*;
using PUINT = UINT*;
using LPBOOL = BOOL*;
using PBOOL = BOOL*;
using PSHORT = SHORT*;
using PUSHORT = USHORT*;
using PFLOAT = FLOAT*;
using PCHAR = CHAR*;
using PSTR = CHAR*;
using LPSTR = CHAR*;
using PCSTR = const CHAR*;
using LPCSTR = const CHAR*;
using PWCHAR = WCHAR*;
using PWSTR = WCHAR*;
using LPWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using LPCWSTR = const WCHAR*;
using PSIZE_T = SIZE_T*;
using PULONG_PTR = ULONG_PTR*;
using PLARGE_INTEGER = int64_t*;

// Handles are opaque pointers to distinct incomplete types so that mixing them
// up does not compile.
#define QX_DECLARE_HANDLE(name) \
    struct name##__;            \
    using name = name##__*
// Each use declares its own empty struct, so HWND and HDC are different pointer types and passing
// one for the other fails to compile. HANDLE, HGDIOBJ and HGLOBAL below stay void* and accept any
// of them.
QX_DECLARE_HANDLE(HWND);
QX_DECLARE_HANDLE(HINSTANCE);
QX_DECLARE_HANDLE(HKEY);
QX_DECLARE_HANDLE(HDC);
QX_DECLARE_HANDLE(HGDIOBJ_);
QX_DECLARE_HANDLE(HPEN);
QX_DECLARE_HANDLE(HBRUSH);
QX_DECLARE_HANDLE(HFONT);
QX_DECLARE_HANDLE(HBITMAP);
QX_DECLARE_HANDLE(HPALETTE_);
QX_DECLARE_HANDLE(HRGN);
QX_DECLARE_HANDLE(HICON);
QX_DECLARE_HANDLE(HCURSOR_);
QX_DECLARE_HANDLE(HMENU);
QX_DECLARE_HANDLE(HRSRC);
QX_DECLARE_HANDLE(HPROPSHEETPAGE);
QX_DECLARE_HANDLE(HTREEITEM);
QX_DECLARE_HANDLE(HIMAGELIST);
#undef QX_DECLARE_HANDLE
using HANDLE = void*;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;
using HMODULE = HINSTANCE;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HGDIOBJ = void*;
using HCURSOR = HICON;
using PHKEY = HKEY*;

using FARPROC = intptr_t (*)();
using PROC = FARPROC;

// BOOL is a 32-bit integer, so any nonzero value tests true in a condition, yet a BOOL of 2
// compares unequal to TRUE.
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
#ifndef NULL
// Defined only when no header included earlier has already defined NULL.
#define NULL nullptr
#endif
// All bits set: -1 widened through intptr_t into a pointer. It differs from a null handle, so a
// null check does not catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define MAX_PATH 260

// The byte and word macros first widen to DWORD_PTR so that pointers and signed values both work,
// then shift and mask. For example, HIWORD(0x12345678) is 0x1234, LOWORD is 0x5678, and LOWORD(-1)
// is 0xFFFF.
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
// The first argument goes in the low half: MAKEWORD(0x34, 0x12) is 0x1234. MAKELONG packs two
// WORDs the same way but answers a signed LONG, so MAKELONG(0, 0x8000) is negative.
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
// The value passes through DWORD before widening, so the upper 32 bits of the pointer-sized result
// are zero even when MAKELONG is negative, and there is no sign extension.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
// Red goes in the low byte, green in bits 8-15 and blue in bits 16-23, leaving the top byte zero;
// RGB(255, 128, 0) is 0x000080FF.
#define RGB(r, g, b) (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
// These undo RGB by taking the byte at shift 0, 8 or 16.
#define GetRValue(c) (LOBYTE(c))
#define GetGValue(c) (LOBYTE((static_cast<WORD>(c)) >> 8))
#define GetBValue(c) (LOBYTE((c) >> 16))

// Geometry records.
struct POINT { LONG x; LONG y; };
// Edges rather than an origin and extent; the width is right - left and the height is bottom -
// top.
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };
struct SIZE { LONG cx; LONG cy; };
using POINTL = POINT;
using RECTL = RECT;
using SIZEL = SIZE;
using PPOINT = POINT*;
using LPPOINT = POINT*;
using PPOINTL = POINTL*;
using PRECT = RECT*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using PRECTL = RECTL*;
using PSIZE = SIZE*;
using LPSIZE = SIZE*;
using PSIZEL = SIZEL*;
// Two 16-bit coordinates packed into 4 bytes, half the size of POINT.
struct POINTS { SHORT x; SHORT y; };
static_assert(sizeof(POINT) == 8 && sizeof(RECT) == 16 && sizeof(SIZE) == 8 && sizeof(POINTS) == 4);

// A 64-bit count split low half first; join it as (ULONGLONG(dwHighDateTime) << 32) |
// dwLowDateTime. SYSTEMTIME is eight WORDs, 16 bytes.
struct FILETIME { DWORD dwLowDateTime; DWORD dwHighDateTime; };
struct SYSTEMTIME {
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
static_assert(sizeof(FILETIME) == 8 && sizeof(SYSTEMTIME) == 16);

// Two 32-bit halves overlay one 64-bit value, and they line up with QuadPart's low and high bits
// on a little-endian host. HighPart is signed, so it carries the sign of QuadPart.
union LARGE_INTEGER {
    struct { DWORD LowPart; LONG HighPart; } u;
    LONGLONG QuadPart;
};
static_assert(sizeof(LARGE_INTEGER) == 8);

// Type-size rules: fixed widths everywhere a record is stored or exchanged.
static_assert(sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(DWORD) == 4);
// WCHAR is a 2-byte UTF-16 code unit, and WPARAM and LPARAM are pointer-wide so that a pointer
// fits in a message parameter.
static_assert(sizeof(LONG) == 4 && sizeof(BOOL) == 4 && sizeof(WCHAR) == 2);
static_assert(sizeof(LPARAM) == sizeof(void*) && sizeof(WPARAM) == sizeof(void*));

// Error codes (GetLastError values and registry/spooler return codes).
inline constexpr LONG ERROR_SUCCESS = 0;
// ERROR_SUCCESS and NO_ERROR are both 0, one typed LONG and one DWORD, to match functions that
// return either type.
inline constexpr DWORD NO_ERROR = 0;
inline constexpr DWORD ERROR_INVALID_FUNCTION = 1;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_BAD_FORMAT = 11;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_OUTOFMEMORY = 14;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_READ_FAULT = 30;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INVALID_LEVEL_VERSION = 119;  // unsupported engine version
inline constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_INVALID_LEVEL = 124;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
// These codes are not kept in numeric order, so check a new value against the whole list for
// clashes.
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
inline constexpr DWORD ERROR_INVALID_FLAGS = 1004;
inline constexpr DWORD ERROR_BADDB = 1009;
inline constexpr DWORD ERROR_CANCELLED = 1223;
inline constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;
inline constexpr DWORD ERROR_UNKNOWN_PRINTER_DRIVER = 1797;
inline constexpr DWORD ERROR_INVALID_PRINTER_COMMAND = 1803;
inline constexpr DWORD ERROR_PRINTER_ALREADY_EXISTS = 1802;
inline constexpr DWORD ERROR_PRINTER_DRIVER_IN_USE = 3001;
inline constexpr DWORD ERROR_UNKNOWN_PORT = 1796;

// COM-style result codes.
inline constexpr HRESULT S_OK = 0;
// S_FALSE is a success code: SUCCEEDED(S_FALSE) is true, so testing == S_OK rejects it.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
// E_INVALIDARG has the same value as STRSAFE_E_INVALID_PARAMETER.
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
// Failure codes have the top bit set, so once cast to the signed HRESULT they are negative. A
// DWORD holding 0x80004005 therefore counts as FAILED.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
