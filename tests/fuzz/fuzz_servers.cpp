// The servers-file reader on arbitrary text: the input is loaded through
// LoadServers into a server in every slot, with both progress displays;
// whatever loaded is then looked up by name, saved and told the level is
// loaded. Nothing may crash or trip a sanitizer.
#include "FuzzSupport.h"
#include "core/Kernel.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/servers/DataServer.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <cstdio>
#include <memory>

namespace {

// A kind reduced to the base's rules: a name is made once, only "file"
// references are taken, every reference reports progress.
class AppendServer : public ResourceServer
{
public:
    int AddItem(const char* fileRef, const char* name) override
    {
        int existing = GetItemByName(name, false);
        if (existing != -1)
            return existing;
        int protocol = 0, offset = 0;
        if (!ParseProtocol(fileRef, protocol, offset) || protocol != 1)
            return -1;
        CStr path(fileRef + offset);
        m_items.push_back(ResourceItem(nullptr, path, path, CStr(name ? name : "")));
        return GetItemCount() - 1;
    }
    bool Notify(int) override { return true; }
    void RenderItem(int, void*) override {}
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(ItemRefs& refs) override
    {
        int n = static_cast<int>(refs.size());
        for (int i = 0; i < n; ++i)
        {
            if (m_progress)
                m_progress(i * 100 / n, m_progressUser);
            AddItem(refs[static_cast<size_t>(i)].fileRef.c_str(), refs[static_cast<size_t>(i)].id.c_str());
        }
    }
};

class FuzzHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }
    void Progress(int percent, const char* text) override { progressed += percent + (text ? 1 : 0); }

    RecordingRenderDevice device;
    SceneServers servers;
    long progressed = 0;
};

void CheckNames(ResourceServer* server)
{
    for (int id = 0; id < server->GetItemCount(); ++id)
    {
        int found = server->GetItemByName(server->GetItemName(id).c_str(), true);
        if (found < 0 || found >= server->GetItemCount())
        {
            fprintf(stderr, "an item's own name was not found in the index\n");
            abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string& path = FuzzFile("servers");
    WriteFuzzFile(path, data, size);
    FuzzHost host;
    std::unique_ptr<AppendServer> servers[SceneServers::kCount];
    for (int i = 0; i < SceneServers::kCount; ++i)
    {
        servers[i].reset(new AppendServer);
        *host.servers.Slot(i) = servers[i].get();
    }
    ServerHost* previous = SetServerHost(&host);
    DataServer loader(host);
    bool loaded = loader.LoadServers(path.c_str(), true);
    loaded = loader.LoadServers(path.c_str(), false) || loaded;
    for (auto& server : servers)
        CheckNames(server.get());
    if (loaded)
    {
        std::string saved = path + ".saved";
        loader.SaveServers(saved.c_str());
        std::remove(saved.c_str());
        loader.PostLoadServers();
    }
    SetServerHost(previous);
    return 0;
}
