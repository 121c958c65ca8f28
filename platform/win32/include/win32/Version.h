#pragma once
// The system's version record. The numbers come from the kernel's release
// text (uname): "6.1.0-18-amd64" is major 6, minor 1, build 0; a part that
// is missing or does not start with a digit reads 0. The platform is
// VER_PLATFORM_WIN32_NT and the service-pack text is the rest of the
// release after its numbers ("-18-amd64"), cut to fit.
#include "win32/Types.h"

#define VER_PLATFORM_WIN32_NT 2

struct OSVERSIONINFOA
{
    DWORD dwOSVersionInfoSize;  // sizeof(OSVERSIONINFOA), else ERROR_INVALID_PARAMETER
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};

BOOL GetVersionExA(OSVERSIONINFOA* info);

// The version record of a release text as GetVersionExA reads the running
// kernel's (for the system's own text and for tests).
void ParseKernelRelease(const char* release, OSVERSIONINFOA* info);
