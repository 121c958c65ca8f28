/*
 * Fills the Windows version structure from the running kernel's release string, with up to three
 * numbers as major, minor and build and the remaining text as the service pack string.
 */
#include "win32/Version.h"

#include "win32/Error.h"

#include <sys/utsname.h>

#include <cstring>

namespace {

// The decimal number at *text, stepping past it; 0 when none starts there.
DWORD TakeNumber(const char*& text)
{
    DWORD value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10 + static_cast<DWORD>(*text++ - '0');
    return value;
}

}  // namespace

void ParseKernelRelease(const char* release, OSVERSIONINFOA* info)
{
    const char* text = release ? release : "";
    DWORD* parts[3] = {&info->dwMajorVersion, &info->dwMinorVersion, &info->dwBuildNumber};
    for (int i = 0; i < 3; ++i)
    {
        *parts[i] = TakeNumber(text);
        // A dot is skipped only when a digit follows. "6.5.0-41-generic" gives 6, 5, 0 and leaves
        // "-41-generic"; "6.1-rc2" gives 6, 1, a build of 0 and "-rc2".
        if (i < 2 && *text == '.' && text[1] >= '0' && text[1] <= '9')
            ++text;
        else
        {
            for (int j = i + 1; j < 3; ++j)
                *parts[j] = 0;
            break;
        }
    }
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    strncpy(info->szCSDVersion, text, sizeof info->szCSDVersion - 1);
    info->szCSDVersion[sizeof info->szCSDVersion - 1] = '\0';
}

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    // The caller must set the size field first; any other size is refused before anything is
    // written.
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    utsname names;
    ParseKernelRelease(uname(&names) == 0 ? names.release : "", info);
    return TRUE;
}
