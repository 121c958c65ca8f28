#include "script/ScriptFile.h"

#include "core/KernelAlloc.h"

#include <climits>
#include <cstdio>

// Script files are read here with the C library, relative to the working
// directory, until the engine's data sources take this over: they will find
// the file by its key whatever its letter case on disk, and inside packed
// archives.
ScriptFileStatus ReadScriptFile(const CStr& name, char*& text, int& size)
{
    text = nullptr;
    size = 0;
    CStr path(name);
    for (char* p = const_cast<char*>(path.c_str()); *p; ++p)
        if (*p == '\\')
            *p = '/';
    FILE* f = path.empty() ? nullptr : fopen(path.c_str(), "rb");
    if (!f)
        return SCRIPT_FILE_OPEN_FAILED;
    long length = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        length = ftell(f);
    if (length < 0 || length > INT_MAX || fseek(f, 0, SEEK_SET) != 0)
    {
        fclose(f);
        return SCRIPT_FILE_READ_FAILED;
    }
    char* buffer = nullptr;
    if (length > 0)
    {
        buffer = static_cast<char*>(KAlloc(size_t(length)));
        if (!buffer || fread(buffer, 1, size_t(length), f) != size_t(length))
        {
            KFree(buffer);
            fclose(f);
            return SCRIPT_FILE_READ_FAILED;
        }
    }
    fclose(f);
    text = buffer;
    size = int(length);
    return SCRIPT_FILE_OK;
}
