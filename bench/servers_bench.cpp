// Servers files at scale: a generated file naming 1,000, 10,000 and 50,000
// items spread over the nine server elements, loaded by LoadServers into
// servers that only append their items, against TinyXML's bare parse of the
// same file; then every name looked up through the servers' name index,
// against a std::map lookup of the same names. Per-item times show whether
// the growth is linear.
#include "BenchTiming.h"
#include "core/Kernel.h"
#include "scene/servers/DataServer.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

using bench::Best;

// The order is shared with BenchHost's constructor: names written under element e are later looked
// up in list[e], so a swap in one place alone would send lookups to the wrong server.
const char* const kElements[DataServer::kServerCount] = {
    "AnimatedModelsServer", "StaticModelsServer", "LightsServer",     "SpritesServer", "ParticlesServer",
    "SoundsServer",         "MusicServer",        "ProjectorsServer", "DecalsServer"};

// Appends every reference as an item, with no duplicate scan.
class AppendServer : public ResourceServer
{
public:
    // Answers the new item's position, or -1 when the reference's protocol can't be parsed, in
    // which case nothing is appended.
    int AddItem(const char* fileRef, const char* name) override
    {
        int protocol = 0, offset = 0;
        if (!ParseProtocol(fileRef, protocol, offset))
            return -1;
        // ParseProtocol sets offset to where the path begins, so the protocol prefix is dropped.
        CStr path(fileRef + offset);
        m_items.push_back(ResourceItem(nullptr, path, path, CStr(name)));
        return GetItemCount() - 1;
    }
    bool Notify(int) override { return true; }
    void RenderItem(int, void*) override {}
    bool SaveServerFile(const char*) override { return true; }
    // Keeps the order of the references, which the lookup check in Run relies on: the nth item of
    // an element must end up at index n.
    void LoadItemRefs(ItemRefs& refs) override
    {
        int n = static_cast<int>(refs.size());
        for (int i = 0; i < n; ++i)
        {
            // Percentages run from 0 to at most 99. An empty list never enters the loop, so there
            // is no division by zero.
            if (m_progress)
                m_progress(i * 100 / n, m_progressUser);
            AddItem(refs[static_cast<size_t>(i)].fileRef.c_str(), refs[static_cast<size_t>(i)].id.c_str());
        }
    }
};

// Owns the nine servers through list and exposes them to the loader as plain pointers in servers,
// which are valid only while the host lives.
class BenchHost : public ServerHost
{
public:
    BenchHost()
    {
        for (int i = 0; i < DataServer::kServerCount; ++i)
            list[i].reset(new AppendServer);
        // The indices follow kElements.
        servers.animatedModels = list[0].get();
        servers.staticModels = list[1].get();
        servers.lights = list[2].get();
        servers.sprites = list[3].get();
        servers.particles = list[4].get();
        servers.sounds = list[5].get();
        servers.music = list[6].get();
        servers.projectors = list[7].get();
        servers.decals = list[8].get();
    }
    // There is no device, world or statistics behind this host, so a server that needs one of them
    // can't be benchmarked with it.
    RenderDevice* GetRenderDevice() override { return nullptr; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }

    std::unique_ptr<AppendServer> list[DataServer::kServerCount];
    SceneServers servers;
};

// Called inside the timed parse, so that figure includes reading the file, just as LoadServers
// starts from a path.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Item i goes to element i % 9, named as a model would be.
std::string ServersFile(int count, std::vector<std::vector<std::string>>& names)
{
    // Drops whatever the caller passed in; afterwards names[e] lists element e's items in file
    // order.
    names.assign(DataServer::kServerCount, {});
    std::vector<std::string> bodies(DataServer::kServerCount);
    for (int i = 0; i < count; ++i)
    {
        // Dealt out in turn, so item i sits at position i / 9 of its element: item 10 is the
        // second of StaticModelsServer, index 1. The number in the name keeps every name unique.
        int e = i % DataServer::kServerCount;
        std::string name = "Item_" + std::to_string(i) + "_Model";
        names[static_cast<size_t>(e)].push_back(name);
        bodies[static_cast<size_t>(e)] +=
            "\t\t<Item id=\"" + name + "\" file=\"data\\models\\item" + std::to_string(i) + ".xml\" />\n";
    }
    std::string s = "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Servers>\n";
    // The bodies were collected separately because each element appears once, holding all of its
    // items together.
    for (int e = 0; e < DataServer::kServerCount; ++e)
        s += std::string("\t<") + kElements[e] + ">\n" + bodies[static_cast<size_t>(e)] + "\t</" + kElements[e] +
             ">\n";
    return s + "</Servers>\n";
}

void Run(int count, const std::string& dir)
{
    std::vector<std::vector<std::string>> names;
    std::string path = dir + "/servers" + std::to_string(count) + ".xml";
    // The temporary stream closes the file at the end of this statement, before anything loads it.
    std::ofstream(path, std::ios::binary) << ServersFile(count, names);
    bool ok = true;
    // A new host for each run keeps items from piling up across runs; building and destroying it
    // is timed as well.
    double load = Best(5, [&] {
        BenchHost host;
        // The previous host is put back before this one goes out of scope, so the global setting
        // isn't left pointing at a destroyed object.
        ServerHost* previous = SetServerHost(&host);
        // The load stands before the && so that it runs, and is timed, even after an earlier
        // failure.
        ok = DataServer(host).LoadServers(path.c_str(), false) && ok;
        SetServerHost(previous);
    });
    double parse = Best(5, [&] {
        std::string bytes = Slurp(path);
        TiXmlDocument doc;
        doc.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    });

    // This host outlives the load because the lookups below need its filled servers. They call the
    // servers directly, so the global host can be restored first.
    BenchHost host;
    ServerHost* previous = SetServerHost(&host);
    ok = DataServer(host).LoadServers(path.c_str(), false) && ok;
    SetServerHost(previous);
    // Holds the position each name should have, such as 1 for Item_10_Model in map 1, and serves
    // as both the speed reference and the expected answer.
    std::map<std::string, int> maps[DataServer::kServerCount];
    for (int e = 0; e < DataServer::kServerCount; ++e)
        for (size_t i = 0; i < names[static_cast<size_t>(e)].size(); ++i)
            maps[e][names[static_cast<size_t>(e)][i]] = static_cast<int>(i);
    long sum = 0, mapSum = 0;
    double lookup = Best(5, [&] {
        // Reset in each run, so the sum left at the end is that of a single pass.
        sum = 0;
        for (int e = 0; e < DataServer::kServerCount; ++e)
            for (const std::string& name : names[static_cast<size_t>(e)])
                sum += host.list[e]->GetItemByName(name.c_str(), true);
    });
    double mapLookup = Best(5, [&] {
        mapSum = 0;
        for (int e = 0; e < DataServer::kServerCount; ++e)
            for (const std::string& name : names[static_cast<size_t>(e)])
            {
                auto it = maps[e].find(name);
                // A missing name counts as -1, so it changes the sum instead of going unnoticed.
                mapSum += it == maps[e].end() ? -1 : it->second;
            }
    });
    // Compares the totals of all positions, which also keeps the results of both loops in use.
    ok = ok && sum == mapSum;
    // Times are in milliseconds, hence the factor 1000 for microseconds: 5 ms for 10,000 items is
    // 0.5 us each. Linear growth shows as a steady per-item figure.
    printf("servers %6d items: load %8.2f ms vs TinyXML parse %8.2f ms (%.2fx), %.3f us/item; lookup %7.2f ms vs "
           "std::map %7.2f ms (%.2fx), %.3f us/name%s\n",
           count, load, parse, load / parse, load * 1000.0 / count, lookup, mapLookup, lookup / mapLookup,
           lookup * 1000.0 / count, ok ? "" : "  FAILED");
}

}  // namespace

int main()
{
    // The process id keeps runs at the same time out of each other's files.
    std::string dir = std::filesystem::temp_directory_path().string() + "/pv_servers_bench_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    for (int count : {1000, 10000, 50000})
        Run(count, dir);
    std::filesystem::remove_all(dir);
    return 0;
}
