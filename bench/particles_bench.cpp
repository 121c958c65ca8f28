// The particles server at scale.
//
// Cache: an effect cache of 500, 2,000 and 8,000 effects (Quad systems with
// one Point attractor each, 890 bytes a record) read by LoadItemRefs, each
// against one fread of the same file into a buffer.
//
// Beside it, a floor no cache reader can go below: the same fread plus
// making the N bare systems (CreateParticleSystem of the class, nothing
// read into them), as a ratio to the fread and as what the load costs
// above it.
//
// Batch: RenderNodes of 1,999 particle nodes spread over 50 effects (each
// with a shader effect of its own, the device's recording off, systems
// that draw nothing), against a std::stable_sort of the same 1,999 keys
// (effect rank, system rank).
#include "BenchHosts.h"
#include "BenchTiming.h"

#include "particles/ParticleSystem.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "file/LittleEndian.h"
#include "scene/SgParticlesNode.h"
#include "scene/servers/ParticlesServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench::Best;

// A system that draws nothing, with the particle effect of its number.
class BenchSystem : public ParticleSystem
{
public:
    explicit BenchSystem(int shaderType)
    {
        m_shaderType = shaderType % 4;
        LoadShader();
    }
    int Render(const CMatrix&, ParticleSystemInstance&) override { return 1; }

    static ParticleSystem* FromFile(const CStr& path) { return new BenchSystem(atoi(path.c_str() + 3)); }
};

std::string Text(const std::string& text, size_t size)
{
    std::string out = text.substr(0, size);
    out.resize(size, '\0');
    return out;
}

std::string CacheBytes(int count)
{
    std::string out;
    AppendU32(out, 2);
    AppendU32(out, uint32_t(count));
    for (int i = 0; i < count; ++i)
    {
        std::string name = "effect" + std::to_string(i);
        std::string desc = Text(name, 50) + Text("Quad", 50);
        desc.resize(104, '\0');
        AppendU32(desc, 5);  // TrailLen
        desc.resize(112, '\0');
        AppendF32(desc, 2.0f);  // Radius
        AppendU32(desc, 8);        // Points
        desc.resize(324, '\0');
        AppendF32(desc, 1.0f);  // ScaleParts
        desc.resize(620, '\0');
        std::string attractor = Text("pull", 50) + Text("Point", 50);
        attractor.resize(200, '\0');
        AppendF32(attractor, 1.0f);
        AppendF32(attractor, 2.0f);
        AppendF32(attractor, 1.5707964f);
        AppendU32(attractor, 0);
        out += Text(name, 50) + desc;
        AppendU32(out, 1);
        out += attractor;
    }
    return out;
}

void ReadFile(const char* path, std::vector<char>& buffer)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        abort();
    size_t n = fread(buffer.data(), 1, buffer.size(), f);
    fclose(f);
    if (n != buffer.size())
        abort();
}

double FreadOnce(const char* path, std::vector<char>& buffer)
{
    return Best(9, [&] { ReadFile(path, buffer); });
}

// The fread and the bare systems; deleting them is not timed.
double Floor(const char* path, std::vector<char>& buffer, int count)
{
    std::vector<ParticleSystem*> systems(size_t(count), nullptr);
    double best = 1e30;
    for (int run = 0; run < 5; ++run)
    {
        best = std::min(best, Best(1, [&] {
            ReadFile(path, buffer);
            for (ParticleSystem*& system : systems)
                system = CreateParticleSystem("Quad");
        }));
        for (ParticleSystem*& system : systems)
        {
            if (!system)
                abort();
            delete system;
            system = nullptr;
        }
    }
    return best;
}

void CacheBench(const std::string& dir)
{
    printf("cache read (LoadItemRefs vs one fread of the file)\n");
    printf("%8s %10s %10s %10s %8s %12s %10s %12s %12s\n", "effects", "bytes", "load ms", "fread ms", "ratio",
           "us/effect", "floor ms", "floor/fread", "load/floor");
    for (int count : {500, 2000, 8000})
    {
        std::string bytes = CacheBytes(count);
        std::string path = dir + "/data/models/effects.bps";
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        g_Kernel->GetDataSources()->AddFile("data/models/effects.bps");
        ParticlesServer server;
        ResourceServer::ItemRefs refs;
        // Releasing the items between runs is not timed.
        double load = 1e30;
        for (int run = 0; run < 5; ++run)
        {
            server.Release();
            ResetParticlesServerState();
            load = std::min(load, Best(1, [&] { server.LoadItemRefs(refs); }));
        }
        if (server.GetItemCount() != count)
        {
            fprintf(stderr, "the cache gave %d items of %d\n", server.GetItemCount(), count);
            abort();
        }
        std::vector<char> buffer(bytes.size());
        double read = FreadOnce(path.c_str(), buffer);
        double floor = Floor(path.c_str(), buffer, count);
        printf("%8d %10zu %10.3f %10.3f %8.2f %12.3f %10.3f %12.2f %12.2f\n", count, bytes.size(), load, read,
               load / read, load * 1000.0 / count, floor, floor / read, load / floor);
        server.Release();
    }
}

void BatchBench(bench::SceneHost& host)
{
    const int effects = 50, count = 1999;
    ParticlesServer* server = new ParticlesServer;
    server->SetSystemMakers(ParticleSystemMakers{BenchSystem::FromFile, CreateParticleSystemFromDesc});
    host.servers.particles = server;
    for (int i = 0; i < effects; ++i)
    {
        std::string name = "fx" + std::to_string(i);
        server->AddItem(("file:fx/" + std::to_string(i)).c_str(), name.c_str());
    }
    std::vector<SgNode*> nodes;
    // Items in a scattered order, as a frame's visible nodes come.
    for (int i = 0; i < count; ++i)
    {
        SgParticlesNode* node = new SgParticlesNode;
        int32_t item = (i * 37) % effects;
        node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &item);
        nodes.push_back(node);
    }
    host.device.SetRecording(false);
    int drawn = 0;
    double batch = Best(21, [&] { drawn += server->RenderNodes(nodes.data(), count, NodePassParams(0)); });

    struct Key
    {
        uint64_t rank;
        int index;
    };
    std::vector<Key> keys(count), sorted(count);
    for (int i = 0; i < count; ++i)
        keys[i] = Key{uint64_t((i * 37) % effects + 1) << 32 | uint64_t((i * 37) % effects), i};
    double sort = Best(21, [&] {
        sorted = keys;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Key& a, const Key& b) { return a.rank < b.rank; });
    });
    printf("\nbatch of %d nodes over %d effects (RenderNodes vs std::stable_sort of the keys)\n", count, effects);
    printf("%12s %12s %8s\n", "batch ms", "sort ms", "ratio");
    printf("%12.4f %12.4f %8.2f\n", batch, sort, batch / sort);
    if (drawn == 0)
        abort();
    for (SgNode* node : nodes)
        delete node;
    host.servers.particles = nullptr;
    delete server;
}

}  // namespace

int main()
{
    std::string dir = (std::filesystem::temp_directory_path() / ("particles_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir + "/data/models");
    std::string saved = std::filesystem::current_path().string();
    if (chdir(dir.c_str()) != 0)
        return 1;
    bench::SceneHost host;
    host.device.SetRecording(false);
    SetServerHost(&host);
    ParticleSystem::SetRenderDevice(&host.device);

    CacheBench(dir);
    BatchBench(host);

    ParticleSystem::SetRenderDevice(nullptr);
    SetServerHost(nullptr);
    g_Kernel->GetDataSources()->ForgetFile("data/models/effects.bps");
    if (chdir(saved.c_str()) != 0)
        return 1;
    std::filesystem::remove_all(dir);
    return 0;
}
