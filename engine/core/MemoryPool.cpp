#include "core/MemoryPool.h"

#include "core/Kernel.h"
#include "core/Log.h"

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

// Chunk: a header (32 bytes for a private chunk, a ClassChunk for a size
// class), then count blocks of stride bytes each.
struct MemoryPool::Chunk
{
    Chunk* next;
    Chunk* prev;
    uint32_t count;
    uint32_t stride;
    int32_t classIndex;  // -1: a private chunk
    uint32_t headerBytes;
};

// A size-class chunk: bit k of the bitmap is set while block k is free.
struct MemoryPool::ClassChunk : MemoryPool::Chunk
{
    static const int kWords = 16;  // 1024 blocks, the most a class holds

    ClassChunk* nextOpen;
    ClassChunk* prevOpen;
    uint32_t freeCount;
    uint32_t firstWord;  // no free bit below this word
    uint64_t freeBits[kWords];
    uint64_t reserved;
};

// Block header, 16 bytes; the caller's bytes follow it and the tail guard
// sits right behind the requested bytes. The index is the block's place in
// its chunk, fixed when the chunk is carved; the size is 0 while free.
struct MemoryPool::Block
{
    int32_t classIndex;
    uint32_t index;
    uint32_t size;
    uint32_t headGuard;
};

// All headers are 16-byte multiples, so user bytes stay 16-byte aligned.
static_assert(sizeof(MemoryPool::Chunk) % 16 == 0 && sizeof(MemoryPool::ClassChunk) % 16 == 0 &&
                  sizeof(MemoryPool::Block) == 16,
              "pool alignment");

namespace {

const size_t kChunkBytes = 16384;
const size_t kTail = 16;  // room for the tail guard, keeping strides 16-aligned

size_t RoundUp16(size_t n) { return (n + 15) & ~size_t(15); }

char* UserBytes(void* block) { return static_cast<char*>(block) + 16; }

size_t ClassStride(int i) { return sizeof(MemoryPool::Block) + MemoryPool::ClassSize(i) + kTail; }

size_t ClassBlocks(int i) { return kChunkBytes / MemoryPool::ClassSize(i); }

char* Blocks(MemoryPool::Chunk* c) { return reinterpret_cast<char*>(c) + c->headerBytes; }

size_t ChunkBytes(const MemoryPool::Chunk* c) { return c->headerBytes + size_t(c->count) * c->stride; }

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

}  // namespace

static_assert(kChunkBytes / 16 <= 64 * MemoryPool::ClassChunk::kWords, "the bitmap holds every block of a chunk");

MemoryPool::MemoryPool() : m_sysAlloc(malloc), m_sysFree(free)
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
        size_t bytes = ChunkBytes(c);
        m_bytesFromSystem -= bytes;
        UnlinkChunk(c);
        POOL_UNPOISON(c, bytes);
        m_sysFree(c);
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

int MemoryPool::ClassFor(size_t size)
{
    if (size <= 16)
        return 0;
    if (size > kLargest)
        return -1;
    // The smallest class 16 << i that holds size: i = ceil(log2(size)) - 4.
    return 32 - __builtin_clz(static_cast<unsigned>(size - 1)) - 4;
}

MemoryPool::Chunk* MemoryPool::MakeChunk(size_t count, size_t stride, size_t headerBytes, int classIndex)
{
    size_t bytes = headerBytes + count * stride;
    Chunk* c = static_cast<Chunk*>(m_sysAlloc(bytes));
    if (!c)
        return nullptr;
    c->count = static_cast<uint32_t>(count);
    c->stride = static_cast<uint32_t>(stride);
    c->classIndex = classIndex;
    c->headerBytes = static_cast<uint32_t>(headerBytes);
    LinkChunk(c);
    m_bytesFromSystem += bytes;
    m_overhead += headerBytes;
    m_chunkCount++;
    return c;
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

// A chunk that gains a free block goes to the front of its class's list:
// the memory last given back is the memory handed out next.
void MemoryPool::OpenChunk(ClassChunk* c)
{
    ClassChunk*& head = m_open[c->classIndex];
    c->prevOpen = nullptr;
    c->nextOpen = head;
    if (head)
        head->prevOpen = c;
    head = c;
}

void MemoryPool::CloseChunk(ClassChunk* c)
{
    if (c->prevOpen)
        c->prevOpen->nextOpen = c->nextOpen;
    else
        m_open[c->classIndex] = c->nextOpen;
    if (c->nextOpen)
        c->nextOpen->prevOpen = c->prevOpen;
    c->nextOpen = c->prevOpen = nullptr;
}

bool MemoryPool::RefillClass(int i)
{
    size_t count = ClassBlocks(i);
    size_t stride = ClassStride(i);
    ClassChunk* c = static_cast<ClassChunk*>(MakeChunk(count, stride, sizeof(ClassChunk), i));
    if (!c)
        return false;
    c->freeCount = static_cast<uint32_t>(count);
    c->firstWord = 0;
    c->reserved = 0;
    for (int w = 0; w < ClassChunk::kWords; ++w)
    {
        size_t first = size_t(w) * 64;
        size_t bits = first >= count ? 0 : count - first >= 64 ? 64 : count - first;
        c->freeBits[w] = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    }
    char* base = Blocks(c);
    for (size_t k = 0; k < count; ++k)
    {
        Block* b = reinterpret_cast<Block*>(base + k * stride);
        b->classIndex = i;
        b->index = static_cast<uint32_t>(k);
        b->size = 0;
        b->headGuard = kHeadGuard;
        POOL_POISON(UserBytes(b), stride - sizeof(Block));
    }
    OpenChunk(c);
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
        Chunk* c = MakeChunk(1, RoundUp16(sizeof(Block) + size + 4), sizeof(Chunk), -1);
        if (c)
        {
            Block* b = reinterpret_cast<Block*>(Blocks(c));
            b->index = 0;
            POOL_POISON(UserBytes(b), c->stride - sizeof(Block));
            result = Hand(b, -1, size);
        }
    }
    else if (ClassChunk* c = m_open[i])
    {
        // An open chunk has a free bit at or above firstWord.
        uint32_t w = c->firstWord;
        while (c->freeBits[w] == 0)
            ++w;
        uint32_t bit = static_cast<uint32_t>(__builtin_ctzll(c->freeBits[w]));
        c->freeBits[w] &= c->freeBits[w] - 1;
        c->firstWord = w;
        Block* b = reinterpret_cast<Block*>(Blocks(c) + size_t(w * 64 + bit) * c->stride);
        // Refill the moment the class's last free block goes, so the next
        // request of the class finds one. A failed refill leaves the class
        // empty until a block comes back.
        if (--c->freeCount == 0)
        {
            CloseChunk(c);
            if (!m_open[i])
                RefillClass(i);
        }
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
        size_t bytes = ChunkBytes(c);
        m_bytesFromSystem -= bytes;
        m_overhead -= c->headerBytes;
        UnlinkChunk(c);
        POOL_UNPOISON(c, bytes);
        m_sysFree(c);
    }
    else
    {
        int i = b->classIndex;
        if (i < 0 || i >= kClassCount || b->index >= ClassBlocks(i))
            GuardFault("class", p);
        uint32_t k = b->index;
        ClassChunk* c = reinterpret_cast<ClassChunk*>(reinterpret_cast<char*>(b) - size_t(k) * ClassStride(i) -
                                                      sizeof(ClassChunk));
        uint64_t bit = uint64_t(1) << (k % 64);
        // A block already marked free is being freed twice, or the header
        // that led here is not this pool's.
        if (c->classIndex != i || (c->freeBits[k / 64] & bit) != 0)
            GuardFault("class", p);
        c->freeBits[k / 64] |= bit;
        if (k / 64 < c->firstWord)
            c->firstWord = k / 64;
        if (c->freeCount++ == 0)
            OpenChunk(c);
        b->size = 0;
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
        char* base = Blocks(c);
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
    for (const ClassChunk* c = i >= 0 && i < kClassCount ? m_open[i] : nullptr; c; c = c->nextOpen)
        n += c->freeCount;
    return n;
}
