// Modules: LoadLibrary and its companions. A module is either registered in
// the process by name with a table of its functions (how fakes and tests
// provide outside libraries), or a real shared object found in the simulated
// machine's folders and opened with the host's dynamic loader. Loads are
// reference-counted per module as on Windows, and counted for tests.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/wintypes.h"

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;

inline constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;

inline constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
inline constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;

// A module's entry point, called with DLL_PROCESS_ATTACH when it is first
// loaded and DLL_PROCESS_DETACH when its last reference is freed; FALSE from
// the attach call fails the load.
using DllEntryProc = BOOL (*)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

// A bare name ("QXBAR.DLL", "KPXAPI32") is found among the loaded and the
// registered modules, then in the program's folder, the system folder and the
// Windows folder; a name without an extension gets ".DLL". A path is matched
// as a whole, without regard to case. Failures: ERROR_MOD_NOT_FOUND (126),
// ERROR_BAD_EXE_FORMAT (a file that is not a shared object),
// ERROR_DLL_INIT_FAILED (the entry point refused).
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
// hFile must be null. The data-file flags load without calling the entry point.
HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
BOOL FreeLibrary(HMODULE hLibModule);
// Null (ERROR_PROC_NOT_FOUND) for a function the module lacks; look-ups by
// ordinal are not supported and fail the same way.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// The Windows path of a module (null: the program's). A buffer that is too
// small receives nSize - 1 characters and a terminator, and the answer is
// nSize with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// A module already loaded, without adding a reference (null: the program).
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
HMODULE GetModuleHandleA(LPCSTR lpModuleName);

namespace qx::core {

// Function names to addresses; ToProc turns any function into a table entry
// and ProcAs turns an address back into a function of the given type. Both go
// through void (*)(), the one function type every other casts to cleanly.
using SymbolTable = std::map<std::string, FARPROC, std::less<>>;
template <class F>
FARPROC ToProc(F* function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}
template <class F>
F* ProcAs(FARPROC proc) {
    return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(proc));
}

// Registers a module provided in the process. With a Windows path it is found
// only at that path (or by a bare name whose search reaches that folder);
// without one, any request whose file name equals `name` finds it. A
// "DllMain" entry is called as the entry point. Registering a name again
// replaces the earlier registration for later loads.
void RegisterModule(std::u16string_view name, SymbolTable symbols, std::u16string_view windowsPath = {});
void UnregisterModule(std::u16string_view name);

// Makes loading the named module (a file name or a full path) fail with
// ERROR_MOD_NOT_FOUND, or load again with `fail` false.
void FailModuleLoad(std::u16string_view name, bool fail = true);
// Makes GetProcAddress of `symbol` in the named module fail (ERROR_PROC_NOT_FOUND).
void OmitSymbol(std::u16string_view module, std::string_view symbol);

// Successful loads and frees of the named module since the last reset (a
// second load of a loaded module counts too), and its references now held.
std::size_t ModuleLoadCount(std::u16string_view name);
std::size_t ModuleFreeCount(std::u16string_view name);
std::size_t ModuleRefCount(std::u16string_view name);
// Modules loaded now, the program not counted.
std::size_t LoadedModuleCount();

// Forgets registrations, failures, omissions and counts. Modules still loaded
// stay loaded.
void ResetModules();

// The Windows path of the simulated program (GetModuleFileNameW(NULL, ...));
// its folder is searched first for bare module names.
void SetProgramPath(std::u16string_view windowsPath);
std::u16string ProgramPath();

}  // namespace qx::core
