/*
 * Builds an object that stands with its body disabled and keeps its placement, its lights and its
 * saved state consistent. The prototype reads the keys, fits the first collision primitive to the
 * model and resolves the blast wave's name to an id. The constructor sets up the body and then
 * gives its geoms their standing collision bits. SetPosition and SetRotation note the old
 * placement, let the base move the object and hand the old values to CarryLights, which moves the
 * child lights along.
 */
#include "Server/Objects/BreakableObject.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/LightObj.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/GeomTransform.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "landscape/CollisionCell.h"
#include "models/AnimatedModel.h"
#include "ode/OdeLayer.h"
#include "scene/NodeRecords.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"
#include "script/ScriptContext.h"

#include <cmath>

namespace {

const float kSuckingDistance = 0.5f;
const uint32_t kStandingCategory = 1;
// All bits but the standing category: ODE tests a pair when one side's category meets the other's
// collide bits, so two standing objects do not collide with each other.
const uint32_t kStandingCollide = ~uint32_t(1);

Object* CreateBreakableDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* BreakableBase()
{
    return SimplePhysicObj::GetStaticClass();
}

int BreakableFrame()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? int(timer->m_frameCount) : 0;
}

int MaterialId(const CStr& name)
{
    DynamicScene* scene = DynamicScene::GetInstance();
    // Names are resolved through the dynamic scene, so an object built without one gets -1 for
    // both of its effect types.
    return scene ? scene->GetHitKindIndex(name) : -1;
}

BreakableObject* BreakableSelf(IScriptContext& context)
{
    // The cast is unchecked and relies on the class name passed to GetObject.
    return static_cast<BreakableObject*>(context.GetObject(0, "BreakableObject"));
}

bool ScriptSetEnabled(IScriptContext& context)
{
    if (BreakableObject* self = BreakableSelf(context))
        self->SetEnabled();
    return true;
}

bool ScriptSetDestroyed(IScriptContext& context)
{
    if (BreakableObject* self = BreakableSelf(context))
        self->SetDestroyed();
    return true;
}

ResourceServer* BreakableModelServer()
{
    ServerHost* host = GetServerHost();
    return host ? host->GetServers().animatedModels : nullptr;
}

}  // namespace

// New methods go above the empty entry that closes the table.
const ScriptMethodBinding BreakableObject::s_scriptMethods[] = {
    ScriptMethodBinding("SetEnabled", ScriptSetEnabled, "void", "void", "Enables breakable object"),
    ScriptMethodBinding("SetDestroyed", ScriptSetDestroyed, "void", "void", "Destroy breakable object"),
    ScriptMethodBinding(),
};

rtClass BreakableObject::s_rtClass = {"BreakableObject", sizeof(BreakableObject), &CreateBreakableDirectly,
                                      &BreakableBase, -1, BreakableObject::s_scriptMethods, 0};

// ---- prototype

bool BreakableObjectPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadIntAttribute(m_destroyable, element, "Destroyable");
    ReadFiniteFloat(m_criticalHitEnergy, element, "CriticalHitEnergy", "BreakableObjectPrototypeInfo");
    XmlGetAttributeString(m_effectType, element, "EffectType");
    XmlGetAttributeString(m_destroyEffectType, element, "DestroyEffectType");
    XmlGetAttributeString(m_brokenModel, element, "BrokenModel");
    XmlGetAttributeString(m_destroyedModel, element, "DestroyedModel");
    XmlGetAttributeString(m_breakEffect, element, "BreakEffect");
    XmlGetAttributeString(m_blastWave, element, "BlastWave");
    ReadFiniteVector(m_size, element, "Size", "BreakableObjectPrototypeInfo");
    // Chosen after the base has loaded, so the shape is a box whatever kind the base set.
    SetCollisionKind(SIMPLE_COLLISION_BOX);
    return true;
}

void BreakableObjectPrototypeInfo::LoadFromModel(XmlDocument* doc, XmlNode* element)
{
    SimplePhysicObjPrototypeInfo::LoadFromModel(doc, element);
    // The code below changes the first primitive in place, so there has to be one.
    if (m_primitives.empty())
        return;
    ResourceServer* server = BreakableModelServer();
    AnimatedModel* model = nullptr;
    const int item = server ? server->GetItemByName(m_modelFile.c_str(), true) : -1;
    if (server && item >= 0)
        server->QueryItem(item, NODE_QUERY_MODEL, &model);
    // Without a server or a model the primitive's own y size stands in for the model's height.
    const float height = model ? model->m_boxMax.y - model->m_boxMin.y : m_primitives.front().m_sizes.y;
    // Raises the box by half its height so that its bottom lies at the object's origin: a model 4
    // high gives 0, 2, 0. SetupBody and GetNodePosition both build on this offset.
    m_primitives.front().m_position = CVector(0, 0.5f * height, 0);
    m_primitives.front().m_rotation = Quaternion();
}

void BreakableObjectPrototypeInfo::PostLoad()
{
    // -1 stands for no name or no manager, which is why HasBlastWave accepts 0 as a valid id.
    m_blastWavePrototypeId =
        !m_blastWave.empty() && G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(m_blastWave) : -1;
}

Obj* BreakableObjectPrototypeInfo::CreateObject()
{
    return new BreakableObject(this);
}

// ---- life

BreakableObject::BreakableObject(const BreakableObjectPrototypeInfo* info)
    : SimplePhysicObj(info),
      m_destroyable(info ? info->m_destroyable : 0),
      m_criticalHitEnergy(info ? info->m_criticalHitEnergy : 0.0f)
{
    DisableBody();
    if (info)
    {
        m_materialTypeId = MaterialId(info->m_effectType);
        m_destroyEffectTypeId = MaterialId(info->m_destroyEffectType);
    }
    // A virtual call made while the base was being constructed could not reach this override, so
    // the mass centre offset is applied by this call.
    BreakableObject::SetupBody();
    // Standing, it collides like static geometry.
    if (m_physicBody)
        for (GeomTransform* geom : m_physicBody->GetGeoms())
        {
            // The geoms are reached through the physics body, so this has to follow SetupBody.
            dGeomSetCategoryBits(geom->GetGeom(), kStandingCategory);
            dGeomSetCollideBits(geom->GetGeom(), kStandingCollide);
        }
}

BreakableObject::~BreakableObject()
{
    DestroyBaseJoint();
}

Object* BreakableObject::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

BreakableObjectPrototypeInfo* BreakableObject::GetPrototypeInfo() const
{
    return dynamic_cast<BreakableObjectPrototypeInfo*>(Obj::GetPrototypeInfo());
}

bool BreakableObject::HasBlastWave() const
{
    const BreakableObjectPrototypeInfo* info = GetPrototypeInfo();
    return info && info->m_blastWavePrototypeId >= 0;
}

void BreakableObject::SetupBody()
{
    SimplePhysicObj::SetupBody();
    // Half of the first primitive's offset: for a model 4 high the box centre is at 2 and the
    // offset passed is 1.
    if (!m_primitives.empty())
        SetMassCenterOffset(CVector(0, 0.5f * m_primitives.front().m_position.y, 0));
}

// ---- children

bool BreakableObject::CanHaveChild(const rtClass* childClass) const
{
    // A null class is refused as well. CarryLights moves children of this kind and skips others.
    return childClass && childClass->IsDerivedFromName("LightObj");
}

bool BreakableObject::AddChild(Obj* child)
{
    if (!SimplePhysicObj::AddChild(child))
        return false;
    // Done once the base has accepted the child, so a refused child keeps the parent it had.
    child->SetParent(GetId(), false);
    return true;
}

bool BreakableObject::RemoveChild(Obj* child)
{
    if (!SimplePhysicObj::RemoveChild(child))
        return false;
    // The child leaves without coming back here: it is no longer held.
    child->SetParent(-1, false);
    return true;
}

// ---- placement

void BreakableObject::SetPositionImpl(const CVector& position)
{
    // Snapping to the ground needs a body that exists and is disabled, with m_keepOnGround set.
    // Otherwise the position is used as given, so a moving body is not pulled down.
    if (!(m_body && !OdeLayer::dBodyIsEnabled(m_body) && m_keepOnGround))
    {
        SimplePhysicObj::SetPositionImpl(position);
        return;
    }
    const CVector onGround = GetPointOnGround(position, true);
    // The base call runs with the collision flag cleared. It is put back only if it was set, so an
    // object with collisions off does not gain them by being moved.
    const bool marked = (m_physicFlags & PHYSICOBJ_COLLISION_ON) != 0;
    m_physicFlags &= ~PHYSICOBJ_COLLISION_ON;
    SimplePhysicObj::SetPositionImpl(onGround);
    if (marked)
        m_physicFlags |= PHYSICOBJ_COLLISION_ON;
}

void BreakableObject::SetPosition(const CVector& position)
{
    // Both values are read before the base moves the object, since CarryLights needs the old
    // placement to find each light's offset.
    const CVector oldPosition = GetPosition();
    const Quaternion oldRotation = GetRotation();
    SimplePhysicObj::SetPosition(position);
    CarryLights(oldPosition, oldRotation);
    // Compares the final position with the ground point for the requested one; beyond 0.5 the
    // object is logged and stays where it is.
    if ((GetPosition() - GetPointOnGround(position, false)).Length() > kSuckingDistance)
        KLOG(LOG_LEVEL_INFO, "### obj is sucking!!! " + GetName());
}

void BreakableObject::SetRotation(const Quaternion& rotation)
{
    const CVector oldPosition = GetPosition();
    const Quaternion oldRotation = GetRotation();
    SimplePhysicObj::SetRotation(rotation);
    CarryLights(oldPosition, oldRotation);
}

// Takes each light's offset back into the object's old frame and applies the new placement. With
// no turn, an object going from 0, 0, 0 to 10, 0, 0 takes a light from 0, 3, 0 to 10, 3, 0.
void BreakableObject::CarryLights(const CVector& oldPosition, const Quaternion& oldRotation)
{
    const CVector position = GetPosition();
    const Quaternion rotation = GetRotation();
    // The conjugate undoes a rotation only for a unit quaternion, so the object's rotation has to
    // be normalised.
    const Quaternion back = oldRotation.GetConjugated();
    for (const auto& entry : GetChildren())
    {
        LightObj* light = dynamic_cast<LightObj*>(entry.second);
        if (!light)
            continue;
        const CVector local = RotateVector(back, light->GetPosition() - oldPosition);
        const Quaternion turned = rotation * (back * light->GetRotation());
        light->SetPosition(position + RotateVector(rotation, local));
        light->SetRotation(turned);
    }
}

CVector BreakableObject::GetNodePosition()
{
    const CVector offset = m_primitives.empty() ? CVector(0, 0, 0) : m_primitives.front().m_position;
    // The offset turns with the object: an upright model 4 high has its node 2 above the position,
    // while one lying on its side has it 2 to the side.
    return GetPosition() + RotateVector(GetRotation(), offset);
}

void BreakableObject::SyncNode()
{
    SgAnimatedModelNode* node = m_physicBody ? m_physicBody->GetNode() : nullptr;
    // A node not drawn in this frame is left unsynchronised. Without a node the base is still
    // called.
    if (node && node->m_drawnFrame != BreakableFrame())
        return;
    SimplePhysicObj::SyncNode();
    if (m_baseJoint)
        DebugDrawJoint(m_baseJoint);
}

// ---- run-time state

bool BreakableObject::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "State", m_state);
    if (m_connectedRopes.empty())
        return true;
    // Two ropes give a count of 2 and the attributes ConnectedRope_0 and ConnectedRope_1. The
    // loader rebuilds the same names from the count, so both sides must keep this numbering.
    WriteStringAttribute(element, "ConnectedRopesNum", CStrFromUInt(unsigned(m_connectedRopes.size())));
    int index = 0;
    for (int id : m_connectedRopes)
        WriteIntAttribute(element, (CStr("ConnectedRope_") + CStr(index++)).c_str(), id);
    return true;
}

bool BreakableObject::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    // Goes straight into m_state rather than through SetState, so restoring a state does not
    // replay the change to it.
    ReadIntInRange(m_state, element, "State", BREAKABLE_STANDING, BREAKABLE_DESTROYED, "BreakableObject");
    unsigned count = 0;
    // Saving writes no count for an empty set, so a missing one is normal; the ropes already held
    // then stay.
    if (!ReadUIntAttribute(count, element, "ConnectedRopesNum"))
        return true;
    // Cleared first so that the saved ropes replace the present ones instead of joining them.
    m_connectedRopes.clear();
    for (unsigned i = 0; i < count; ++i)
    {
        int id = -1;
        ReadObjectId(id, element, (CStr("ConnectedRope_") + CStr(int(i))).c_str(), "BreakableObject");
        m_connectedRopes.insert(id);
    }
    return true;
}
