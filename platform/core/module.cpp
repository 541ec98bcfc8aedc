// The module table. A handle is the address of the module's record; the
// program has a record of its own that is never freed. One recursive lock
// guards everything, so an entry point may call back into these functions.
#include "platform/core/module.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/error.h"
#include "platform/sim/simsystem.h"

namespace {

// Searched after the program's folder for a bare module name. A pathless registration found by
// bare name is reported as living in the system folder.
constexpr std::u16string_view kSystemFolder = u"C:\\Windows\\System32";
constexpr std::u16string_view kWindowsFolder = u"C:\\Windows";

// A module supplied in-process: its symbols answer GetProcAddress, and a "DllMain" symbol becomes
// the entry point. It is held by shared_ptr, so a loaded module keeps its registration after it is
// replaced or unregistered.
struct Registration {
    std::u16string name;   // as registered
    std::u16string path;   // normalised Windows path, or empty
    qx::core::SymbolTable symbols;
};

// One loaded module. Its address is both the HMODULE and its key in ModuleTable::loaded. A loaded
// module has either a registration or a library; the program record has neither.
struct Module {
    std::u16string path;                        // the Windows path it was loaded from
    std::shared_ptr<const Registration> registration;  // null for a shared object
    void* library = nullptr;                    // the host loader's handle
    DllEntryProc entry = nullptr;
    // Raised by Load and lowered by FreeLibrary; at zero the module is detached and erased.
    std::size_t references = 0;
};

// Load and free tallies that outlive the module, so they can still be read after it is unloaded.
struct Counter {
    std::size_t loads = 0;
    std::size_t frees = 0;
    std::u16string path;  // upper case; a query may name the module by it
};

struct ModuleTable {
    std::recursive_mutex mutex;
    // Newest last; FindRegistration searches from the end.
    std::vector<std::shared_ptr<const Registration>> registrations;
    // Owns every loaded module except the program, which is a member and is never erased.
    std::unordered_map<const void*, std::unique_ptr<Module>> loaded;
    Module program;

    ModuleTable() { program.path = u"C:\\Program.exe"; }
    std::set<std::u16string> failing;                               // upper-case names or paths
    std::set<std::pair<std::u16string, std::string>> omitted;       // (upper-case module, symbol)
    // Kept across unloads; only ResetModules clears them.
    std::map<std::u16string, Counter> counters;                     // by identity, see IdentityOf
};

ModuleTable& Table() {
    static ModuleTable* table = new ModuleTable;  // outlives static destructors: modules may still be loaded
    return *table;
}

// ---- Windows path rules ----

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Only ASCII letters are folded, the rule every name comparison in this file uses.
std::u16string Upper(std::u16string_view s) {
    std::u16string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](char16_t c) { return Upper(c); });
    return out;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// A separator or drive colon makes a query a path, which is then normalised and compared in full
// rather than by file name.
bool IsPath(std::u16string_view name) {
    return std::any_of(name.begin(), name.end(), [](char16_t c) { return IsSeparator(c) || c == u':'; });
}

std::u16string_view FileNameOf(std::u16string_view path) {
    std::size_t cut = path.find_last_of(u"\\/:");
    return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

// A module name without an extension means NAME.DLL; a trailing dot means
// "no extension" and is dropped.
std::u16string WithDefaultExtension(std::u16string_view name) {
    std::u16string out(name);
    std::u16string_view file = FileNameOf(out);
    // "kernel32" becomes "kernel32.DLL", "name." becomes "name" and "a.b" is kept; a path ending
    // in a separator has an empty file name and is left alone.
    if (!file.empty() && file.back() == u'.') out.pop_back();
    else if (!file.empty() && file.find(u'.') == std::u16string_view::npos) out += u".DLL";
    return out;
}

// Makes a Windows path absolute against the simulated current directory and
// resolves "." and "..", drops empty components and trailing dots and blanks
// of components, and writes backslashes. Case is kept.
std::u16string NormalizePath(std::u16string_view path) {
    std::u16string prefix;
    std::u16string_view rest = path;
    // Example: \\srv\share\a\b gives prefix \\srv\share and rest \a\b; without a share the rest is
    // empty.
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // \\server\share
        std::size_t server = path.find_first_of(u"\\/", 2);
        std::size_t share = server == std::u16string_view::npos ? server : path.find_first_of(u"\\/", server + 1);
        prefix = u"\\\\" + std::u16string(path.substr(2, server == std::u16string_view::npos ? std::u16string_view::npos : server - 2));
        if (server != std::u16string_view::npos)
            prefix += u"\\" + std::u16string(path.substr(server + 1, share == std::u16string_view::npos ? std::u16string_view::npos : share - server - 1));
        rest = share == std::u16string_view::npos ? std::u16string_view{} : path.substr(share);
    } else {
        std::u16string current = u"C:\\";
        if (auto* sys = qx::sim::SimSystem::Current()) current = sys->currentDirectory;
        bool absolute = (current.size() >= 2 && current[1] == u':') ||
                        (current.size() >= 2 && IsSeparator(current[0]) && IsSeparator(current[1]));
        if (!absolute) current = u"C:\\";  // a relative current directory would never resolve
        if (path.size() >= 2 && path[1] == u':') {
            prefix = std::u16string{Upper(path[0]), u':'};
            rest = path.substr(2);
            // On a drive other than the current one, "D:name" falls through and is read from that
            // drive's root as D:\name.
            if (rest.empty() || !IsSeparator(rest[0])) {
                // "C:name" is relative to the current directory when it is on that drive
                if (current.size() >= 2 && Upper(current[0]) == prefix[0]) return NormalizePath(current + u"\\" + std::u16string(rest));
            }
        } else if (!path.empty() && IsSeparator(path[0])) {
            // A rooted path without a drive takes the current directory's drive.
            prefix = current.size() >= 2 && current[1] == u':' ? current.substr(0, 2) : u"C:";
        } else {
            // Example: with current directory C:\Work, "lib\..\x.dll" recurses as
            // C:\Work\lib\..\x.dll and normalises to C:\Work\x.dll.
            return NormalizePath(current + u"\\" + std::u16string(path));
        }
    }
    std::vector<std::u16string_view> parts;
    std::size_t i = 0;
    while (i < rest.size()) {
        std::size_t end = rest.find_first_of(u"\\/", i);
        if (end == std::u16string_view::npos) end = rest.size();
        std::u16string_view part = rest.substr(i, end - i);
        i = end + 1;
        if (part.empty() || part == u".") continue;
        if (part == u"..") {
            // ".." at the root is dropped, so C:\..\a gives C:\a.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        while (!part.empty() && (part.back() == u'.' || part.back() == u' ')) part.remove_suffix(1);
        if (!part.empty()) parts.push_back(part);
    }
    std::u16string out = prefix;
    for (auto part : parts) {
        out += u'\\';
        out += part;
    }
    // A bare root such as "C:" becomes "C:\".
    if (parts.empty()) out += u'\\';
    return out;
}

// Everything before the last backslash, without it; for C:\Program.exe this is "C:".
std::u16string FolderOf(std::u16string_view path) {
    std::size_t cut = path.find_last_of(u'\\');
    return std::u16string(cut == std::u16string_view::npos ? std::u16string_view{} : path.substr(0, cut));
}

// ---- identities: how a query names a module ----

// The upper-case name a module is counted under: the registered name, or the
// full path of a shared object.
std::u16string IdentityOf(const Module& module) {
    return module.registration ? Upper(module.registration->name) : Upper(module.path);
}

// Whether a query (a file name or a path) names a module with this identity
// and path (both upper case).
bool QueryNames(std::u16string_view query, std::u16string_view identity, std::u16string_view path) {
    // A path query must equal the identity or the path once normalised; a bare name may also equal
    // the file name of either. Example: identity MYLIB.DLL with path C:\WINDOWS\SYSTEM32\MYLIB.DLL
    // is matched by "mylib.dll" and by "c:\windows\system32\mylib.dll".
    if (IsPath(query)) {
        std::u16string full = Upper(NormalizePath(query));
        return full == identity || full == path;
    }
    std::u16string name = Upper(query);
    return name == identity || name == FileNameOf(identity) || (!path.empty() && name == FileNameOf(path));
}

bool QueryNames(std::u16string_view query, const Module& module) {
    return QueryNames(query, IdentityOf(module), Upper(module.path));
}

// ---- the ANSI code page ----

std::u16string FromAnsi(LPCSTR text) {
    // The first call measures, counting the terminator; the second writes, and the terminator is
    // then trimmed.
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    out.resize(static_cast<std::size_t>(n - 1));
    return out;
}

std::string ToAnsi(std::u16string_view text) {
    if (text.empty()) return {};
    // An explicit length means no terminator is counted or written.
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// ---- loading ----

Module* FindLoaded(ModuleTable& table, const void* handle) {
    if (handle == &table.program) return &table.program;
    auto it = table.loaded.find(handle);
    return it == table.loaded.end() ? nullptr : it->second.get();
}

// Returns the first match in the map's iteration order, which is unspecified when several modules
// match.
Module* FindLoadedBy(ModuleTable& table, const std::function<bool(const Module&)>& test) {
    for (auto& [handle, module] : table.loaded)
        if (test(*module)) return module.get();
    return nullptr;
}

// Newest first, though RegisterModule already keeps names unique regardless of case.
std::shared_ptr<const Registration> FindRegistration(ModuleTable& table, const std::function<bool(const Registration&)>& test) {
    for (auto it = table.registrations.rbegin(); it != table.registrations.rend(); ++it)
        if (test(**it)) return *it;
    return nullptr;
}

// What a request resolves to: a module already loaded, a registration, or a
// file on the simulated machine.
struct Resolution {
    Module* loaded = nullptr;
    std::shared_ptr<const Registration> registration;
    std::u16string path;  // the Windows path of a registration or file
    std::filesystem::path host;
};

bool HostFileExists(const std::filesystem::path& host) {
    std::error_code ec;
    return !host.empty() && std::filesystem::is_regular_file(host, ec);
}

std::filesystem::path HostPathOf(std::u16string_view windowsPath) {
    auto* sys = qx::sim::SimSystem::Current();
    if (!sys) return {};
    try {
        return sys->HostPath(windowsPath);
    } catch (const std::exception&) {
        return {};  // a path the machine cannot hold is not found
    }
}

// Tries, in order: a loaded module with this exact path; a registration placed at this path; a
// pathless registration named like the file, in any folder; then a real file on the simulated
// machine. A registration may already be loaded under another path, so its instance is looked up
// too.
Resolution ResolveFullPath(ModuleTable& table, const std::u16string& full) {
    Resolution r;
    std::u16string upper = Upper(full);
    std::u16string file = Upper(FileNameOf(full));
    r.path = full;
    r.loaded = FindLoadedBy(table, [&](const Module& m) { return Upper(m.path) == upper; });
    if (r.loaded) return r;
    r.registration = FindRegistration(table, [&](const Registration& g) { return !g.path.empty() && Upper(g.path) == upper; });
    if (!r.registration)
        r.registration = FindRegistration(table, [&](const Registration& g) { return g.path.empty() && Upper(g.name) == file; });
    if (r.registration) {
        auto reg = r.registration;
        r.loaded = FindLoadedBy(table, [&](const Module& m) { return m.registration == reg; });
        return r;
    }
    std::filesystem::path host = HostPathOf(full);
    if (HostFileExists(host)) r.host = std::move(host);
    return r;
}

// A bare name first matches a loaded module's file name or registered name, then a pathless
// registration. After that come the program's folder, System32 and the Windows folder, in that
// order, through ResolveFullPath.
Resolution ResolveBareName(ModuleTable& table, const std::u16string& name) {
    Resolution r;
    std::u16string upper = Upper(name);
    r.loaded = FindLoadedBy(table, [&](const Module& m) {
        return Upper(FileNameOf(m.path)) == upper || (m.registration && Upper(m.registration->name) == upper);
    });
    if (r.loaded) return r;
    r.registration = FindRegistration(table, [&](const Registration& g) { return g.path.empty() && Upper(g.name) == upper; });
    if (r.registration) {
        // Gives a pathless registration found by bare name a System32 location, which becomes its
        // module path.
        r.path = std::u16string(kSystemFolder) + u"\\" + name;
        return r;
    }
    const std::u16string folders[] = {FolderOf(table.program.path), std::u16string(kSystemFolder), std::u16string(kWindowsFolder)};
    for (const auto& folder : folders) {
        Resolution found = ResolveFullPath(table, NormalizePath(folder + u"\\" + name));
        if (found.loaded || found.registration || !found.host.empty()) return found;
    }
    return r;
}

// Entries are upper-case names or normalised paths. One matches the requested file name after the
// default extension is added, or matches the resolved module as a query.
bool IsFailing(ModuleTable& table, const std::u16string& requestFile, const Resolution& r) {
    std::u16string identity = r.loaded ? IdentityOf(*r.loaded)
                              : r.registration ? Upper(r.registration->name)
                                               : Upper(r.path);
    std::u16string path = r.loaded ? Upper(r.loaded->path) : Upper(r.path);
    for (const auto& name : table.failing) {
        if (name == Upper(requestFile) || QueryNames(name, identity, path)) return true;
    }
    return false;
}

// An ELF shared object: the magic, then e_type ET_DYN at offset 16 (both
// byte orders are read, the host's decides which is right).
bool IsSharedObject(const std::filesystem::path& host) {
    std::ifstream in(host, std::ios::binary);
    unsigned char head[18] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    if (std::memcmp(head, "\x7f" "ELF", 4) != 0) return false;
    // Byte 5 is the ELF data encoding, 2 meaning big-endian. e_type is read in that order, and 3
    // is a shared object.
    int type = head[5] == 2 ? (head[16] << 8 | head[17]) : (head[16] | head[17] << 8);
    return type == 3;
}

Counter& CounterOf(ModuleTable& table, const Module& module) {
    // The path is rewritten on each use, so a counter shows the latest path seen for its identity.
    Counter& counter = table.counters[IdentityOf(module)];
    counter.path = Upper(module.path);
    return counter;
}

void CountLoad(ModuleTable& table, const Module& module) { ++CounterOf(table, module).loads; }

HMODULE ToHandle(Module* module) { return reinterpret_cast<HMODULE>(module); }

HMODULE Load(std::u16string_view request, HANDLE file, DWORD flags) {
    // Opening through a file handle is refused, and a null or empty name is not found.
    if (file || request.empty()) {
        SetLastError(file ? ERROR_INVALID_PARAMETER : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    std::u16string name = WithDefaultExtension(request);
    // Resolution comes before the failure check, so even an already loaded module is refused while
    // it is marked failing.
    Resolution r = IsPath(name) ? ResolveFullPath(table, NormalizePath(name)) : ResolveBareName(table, name);
    if (IsFailing(table, std::u16string(FileNameOf(name)), r) || (!r.loaded && !r.registration && r.host.empty())) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Loading a module that is already loaded only adds a reference; DllMain is not called again.
    if (r.loaded) {
        ++r.loaded->references;
        CountLoad(table, *r.loaded);
        return ToHandle(r.loaded);
    }

    auto module = std::make_unique<Module>();
    // A registration with its own path keeps it. Otherwise the module takes the resolved path: the
    // requested one, a searched folder's, or System32 for a pathless registration.
    module->path = r.registration && !r.registration->path.empty() ? r.registration->path : r.path;
    module->registration = r.registration;
    if (r.registration) {
        auto entry = r.registration->symbols.find("DllMain");
        if (entry != r.registration->symbols.end()) module->entry = qx::core::ProcAs<BOOL(HINSTANCE, DWORD, LPVOID)>(entry->second);
    } else {
        // Only ELF shared objects are opened; any other existing file gives ERROR_BAD_EXE_FORMAT.
        if (!IsSharedObject(r.host)) {
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        void* library = dlopen(r.host.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        // The same file reached by another name is the same module.
        if (Module* same = FindLoadedBy(table, [&](const Module& m) { return m.library == library; })) {
            // Closing drops the reference this dlopen added, leaving the existing record as the
            // only owner.
            dlclose(library);
            ++same->references;
            CountLoad(table, *same);
            return ToHandle(same);
        }
        module->library = library;
        module->entry = reinterpret_cast<DllEntryProc>(dlsym(library, "DllMain"));
    }
    // With these flags DllMain is never called, neither now nor when the module is freed.
    if (flags & (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE)) module->entry = nullptr;
    module->references = 1;
    Module* raw = module.get();
    // Inserted before DllMain runs, so the entry point can already find its own module; the
    // recursive mutex lets it call back in.
    table.loaded.emplace(raw, std::move(module));
    if (raw->entry && !raw->entry(ToHandle(raw), DLL_PROCESS_ATTACH, nullptr)) {
        // A refused attach is followed by a detach, and the module is unloaded.
        raw->entry(ToHandle(raw), DLL_PROCESS_DETACH, nullptr);
        if (raw->library) dlclose(raw->library);
        table.loaded.erase(raw);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    // Counted only after a successful attach, so a refused load is not counted.
    CountLoad(table, *raw);
    return ToHandle(raw);
}

Module* FindByName(ModuleTable& table, std::u16string_view request) {
    std::u16string name = WithDefaultExtension(request);
    // The program is matched first, by its file name or its full path.
    if (QueryNames(name, Upper(FileNameOf(table.program.path)), Upper(table.program.path))) return &table.program;
    if (IsPath(name)) {
        std::u16string upper = Upper(NormalizePath(name));
        return FindLoadedBy(table, [&](const Module& m) { return Upper(m.path) == upper; });
    }
    return FindLoadedBy(table, [&](const Module& m) { return QueryNames(name, m); });
}

}  // namespace

HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
    return Load(lpLibFileName ? std::u16string_view(lpLibFileName) : std::u16string_view{}, hFile, dwFlags);
}

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) { return LoadLibraryExW(lpLibFileName, nullptr, 0); }

namespace {

HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
    // Converted from the ANSI code page; a null name becomes empty and is then refused by Load.
    std::u16string name = lpLibFileName ? FromAnsi(lpLibFileName) : std::u16string{};
    return Load(name, hFile, dwFlags);
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR lpLibFileName) { return LoadLibraryExA(lpLibFileName, nullptr, 0); }

BOOL FreeLibrary(HMODULE hLibModule) {
    ModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    Module* module = FindLoaded(table, hLibModule);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The program cannot be freed; the call succeeds without being counted.
    if (module == &table.program) return TRUE;
    // Counted on every call, before the reference drops, so frees equal FreeLibrary calls even
    // while the module stays loaded.
    ++CounterOf(table, *module).frees;
    if (--module->references > 0) return TRUE;
    // DllMain gets the detach while the record still exists; erasing it last destroys the record
    // the handle points at.
    if (module->entry) module->entry(hLibModule, DLL_PROCESS_DETACH, nullptr);
    if (module->library) dlclose(module->library);
    table.loaded.erase(module);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    ModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    // A null module means the program itself.
    Module* module = FindLoaded(table, hModule ? static_cast<const void*>(hModule) : &table.program);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A "name" below 0x10000 is an ordinal.
    if (!lpProcName || reinterpret_cast<uintptr_t>(lpProcName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    std::string_view symbol(lpProcName);
    // An omitted symbol is hidden from any module that its stored key names, whether that module
    // comes from a registration or a shared object.
    for (const auto& [name, omitted] : table.omitted) {
        if (omitted == symbol && QueryNames(name, *module)) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
    }
    FARPROC proc = nullptr;
    if (module->registration) {
        auto it = module->registration->symbols.find(symbol);
        if (it != module->registration->symbols.end()) proc = it->second;
    } else if (module->library) {
        proc = reinterpret_cast<FARPROC>(dlsym(module->library, lpProcName));
    } else if (module == &table.program) {
        // dlopen(nullptr) gives the running executable's global symbols.
        void* self = dlopen(nullptr, RTLD_NOW);
        proc = reinterpret_cast<FARPROC>(dlsym(self, lpProcName));
        dlclose(self);
    }
    if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
    return proc;
}

namespace {

// Copies with Windows' truncation rule for GetModuleFileName.
template <class Char>
DWORD CopyModuleName(const std::basic_string<Char>& name, Char* buffer, DWORD size, std::size_t keep) {
    // Example, wide form: a 10-character name with size 8 copies 7 characters and a terminator,
    // then answers 8 with ERROR_INSUFFICIENT_BUFFER. With size 11 it copies all 10 and answers 10.
    if (size == 0 || !buffer) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A name fits only with room for its terminator, so a name exactly `size` characters long is
    // cut.
    if (name.size() < size) {
        std::copy(name.begin(), name.end(), buffer);
        buffer[name.size()] = 0;
        return static_cast<DWORD>(name.size());
    }
    std::copy_n(name.begin(), keep, buffer);
    buffer[keep] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

bool ModulePath(HMODULE hModule, std::u16string& path) {
    ModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    Module* module = FindLoaded(table, hModule ? static_cast<const void*>(hModule) : &table.program);
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return false;
    }
    path = module->path;
    return true;
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    std::u16string path;
    if (!ModulePath(hModule, path)) return 0;
    // The wide form keeps size-1 characters when it has to cut.
    return CopyModuleName(path, lpFilename, nSize, nSize ? nSize - 1 : 0);
}

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    std::u16string path;
    if (!ModulePath(hModule, path)) return 0;
    std::string bytes = ToAnsi(path);
    // A cut never keeps half of a double-byte character.
    std::size_t keep = 0;
    // Example: nSize 4 leaves room for 3 bytes; over "AB" followed by a double-byte pair, 2 are
    // kept, because taking the pair would need 4.
    while (nSize && keep < nSize - 1 && keep < bytes.size()) {
        // A lead byte at the very end counts as a single byte.
        std::size_t step = IsDBCSLeadByte(static_cast<BYTE>(bytes[keep])) && keep + 1 < bytes.size() ? 2 : 1;
        if (keep + step > nSize - 1) break;
        keep += step;
    }
    return CopyModuleName(bytes, lpFilename, nSize, keep);
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
    ModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    // A null name gives the program. No reference is added on any path through this function.
    if (!lpModuleName) return ToHandle(&table.program);
    Module* module = FindByName(table, lpModuleName);
    if (!module) SetLastError(ERROR_MOD_NOT_FOUND);
    // ToHandle(nullptr) is null, so an unknown name answers null with ERROR_MOD_NOT_FOUND.
    return ToHandle(module);
}

HMODULE GetModuleHandleA(LPCSTR lpModuleName) {
    if (!lpModuleName) return GetModuleHandleW(nullptr);
    // Converted from the ANSI code page before the wide lookup.
    std::u16string name = FromAnsi(lpModuleName);
    return GetModuleHandleW(name.c_str());
}

namespace qx::core {

void RegisterModule(std::u16string_view name, SymbolTable symbols, std::u16string_view windowsPath) {
    auto registration = std::make_shared<Registration>();
    registration->name = std::u16string(name);
    // The path is normalised once here, so lookups can compare upper-cased normalised paths.
    registration->path = windowsPath.empty() ? std::u16string{} : NormalizePath(windowsPath);
    registration->symbols = std::move(symbols);
    ModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    std::u16string upper = Upper(name);
    // A new registration replaces any with the same name regardless of case; a loaded module keeps
    // the old one through its shared_ptr.
    std::erase_if(table.registrations, [&](const auto& g) { return Upper(g->name) == upper; });
    table.registrations.push_back(std::move(registration));
}

void UnregisterModule(std::u16string_view name) {
    ModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    std::u16string upper = Upper(name);
    // Only later loads are affected; loaded modules keep their registration.
    std::erase_if(table.registrations, [&](const auto& g) { return Upper(g->name) == upper; });
}

void FailModuleLoad(std::u16string_view name, bool fail) {
    ModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    // Names are stored upper-cased as given, with no default extension added; paths are normalised
    // first.
    std::u16string key = Upper(IsPath(name) ? NormalizePath(name) : std::u16string(name));
    if (fail) table.failing.insert(key);
    else table.failing.erase(key);
}

void OmitSymbol(std::u16string_view module, std::string_view symbol) {
    ModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    // Keyed like FailModuleLoad; an entry is removed only by ResetModules.
    table.omitted.emplace(Upper(IsPath(module) ? NormalizePath(module) : std::u16string(module)), std::string(symbol));
}

namespace {

Counter Count(std::u16string_view name) {
    ModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    Counter total;
    for (const auto& [identity, counter] : table.counters) {
        // A bare name can match several identities, such as shared objects with the same file name
        // in different folders, and their counts are added together.
        if (QueryNames(name, identity, counter.path)) {
            total.loads += counter.loads;
            total.frees += counter.frees;
        }
    }
    return total;
}

}  // namespace

std::size_t ModuleLoadCount(std::u16string_view name) { return Count(name).loads; }
std::size_t ModuleFreeCount(std::u16string_view name) { return Count(name).frees; }

std::size_t ModuleRefCount(std::u16string_view name) {
    ModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    std::size_t total = 0;
    for (const auto& [handle, module] : table.loaded)
        if (QueryNames(name, *module)) total += module->references;
    return total;
}

std::size_t LoadedModuleCount() {
    ModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    return table.loaded.size();
}

void ResetModules() {
    ModuleTable& table = Table();
    // Loaded modules and the program path stay as they are; only registrations, failures,
    // omissions and counters are cleared.
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    table.registrations.clear();
    table.failing.clear();
    table.omitted.clear();
    table.counters.clear();
}

void SetProgramPath(std::u16string_view windowsPath) {
    ModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    // Normalised against the current directory. The program's folder is searched first for bare
    // names, and FindByName matches the program by this path.
    table.program.path = NormalizePath(windowsPath);
}

std::u16string ProgramPath() {
    ModuleTable& table = Table();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    return table.program.path;
}

}  // namespace qx::core
