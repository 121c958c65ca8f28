/*
 * Hands out aligned blocks by moving a fill mark through kernel chunks. Allocate serves from
 * m_current while the block fits and otherwise asks NewChunk, which links each chunk into
 * m_chunks; Clear walks that list to free them all.
 */
#include "gsmodel/GSModelArena.h"

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

size_t RoundUp(size_t bytes)
{
    return (bytes + GSModelArena::kAlignment - 1) & ~(GSModelArena::kAlignment - 1);
}

}  // namespace

// The header, then room bytes; used counts from the start of the room.
struct GSModelArena::Chunk
{
    Chunk* next;
    size_t room;
    size_t used;
    size_t reserved;

    unsigned char* Room() { return reinterpret_cast<unsigned char*>(this) + sizeof(Chunk); }
};


GSModelArena::~GSModelArena()
{
    Clear();
}

GSModelArena::Chunk* GSModelArena::NewChunk(size_t room)
{
    static_assert(sizeof(Chunk) == kChunkHeader, "the header the arena announces");
    static_assert(kChunkHeader % kAlignment == 0, "the room starts aligned");
    // Adding the header to a huge room would wrap to a small allocation.
    if (room > SIZE_MAX - sizeof(Chunk))
        return nullptr;
    Chunk* chunk = static_cast<Chunk*>(KAlloc(sizeof(Chunk) + room));
    if (!chunk)
        return nullptr;
    chunk->next = m_chunks;
    chunk->room = room;
    chunk->used = 0;
    chunk->reserved = 0;
    ARENA_POISON(chunk->Room(), room);
    m_chunks = chunk;
    ++m_chunkCount;
    return chunk;
}

void* GSModelArena::Allocate(size_t bytes)
{
    // Keeps the rounding and the gap below from wrapping.
    if (bytes > SIZE_MAX / 2)
        return nullptr;
    // With no gap, 100 bytes take a step of 112.
    size_t size = RoundUp(bytes ? bytes : 1);
    size_t step = size + kGap;
    Chunk* chunk = m_current;
    if (!chunk || chunk->room - chunk->used < step)
    {
        // A step above 16384 that does not fit gets a chunk of exactly its size. m_current stays,
        // so small blocks go on filling the shared chunk.
        if (step > kOwnChunkAbove)
            chunk = NewChunk(step);
        else if ((chunk = NewChunk(kChunkBytes)))
            m_current = chunk;
        if (!chunk)
            return nullptr;
    }
    unsigned char* block = chunk->Room() + chunk->used;
    chunk->used += step;
    ARENA_UNPOISON(block, bytes ? bytes : 1);
    return block;
}

void GSModelArena::Clear()
{
    while (Chunk* chunk = m_chunks)
    {
        m_chunks = chunk->next;
        // The whole room must be accessible again before the kernel gets the memory back.
        ARENA_UNPOISON(chunk->Room(), chunk->room);
        KFree(chunk);
    }
    m_current = nullptr;
    m_chunkCount = 0;
}
