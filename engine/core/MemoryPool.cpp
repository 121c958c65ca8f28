#include "core/MemoryPool.h"

#include "core/Kernel.h"
#include "core/Log.h"
#include "win32/Memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Chunk: a 32-byte header, then count blocks of stride bytes each. A chunk
// mapped in large pages keeps what unmaps it, one cut from a size class's
// page the no-op that leaves it there; null: it came from the system
// allocator.
struct MemoryPool::Chunk
{
    Chunk* next;
    Chunk* prev;
    uint32_t count;
    uint32_t stride;
    LargePageUnmap unmap;
};

// Block header, 16 bytes; the caller's bytes follow it and the tail guard
// sits right behind the requested bytes. While free, the first word links
// the class's free list and the size is 0.
struct MemoryPool::Block
{
    union
    {
        Block* nextFree;
        int32_t classIndex;
    };
    uint32_t size;
    uint32_t headGuard;
};

// The head of a large page the size classes' chunks are cut from; the
// first chunk follows it on the next cache line.
struct MemoryPool::SmallChunkPage
{
    SmallChunkPage* next;
    LargePageUnmap unmap;
    size_t bytes;
};

// Both headers are 16-byte multiples, so user bytes stay 16-byte aligned.
static_assert(sizeof(MemoryPool::Chunk) % 16 == 0 && sizeof(MemoryPool::Block) == 16, "pool alignment");

namespace {

const size_t kChunkBytes = 16384;
const size_t kTail = 16;  // room for the tail guard, keeping strides 16-aligned

// align: a power of two.
size_t RoundUp(size_t n, size_t align) { return (n + align - 1) & ~(align - 1); }

char* UserBytes(void* block) { return static_cast<char*>(block) + 16; }

void WriteTail(void* user, size_t size)
{
    uint32_t guard = MemoryPool::kTailGuard;
    memcpy(static_cast<char*>(user) + size, &guard, 4);
}

uint32_t ReadTail(const void* user, size_t size)
{
    uint32_t guard;
    memcpy(&guard, static_cast<const char*>(user) + size, 4);
    return guard;
}

void* SystemLargeMap(size_t bytes)
{
    return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE | MEM_LARGE_PAGES, PAGE_READWRITE);
}

void SystemLargeUnmap(void* p, size_t) { VirtualFree(p, 0, MEM_RELEASE); }

// The release of a chunk cut from a size class's large page: the page goes
// back whole, when the pool ends.
void LeaveInItsPage(void*, size_t) {}

const size_t kLine = 64;

}  // namespace

MemoryPool::MemoryPool()
    : m_sysAlloc(malloc), m_sysFree(free), m_large(Pages(nullptr, nullptr, 0))
{
    InitializeCriticalSection(&m_lock);
    // Every class gets its first chunk up front, so start-up does not wait
    // for chunk growth.
    for (int i = 0; i < kClassCount; ++i)
        RefillClass(i);
}

MemoryPool::~MemoryPool()
{
    while (m_first)
    {
        Chunk* c = m_first;
        m_bytesFromSystem -= sizeof(Chunk) + size_t(c->count) * c->stride;
        UnlinkChunk(c);
        ReleaseChunk(c);
    }
    while (SmallChunkPage* page = m_smallPages)
    {
        m_smallPages = page->next;
        page->unmap(page, page->bytes);
    }
    DeleteCriticalSection(&m_lock);
}

void MemoryPool::SetSystemAllocator(SystemAlloc alloc, SystemFree release)
{
    EnterCriticalSection(&m_lock);
    m_sysAlloc = alloc ? alloc : malloc;
    m_sysFree = release ? release : free;
    LeaveCriticalSection(&m_lock);
}

MemoryPool::PageSource MemoryPool::Pages(LargePageMap map, LargePageUnmap unmap, size_t pageBytes)
{
    PageSource source;
    if (map && unmap)
    {
        source.map = map;
        source.unmap = unmap;
        source.pageBytes = pageBytes;
    }
    else
    {
        source.map = SystemLargeMap;
        source.unmap = SystemLargeUnmap;
        source.pageBytes = GetLargePageMinimum();
    }
    // Only a power of two can be rounded to.
    if (source.pageBytes < 32 || (source.pageBytes & (source.pageBytes - 1)) != 0)
        source.pageBytes = 0;
    return source;
}

void MemoryPool::SetLargePageSource(LargePageMap map, LargePageUnmap unmap, size_t pageBytes)
{
    EnterCriticalSection(&m_lock);
    m_large = Pages(map, unmap, pageBytes);
    LeaveCriticalSection(&m_lock);
}

void MemoryPool::SetSmallChunkPages(LargePageMap map, LargePageUnmap unmap, size_t pageBytes)
{
    EnterCriticalSection(&m_lock);
    m_small = Pages(map, unmap, pageBytes);
    // The page being cut stays with its own source and is given back with
    // the others; the next chunk starts a page of the new source.
    m_smallNext = nullptr;
    m_smallLeft = 0;
    LeaveCriticalSection(&m_lock);
}

bool MemoryPool::InLargePages(const void* p)
{
    const Block* b = reinterpret_cast<const Block*>(static_cast<const char*>(p) - sizeof(Block));
    return b->classIndex == -1 && (reinterpret_cast<const Chunk*>(b) - 1)->unmap != nullptr;
}

int MemoryPool::ClassFor(size_t size)
{
    if (size <= 16)
        return 0;
    if (size > kLargest)
        return -1;
    // The smallest class 16 << i that holds size: i = ceil(log2(size)) - 4.
    return 32 - __builtin_clz(static_cast<unsigned>(size - 1)) - 4;
}

MemoryPool::Chunk* MemoryPool::MakeChunk(size_t count, size_t stride)
{
    void* memory = m_sysAlloc(sizeof(Chunk) + count * stride);
    return memory ? AdoptChunk(memory, count, stride, nullptr) : nullptr;
}

MemoryPool::Chunk* MemoryPool::CutSmallChunk(size_t count, size_t stride)
{
    if (!m_small.pageBytes)
        return nullptr;
    // Each chunk starts on a cache line, so a block's line holds no other
    // chunk's header.
    const size_t bytes = RoundUp(sizeof(Chunk) + count * stride, kLine);
    const size_t head = RoundUp(sizeof(SmallChunkPage), kLine);
    if (head + bytes > m_small.pageBytes)
        return nullptr;
    if (bytes > m_smallLeft)
    {
        void* memory = m_small.map(m_small.pageBytes);
        if (!memory)
        {
            // Refused once, refused for good: not a failed call per refill.
            KLOG(LOG_LEVEL_INFO, "MemoryPool: no large pages for the size classes; their chunks come from the system allocator");
            m_small.pageBytes = 0;
            return nullptr;
        }
        SmallChunkPage* page = static_cast<SmallChunkPage*>(memory);
        page->next = m_smallPages;
        page->unmap = m_small.unmap;
        page->bytes = m_small.pageBytes;
        m_smallPages = page;
        m_smallNext = static_cast<char*>(memory) + head;
        m_smallLeft = m_small.pageBytes - head;
    }
    void* memory = m_smallNext;
    m_smallNext += bytes;
    m_smallLeft -= bytes;
    return AdoptChunk(memory, count, stride, LeaveInItsPage);
}

MemoryPool::Chunk* MemoryPool::AdoptChunk(void* memory, size_t count, size_t stride, LargePageUnmap unmap)
{
    Chunk* c = static_cast<Chunk*>(memory);
    c->count = static_cast<uint32_t>(count);
    c->stride = static_cast<uint32_t>(stride);
    c->unmap = unmap;
    LinkChunk(c);
    m_bytesFromSystem += sizeof(Chunk) + count * stride;
    m_overhead += sizeof(Chunk);
    m_chunkCount++;
    return c;
}

MemoryPool::Chunk* MemoryPool::MakePrivateChunk(size_t size)
{
    const size_t stride = RoundUp(sizeof(Block) + size + 4, 16);
    const size_t bytes = sizeof(Chunk) + stride;
    if (m_large.pageBytes && bytes >= m_large.pageBytes / 2)
    {
        // The whole pages count as the chunk's: its one block's stride runs
        // to their end, so the statistics, the poisoning and the release
        // all cover what was mapped.
        const size_t mapped = RoundUp(bytes, m_large.pageBytes);
        if (void* memory = m_large.map(mapped))
            return AdoptChunk(memory, 1, mapped - sizeof(Chunk), m_large.unmap);
    }
    return MakeChunk(1, stride);
}

void MemoryPool::ReleaseChunk(Chunk* c)
{
    const size_t bytes = sizeof(Chunk) + size_t(c->count) * c->stride;
    POOL_UNPOISON(c, bytes);
    if (c->unmap)
        c->unmap(c, bytes);
    else
        m_sysFree(c);
}

void MemoryPool::LinkChunk(Chunk* c)
{
    c->next = nullptr;
    c->prev = m_last;
    if (m_last)
        m_last->next = c;
    else
        m_first = c;
    m_last = c;
}

void MemoryPool::UnlinkChunk(Chunk* c)
{
    if (c->prev)
        c->prev->next = c->next;
    else
        m_first = c->next;
    if (c->next)
        c->next->prev = c->prev;
    else
        m_last = c->prev;
}

bool MemoryPool::RefillClass(int i)
{
    size_t size = ClassSize(i);
    size_t count = kChunkBytes / size;
    size_t stride = sizeof(Block) + size + kTail;
    Chunk* c = CutSmallChunk(count, stride);
    if (!c)
        c = MakeChunk(count, stride);
    if (!c)
        return false;
    // Thread the blocks in address order, the lowest at the head.
    char* base = reinterpret_cast<char*>(c + 1);
    for (size_t k = 0; k < count; ++k)
    {
        Block* b = reinterpret_cast<Block*>(base + k * stride);
        b->nextFree = k + 1 < count ? reinterpret_cast<Block*>(base + (k + 1) * stride) : m_freeHead[i];
        b->size = 0;
        b->headGuard = kHeadGuard;
        POOL_POISON(UserBytes(b), stride - sizeof(Block));
    }
    m_freeHead[i] = reinterpret_cast<Block*>(base);
    return true;
}

void* MemoryPool::Hand(Block* b, int classIndex, size_t size)
{
    b->classIndex = classIndex;
    b->size = static_cast<uint32_t>(size);
    b->headGuard = kHeadGuard;
    char* user = UserBytes(b);
    POOL_UNPOISON(user, size + 4);
    WriteTail(user, size);
    m_bytesInUse += size;
    if (m_bytesInUse > m_bytesHighWater)
        m_bytesHighWater = m_bytesInUse;
    m_allocCount++;
    return user;
}

void* MemoryPool::Alloc(size_t size, const char*, int)
{
    if (size == 0)
        size = 1;
    if (size > 0x7FFFFFF0u)
        return nullptr;
    EnterCriticalSection(&m_lock);
    m_lastRequest = size;
    void* result = nullptr;
    int i = ClassFor(size);
    if (i < 0)
    {
        Chunk* c = MakePrivateChunk(size);
        if (c)
        {
            Block* b = reinterpret_cast<Block*>(c + 1);
            POOL_POISON(UserBytes(b), c->stride - sizeof(Block));
            result = Hand(b, -1, size);
        }
    }
    else if (Block* b = m_freeHead[i])
    {
        m_freeHead[i] = b->nextFree;
        // After a mass release the list runs through memory in no order and
        // each pop would wait for a cache miss: the next block's header is
        // fetched now, while the caller works, so the next pop finds it.
        if (m_freeHead[i])
            __builtin_prefetch(m_freeHead[i], 1);
        // Refill the moment the last block goes, so the next request of the
        // class finds one. A failed refill leaves the class empty until a
        // block comes back.
        if (!m_freeHead[i])
            RefillClass(i);
        result = Hand(b, i, size);
        m_overhead += sizeof(Block);
    }
    LeaveCriticalSection(&m_lock);
    return result;
}

void MemoryPool::GuardFault(const char* what, const void* p)
{
    char text[160];
    snprintf(text, sizeof text, "MemoryPool::Free error - %s guard damaged at block %p", what, p);
    fprintf(stderr, "%s\n", text);
    if (g_Kernel && g_Kernel->m_Log)
        g_Kernel->m_Log->WriteAt(__FILE__, __LINE__, CStr(text), LOG_LEVEL_INFO);
    abort();
}

void MemoryPool::Free(void* p)
{
    EnterCriticalSection(&m_lock);
    Block* b = reinterpret_cast<Block*>(static_cast<char*>(p) - sizeof(Block));
    if (b->headGuard != kHeadGuard)
        GuardFault("head", p);
    size_t size = b->size;
    if (ReadTail(p, size) != kTailGuard)
        GuardFault("tail", p);
    m_bytesInUse -= size;
    if (b->classIndex == -1)
    {
        Chunk* c = reinterpret_cast<Chunk*>(b) - 1;
        b->size = 0;
        m_bytesFromSystem -= sizeof(Chunk) + size_t(c->count) * c->stride;
        m_overhead -= sizeof(Chunk);
        UnlinkChunk(c);
        ReleaseChunk(c);
    }
    else
    {
        int i = b->classIndex;
        if (i < 0 || i >= kClassCount)
            GuardFault("class", p);
        b->nextFree = m_freeHead[i];
        b->size = 0;
        m_freeHead[i] = b;
        m_overhead -= sizeof(Block);
        POOL_POISON(p, ClassSize(i) + kTail);
    }
    LeaveCriticalSection(&m_lock);
}

void* MemoryPool::Realloc(void* p, size_t size, const char* file, int line)
{
    if (!p)
        return size ? Alloc(size, file, line) : nullptr;
    if (size == 0)
    {
        Free(p);
        return nullptr;
    }
    EnterCriticalSection(&m_lock);
    void* n = Alloc(size, file, line);
    if (n)
    {
        size_t old = reinterpret_cast<Block*>(static_cast<char*>(p) - sizeof(Block))->size;
        memcpy(n, p, old < size ? old : size);
        Free(p);
    }
    LeaveCriticalSection(&m_lock);
    return n;
}

void MemoryPool::CheckAll()
{
    EnterCriticalSection(&m_lock);
    for (Chunk* c = m_first; c; c = c->next)
    {
        char* base = reinterpret_cast<char*>(c + 1);
        for (uint32_t k = 0; k < c->count; ++k)
        {
            Block* b = reinterpret_cast<Block*>(base + size_t(k) * c->stride);
            if (b->headGuard != kHeadGuard)
                GuardFault("head", UserBytes(b));
            if (b->size != 0 && ReadTail(UserBytes(b), b->size) != kTailGuard)
                GuardFault("tail", UserBytes(b));
        }
    }
    LeaveCriticalSection(&m_lock);
}

void MemoryPool::Describe(const void* p, int* classIndex, size_t* requested)
{
    const Block* b = reinterpret_cast<const Block*>(static_cast<const char*>(p) - sizeof(Block));
    if (classIndex)
        *classIndex = b->classIndex;
    if (requested)
        *requested = b->size;
}

size_t MemoryPool::FreeBlocks(int i) const
{
    size_t n = 0;
    for (const Block* b = m_freeHead[i]; b; b = b->nextFree)
        ++n;
    return n;
}
