// Starting programs. No host program is ever started: the system tools the
// installers use act on the simulated machine instead, "net" (stop spooler,
// start spooler) and "pnputil" (-f -d oemN.inf), found only in the system
// folder; anything else is not found, and so is a tool the machine's set-up
// marks missing ("missingTools" of setup.json). Every launch is logged on the machine
// (the file as given, where it was found, the parameters, the exit code).
#pragma once

#include "platform/core/wait.h"
#include "platform/core/wintypes.h"
#include "platform/sim/files.h"

inline constexpr UINT_PTR SE_ERR_FNF = 2;
inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

// Answers a value above 32 when the program ran, else SE_ERR_FNF.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                        INT nShowCmd);

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

inline constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

// The program is lpApplicationName (a full path), or the first word of the
// command line; the rest of the command line are its parameters. The process
// has ended when the call returns: its handle is signalled and keeps the
// exit code. A program that is not found fails with 2.
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
