// The particles server's effect cache "data\models\effects.bps" from
// arbitrary bytes, in a folder of the run's own that becomes the working
// folder. A cache the server reads is saved again and read back by a second
// server: it must give as many items. A refused cache must add none of its
// effects: only the one reference loads.
#include "FuzzSupport.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "scene/servers/ParticlesServer.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kCache = "data/models/effects.bps";

void EnterFolder()
{
    static bool entered = false;
    if (entered)
        return;
    std::string dir = FuzzFile("effect-cache");
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/data").c_str(), 0700);
    mkdir((dir + "/data/models").c_str(), 0700);
    if (chdir(dir.c_str()) != 0)
        abort();
    entered = true;
}

ResourceServer::ItemRefs OneReference()
{
    ResourceServer::ItemRefs refs;
    ResourceItemRef ref;
    ref.id = "fromFile";
    ref.fileRef = "file:missing-effect.xml";
    refs.push_back(ref);
    return refs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    EnterFolder();
    WriteFuzzFile(kCache, data, size);
    g_Kernel->GetDataSources()->AddFile(kCache);
    ResetParticlesServerState();

    ParticlesServer* first = new ParticlesServer;
    ResourceServer::ItemRefs refs = OneReference();
    first->LoadItemRefs(refs);
    first->RebuildNameIndex();
    bool cached = GetParticlesServerState().cacheLoaded;
    if (!cached && (first->GetItemCount() != 1 || first->GetItemName(0) != CStr("fromFile")))
    {
        fprintf(stderr, "a cache that was not read still made items\n");
        abort();
    }
    int count = first->GetItemCount();
    if (cached && first->SaveEffectCache())
    {
        ResetParticlesServerState();
        ParticlesServer* second = new ParticlesServer;
        second->LoadItemRefs(refs);
        if (!GetParticlesServerState().cacheLoaded || second->GetItemCount() != count)
        {
            fprintf(stderr, "a saved cache did not read back its %d effects\n", count);
            abort();
        }
        delete second;
    }
    delete first;
    g_Kernel->GetDataSources()->ForgetFile(kCache);
    ResetParticlesServerState();
    return 0;
}
