#include "WorldTestSupport.h"

#include "core/Timer.h"
#include "scene/SceneClasses.h"
#include "landscape/Landscape.h"

#include <cstring>

namespace test {

IMPLEMENT_RTCLASS(PrefabTestNode, SgNode, nullptr)
IMPLEMENT_RTCLASS(CountingNode, SgNode, nullptr)

std::vector<std::string>* CountingNode::s_journal = nullptr;
bool CountingNode::s_recordXForms = false;

// s_journal is static and outlives the journal it points to, so a test that sets it must also
// clear it.
int CountingNode::Update(int, int)
{
    if (s_journal)
        s_journal->push_back("node update " + std::string(GetName().c_str()));
    return 1;
}

int NamedServer::AddItem(const char*, const char* name)
{
    // The new item's id is its position in the list. The name index is rebuilt after the insertion
    // so that it covers the item.
    ResourceItem item;
    item.name = name;
    m_items.push_back(item);
    RebuildNameIndex();
    return static_cast<int>(m_items.size()) - 1;
}

bool NamedServer::QueryItem(int id, int code, void* out)
{
    // The caller's buffer holds an integer sequence in its first four bytes and receives the float
    // in the next four. Without a stored answer the buffer stays untouched and nothing is
    // recorded.
    auto found = answers.find({id, code});
    if (found == answers.end())
        return false;
    int32_t sequence = 0;
    memcpy(&sequence, out, sizeof sequence);
    sequences.push_back(sequence);
    memcpy(static_cast<char*>(out) + 4, &found->second, sizeof(float));
    return true;
}

float RecordingLandscape::GetHeightClamped(float x, float z, int ignored, int deep)
{
    heightCalls.push_back(std::to_string(int(x)) + " " + std::to_string(int(z)) + " " + std::to_string(ignored) +
                          " " + std::to_string(deep));
    // The factor 2 exposes swapped coordinates: (3, 5) gives 13, but (5, 3) gives 11.
    return x + 2 * z;
}

void InstallWeather(WeatherManager& manager, Weather* weather)
{
    manager.m_weathers.push_back(weather);
    manager.m_current = weather;
}

namespace {

void RegisterOnce(rtClass* record)
{
    // The kernel keeps its classes from one fixture to the next, so a name already known is
    // skipped.
    if (!g_Kernel->FindClass(CStr(record->m_name)))
        g_Kernel->RegisterClass(record);
}

}  // namespace

WorldTest::WorldTest()
{
    SetSceneTerrainClass(Landscape::GetStaticClass());
    RegisterSceneClasses();
    RegisterOnce(PrefabTestNode::GetStaticClass());
    RegisterOnce(CountingNode::GetStaticClass());
    host.servers.animatedModels = &models;
    host.servers.projectors = &projectors;
    host.servers.lights = &lights;
    host.servers.sprites = &sprites;
    // The host and its servers are in place before the world is constructed.
    m_previousHost = SetServerHost(&host);
    landscape = new RecordingLandscape(&journal);
    world.reset(new World(landscape));
    host.world = world.get();
}

WorldTest::~WorldTest()
{
    // The world goes first, while the host and servers it may use are still installed.
    world.reset();
    host.world = nullptr;
    host.servers = SceneServers();
    SetServerHost(m_previousHost);
}

std::string WorldTest::Write(const std::string& name, const std::string& text)
{
    std::string path = m_temp.file(name);
    WriteFile(path, text);
    return path;
}

}  // namespace test
