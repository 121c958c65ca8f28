// GeomUserData: the collision proxy of a physical object, and what every
// proxy asks of its owner through the object container.
#include "core/GeomObject.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "core/GeomBox.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "landscape/CollisionCell.h"
#include "scene/SgNode.h"

GeomUserData::GeomUserData(int32_t ownerId, dBodyID body, float intersectionRadius) : m_ownerId(ownerId)
{
    m_ownerKind = GEOM_OWNER_OBJECT;
    // The body goes to the sphere only when MakeSphere succeeded, so m_sphere is not used before
    // it exists.
    if (MakeSphere(intersectionRadius) && body)
        m_sphere->SetBody(body);
}

// The id is looked up anew at each call, so a proxy that outlives its object gets null, not a
// stale pointer.
Object* GeomUserData::GetLiveOwner() const
{
    // The container's lookup checks the slot and the serial of the id.
    return m_ownerId >= 0 && theObjects ? theObjects->GetEntityByObjId(m_ownerId) : nullptr;
}

GeomOwner GeomUserData::GetOwner() const
{
    GeomOwner owner;
    // With id -1 the owner is a stored address with its own kind. Any other id goes through the
    // container, and an object that is gone gives GEOM_OWNER_NONE.
    if (m_ownerId == -1)
    {
        owner.kind = m_owner ? m_ownerKind : GEOM_OWNER_NONE;
        owner.address = m_owner;
        return owner;
    }
    owner.object = GetLiveOwner();
    owner.kind = owner.object ? GEOM_OWNER_OBJECT : GEOM_OWNER_NONE;
    return owner;
}

CVector GeomUserData::GetOwnerVelocity() const
{
    const IPhysicObj* physic = dynamic_cast<const IPhysicObj*>(GetLiveOwner());
    return physic ? physic->GetLinearVelocity() : CVector(0, 0, 0);
}

void GeomUserData::DebugDraw() const
{
    if (!m_enabled)
        return;
    if (const IPhysicObj* physic = dynamic_cast<const IPhysicObj*>(GetLiveOwner()))
    {
        const SgNode* node = physic->GetVisibilityNode();
        Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
        const int32_t frame = timer ? int32_t(timer->m_frameCount) : 0;
        // An owner's node that was not drawn this frame hides the shape too. Without a node or a
        // live physical owner the shape is drawn regardless.
        if (node && node->m_drawnFrame != frame)
            return;
    }
    const Geom* shape = m_box ? static_cast<const Geom*>(m_box) : m_sphere;
    if (shape)
        DebugDrawGeom(shape->GetGeom());
}
