#pragma once
// Scriptlet: the in-memory copy of one script file.
//
// Load reads the whole file through a file object of the kernel's data
// sources (never runs it) and replaces any earlier text: a name is found by
// its key whatever its letter case on disk, and inside packed archives.
// Execute hands the text to the active script server as one chunk. A failed
// load leaves the scriptlet empty and not loaded, whatever it held before.

#include "core/KernelAlloc.h"

class Scriptlet
{
public:
    KERNEL_ALLOCATED

    Scriptlet() {}
    ~Scriptlet() { Release(); }
    Scriptlet(const Scriptlet&) = delete;
    Scriptlet& operator=(const Scriptlet&) = delete;

    // 0, or 2 with a log line when the file cannot be opened or read.
    int Load(const char* fileName);
    // 6 when nothing is loaded, else the status of running the text.
    int Execute(const char* chunkName);
    void Release();
    // 0 when loaded, else 6.
    int GetStatus() const;

    int GetSize() const { return m_size; }
    const char* GetText() const { return m_text; }
    bool IsLoaded() const { return m_loaded; }

private:
    int m_size = 0;
    char* m_text = nullptr;
    bool m_loaded = false;
};
