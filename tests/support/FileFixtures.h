#pragma once
// Test helpers for the file layer: packed archives built byte by byte,
// allocation failures injected through the kernel's callbacks, and file-call
// faults injected through the Win32 layer.

#include "core/Kernel.h"
#include "win32/File.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test {

void PutU32(std::string& out, uint32_t v);
uint32_t GetU32(const std::string& bytes, size_t at);
std::string Deflate(const std::string& bytes);

// One directory record of an archive; the builder fills offsets and sizes
// unless a test overrides them to damage the archive.
struct PackEntrySpec
{
    std::string name;
    std::string bytes;
    bool compress = false;
    int64_t offset = -1;    // -1: where the builder puts the bytes
    int64_t stored = -1;    // -1: the real stored size
    int64_t unpacked = -1;  // -1: the real size
    int64_t recordLength = -1;  // -1: 44 + name + 1
    bool terminate = true;  // write the name's zero byte
};

// Header (36 bytes), directory from offset 36, then the entries' bytes.
std::string BuildPack(const std::vector<PackEntrySpec>& entries, int version = 1, int64_t dirSizeOverride = -1,
                      int64_t countOverride = -1);

// Puts a replacement in place of the kernel's allocation callback while it
// lives; the replacement passes what it lets through to the saved one.
class AllocationHook
{
protected:
    explicit AllocationHook(KernelAllocFn replacement);
    ~AllocationHook();
    AllocationHook(const AllocationHook&) = delete;
    AllocationHook& operator=(const AllocationHook&) = delete;

private:
    KernelAllocFn m_saved;
};

// Makes the kernel's allocation callback fail from the nth call on (1 is
// the next call) while it lives.
class FailAllocation : private AllocationHook
{
public:
    explicit FailAllocation(int nth);
    int Calls() const;
};

// Makes the first allocation of exactly size bytes fail while it lives;
// every other allocation succeeds (containers, which cannot take a failure,
// go on working). Hits counts the allocations of that size seen.
class FailAllocationOfSize : private AllocationHook
{
public:
    explicit FailAllocationOfSize(size_t size);
    int Hits() const;
};

// Makes file calls fail or come out short while it lives. A call matches
// when its kind is call and its path contains pathPart.
class FileFault
{
public:
    FileFault(FileCall call, const std::string& pathPart, DWORD error, DWORD shortenTo = 0xFFFFFFFFu);
    ~FileFault();
    int Hits() const;

private:
    FileFaultHook m_saved;
};

// Runs in a temporary working directory while it lives.
class WorkingDir
{
public:
    explicit WorkingDir(const std::string& path);
    ~WorkingDir();

private:
    std::string m_saved;
};

}  // namespace test
