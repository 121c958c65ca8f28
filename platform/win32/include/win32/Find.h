#pragma once
// The C run time's directory listing: _findfirst/_findnext/_findclose.
//
// A mask is a directory, a separator and a pattern of "*" and "?" matched
// without regard to case; "*.*" matches every name, as on the original
// system. "." and ".." are reported, as there. Failures answer -1 and set
// errno (ENOENT when nothing matches).
#include "win32/Types.h"

#include <cstdint>
#include <ctime>

#define _A_NORMAL 0x00u
#define _A_RDONLY 0x01u
#define _A_SUBDIR 0x10u

struct _finddata_t
{
    unsigned attrib;
    time_t time_create;
    time_t time_access;
    time_t time_write;
    unsigned long size;
    char name[MAX_PATH];
};

intptr_t _findfirst(const char* mask, _finddata_t* data);
int _findnext(intptr_t handle, _finddata_t* data);
int _findclose(intptr_t handle);
