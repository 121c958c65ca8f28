/*
 * Reads and changes the process's working directory through getcwd and chdir.
 */
#include "win32/Directory.h"

#include <cstring>
#include <string>
#include <unistd.h>

DWORD GetCurrentDirectoryA(DWORD size, char* buffer)
{
    std::string cwd(4096, '\0');
    while (!getcwd(&cwd[0], cwd.size()))
    {
        if (cwd.size() > (1u << 20))
            return 0;
        cwd.resize(cwd.size() * 2);
    }
    size_t len = strlen(cwd.c_str());
    // Too small a buffer gets the size including the terminator; success returns the length
    // without it.
    if (!buffer || len + 1 > size)
        return static_cast<DWORD>(len + 1);
    memcpy(buffer, cwd.c_str(), len + 1);
    return static_cast<DWORD>(len);
}

BOOL SetCurrentDirectoryA(const char* path)
{
    return path && chdir(path) == 0;
}
