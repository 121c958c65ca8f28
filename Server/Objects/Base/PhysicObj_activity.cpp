// PhysicObj: the requests and their flush, enabling and disabling of the
// body, the enabled callback, the collision-cell links, the object's
// collision space, moving in or out of the physics world and the dump.
#include "Server/Objects/Base/PhysicObj.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "core/GeomObject.h"
#include "core/GeomSphere.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "landscape/CollisionCell.h"
#include "landscape/Landscape.h"
#include "landscape/WorldHost.h"
#include "ode/OdeLayer.h"
#include "scene/servers/ServerHost.h"

#include <vector>

// ---- requests

void PhysicObj::AddRequest(uint32_t bit)
{
    // Requests pile up as bits until the flush, so repeating one changes nothing: a rotation
    // request followed by a wake leaves 1 | 32 = 33.
    m_pendingChanges |= bit;
    if (theObjects)
        theObjects->MarkPhysicStateChanged(this);
}

void PhysicObj::RequestRotation(const Quaternion& rotation)
{
    // One slot holds the value, so of several requests before a flush the last one wins.
    m_pendingRotation = rotation;
    AddRequest(PHYSIC_REQUEST_ROTATION);
}

void PhysicObj::RequestPosition(const CVector& position)
{
    m_pendingPosition = position;
    AddRequest(PHYSIC_REQUEST_POSITION);
}

void PhysicObj::RequestEnable()
{
    AddRequest(PHYSIC_REQUEST_ENABLE);
}

void PhysicObj::RequestDisable()
{
    AddRequest(PHYSIC_REQUEST_DISABLE);
}

void PhysicObj::RequestDisableWithCollision()
{
    AddRequest(PHYSIC_REQUEST_DISABLE_WITH_COLLISION);
}

void PhysicObj::RequestEnableIfAsleep()
{
    AddRequest(PHYSIC_REQUEST_WAKE);
}

void PhysicObj::FlushDeferredState()
{
    // The order below settles conflicts. Rotation turns the body about the origin before the
    // position moves that origin, and the disables run after the enables: with 4 | 8 = 12 pending,
    // the body is enabled and then disabled, and ends disabled.
    const uint32_t pending = m_pendingChanges;
    if (pending & PHYSIC_REQUEST_ROTATION)
        SetRotation(m_pendingRotation);
    if (pending & PHYSIC_REQUEST_POSITION)
        SetPosition(m_pendingPosition);
    if (pending & PHYSIC_REQUEST_ENABLE)
        EnableBody();
    if (pending & PHYSIC_REQUEST_WAKE)
    {
        // Only a body the world put to sleep wakes; one disabled on purpose
        // (no auto-disable) or told to stay asleep stays as it is.
        const bool enabled = OdeLayer::dBodyIsEnabled(m_body) != 0;
        const bool autoDisabled = OdeLayer::dBodyGetAutoDisableFlag(m_body) != 0 && !(m_stayAsleep & 1);
        if (enabled || autoDisabled)
            EnableBody();
    }
    if (pending & PHYSIC_REQUEST_DISABLE)
        DisableBodyNow();
    if (pending & PHYSIC_REQUEST_DISABLE_WITH_COLLISION)
    {
        DisableBody();
        // Clearing the collision bit as well keeps later cell changes, and a plain EnableBody,
        // from switching the space back on.
        DisableCollision(true);
    }
    m_pendingChanges = 0;
}

// ---- the body

void PhysicObj::EnableBody()
{
    OdeLayer::dBodyEnable(m_body);
    ShowBodyToContacts();
    // Set before the relink: for an enabled body RelinkToCells only zeroes the cell count and
    // leaves the space alone.
    m_physicFlags |= PHYSICOBJ_BODY_ENABLED;
    RelinkToCells();
    m_bodyWasEnabled = true;
    // While the body slept, a lack of active cells may have switched the space off, so it comes
    // back on here unless collision is unwanted.
    if (m_physicFlags & PHYSICOBJ_COLLISION_ON)
        EnableCollision(false);
}

void PhysicObj::DisableBodyNow()
{
    OdeLayer::dBodyDisable(m_body);
    // Must be cleared before RelinkToCells, which counts cells only for a disabled body.
    m_physicFlags &= ~uint32_t(PHYSICOBJ_BODY_ENABLED);
    RelinkToCells();
    m_bodyWasEnabled = false;
    RelinkToCells();
    // ODE wakes a disabled body that a joint ties to an active one, so contacts left over from the
    // last step could undo the disable.
    DetachContactJoints();
}

void PhysicObj::DisableBody()
{
    DisableBodyNow();
    // Beyond DisableBodyNow, the geoms now count as static in contacts until EnableBody calls
    // ShowBodyToContacts.
    HideBodyFromContacts();
}

void PhysicObj::DetachContactJoints()
{
    // Detaching takes the joint off the body's list: gather first.
    std::vector<dJointID, KernelAllocator<dJointID>> contacts;
    const int n = dBodyGetNumJoints(m_body);
    for (int i = 0; i < n; ++i)
    {
        dJointID j = dBodyGetJoint(m_body, i);
        // Other joint types stay attached, so bodies jointed together on purpose remain so.
        if (dJointGetType(j) == dJointTypeContact)
            contacts.push_back(j);
    }
    for (dJointID j : contacts)
        dJointAttach(j, nullptr, nullptr);
}

void PhysicObj::HideBodyFromContacts()
{
    for (dGeomID g = dBodyGetFirstGeom(m_body); g; g = dBodyGetNextGeom(g))
        OdeLayer::dGeomSetStaticInContacts(g, 1);
}

void PhysicObj::ShowBodyToContacts()
{
    for (dGeomID g = dBodyGetFirstGeom(m_body); g; g = dBodyGetNextGeom(g))
        OdeLayer::dGeomSetStaticInContacts(g, 0);
}

void PhysicObj::DisableCollision(bool alsoMark)
{
    // An ODE space is itself a geom, so disabling it takes everything inside out of collision at
    // once. A borrowed space is left alone, because it also carries its owner's geoms.
    if (m_isSpaceOwner && m_space)
        dGeomDisable(reinterpret_cast<dGeomID>(m_space));
    if (alsoMark)
        m_physicFlags &= ~uint32_t(PHYSICOBJ_COLLISION_ON);
}

void PhysicObj::EnableCollision(bool alsoMark)
{
    if (m_isSpaceOwner && m_space)
        dGeomEnable(reinterpret_cast<dGeomID>(m_space));
    if (alsoMark)
        m_physicFlags |= PHYSICOBJ_COLLISION_ON;
}

void PhysicObj::SetBodyEnabledMark(bool enabled)
{
    if (enabled)
        m_physicFlags |= PHYSICOBJ_BODY_ENABLED;
    else
        m_physicFlags &= ~uint32_t(PHYSICOBJ_BODY_ENABLED);
    RelinkToCells();
}

void PhysicObj::OnBodyStateChanged(dBodyID body)
{
    PhysicObj* self = static_cast<PhysicObj*>(dBodyGetData(body));
    if (!self)
        return;
    const bool enabled = OdeLayer::dBodyIsEnabled(body) != 0;
    // EnableBody and DisableBodyNow record the state themselves, so a later report of the same
    // state ends here.
    if (enabled == self->m_bodyWasEnabled)
        return;
    if (enabled)
    {
        self->m_physicFlags |= PHYSICOBJ_BODY_ENABLED;
        self->RelinkToCells();
    }
    else
    {
        self->m_physicFlags &= ~uint32_t(PHYSICOBJ_BODY_ENABLED);
        self->RelinkToCells();
        // A body told to stay asleep gets the full disable once it falls asleep: its contacts are
        // detached and its geoms turn static.
        if (self->m_stayAsleep & 1)
            self->DisableBody();
    }
    self->m_bodyWasEnabled = enabled;
}

// ---- collision cells

void PhysicObj::RelinkToCells()
{
    // Recounted from zero each time, so whatever AddActiveCell and RemoveActiveCell did while the
    // body was awake is corrected when it goes to sleep.
    m_activeCellCount = 0;
    if ((m_physicFlags & PHYSICOBJ_BODY_ENABLED) || !(m_physicFlags & PHYSICOBJ_COLLISION_ON))
        return;
    const GeomCellRect rect = GetCellRect();
    if (Landscape* land = LandscapeOf(ServerWorld()))
    {
        // Both bounds are inclusive and y walks the rect's z range: x 3 to 4 with z 7 to 7 looks
        // at cells (3, 7) and (4, 7). If one of them is active the count is 1 and the space goes
        // on.
        for (int x = rect.x0; x <= rect.x1; ++x)
            for (int y = rect.z0; y <= rect.z1; ++y)
                if (CollisionCell* cell = land->GetCollisionCell(x, y))
                {
                    if (cell->m_active)
                        ++m_activeCellCount;
                    cell->m_dirty = true;
                }
    }
    // The wish (bit 2) stays; only the space's geom follows the cells.
    if (m_activeCellCount < 1)
        DisableCollision(false);
    else
        EnableCollision(false);
}

void PhysicObj::AddActiveCell()
{
    const bool sleeping = !(m_physicFlags & PHYSICOBJ_BODY_ENABLED);
    // Tested before the increment, so only the step from 0 to 1 switches the space on;
    // RemoveActiveCell mirrors this by testing after its decrement.
    if (sleeping && (m_physicFlags & PHYSICOBJ_COLLISION_ON) && m_activeCellCount == 0)
        EnableCollision(false);
    ++m_activeCellCount;
}

void PhysicObj::RemoveActiveCell()
{
    --m_activeCellCount;
    const bool sleeping = !(m_physicFlags & PHYSICOBJ_BODY_ENABLED);
    if (m_activeCellCount == 0 && sleeping && (m_physicFlags & PHYSICOBJ_COLLISION_ON))
        DisableCollision(false);
}

void PhysicObj::ResetActiveCells()
{
    m_activeCellCount = 0;
    if (!(m_physicFlags & PHYSICOBJ_BODY_ENABLED) && (m_physicFlags & PHYSICOBJ_COLLISION_ON))
        DisableCollision(false);
}

void PhysicObj::LinkToCells()
{
    if (m_cellGeom)
        m_cellGeom->LinkToCells(GetId(), nullptr);
}

void PhysicObj::UnlinkFromCells()
{
    if (m_cellGeom)
        m_cellGeom->UnlinkFromCells(GetId());
}

void PhysicObj::RefreshCellLinks()
{
    if (m_cellGeom)
        m_cellGeom->RelinkToCells(GetId());
}

void PhysicObj::MarkCellsTouched()
{
    if (m_cellGeom)
        m_cellGeom->MarkCellsChanged();
}

GeomCellRect PhysicObj::GetCellRect()
{
    return m_cellGeom ? m_cellGeom->ComputeCellRect() : GeomCellRect();
}

// ---- the collision space

dSpaceID PhysicObj::MakeSimpleSpace() const
{
    // ODE does not allow a space to be changed while it is locked, hence the secondary parent
    // during that time.
    dSpaceID parent = IsMainSpaceLocked() ? GetSecondaryCollisionSpace() : GetRootCollisionSpace();
    dSpaceID space = dSimpleSpaceCreate(parent);
    // With cleanup off, destroying the space leaves its geoms alive; they belong to the body's
    // parts, not to the space.
    dSpaceSetCleanup(space, 0);
    return space;
}

void PhysicObj::DestroyOwnSpace()
{
    if (m_space)
        OdeLayer::dSpaceDestroy(m_space);
    m_space = nullptr;
}

void PhysicObj::SetSpace(dSpaceID space)
{
    // Once a space is borrowed, further calls do nothing until the object owns a space again.
    if (!m_isSpaceOwner || space == m_space)
        return;
    DestroyOwnSpace();
    m_space = space;
    m_isSpaceOwner = false;
}

void PhysicObj::CreateOwnSpace(bool force)
{
    if (!((!m_space && m_isSpaceOwner) || force))
        return;
    // A borrowed space counts as no previous one, so it is neither emptied nor destroyed.
    dSpaceID previous = m_isSpaceOwner ? m_space : nullptr;
    m_space = MakeSimpleSpace();
    // Made here, so owned here: a borrower's new space goes with it.
    m_isSpaceOwner = true;
    RetireSpace(previous, m_space);
}

void PhysicObj::CreateOwnSpaceForParts()
{
    dSpaceID previous = m_isSpaceOwner ? m_space : nullptr;
    dSpaceID fresh = MakeSimpleSpace();
    // Stored before SetSpace, whose version here then sees the same space and returns without
    // destroying the old one, which RetireSpace still has to empty.
    m_space = fresh;
    SetSpace(fresh);
    m_isSpaceOwner = true;
    RetireSpace(previous, fresh);
}

void PhysicObj::RetireSpace(dSpaceID previous, dSpaceID successor)
{
    // An own space replaced would be lost: what the parts did not take
    // with them moves over, and the emptied space goes.
    if (!previous || previous == successor)
        return;
    // Each removal shrinks the list, so index 0 always names a geom not yet moved.
    while (dSpaceGetNumGeoms(previous) > 0)
    {
        dGeomID g = dSpaceGetGeom(previous, 0);
        OdeLayer::dSpaceRemove(previous, g);
        OdeLayer::dSpaceAdd(successor, g);
    }
    OdeLayer::dSpaceDestroy(previous);
}

void PhysicObj::RelinkToSpace(dSpaceID parent)
{
    if (!m_isSpaceOwner)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: attempt to relink ") + Describe() + " which is transferred to another space");
        return;
    }
    if (!m_space)
        return;
    dGeomID geom = reinterpret_cast<dGeomID>(m_space);
    // A geom can sit in only one space, so it leaves the current one first. A null parent leaves
    // it outside any space.
    if (dSpaceID current = dGeomGetSpace(geom))
        OdeLayer::dSpaceRemove(current, geom);
    if (parent)
        OdeLayer::dSpaceAdd(parent, geom);
}

// ---- in and out of the physics world

void PhysicObj::SetUpdatingByODE(bool on)
{
    if (on && !m_updatingByODE)
    {
        OdeLayer::dBodyAddGroupToWorld(m_body, GetPhysicsWorld());
        m_updatingByODE = 1;
        // Clears motion and accumulated force, so the body re-enters the world at rest.
        SetLinearVelocity(CVector(0, 0, 0));
        SetAngularVelocityImpl(CVector(0, 0, 0));
        SetForce(CVector(0, 0, 0));
        SetTorque(CVector(0, 0, 0));
        MarkCellsTouched();
    }
    else if (!on && m_updatingByODE)
    {
        OdeLayer::dBodyRemoveGroupFromWorld(m_body);
        m_updatingByODE = 0;
        MarkCellsTouched();
    }
}

void PhysicObj::ApplyStaticCollisionBits()
{
    for (dGeomID g = dBodyGetFirstGeom(m_body); g; g = dBodyGetNextGeom(g))
        if (dGeomGetClass(g) == dGeomTransformClass)
        {
            // Two geoms set this way ignore each other, as 1 & 0xFFFFFFFE is 0, but still meet
            // those from ResetCollisionBits: 0xFFFF & 0xFFFFFFFE is 0xFFFE.
            dGeomSetCategoryBits(g, 1);
            dGeomSetCollideBits(g, 0xFFFFFFFEu);
        }
}

void PhysicObj::ResetCollisionBits()
{
    for (dGeomID g = dBodyGetFirstGeom(m_body); g; g = dBodyGetNextGeom(g))
        if (dGeomGetClass(g) == dGeomTransformClass)
        {
            dGeomSetCategoryBits(g, 0xFFFF);
            dGeomSetCollideBits(g, 0xFFFF);
        }
}

void PhysicObj::MarkStaticCollision()
{
    m_physicFlags |= PHYSICOBJ_STATIC_COLLISION;
    ApplyStaticCollisionBits();
}

void PhysicObj::SetPassed()
{
    Obj::SetPassed();
    UnlinkFromCells();
    KLOG(LOG_LEVEL_INFO, CStr(GetClassName()) + " '" + GetName() + "' id=" + CStr(GetId()) + " passes to another map");
}

void PhysicObj::DebugDrawIntersection()
{
    if (m_intersection)
        m_intersection->DebugDraw();
}
