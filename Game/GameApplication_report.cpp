// What the game tells about a run: the live objects every hundred frames
// and the updates of each class at shut-down, to the log; with "-report N"
// also the live objects and the kernel pool's high-water mark every N
// frames, to standard output, for a long run to be watched.
#include "Game/GameApplication.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/MemoryPool.h"

#include <cinttypes>
#include <cstdio>

namespace {

const int kLogObjectsEvery = 100;

}  // namespace

void GameApplication::ReportFrame()
{
    const int objects = theObjects ? theObjects->size() : 0;
    if (m_frames % kLogObjectsEvery == 0)
        KLOGF(LOG_LEVEL_INFO, "NOTE! GameApplication -- frame %d: %d live objects", m_frames, objects);
    const int every = m_options.reportEvery;
    if (every > 0 && m_frames % every == 0)
    {
        const size_t highWater = g_Kernel->m_pool ? g_Kernel->m_pool->GetBytesHighWater() : 0;
        std::printf("frame %d: %d live objects, kernel pool high-water %zu bytes\n", m_frames, objects, highWater);
        std::fflush(stdout);
    }
}

void GameApplication::LogClassUpdates()
{
    if (!theObjects)
        return;
    const int frames = theObjects->GetUpdateFrames();
    for (const ObjContainer::ClassUpdates& counts : theObjects->GetClassUpdateCounts())
        if (counts.record)
            KLOGF(LOG_LEVEL_INFO, "NOTE! GameApplication::OnShutdown -- class %s: %" PRId64 " updates in %d of %d frames",
                  counts.record->m_name, counts.updates, counts.frames, frames);
}
