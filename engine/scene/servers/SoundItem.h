#pragma once
// SoundItem: the payload of a sounds-server item, the sound device's ids of
// its one, two or three sounds. Owned by the server.

#include "core/KernelAlloc.h"

#include <cstdint>

enum SoundItemKind
{
    SOUND_ITEM_SINGLE = 0,  // one sound
    SOUND_ITEM_DOUBLE = 1,  // start, end
    SOUND_ITEM_TRIPLE = 2,  // start, loop, end
};

struct SoundItem
{
    KERNEL_ALLOCATED

    int32_t kind = SOUND_ITEM_SINGLE;
    // Start (or the single sound), second (loop, or end for a double), end;
    // -1 where unused.
    int32_t sounds[3] = {-1, -1, -1};

    // The sounds the kind uses: 1, 2 or 3.
    int UsedCount() const { return kind == SOUND_ITEM_TRIPLE ? 3 : kind == SOUND_ITEM_DOUBLE ? 2 : 1; }
};
