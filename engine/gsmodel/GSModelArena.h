#pragma once
// GSModelArena: memory handed out in the order it is asked for, for models
// read one after the other. A server that reads its models through one
// arena finds each model's record, vertices and indices right behind the
// previous model's, so a pass over the models in load order streams
// through memory instead of fetching one scattered allocation per array.
//
// Lifetimes: blocks are not given back one by one; Clear and the
// destructor free every chunk at once, after which nothing handed out may
// be used. The owner ends whatever it built in the blocks first.
//
// Errors: a request the kernel cannot serve answers null and leaves the
// arena as it was. Sanitizer builds keep a poisoned gap behind every block
// and poison what is not handed out, so an overrun is caught as it was when
// every array was a block of its own.
#include "core/KernelAlloc.h"

#include <cstddef>

class GSModelArena
{
public:
    KERNEL_ALLOCATED

    // Small blocks share chunks of this size, taken from the kernel.
    static const size_t kChunkBytes = 64 * 1024;
    // A block larger than this gets a chunk of its own, so a large model
    // does not waste the rest of the chunk the small ones share.
    static const size_t kOwnChunkAbove = kChunkBytes / 4;
    // Every block starts on this boundary (the kernel pool's).
    static const size_t kAlignment = 16;
    // What a chunk asks of the kernel beyond its room.
    static const size_t kChunkHeader = 32;
#if defined(__SANITIZE_ADDRESS__)
    static const size_t kGap = kAlignment;
#else
    static const size_t kGap = 0;
#endif

    GSModelArena() {}
    ~GSModelArena();
    GSModelArena(const GSModelArena&) = delete;
    GSModelArena& operator=(const GSModelArena&) = delete;

    // bytes (0 counts as 1), kAlignment-aligned; right behind the last
    // block when it fits the chunk they share. Null without memory.
    void* Allocate(size_t bytes);
    // Frees every chunk; the arena starts over empty.
    void Clear();

    size_t GetChunkCount() const { return m_chunkCount; }

private:
    struct Chunk;
    Chunk* NewChunk(size_t room);

    Chunk* m_chunks = nullptr;   // every chunk, newest first
    Chunk* m_current = nullptr;  // the chunk small blocks come from
    size_t m_chunkCount = 0;
};
