// The system tools of the simulated machine and the launch log.
#include "platform/setup/shell.h"

#include <cctype>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/sim/machine.h"
#include "platform/setup/device_store.h"
#include "platform/setup/setupapi.h"
#include "platform/sim/simsystem.h"

namespace {

constexpr const char* kSystemFolder = "C:\\Windows\\System32";

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The system tool a file names: "net" or "pnputil", bare or with ".exe",
// or as the full path in the system folder; empty when it names none.
std::string ToolOf(const std::string& file) {
    std::string f = Lower(file);
    std::string folder, name = f;
    if (size_t slash = f.find_last_of('\\'); slash != std::string::npos) {
        folder = f.substr(0, slash);
        name = f.substr(slash + 1);
    }
    if (!folder.empty() && folder != Lower(kSystemFolder)) return {};
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    return name == "net" || name == "pnputil" ? name : std::string();
}

// Whether the machine's set-up marks the tool missing ("missingTools" of
// setup.json).
bool MarkedMissing(const std::string& tool) {
    nlohmann::json record = qx::setup::ReadSetupRecord();
    for (const auto& t : record.value("missingTools", nlohmann::json::array()))
        if (t.is_string() && Lower(t.get<std::string>()) == tool) return true;
    return false;
}

// Runs a tool on the machine; answers its exit code.
DWORD RunTool(const std::string& tool, const std::string& parameters) {
    std::string p = Lower(parameters);
    while (!p.empty() && p.back() == ' ') p.pop_back();
    while (!p.empty() && p.front() == ' ') p.erase(0, 1);
    if (tool == "net") {
        bool stop = p == "stop spooler", start = p == "start spooler";
        if (!stop && !start) return 1;
        DWORD code = 0;
        // Already in that state, or the spooler's state not stored: net's
        // failure.
        if (qx::sim::UpdateMachineInfo([&](qx::sim::MachineInfo& m) {
                if (m.spoolerRunning == start) code = 2;
                m.spoolerRunning = start;
            }) != 0)
            code = 2;
        return code;
    }
    // pnputil -f -d oemN.inf: removes the package's INF and its PNF.
    const std::string prefix = "-f -d ";
    if (p.compare(0, prefix.size(), prefix) != 0) return 1;
    std::string name = p.substr(prefix.size());
    if (!qx::setup::IsOemInfName(name.c_str())) return 1;
    std::string base = std::string("C:\\Windows\\INF\\") + name.substr(0, name.size() - 4);
    std::string inf = base + ".inf", pnf = base + ".PNF";
    if (GetFileAttributesA(inf.c_str()) == INVALID_FILE_ATTRIBUTES) return 1;
    SetFileAttributesA(inf.c_str(), 0);
    DeleteFileA(inf.c_str());
    DeleteFileA(pnf.c_str());
    return 0;
}

// Finds and runs a program; answers whether it was found, with its exit code.
bool Launch(const std::string& file, const std::string& parameters, DWORD* exitCode) {
    qx::sim::LaunchRecord record;
    record.file = file;
    record.parameters = parameters;
    std::string tool = qx::sim::SimSystem::Current() ? ToolOf(file) : std::string();
    if (!tool.empty() && MarkedMissing(tool)) tool.clear();
    if (!tool.empty()) {
        record.resolved = std::string(kSystemFolder) + "\\" + tool + ".exe";
        record.exitCode = RunTool(tool, parameters);
    }
    qx::sim::UpdateMachineInfo([&](qx::sim::MachineInfo& m) { m.launches.push_back(record); });
    *exitCode = record.exitCode;
    return !tool.empty();
}

struct ProcessObject : qx::core::Waitable {
    DWORD exitCode = 0;
    DWORD Wait(DWORD) override { return WAIT_OBJECT_0; }
};

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR, INT) {
    DWORD exitCode = 0;
    if (!lpFile || !Launch(lpFile, lpParameters ? lpParameters : "", &exitCode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return reinterpret_cast<HINSTANCE>(SE_ERR_FNF);
    }
    return reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(42));
}

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID, LPCSTR, LPSTARTUPINFOA, LPPROCESS_INFORMATION lpProcessInformation) {
    std::string line = lpCommandLine ? lpCommandLine : "";
    // The first word of the command line is the program's name as it sees it.
    std::string first, rest;
    size_t at = 0;
    while (at < line.size() && line[at] == ' ') ++at;
    if (at < line.size() && line[at] == '"') {
        size_t end = line.find('"', at + 1);
        first = line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end == std::string::npos ? line.size() : end + 1;
    } else {
        size_t end = line.find(' ', at);
        first = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? line.size() : end;
    }
    while (at < line.size() && line[at] == ' ') ++at;
    rest = line.substr(at);
    std::string file = lpApplicationName ? lpApplicationName : first;
    DWORD exitCode = 0;
    if (file.empty() || !Launch(file, rest, &exitCode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    auto process = std::make_shared<ProcessObject>();
    process->exitCode = exitCode;
    if (lpProcessInformation) {
        lpProcessInformation->hProcess = qx::core::AddHandle(process);
        lpProcessInformation->hThread = qx::core::AddHandle(std::make_shared<ProcessObject>(*process));
        lpProcessInformation->dwProcessId = 4242;
        lpProcessInformation->dwThreadId = 4243;
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    auto process = qx::core::LookupHandleAs<ProcessObject>(hProcess);
    if (!process || !lpExitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpExitCode = process->exitCode;
    return TRUE;
}
