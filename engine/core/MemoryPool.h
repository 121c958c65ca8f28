#pragma once
// The allocator behind the kernel's three memory callbacks.
//
// Small requests (up to 1024 bytes) come from seven size classes carved out
// of 16 KB chunks; larger ones get a private chunk that goes back to the
// system when released. A private chunk of at least half a large page is
// mapped in whole large pages, on a large-page boundary, when the system
// gives them (and comes from the system allocator when it does not): the
// big blocks are those the engine keeps for a level's lifetime (the
// collision cells), walked at random, and one address-translation entry
// then covers a large page of them, not a small one. Such a chunk costs at
// most one large page more than it holds. The kernel's pool cuts the size
// classes' chunks from large pages too (SetSmallChunkPages).
//
// Every block is framed by two guard words checked on release: a damaged
// guard is logged and ends the process, since the block's header can no
// longer be trusted. Out of memory answers null. Blocks are 16-byte
// aligned. All operations but the statistics take one re-entrant lock, so
// the pool may be used from any thread.

#include "win32/Sync.h"

#include <cstddef>
#include <cstdint>

class MemoryPool
{
public:
    static const int kClassCount = 7;
    static const size_t kLargest = 1024;          // largest size-class request
    static const uint32_t kHeadGuard = 0xDEADBEEF;
    static const uint32_t kTailGuard = 0xFEEBDAED;

    typedef void* (*SystemAlloc)(size_t bytes);
    typedef void (*SystemFree)(void* p);
    // bytes is a whole number of large pages; the answer starts on a
    // large-page boundary, or is null when there are none to give.
    typedef void* (*LargePageMap)(size_t bytes);
    typedef void (*LargePageUnmap)(void* p, size_t bytes);

    MemoryPool();
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // size 0 counts as 1. The file and line are accepted and not used.
    void* Alloc(size_t size, const char* file, int line);
    // p must come from this pool.
    void Free(void* p);
    // null p allocates (or answers null for size 0); size 0 frees and answers
    // null; a failed reallocation answers null and keeps the old block.
    void* Realloc(void* p, size_t size, const char* file, int line);
    // Checks the guards of every live block; a damaged one ends the process.
    void CheckAll();

    void ReservedA(int) {}
    void ReservedB(int) {}

    size_t GetBytesInUse() const { return m_bytesInUse; }
    // The most bytes in use at once since the pool was made: a long run
    // that holds it flat allocates no more than it frees.
    size_t GetBytesHighWater() const { return m_bytesHighWater; }
    size_t GetBytesFromSystem() const { return m_bytesFromSystem; }
    size_t GetOverhead() const { return m_overhead; }
    size_t GetLastRequestSize() const { return m_lastRequest; }
    size_t GetChunkCount() const { return m_chunkCount; }
    size_t GetAllocCount() const { return m_allocCount; }

    // Size of class i in bytes (16 << i).
    static size_t ClassSize(int i) { return size_t(16) << i; }
    // The class a request is served from, -1 for a private chunk.
    static int ClassFor(size_t size);
    // What the pool recorded for a live block: its class (-1: private chunk)
    // and its requested size.
    static void Describe(const void* p, int* classIndex, size_t* requested);
    // Free blocks left in class i.
    size_t FreeBlocks(int i) const;

    // Test seam: where chunks come from. Defaults to malloc/free.
    void SetSystemAllocator(SystemAlloc alloc, SystemFree release);
    // Test seam: where chunks of at least half a large page come from first.
    // Null functions restore the system's large pages (and their size); a
    // page size of 0, or one that is not a power of two, maps none. Chunks
    // already mapped go back to the source they came from.
    void SetLargePageSource(LargePageMap map, LargePageUnmap unmap, size_t pageBytes);
    // Whether a live block lies in large pages.
    static bool InLargePages(const void* p);
    // From now on the size classes' new chunks are cut, one after the
    // other, from large pages taken a page at a time from this source (null
    // functions: the system's large pages and their size); a page size of
    // 0, or one that is not a power of two, turns it off. The engine's small
    // objects (bodies' and geoms' records, scene nodes, containers) then
    // share a few address-translation entries instead of one per 4 KB, and
    // the objects made together lie together. A page the source refuses
    // turns it off too, the chunks then coming from the system allocator as
    // before. The pages are given back when the pool ends, as the size
    // classes' chunks always were.
    void SetSmallChunkPages(LargePageMap map, LargePageUnmap unmap, size_t pageBytes);

    struct Chunk;
    struct Block;

private:

    struct SmallChunkPage;

    Chunk* MakeChunk(size_t count, size_t stride);
    // A size class's chunk cut from the current large page, a new page
    // when it is used up; null when there are none to cut from.
    Chunk* CutSmallChunk(size_t count, size_t stride);
    Chunk* AdoptChunk(void* memory, size_t count, size_t stride, LargePageUnmap unmap);
    Chunk* MakePrivateChunk(size_t size);
    void ReleaseChunk(Chunk* c);
    void LinkChunk(Chunk* c);
    void UnlinkChunk(Chunk* c);
    bool RefillClass(int i);
    void* Hand(Block* b, int classIndex, size_t size);
    void GuardFault(const char* what, const void* p);

    Chunk* m_first = nullptr;
    Chunk* m_last = nullptr;
    Block* m_freeHead[kClassCount] = {};
    CRITICAL_SECTION m_lock;
    size_t m_bytesFromSystem = 0;
    size_t m_bytesInUse = 0;
    size_t m_bytesHighWater = 0;
    size_t m_chunkCount = 0;
    size_t m_allocCount = 1;
    size_t m_overhead = 0;
    size_t m_lastRequest = 0;
    SystemAlloc m_sysAlloc;
    SystemFree m_sysFree;
    // Where large pages come from and their size (0: none).
    struct PageSource
    {
        LargePageMap map = nullptr;
        LargePageUnmap unmap = nullptr;
        size_t pageBytes = 0;
    };
    // Null functions name the system's large pages; a size the pool cannot
    // round to is none.
    static PageSource Pages(LargePageMap map, LargePageUnmap unmap, size_t pageBytes);

    PageSource m_large;  // private chunks of half a page or more
    // The size classes' pages: where the next chunk is cut, what is left
    // of the page, and every page taken, the newest first.
    PageSource m_small;
    char* m_smallNext = nullptr;
    size_t m_smallLeft = 0;
    SmallChunkPage* m_smallPages = nullptr;
};
