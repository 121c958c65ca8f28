// SgParticlesNode and SgParticlesOpaqueNode: a running particle system.
#include "scene/SgParticlesNode.h"

#include "NodeSupport.h"
#include "core/Xml.h"
#include "scene/NodeRecords.h"
#include "scene/ParticleNodeServices.h"
#include "scene/SceneGraph.h"

#include <cstdlib>

// Runs one particle effect through the particle server. Each node registers with the server and
// joins the scene's updating nodes; Update then passes it time, Render its world matrix, and the
// server answers with the box. To end an effect, Finish stops the supply of particles and
// IsFinished reports when they have run out.
IMPLEMENT_RTCLASS(SgParticlesNode, SgNode, nullptr)
IMPLEMENT_RTCLASS(SgParticlesOpaqueNode, SgParticlesNode, nullptr)

namespace {

// The first id is a stored value that can be read back. The other three are commands that hand
// their data straight to the particle services, so they can be set but not read.
const int kEmitterMeshes = 9472, kEmitAt = 9473, kPlace = 9474, kEmitAtPoints = 9475;
// A finishing effect off screen still runs out, at this pace.
const int32_t kOffScreenStep = 500;

}  // namespace

SgParticlesNode::SgParticlesNode()
{
    Register();
}

// A copy starts its own run: the update state is not copied.
SgParticlesNode::SgParticlesNode(const SgParticlesNode& other) : SgNode(other)
{
    Register();
}

SgParticlesNode::~SgParticlesNode()
{
    nodes::UnregisterFromServer(this);
}

// Called from the constructors, where GetServer already resolves to this class, so the particle
// server is the one found.
void SgParticlesNode::Register()
{
    nodes::RegisterWithServer(this);
    if (SceneGraph* scene = GetSceneGraph())
        scene->AddUpdatingNode(this);
}

// The server is told of a removal and then of an addition, so callers must store the new item id
// or mesh count first for OnNodeAdded to see it.
void SgParticlesNode::Reregister()
{
    if (ResourceServer* server = GetServer())
    {
        server->OnNodeRemoved(this);
        server->OnNodeAdded(this);
    }
}

Object* SgParticlesNode::Clone()
{
    return new SgParticlesNode(*this);
}

Object* SgParticlesOpaqueNode::Clone()
{
    return new SgParticlesOpaqueNode(*this);
}

ResourceServer* SgParticlesNode::GetServer()
{
    return nodes::ServerOf(&SceneServers::particles);
}

// Null if there is no server or if it does not offer this interface; callers test for both at
// once.
ParticleNodeServices* SgParticlesNode::Services()
{
    return dynamic_cast<ParticleNodeServices*>(GetServer());
}

bool SgParticlesNode::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!SgNode::ReadFromXmlNode(doc, node))
        return false;
    // Reset before reading, so a missing attribute gives -1 whatever the count was before.
    m_emitterMeshCount = -1;
    if (const char* text = node->GetAttribute("psNumEmitterMesh"))
        m_emitterMeshCount = static_cast<int32_t>(strtol(text, nullptr, 10));
    return true;
}

bool SgParticlesNode::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!SgNode::SaveToXmlNode(doc, node))
        return false;
    node->SetAttribute("psNumEmitterMesh", CStr(m_emitterMeshCount).c_str());
    return true;
}

bool SgParticlesNode::SetPropertyRaw(int id, const void* value)
{
    if (SgNode::SetPropertyRaw(id, value))
        return true;
    if (!value)
        return false;
    ParticleNodeServices* services = nullptr;
    switch (id)
    {
    case SGNODE_PROP_ITEM_ID:
        nodes::SetItemId(m_itemId, value);
        Reregister();
        return true;
    case kEmitterMeshes:
        m_emitterMeshCount = nodes::Read<int32_t>(value);
        Reregister();
        return true;
    // For the three commands the value must point to the exact type cast to here. They return true
    // even without services, because the id itself is known.
    case kEmitAt:
        if ((services = Services()))
            services->EmitAt(this, *static_cast<const CVector*>(value));
        return true;
    case kPlace:
        if ((services = Services()))
            services->PlaceParticles(this, *static_cast<const ParticlePoints*>(value));
        return true;
    case kEmitAtPoints:
        if ((services = Services()))
            services->EmitAtPoints(this, *static_cast<const ParticlePoints*>(value));
        return true;
    default:
        return false;
    }
}

bool SgParticlesNode::GetPropertyRaw(int id, void* value)
{
    if (value && (id == SGNODE_PROP_ITEM_ID || id == kEmitterMeshes))
    {
        nodes::Write(value, id == kEmitterMeshes ? m_emitterMeshCount : m_itemId);
        return true;
    }
    return SgNode::GetPropertyRaw(id, value);
}

bool SgParticlesNode::GetPropertyIds(std::set<int>& ids)
{
    SgNode::GetPropertyIds(ids);
    ids.insert({int(SGNODE_PROP_ITEM_ID), kEmitterMeshes});
    return true;
}

// Asking has a side effect: each call that finds no live particles adds to m_idleChecks, and the
// answer turns true once the count passes 2. One empty moment, as before the first particle
// appears, is therefore not taken for the end. An empty first user slot or missing services count
// as finished at once.
bool SgParticlesNode::IsFinished()
{
    ParticleNodeServices* services = Services();
    if (m_userSlots[0] == 0 || !services)
        return true;
    if (services->GetLiveCount(this) == 0)
        ++m_idleChecks;
    return m_idleChecks > 2;
}

// A limit of 0 stops the effect without removing the node; IsFinished can then watch the live
// count fall.
void SgParticlesNode::Finish()
{
    if (m_userSlots[0] != 0)
        if (ParticleNodeServices* services = Services())
            services->SetParticleLimit(this, 0);
}

void SgParticlesNode::Restart()
{
    if (ParticleNodeServices* services = Services())
        services->ResetNodeInstance(this);
}

int SgParticlesNode::Update(int elapsed, int now)
{
    if (m_itemId == -1)
        return 0;
    // Normally runs only if the node was drawn in the frame before: in frame 100, m_drawnFrame
    // must be 99. A finishing effect may also run undrawn once 500 has passed since its last
    // update. Widening to 64 bits keeps that subtraction from overflowing.
    if (m_drawnFrame != nodes::FrameNumber() - 1 &&
        !(m_finishing && int64_t(now) - m_lastUpdateTime >= kOffScreenStep))
        return 0;
    // A finishing effect is given all the time since its last update, so frames skipped off screen
    // are made up: last at 1000 and now at 1600 gives 600. A negative last time means no update
    // yet, and elapsed is used.
    int32_t d = m_finishing && m_lastUpdateTime >= 0 ? now - m_lastUpdateTime : elapsed;
    NodeUpdateRecord record{this, d};
    if (ResourceServer* server = GetServer())
        server->UpdateItem(m_itemId, &record);
    m_lastUpdateTime = now;
    return 1;
}

bool SgParticlesNode::Render(int, const CMatrix&, float, float)
{
    if (m_itemId == -1)
        return false;
    // The record carries a pointer to the node's matrix and not a copy, so the server must use it
    // during the call.
    NodeMatrixRecord record{&m_worldMatrix, this};
    if (ResourceServer* server = GetServer())
        server->RenderItem(m_itemId, &record);
    return true;
}

void SgParticlesNode::UpdateBoundingBox()
{
    nodes::SetBox(this, 0, 0);
    ResourceServer* server = GetServer();
    if (m_itemId == -1 || !server)
        return;
    // The server writes straight into m_box. Without an item or server the box set above stays,
    // and in either case UpdateXForms applies the scale afterwards.
    NodeBoxQuery query{this, &m_box};
    server->QueryItem(m_itemId, NODE_QUERY_BOX, &query);
}
