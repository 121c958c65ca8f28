/*
 * Test doubles for the node tests and the fixture that joins them. The host hands out obstacle
 * proxies and keeps them, the server turns the calls it overrides into lines of text, and the
 * fixture points ten server slots at that one server. Its constructor swaps the server host and
 * saves the frame count; its destructor puts back the count, the switched console variables and
 * the base fixture's host.
 */
#include "NodesTestSupport.h"

#include "core/Client.h"
#include "core/Timer.h"
#include "scene/SceneClasses.h"

#include <cstring>

namespace test {

NodesHost::~NodesHost()
{
    // Gives back the reference taken in CreateNodeObstacle; a reference a node still holds is not
    // touched.
    for (GeomUserData* proxy : obstacles)
        proxy->Release();
}

GeomUserData* NodesHost::CreateNodeObstacle(SgNode*)
{
    // Counted before the physics check, so a refused request shows here while obstacles stays as
    // it was.
    ++obstaclesMade;
    if (!physics)
        return nullptr;
    GeomUserData* proxy = new GeomUserData;
    proxy->AddRef();
    obstacles.push_back(proxy);
    return proxy;
}

int NodesHost::HeldObstacles() const
{
    int held = 0;
    // A count of 1 is the host's own reference. The comparison adds 0 or 1, so counts of 1, 2 and
    // 3 give 2.
    for (const GeomUserData* proxy : obstacles)
        held += proxy->m_refCount > 1;
    return held;
}

bool RecordingServer::QueryItem(int id, int code, void* out)
{
    // Recorded before the range check, so a query with a bad id leaves a line too.
    calls.push_back("QueryItem " + std::to_string(id) + " " + std::to_string(code));
    if (id < 0 || id >= GetItemCount())
        return false;
    if (code == NODE_QUERY_BOX)
    {
        *static_cast<NodeBoxQuery*>(out)->box = box;
        return true;
    }
    if (code == NODE_QUERY_MODEL)
    {
        // Copies the pointer itself, so out is written even when model is null and the result is
        // false.
        memcpy(out, &model, sizeof model);
        return model != nullptr;
    }
    // The first entry with the code wins if a test lists it twice.
    for (auto& a : answers)
        if (a.first == code)
        {
            memcpy(out, &a.second, sizeof a.second);
            return true;
        }
    return FakeServer::QueryItem(id, code, out);
}

bool RecordingServer::SetItemParam(int id, int code, const void* value)
{
    std::string line = "SetItemParam " + std::to_string(id) + " " + std::to_string(code);
    // Only these codes have their value read as a sequence record; for others the line ends after
    // the code.
    if (code >= 8704 && code <= 8715)
    {
        const SequenceParamRecord* r = static_cast<const SequenceParamRecord*>(value);
        line += " " + std::to_string(r->action);
        if (r->sequences)
            for (int32_t s : *r->sequences)
                line += " " + std::to_string(s);
    }
    calls.push_back(line);
    return true;
}

void RecordingServer::RenderItem(int id, void* params)
{
    calls.push_back("RenderItem " + std::to_string(id));
    if (renderRecord)
        renderRecord(params);
}

void RecordingServer::UpdateItem(int id, void* params)
{
    const NodeUpdateRecord* r = static_cast<const NodeUpdateRecord*>(params);
    calls.push_back("UpdateItem " + std::to_string(id) + " " + std::to_string(r->elapsed));
}

void RecordingServer::OnNodeAdded(SgNode* node)
{
    calls.push_back(std::string("OnNodeAdded ") + node->GetName().c_str());
}

void RecordingServer::OnNodeRemoved(SgNode* node)
{
    calls.push_back(std::string("OnNodeRemoved ") + node->GetName().c_str());
}

NodesTest::NodesTest()
{
    nodesHost.world = &world;
    SceneServers& s = nodesHost.servers;
    for (ResourceServer** slot : {&s.staticModels, &s.animatedModels, &s.lights, &s.sprites, &s.lsiMarkers,
                                  &s.particles, &s.sounds, &s.music, &s.projectors, &s.decals})
        *slot = &servers;
    SetServerHost(&nodesHost);
    m_savedFrame = g_Kernel->GetTimer()->m_frameCount;
}

NodesTest::~NodesTest()
{
    // Newest first, so a variable switched twice ends at its first saved value: true, switched to
    // false and then to true, goes back to false and then to true.
    for (auto it = m_switches.rbegin(); it != m_switches.rend(); ++it)
        (g_Kernel->GetClient()->*(it->first)).SetBool(it->second, true);
    g_Kernel->GetTimer()->m_frameCount = m_savedFrame;
    // The scene graph was made under the base fixture's host and is
    // destroyed under it.
    SetServerHost(&host);
}

void NodesTest::SetFrame(uint32_t frame)
{
    g_Kernel->GetTimer()->m_frameCount = frame;
}

bool NodesTest::Switch(ConsoleVar Client::*var, bool on)
{
    ConsoleVar& v = g_Kernel->GetClient()->*var;
    m_switches.push_back({var, v.GetBool()});
    v.SetBool(on, true);
    // Reads the value back, so the caller learns whether the variable took it.
    return v.GetBool() == on;
}

}  // namespace test
