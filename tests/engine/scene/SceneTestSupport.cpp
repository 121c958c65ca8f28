/*
 * Builds the engine surroundings a scene test runs in and takes them down again. The SceneTest
 * constructor registers the node classes, installs the fake host and pins the timer, then makes
 * the scene graph; the destructor puts the earlier host and time back once the scene is gone.
 * BoxNode finds its server through one static pointer, so two live fixtures would share it. The
 * fakes record calls or hand out values that a test sets.
 */
#include "SceneTestSupport.h"

#include "core/Timer.h"
#include "scene/SceneClasses.h"
#include "landscape/Landscape.h"

#include <cstring>

namespace test {

IMPLEMENT_RTCLASS(BoxNode, SgNode, nullptr)
IMPLEMENT_RTCLASS(SgSoundSourceNode, BoxNode, nullptr)
IMPLEMENT_RTCLASS(SgSpriteNode, BoxNode, nullptr)
IMPLEMENT_RTCLASS(UpdatingNode, SgNode, nullptr)

FakeServer* BoxNode::s_server = nullptr;

float FakeLandscape::GetHeightClamped(float, float, int, int)
{
    return height;
}

void FakeLandscape::UnlinkNodeFromCollisionCell(SgNode* node, int x, int z, bool last)
{
    unlinks.push_back(std::string(node->GetName().c_str()) + " " + std::to_string(x) + " " + std::to_string(z) +
                      (last ? " last" : ""));
}

int FakeServer::AddItem(const char*, const char* name)
{
    ResourceItem item;
    item.name = name;
    m_items.push_back(item);
    // Node reads look names up through the index, which a load rebuilds.
    RebuildNameIndex();
    // The id is the item's place in m_items, so the first item added gets 0 and the second 1.
    return static_cast<int>(m_items.size()) - 1;
}

bool FakeServer::QueryItem(int id, int code, void* out)
{
    if (id < 0 || id >= GetItemCount() || code < 0 || code > 6)
        return false;
    // The answer is four bytes, so out needs room for an int32_t. A refused query returns before
    // this and leaves out untouched.
    memcpy(out, &m_items[static_cast<size_t>(id)].params[code], sizeof(int32_t));
    return true;
}

void BoxNode::UpdateBoundingBox()
{
    // With halfSize 1, a boxHeight of 3 gives a box from (-1, 0, -1) to (1, 3, 1), standing on its
    // origin.
    if (boxHeight > 0)
        m_box = NodeBox{{-halfSize, 0, -halfSize, halfSize, boxHeight, halfSize}};
    else
        m_box = NodeBox{{-halfSize, -halfSize, -halfSize, halfSize, halfSize, halfSize}};
}

bool BoxNode::SetPropertyRaw(int id, const void* value)
{
    if (id == SGNODE_PROP_ITEM_ID)
    {
        memcpy(&m_itemId, value, sizeof m_itemId);
        return true;
    }
    return SgNode::SetPropertyRaw(id, value);
}

bool BoxNode::GetPropertyRaw(int id, void* value)
{
    if (id == SGNODE_PROP_ITEM_ID)
    {
        memcpy(value, &m_itemId, sizeof m_itemId);
        return true;
    }
    if (id == 8721)
    {
        *static_cast<bool*>(value) = castShadow;
        return true;
    }
    return SgNode::GetPropertyRaw(id, value);
}

int UpdatingNode::Update(int e, int)
{
    elapsed.push_back(e);
    if (!keepGoing)
        m_updateFrom = 0;
    return 1;
}

namespace {

void RegisterOnce(rtClass* record)
{
    // The kernel outlives one fixture, so from the second test on the classes are found by name
    // and not registered again.
    if (!g_Kernel->FindClass(CStr(record->m_name)))
        g_Kernel->RegisterClass(record);
}

}  // namespace

SceneTest::SceneTest()
{
    SetSceneTerrainClass(Landscape::GetStaticClass());
    RegisterSceneClasses();
    for (rtClass* record : {BoxNode::GetStaticClass(), SgSoundSourceNode::GetStaticClass(),
                            SgSpriteNode::GetStaticClass(), UpdatingNode::GetStaticClass()})
        RegisterOnce(record);
    BoxNode::s_server = &server;
    host.world = &world;
    m_previousHost = SetServerHost(&host);
    m_savedTime = g_Kernel->GetTimer()->m_frameTime;
    SetTime(1000);
    // The graph is made last so that its constructor already runs under the fake host and the
    // pinned time.
    scene.reset(new SceneGraph);
    world.scene = scene.get();
    landscape = new FakeLandscape;
    landscape->SetName("landscape");
    world.landscape = landscape;
}

SceneTest::~SceneTest()
{
    // The world lets go of the landscape before it is deleted, so the scene's teardown cannot
    // reach it through the host, which stays installed until the scene is gone.
    world.landscape = nullptr;
    delete landscape;
    scene.reset();
    world.scene = nullptr;
    SetServerHost(m_previousHost);
    BoxNode::s_server = nullptr;
    g_Kernel->GetTimer()->m_frameTime = m_savedTime;
}

void SceneTest::SetTime(uint32_t ms)
{
    g_Kernel->GetTimer()->m_frameTime = ms;
}

std::vector<std::string> Names(const std::vector<SgNode*, KernelAllocator<SgNode*>>& nodes)
{
    std::vector<std::string> names;
    for (SgNode* node : nodes)
        names.push_back(node->GetName().c_str());
    return names;
}

std::vector<std::string> Names(const SceneNodeList& nodes)
{
    std::vector<std::string> names;
    for (SgNode* node : nodes)
        names.push_back(node->GetName().c_str());
    return names;
}

}  // namespace test
