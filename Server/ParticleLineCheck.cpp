#include "Server/ParticleLineCheck.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "core/GeomRay.h"
#include "ode/OdeLayer.h"
#include "scene/SgNode.h"

#include <cmath>
#include <vector>

namespace {

// Outside every space, as the guns' rays: a ray in a space would take part
// in the world's collision pass at every step.
GeomRay* g_lineRay = nullptr;

// The game object a node stands for: the first node up the tree that
// names an owner, a physics body standing for the object that holds it.
Obj* OwnerObjectOf(SgNode* node)
{
    for (Object* at = node; at; at = at->GetParent())
    {
        SgNode* sg = dynamic_cast<SgNode*>(at);
        if (!sg)
            return nullptr;
        intptr_t owner = 0;
        if (!sg->GetPropertyRaw(SGNODE_PROP_OWNER, &owner) || !owner)
            continue;
        Object* object = reinterpret_cast<Object*>(owner);
        if (PhysicBody* body = dynamic_cast<PhysicBody*>(object))
            return body->GetOwnerObj();
        return dynamic_cast<Obj*>(object);
    }
    return nullptr;
}

}  // namespace

void SetCollisionRayEnabled(bool enabled)
{
    if (enabled)
    {
        if (!g_lineRay)
            g_lineRay = CreateGeomRay(nullptr, nullptr, 1000.0f);
        return;
    }
    delete g_lineRay;
    g_lineRay = nullptr;
}

bool IsCollisionRayEnabled()
{
    return g_lineRay != nullptr;
}

bool ParticleLineCheck(void* sourceNode, const CVector& first, const CVector& second)
{
    if (!g_lineRay)
        return false;
    const CVector delta = second - first;
    const float length = delta.Length();
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    std::vector<int> ignored;
    if (Obj* owner = OwnerObjectOf(static_cast<SgNode*>(sourceNode)))
        ignored.push_back(owner->GetId());
    OdeLayer::dGeomSetPosition(g_lineRay->GetGeom(), first.x, first.y, first.z);
    g_lineRay->SetDirection(delta * (1.0f / length));
    g_lineRay->SetLength(length);
    IgnoreObjectsFilter filter(ignored);
    dContactGeom hit;
    return DynamicScene::TraceRay(g_lineRay, hit, false, false, false, false, &filter, true, false);
}
