// SgAnimatedModelNode: the animation update, drawing, box and the upright
// flag.
#include "scene/SgAnimatedModelNode.h"

#include "models/AnimatedModelInstance.h"
#include "NodeSupport.h"
#include "scene/SceneTerrain.h"
#include "plugins/RenderDevice.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ResourceServer.h"

#include <cmath>

namespace {

// Nodes small on screen are animated less often.
int32_t IntervalForScreenSize(float size)
{
    // The limits are strict, so a size of exactly 16 gives 2. Size 0, which Update passes when
    // there is no host, gives 10.
    if (size > 16.0f)
        return 1;
    if (size > 8.0f)
        return 2;
    if (size > 4.0f)
        return 4;
    return 10;
}

}  // namespace

int SgAnimatedModelNode::UpdateXForms(bool checkChanged, bool force)
{
    int answer = SgNode::UpdateXForms(checkChanged, force);
    // Upright holds only while the world rotation has no x or z part. Once cleared here it stays
    // off, even if the node is turned back, until the property is set again.
    if (m_upright && (std::fabs(m_worldRotation.x) >= 1e-10f || std::fabs(m_worldRotation.z) >= 1e-10f))
        m_upright = false;
    return answer;
}

int SgAnimatedModelNode::Update(int elapsed, int now)
{
    if (m_itemId == -1)
        return 0;
    AnimatedModelInstance* instance = reinterpret_cast<AnimatedModelInstance*>(m_userSlots[0]);
    if (instance && instance->IsStatic())
        return 1;
    int32_t frame = nodes::FrameNumber();
    // Only a node drawn in the previous frame is animated.
    if (m_drawnFrame != frame - 1)
        return 0;
    ServerHost* host = GetServerHost();
    float size = host ? host->ProjectedScreenSize(m_boundCentre, m_boundRadius) : 0.0f;
    m_updateInterval = IntervalForScreenSize(size);
    // With interval 4 and the last update in frame 100, frames 101 to 103 are skipped and 104
    // updates. A second call in the same frame does nothing either.
    if (m_lastUpdateFrame == frame || m_lastUpdateFrame + m_updateInterval > frame)
        return 1;
    // Counts from the last update, so time skipped by the interval is made up: last at 1000 and
    // now 1130 gives 130. A negative last time means there is none yet, and the caller's elapsed
    // time is used.
    int32_t d = m_lastUpdateTime >= 0 ? now - m_lastUpdateTime : elapsed;
    if (d != 0)
        if (ResourceServer* server = GetServer())
        {
            NodeUpdateRecord record{this, d};
            server->UpdateItem(m_itemId, &record);
        }
    m_lastUpdateTime = now;
    m_lastUpdateFrame = frame;
    return 1;
}

bool SgAnimatedModelNode::Render(int flags, const CMatrix& m, float, float)
{
    if (m_itemId == -1)
        return false;
    SceneGraph* scene = GetSceneGraph();
    if (!(flags & 4))
    {
        if (scene)
            scene->SetupSunLightForNode(this);
        if (RenderDevice* device = nodes::Device())
            device->SetCullMode(2, 0);
    }
    CMatrix matrix;
    GetRenderMatrix(matrix, flags, m);
    if (nodes::SwitchOn(&Client::FogOfWar, true))
    {
        SceneWorld* world = scene ? scene->CurrentWorld() : nullptr;
        SceneTerrain* landscape = world ? world->GetLandscape() : nullptr;
        // Stays 1000 if the property is not answered, and 1000 is exempt from the fog test. A node
        // hidden by fog still returns true.
        int32_t belong = 1000;
        GetPropertyRaw(SGNODE_PROP_BELONG, &belong);
        // Other sides' units are drawn only where the player has seen the
        // ground.
        if (belong != 1000 && landscape && landscape->GetSoilAt(m_worldPosition.x, m_worldPosition.y) == 0)
            return true;
    }
    ModelRenderRecord record{&matrix, scene ? scene->NodeFadeFactor(this) : 1.0f, this};
    if (ResourceServer* server = GetServer())
        server->RenderItem(m_itemId, &record);
    return true;
}

void SgAnimatedModelNode::UpdateBoundingBox()
{
    // Zeroed first, so a node without an item or server keeps an empty box; otherwise the server
    // fills m_box through the query's pointer.
    m_box = NodeBox{{0, 0, 0, 0, 0, 0}};
    ResourceServer* server = GetServer();
    if (m_itemId == -1 || !server)
        return;
    NodeBoxQuery query{this, &m_box};
    server->QueryItem(m_itemId, NODE_QUERY_BOX, &query);
}
