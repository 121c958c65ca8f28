// ComplexPhysicObj: losing parts (splinters thrown off, parts blown up,
// parts dropped when they can no longer be attached), the outline of the
// parts, and the point the guns aim at.
#include "Server/Objects/Base/ComplexPhysicObj.h"

#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "core/MatrixTransform.h"
#include "core/Random.h"
#include "scene/SceneGraph.h"
#include "scene/SgAnimatedModelNode.h"

#include <cmath>

namespace {

float UnitRand()
{
    // A raw value of 0 gives 0 and 32767 gives exactly 1, so the upper end is included.
    return float(EngineRand()) / 32767.0f;
}

// The nodes that show a part in the outline: its own, a gun's barrel and a
// compound gun's sub-guns with their barrels.
template <class F>
void ForEachOutlinedNode(VehiclePart* part, F f)
{
    if (SgNode* node = part->GetNode())
        f(node);
    if (const IGun* gun = dynamic_cast<const IGun*>(part))
        if (SgNode* barrel = gun->GetBarrel())
            f(barrel);
    if (const ICompoundGun* compound = dynamic_cast<const ICompoundGun*>(part))
        for (int i = 0; i < compound->GetSubGunCount(); ++i)
        {
            // A null sub-gun needs no check of its own: dynamic_cast of null gives null, so both
            // tests below fail and it is skipped.
            Obj* sub = compound->GetSubGun(i);
            if (const PhysicBody* body = dynamic_cast<const PhysicBody*>(sub))
                if (SgNode* node = body->GetNode())
                    f(node);
            if (const IGun* gun = dynamic_cast<const IGun*>(sub))
                if (SgNode* barrel = gun->GetBarrel())
                    f(barrel);
        }
}

// Takes the node out of its parent, keeping where it stands in the world.
void DetachNodeInPlace(SgNode* node)
{
    // Read before the node leaves its parent, because the parent's transform is part of it. Once
    // the node has no parent, the world position and rotation become its own.
    const CMatrix world = composite::GetNodeWorldMatrix(node);
    if (Object* parent = node->GetParent())
        parent->RemoveChild(node);
    Quaternion rotation;
    rotation.FromMatrix(world);
    node->SetPosition(MatrixTranslation(world));
    node->SetRotation(rotation);
    if (SceneGraph* scene = GetSceneGraph())
        scene->LinkNodeToCells(node);
}

}  // namespace

// ---- splinters and blown parts

Obj* ComplexPhysicObj::ThrowOffSplinter(VehiclePart* part, SgNode* node, float force)
{
    // The caller gives the node up whatever happens: it goes to the splinter on success and is
    // deleted on failure, so it must not be used after the call.
    const int prototype = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(CStr("vehicleSplinter")) : -1;
    Obj* made = prototype < 0 || !theObjects ? nullptr
                              : theObjects->GetEntityByObjId(theObjects->CreateNewObject(prototype, CStr(), -1, -1));
    SimplePhysicObj* splinter = dynamic_cast<SimplePhysicObj*>(made);
    IVehicleSplinter* kind = dynamic_cast<IVehicleSplinter*>(made);
    if (!splinter || !kind)
    {
        if (made)
            made->Remove();
        // Nobody took the node over: it must not outlive its last owner.
        composite::DeleteOwnedNode(node);
        return nullptr;
    }
    splinter->SetBelong(GetBelong());
    const ModelGeomInfos& placements = part->GetGeomInfos();
    // front() of an empty vector is undefined, so no placements are passed as null with a count of
    // 0.
    kind->TakeOverNode(node, placements.empty() ? nullptr : &placements.front(), int(placements.size()));
    splinter->SetMassValue(part->GetMass());
    splinter->SetSkin(8);
    if (PhysicBody* body = splinter->GetPhysicBody())
    {
        body->SetAnimation(0, true);
        body->SetAnimation(8, true);
        body->SetAnimAction(EngineRand() < 16384 ? 9 : 8, false);
    }
    const CVector origin = part->GetModelOrigin();
    splinter->SetPosition(origin);
    splinter->SetRotation(part->GetModelWorldRotation());

    CVector away = origin - GetBodyPosition();
    // A part sitting on the body's position gives no direction to normalise, so y is set to 1: (0,
    // 0, 0) becomes (0, 1, 0), straight up.
    if (away.Length() < 0.0001f)
        away = CVector(away.x, 1, away.z);
    away = composite::SoftNormalised(away);
    CVector direction;
    RandomDirectionInCone(direction, away, 1.0f);
    // Between half and one and a half times the force: a force of 10 gives speeds from 5 to 15.
    const float speed = 0.5f * force + UnitRand() * force;
    splinter->SetLinearVelocity(direction * speed);
    const CVector forward = GetDirection();
    // Forward is reversed for a splinter flying backwards, so the axis is built from whichever of
    // the two lies within 90 degrees of the flight.
    const float side = DotProduct(forward, direction) >= 0 ? 1.0f : -1.0f;
    const CVector axis = composite::SoftNormalised(CrossProduct(direction, forward * side));
    // The factor is 4 / 32767, so the spin runs from 2 to 6; a raw value of 16384 gives about 4.
    splinter->SetAngularVelocityImpl(axis * (2.0f + float(EngineRand()) * 0.00012207404f));
    splinter->SetAutoDisable(true, 0.1f, 0.1f, 5);
    splinter->SetDeadTimer(60000, false);
    return splinter;
}

// The parts are not rebuilt here, since SetPart is called with noRebuild; the caller does that, as
// DropUnattachableParts does after its loop.
void ComplexPhysicObj::BreakOffPart(VehiclePart* part, float force)
{
    // Only the part attached under its own name: another part of that name
    // must not be detached in its stead.
    if (IsRemoved() || !part || GetPart(part->GetPartName()) != part)
        return;
    // Must come while the part is still attached, because HideContourNodes reaches only attached
    // parts. It also clears the flag, so the SetPart below does not outline the remaining parts
    // again.
    if (m_contourShown)
        HideContour();
    SgNode* barrel = nullptr;
    if (const IGun* gun = dynamic_cast<const IGun*>(part))
        barrel = gun->GetBarrel();
    // The barrel is freed before the part's node is handed over, so that it flies off as a
    // splinter of its own from where it stood.
    if (barrel)
        DetachNodeInPlace(barrel);
    // The node goes to the splinter, which owns it from now on.
    ThrowOffSplinter(part, part->HandOverNode(), force);
    // This splinter too takes its mass, origin and rotation from the part, which is why the part
    // is removed last.
    if (barrel)
        ThrowOffSplinter(part, barrel, force);
    const CStr name = part->GetPartName();
    SetPart(name, nullptr, true);
    part->Remove();
}

void ComplexPhysicObj::BlowPart(VehiclePart* part)
{
    if (IsRemoved() || !part)
        return;
    if (m_contourShown)
        HideContour();
    const CStr name = part->GetPartName();
    if (GetPart(name) != part)
        return;
    // The effect takes its place from the part, so it is created before the part is removed.
    CreateSgNodeAt(part->GetBlowEffect(), part->GetModelOrigin(), part->GetModelWorldRotation(), true);
    part->Remove();
    SetPart(name, nullptr, true);
}

void ComplexPhysicObj::DropUnattachableParts(float force)
{
    // Visited in map order against the parts attached at that moment: a
    // part whose parent goes later in the same pass stays until next time.
    const NameList names = GetPartNames();
    // The names are a copy because BreakOffPart erases from the part map, which would invalidate
    // an iterator over it.
    for (const CStr& name : names)
        if (VehiclePart* part = GetPart(name))
            if (!CanPartBeAttached(name))
                BreakOffPart(part, force);
    RebuildParts(false);
}

// ---- outline

void ComplexPhysicObj::ShowContour()
{
    // The flag stays set so that SetPart can outline the parts again after a change.
    m_contourShown = true;
    ShowContourNodes();
}

void ComplexPhysicObj::HideContour()
{
    m_contourShown = false;
    HideContourNodes();
}

void ComplexPhysicObj::ShowContourNodes()
{
    SceneGraph* scene = GetSceneGraph();
    if (!scene)
        return;
    ForEachPart([&](VehiclePart* part) {
        ForEachOutlinedNode(part, [&](SgNode* node) { scene->AddContouredNode(node, m_contourColor, m_contourWidth); });
    });
}

void ComplexPhysicObj::HideContourNodes()
{
    SceneGraph* scene = GetSceneGraph();
    if (!scene)
        return;
    ForEachPart([&](VehiclePart* part) {
        ForEachOutlinedNode(part, [&](SgNode* node) { scene->RemoveContouredNode(node); });
    });
}

// ---- aim

CVector ComplexPhysicObj::GetAimPoint(Obj* target, float frameTime)
{
    if (!target)
    {
        // Forgetting the id makes the next vehicle count as new, so it gets a fresh point at once.
        m_aimTargetId = -1;
        m_aimPoint = CVector(0, 0, 0);
        return m_aimPoint;
    }
    IVehicle* vehicle = dynamic_cast<IVehicle*>(target);
    if (!vehicle)
    {
        // Anything but a vehicle is aimed at exactly, with no error; the remembered vehicle and
        // its timer stay as they are.
        m_aimPoint = GetObjectPosition(target);
        return m_aimPoint;
    }
    if (target->GetId() == m_aimTargetId)
        m_reAimTimeLeft -= frameTime;
    else
    {
        m_reAimTimeLeft = -1.0f;
        m_aimTargetId = target->GetId();
    }
    // The stored point is kept, not moved along with the target, until the timer falls below zero.
    // With a timeout of 1 and a frameTime of 0.25, four calls reuse it and the fifth picks anew.
    if (m_reAimTimeLeft >= 0)
        return m_aimPoint;
    m_reAimTimeLeft = g_GlobalProperties.m_timeOutForReAimGuns;
    CVector point = vehicle->PickRandomPathPoint(g_GlobalProperties.GetDifficultyLevel().m_enemyShootingDelay);
    const float distance = (point - GetNodePosition()).Length();
    const float speed = (GetObjectLinearVelocity(target) - GetLinearVelocity()).Length();
    // Grows with relative speed and distance from 0.2 towards 1.2: speed 10 at distance 90 gives
    // 1.2 - exp(-2), about 1.06.
    const float error = 1.2f - std::exp(-std::sqrt(0.1f * speed + 0.033333335f * distance));
    const CVector size = vehicle->GetSize();
    float r[3];
    for (float& value : r)
    {
        float sum = 0;
        for (int k = 0; k < 5; ++k)
            sum += UnitRand();
        // Five values sum to 0..5, which this maps to -1..1. Summing bunches the results around 0,
        // so large misses are rare.
        value = sum * 0.4f - 1.0f;
    }
    // The offsets follow the world axes whatever way the vehicle faces, so the larger horizontal
    // side serves for both x and z.
    const float width = std::max(size.z, size.x);
    point.y += r[0] * error * size.y;
    point.x += r[1] * error * width;
    point.z += r[2] * error * width;
    m_aimPoint = point;
    return point;
}
