#pragma once
// Reading a whole script file by its engine name.

#include "core/stringqel.h"

enum ScriptFileStatus
{
    SCRIPT_FILE_OK = 0,
    SCRIPT_FILE_OPEN_FAILED = 1,
    SCRIPT_FILE_READ_FAILED = 2,
};

// Reads the whole file into a new buffer taken from the kernel's allocator
// (not terminated; null for an empty file), which the caller frees with
// KFree. On failure nothing is allocated.
ScriptFileStatus ReadScriptFile(const CStr& name, char*& text, int& size);
