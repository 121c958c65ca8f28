// BreakableObject: breaking and destroying, the ropes and lights that go
// with it, the base joint of a fallen object and its rest check.
#include "Server/Objects/BreakableObject.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/CompositeObj.h"
#include "Server/Objects/Base/JointedObj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/BlastWave.h"
#include "Server/Objects/LightObj.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/RopeObj.h"
#include "Server/Utils.h"
#include "core/GeomBox.h"
#include "core/GeomTransform.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "ode/OdeLayer.h"
#include "scene/SgNode.h"

#include <algorithm>
#include <vector>

namespace {

const float kBreakableRestLinear = 0.01f;
const float kBreakableRestAngular = 0.2f;
// The low sixteen bits of ODE's category and collide masks. ODE tests a pair of geoms when the
// category bits of either one meet the collide bits of the other.
const uint32_t kLooseBits = 0xffff;
const int kDestroyEffectElapsed = 500;

uint32_t TimerNow()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->GetTime() : 0;
}

}  // namespace

// The new state is stored before its change runs, so a call for the same state that comes back
// during the change returns at once. Setting the current state again breaks nothing twice.
void BreakableObject::SetState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    switch (state)
    {
    case BREAKABLE_STANDING: RequestDisableWithCollision(); break;
    case BREAKABLE_BROKEN: Break(); break;
    case BREAKABLE_DESTROYED: Destroy(); break;
    default: break;
    }
}

// A destroyable object is removed here but still read afterwards for its position, id and
// children, so Remove() must not free it on the spot. The other kind stays in the world and falls
// over its foot.
void BreakableObject::Break()
{
    const BreakableObjectPrototypeInfo* info = GetPrototypeInfo();
    if (IsDestroyable())
    {
        Remove();
        CreateBrokenForm(info ? info->m_brokenModel : CStr());
    }
    else
        HoldOnBaseJoint();
    ShowBreakEffect();
    BreakConnectedRopes(true);
    RemoveLights();
}

// Both kinds leave the world here, and the members are still used after Remove(). Only the
// destroyable kind leaves pieces and may set off a wave; the other shows just the effect named by
// SetDestroyEffectName(), stepped once as soon as it is created.
void BreakableObject::Destroy()
{
    Remove();
    const BreakableObjectPrototypeInfo* info = GetPrototypeInfo();
    if (IsDestroyable())
    {
        CreateBrokenForm(info ? info->m_destroyedModel : CStr());
        ShowBreakEffect();
        SetOffBlastWave();
    }
    else if (SgNode* node = CreateSgNodeAt(m_destroyEffectName, GetNodePosition(), GetRotation(), true))
        node->Update(kDestroyEffectElapsed, int(TimerNow()));
    BreakConnectedRopes(false);
    RemoveLights();
}

// The blast centre, force and flag must be set before SetState(), because the pieces get their
// push here, while the state change is still running. A result that is null or no composite object
// gets no push.
void BreakableObject::CreateBrokenForm(const CStr& model)
{
    Obj* broken = CreateBrokenModelObject(this, model, nullptr);
    if (CompositeObj* pieces = dynamic_cast<CompositeObj*>(broken))
        if (m_hitByBlast)
            pieces->ApplyExplosion(m_blastCenter, m_blastForce);
}

void BreakableObject::ShowBreakEffect()
{
    const BreakableObjectPrototypeInfo* info = GetPrototypeInfo();
    if (info && !info->m_breakEffect.empty())
        CreateSgNodeAt(info->m_breakEffect, GetNodePosition(), GetRotation(), true);
}

void BreakableObject::SetOffBlastWave()
{
    // A ram that destroys the object sets its wave off in the contact, so
    // that the pieces know the blast; one explosion is one wave.
    if (!m_blastWaveMade)
        CreateBlastWave();
}

// The flag is set only once a wave really exists, so a failed attempt does not stop a later one.
// The wave carries this object's id as damage source and its belonging.
Obj* BreakableObject::CreateBlastWave()
{
    const BreakableObjectPrototypeInfo* info = GetPrototypeInfo();
    if (!info || info->m_blastWavePrototypeId < 0 || !theObjects)
        return nullptr;
    const int id = theObjects->CreateNewObject(info->m_blastWavePrototypeId, CStr(), -1, -1);
    BlastWave* wave = dynamic_cast<BlastWave*>(theObjects->GetEntityByObjId(id));
    if (!wave)
        return nullptr;
    m_blastWaveMade = true;
    wave->SetPosition(GetPosition());
    wave->SetDamageSource(GetId());
    wave->SetBelong(GetBelong());
    return wave;
}

void BreakableObject::HoldOnBaseJoint()
{
    CVector sides(1, 1, 1);
    if (m_physicBody && m_physicBody->GetGeomCount() > 0)
        if (GeomBox* box = dynamic_cast<GeomBox*>(m_physicBody->GetGeom(0)->GetInner()))
            sides = box->GetLengths();
    // The pivot sits half the wider horizontal side above the ground: a box of 0.4 x 6 x 0.2 gets
    // it 0.2 up. Without a box as first shape the sides count as 1, which gives 0.5.
    const CVector anchor = GetPointOnGround(GetPosition(), true) + CVector(0, 0.5f * std::max(sides.x, sides.z), 0);
    if (!m_baseJoint && m_body && GetPhysicsWorld())
    {
        m_baseJoint = dJointCreateUniversal(GetPhysicsWorld(), nullptr);
        // With no second body the joint ties the object to the world. The bodies must be attached
        // before the anchor and axes are set, since ODE stores those relative to them. The axes
        // along x and z let the object tip over any side but not spin about the vertical.
        dJointAttach(m_baseJoint, m_body, nullptr);
        dJointSetUniversalAnchor(m_baseJoint, anchor.x, anchor.y, anchor.z);
        dJointSetUniversalAxis1(m_baseJoint, 1, 0, 0);
        dJointSetUniversalAxis2(m_baseJoint, 0, 0, 1);
        // Offset 0 addresses the first axis, dParamGroup the same parameters of the second.
        for (int axis : {0, int(dParamGroup)})
        {
            dJointSetUniversalParam(m_baseJoint, dParamBounce + axis, 0);
            dJointSetUniversalParam(m_baseJoint, dParamStopCFM + axis, 0);
            dJointSetUniversalParam(m_baseJoint, dParamStopERP + axis, 0.9);
            dJointSetUniversalParam(m_baseJoint, dParamCFM + axis, 0);
        }
    }
    RequestEnable();
    // Loose, it collides like a moving object.
    if (m_physicBody)
        for (GeomTransform* geom : m_physicBody->GetGeoms())
        {
            dGeomSetCategoryBits(geom->GetGeom(), kLooseBits);
            dGeomSetCollideBits(geom->GetGeom(), kLooseBits);
        }
}

void BreakableObject::DestroyBaseJoint()
{
    if (m_baseJoint)
        OdeLayer::dJointDestroy(m_baseJoint);
    // Cleared so that a repeated call does nothing and a later HoldOnBaseJoint() can make a new
    // joint.
    m_baseJoint = nullptr;
}

void BreakableObject::BreakConnectedRopes(bool keepTie)
{
    // A rope that breaks may connect its broken form to other breakables,
    // never back to this one: the set is copied first all the same.
    const std::vector<int> ids(m_connectedRopes.begin(), m_connectedRopes.end());
    m_connectedRopes.clear();
    for (int id : ids)
    {
        Obj* object = theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
        // The set holds ids, not pointers, so a rope that has gone in the meantime is simply
        // passed over.
        if (!object || !object->IsAlive())
            continue;
        if (RopeObj* rope = dynamic_cast<RopeObj*>(object))
            rope->Break(GetId(), keepTie);
        else if (JointedObj* broken = dynamic_cast<JointedObj*>(object))
            broken->ReattachStaticJoint(GetId());
    }
}

void BreakableObject::RemoveLights()
{
    // Collected first, because removing a light may change the child list being walked.
    std::vector<Obj*> lights;
    for (const auto& entry : GetChildren())
        if (dynamic_cast<LightObj*>(entry.second))
            lights.push_back(entry.second);
    for (Obj* light : lights)
        light->Remove();
}

void BreakableObject::OnStaticContact()
{
    if (!m_body || !OdeLayer::dBodyIsEnabled(m_body))
        return;
    // Both speeds must be low. Sliding at 0.08 gives 0.0064 and passes, but turning at 0.5 gives
    // 0.25 and keeps the body awake.
    if (GetLinearVelocity().LengthSq() < kBreakableRestLinear &&
        GetAngularVelocityImpl().LengthSq() < kBreakableRestAngular)
    {
        DisableBodyNow();
        // At rest the object no longer needs its pivot. Further contacts stop at the check above
        // while the body stays disabled.
        DestroyBaseJoint();
    }
}
