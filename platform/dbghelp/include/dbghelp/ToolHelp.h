#pragma once
// The modules of the current process: the tool-help snapshot over
// dl_iterate_phdr, and the process-status functions over /proc/self/maps.
//
// Only the current process can be listed; another process id, or another
// process handle than GetCurrentProcess(), fails with
// ERROR_INVALID_PARAMETER. Modules without a file (the kernel's vdso) are
// left out. A module's base is its lowest loaded address and its size runs
// to the end of its highest loaded segment.
#include "win32/Types.h"

#define TH32CS_SNAPMODULE 0x00000008u
#ifndef ERROR_NO_MORE_FILES
#define ERROR_NO_MORE_FILES 18u
#endif

// Paths of any length up to the system's own limit fit.
#define MODULE_PATH_SIZE 4096

struct MODULEENTRY32
{
    DWORD dwSize;
    DWORD th32ModuleID;
    DWORD th32ProcessID;
    DWORD GlblcntUsage;
    DWORD ProccntUsage;
    BYTE* modBaseAddr;
    uint64_t modBaseSize;
    HMODULE hModule;
    char szModule[256];
    char szExePath[MODULE_PATH_SIZE];
};

// A snapshot of the modules loaded now; null on failure. Close it with
// CloseToolhelp32Snapshot.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL Module32First(HANDLE snapshot, MODULEENTRY32* entry);
BOOL Module32Next(HANDLE snapshot, MODULEENTRY32* entry);
BOOL CloseToolhelp32Snapshot(HANDLE snapshot);

struct MODULEINFO
{
    void* lpBaseOfDll;
    uint64_t SizeOfImage;
    void* EntryPoint;
};

// A module handle here is the module's base address. needed receives the
// bytes all handles need; only as many as cb holds are written.
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD cb, DWORD* needed);
DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, char* name, DWORD size);
DWORD GetModuleBaseNameA(HANDLE process, HMODULE module, char* name, DWORD size);
BOOL GetModuleInformation(HANDLE process, HMODULE module, MODULEINFO* info, DWORD cb);
