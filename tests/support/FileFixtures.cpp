/*
 * Builds archive bytes in memory, makes allocations and file calls fail on demand, and moves the
 * working directory. Each guard saves what it replaces, installs its own and puts the old one back
 * when destroyed, so nested guards must end in reverse order. The hooks are plain functions, so
 * their settings and counters sit in file-wide variables, which the newest guard of a kind
 * overwrites.
 */
#include "support/FileFixtures.h"

#include <climits>
#include <unistd.h>
#include <zlib.h>

namespace test {

void PutU32(std::string& out, uint32_t v)
{
    // Lowest byte first: 0x01020304 goes out as 04 03 02 01, whatever the host's own order.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

std::string Deflate(const std::string& bytes)
{
    uLongf size = compressBound(bytes.size());
    // compressBound gives the largest size the result can need; compress then puts the real length
    // in size, which trims the buffer.
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    out.resize(size);
    return out;
}

std::string BuildPack(const std::vector<PackEntrySpec>& entries, int version, int64_t dirSizeOverride,
                      int64_t countOverride)
{
    std::vector<std::string> stored;
    size_t dirSize = 0;
    for (const PackEntrySpec& e : entries)
    {
        stored.push_back(e.compress ? Deflate(e.bytes) : e.bytes);
        // A record is 44 fixed bytes (4 + 8 + 4 * 4 + 16), the name and its closing byte. The
        // sizes are summed first because the data starts after the whole directory: one entry
        // named abc takes 48, so its bytes start at 84.
        dirSize += 44 + e.name.size() + 1;
    }
    std::string dir, data;
    size_t dataStart = 36 + dirSize;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const PackEntrySpec& e = entries[i];
        std::string rec;
        uint32_t length = static_cast<uint32_t>(e.recordLength >= 0 ? e.recordLength : 44 + e.name.size() + 1);
        PutU32(rec, length);
        rec.append(8, '\0');
        PutU32(rec, e.compress ? 1 : 0);
        PutU32(rec, static_cast<uint32_t>(e.offset >= 0 ? e.offset : int64_t(dataStart + data.size())));
        PutU32(rec, static_cast<uint32_t>(e.stored >= 0 ? e.stored : int64_t(stored[i].size())));
        PutU32(rec, static_cast<uint32_t>(e.unpacked >= 0 ? e.unpacked : int64_t(e.bytes.size())));
        rec.append(16, '\0');
        rec += e.name;
        // Without the terminator an x fills its place, so the record keeps its size and later
        // offsets hold.
        rec.push_back(e.terminate ? '\0' : 'x');
        dir += rec;
        data += stored[i];
    }
    std::string out = "GDP";
    out.push_back(static_cast<char>(version));
    out.append(8, '\0');
    PutU32(out, static_cast<uint32_t>(countOverride >= 0 ? countOverride : int64_t(entries.size())));
    PutU32(out, static_cast<uint32_t>(dirSizeOverride >= 0 ? dirSizeOverride : int64_t(dir.size())));
    out.append(16, '\0');
    return out + dir + data;
}

namespace {

int g_failFrom = 0;
int g_calls = 0;
KernelAllocFn g_realAlloc = nullptr;

void* CountingAlloc(size_t size, const char* file, int line)
{
    if (++g_calls >= g_failFrom)
        return nullptr;
    return g_realAlloc(size, file, line);
}

size_t g_failSize = 0;
int g_sizeHits = 0;

void* SizeFailingAlloc(size_t size, const char* file, int line)
{
    // Only a matching size reaches the counter, so the first match fails and later ones pass but
    // still count.
    if (size == g_failSize && g_sizeHits++ == 0)
        return nullptr;
    return g_realAlloc(size, file, line);
}

FileCall g_faultCall;
std::string g_faultPath;
DWORD g_faultError = 0;
DWORD g_faultShorten = 0;
int g_faultHits = 0;

DWORD FaultHook(FileCall call, const char* path, DWORD* count)
{
    if (call != g_faultCall || std::string(path).find(g_faultPath) == std::string::npos)
        return 0;
    ++g_faultHits;
    // A count above the limit is cut and answered with 0; a count already within it falls through
    // to the error.
    if (g_faultShorten != 0xFFFFFFFFu && *count > g_faultShorten)
    {
        *count = g_faultShorten;
        return 0;
    }
    return g_faultError;
}

}  // namespace

AllocationHook::AllocationHook(KernelAllocFn replacement) : m_saved(g_Kernel->m_allocate)
{
    g_realAlloc = m_saved;
    g_Kernel->m_allocate = replacement;
}

AllocationHook::~AllocationHook()
{
    g_Kernel->m_allocate = m_saved;
}

FailAllocation::FailAllocation(int nth) : AllocationHook(CountingAlloc)
{
    g_failFrom = nth;
    g_calls = 0;
}

int FailAllocation::Calls() const
{
    return g_calls;
}

FailAllocationOfSize::FailAllocationOfSize(size_t size) : AllocationHook(SizeFailingAlloc)
{
    g_failSize = size;
    g_sizeHits = 0;
}

int FailAllocationOfSize::Hits() const
{
    return g_sizeHits;
}

FileFault::FileFault(FileCall call, const std::string& pathPart, DWORD error, DWORD shortenTo)
{
    g_faultCall = call;
    g_faultPath = pathPart;
    g_faultError = error;
    g_faultShorten = shortenTo;
    g_faultHits = 0;
    m_saved = SetFileFaultHook(FaultHook);
}

FileFault::~FileFault()
{
    SetFileFaultHook(m_saved);
}

int FileFault::Hits() const
{
    return g_faultHits;
}

WorkingDir::WorkingDir(const std::string& path)
{
    char buf[PATH_MAX];
    m_saved = getcwd(buf, sizeof buf) ? buf : "/";
    // A failed move leaves nothing saved, so the destructor stays where it is.
    if (chdir(path.c_str()) != 0)
        m_saved.clear();
}

WorkingDir::~WorkingDir()
{
    if (!m_saved.empty() && chdir(m_saved.c_str()) != 0)
        return;
}

}  // namespace test
