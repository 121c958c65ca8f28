/*
 * Ties a wheel to its vehicle with an ODE hinge-2 joint, keeps its effect node alive only while it
 * is refreshed, and switches its skin between whole and broken. AttachToVehicle sets parent and
 * joint, Detach undoes both, and Remove refuses while a parent is set, so a mounted wheel has to
 * be detached first. The broken flag travels with the runtime data, and PostLoadStep2 calls Break
 * to bring the look in line with it. Break and Repair change the skin number in the selection held
 * by the body's scene node.
 */
#include "Server/Objects/Wheel.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "core/Assert.h"
#include "core/GeomSphere.h"
#include "core/GeomTransform.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "core/CheckedAttributes.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SgAnimatedModelNode.h"
#include "ode/OdeLayer.h"

namespace {

Object* CreateWheelDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* WheelBase()
{
    return SimplePhysicObj::GetStaticClass();
}

const float kWheelStop = 3.1415927f;
const float kSteeringMotorForce = 1000000.0f;
const int kSuspensionShowProperty = 8716;

// The wheel body's skin selection and model; false without either.
bool FindWheelSkin(PhysicBody* body, SkinSelection*& config, AnimatedModel*& model)
{
    SgAnimatedModelNode* node = body ? body->GetNode() : nullptr;
    // Cleared before the raw read, so a read that writes nothing is caught by the null test and
    // not taken for a selection.
    config = nullptr;
    if (!node || !node->GetPropertyRaw(ANODE_PROP_SKIN_CONFIG, &config) || !config)
        return false;
    model = node->GetModel();
    return model != nullptr;
}

// Callers change the skin number first; the model then selects by it and collects the meshes into
// the same selection.
void ApplyWheelSkin(AnimatedModel& model, SkinSelection& config)
{
    model.SelectSkin(config);
    model.CollectSkinMeshes(config);
}

CVector RotateDirection(const CVector& d, const Quaternion& q)
{
    CMatrix m;
    m.SetFromQuaternionAndPosition(q, CVector(0, 0, 0));
    return TransformDirection(d, m);
}

}  // namespace

rtClass Wheel::s_rtClass = {"Wheel", sizeof(Wheel), &CreateWheelDirectly, &WheelBase, -1, nullptr, 0};

Wheel::Wheel(const WheelPrototypeInfo* info) : SimplePhysicObj(info)
{
    if (DynamicScene* scene = DynamicScene::GetInstance())
        m_effectTypeId = scene->GetWheelEffectKindIndex(info->m_effectType);
}

Wheel::~Wheel()
{
    // Runs before the base destructor, so the joint goes while the physics part of the wheel still
    // exists.
    if (m_joint)
        OdeLayer::dJointDestroy(m_joint);
    EndEffectNode(m_effectNode);
}

Object* Wheel::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

WheelPrototypeInfo* Wheel::GetPrototypeInfo() const
{
    return dynamic_cast<WheelPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// With both pointers cleared, neither Update nor the destructor can end a node that now belongs to
// the scene.
void Wheel::SetPassed()
{
    SimplePhysicObj::SetPassed();
    // Both stay with the scene they belong to.
    m_effectNode = nullptr;
    m_suspensionNode = nullptr;
}

void Wheel::Remove()
{
    // Detach sets the parent to -1, so it has to come before the removal.
    if (GetParentId() != -1)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Warning: attampt to remove ") + Describe() + ": it's attached to vehicle.");
        return;
    }
    SimplePhysicObj::Remove();
}

void Wheel::Update(float frameTime, int updateMode)
{
    SimplePhysicObj::Update(frameTime, updateMode);
    // The flag lasts for one update. An effect refreshed before this call survives it, and is
    // ended by the next call unless the flag has been set again in between.
    if (!m_effectRefreshed && m_effectNode)
        EndEffectNode(m_effectNode);
    m_effectRefreshed = false;
}

bool Wheel::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    ReadFiniteFloat(m_curAngle, element, "CurAngle", "Wheel");
    XmlGetAttributeBool(m_broken, element, "Broken");
    return true;
}

bool Wheel::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    WriteFloatAttribute(element, "CurAngle", m_curAngle);
    WriteIntAttribute(element, "Broken", m_broken ? 1 : 0);
    return true;
}

void Wheel::PostLoadStep2()
{
    SimplePhysicObj::PostLoadStep2();
    // Loading restores only the flag. The skin is changed here, after the base has done its own
    // step.
    if (m_broken)
        Break();
}

CVector Wheel::GetDirection()
{
    // Taking out the rest rotation leaves only the turn away from rest: when both rotations are
    // equal the product is the identity and the result is (-1, 0, 0).
    return RotateDirection(CVector(-1, 0, 0), GetRotation() * m_restRotation.GetInversed());
}

float Wheel::GetPrototypeValue() const
{
    const WheelPrototypeInfo* info = GetPrototypeInfo();
    return info ? info->m_size.x : 0.0f;
}

// Answers 0 when there is no body, no geom or a first geom that is not a sphere, so a caller must
// not divide by the result unchecked.
float Wheel::GetRadius() const
{
    if (!m_physicBody || m_physicBody->GetGeoms().empty())
        return 0.0f;
    // Read for every contact and every driven wheel in a frame: only the
    // sphere wrapper makes sphere geoms, so the geom's class answers without
    // a type look-up.
    const Geom* inner = m_physicBody->GetGeoms().front()->GetInner();
    dGeomID geom = inner ? inner->GetGeom() : nullptr;
    if (!geom || dGeomGetClass(geom) != dSphereClass)
        return 0.0f;
    return static_cast<const GeomSphere*>(inner)->GetRadius();
}

// ---- joint

bool Wheel::AttachToVehicle(PhysicObj* vehicle)
{
    if (!vehicle)
        return false;
    SetParent(vehicle->GetId(), true);
    // Attaching again replaces the old joint; otherwise two joints would hold the same wheel.
    if (m_joint)
        OdeLayer::dJointDestroy(m_joint);
    // The null group means that the joint must be destroyed singly, as is done above, in Detach
    // and in the destructor.
    m_joint = dJointCreateHinge2(GetPhysicsWorld(), nullptr);
    // The bodies must be attached before axes and anchor are set, because ODE stores those
    // relative to the bodies. The vehicle is the first body, so the upright axis follows it and
    // the axle follows the wheel.
    dJointAttach(m_joint, vehicle->GetBody(), GetBody());
    const Quaternion turn = vehicle->GetRotation();
    // ODE expects the axes in world coordinates, so the vehicle's own up and side directions are
    // turned by its rotation.
    const CVector up = RotateDirection(CVector(0, 1, 0), turn);
    const CVector axle = RotateDirection(CVector(-1, 0, 0), turn);
    const dReal axis1[3] = {up.x, up.y, up.z};
    const dReal axis2[3] = {axle.x, axle.y, axle.z};
    dJointSetHinge2Axes(m_joint, axis1, axis2);
    const CVector anchor = GetPosition();
    dJointSetHinge2Anchor(m_joint, anchor.x, anchor.y, anchor.z);
    const WheelPrototypeInfo* info = GetPrototypeInfo();
    dJointSetHinge2Param(m_joint, dParamSuspensionCFM, info ? info->m_suspensionCFM : 0.1f);
    dJointSetHinge2Param(m_joint, dParamSuspensionERP, info ? info->m_suspensionERP : 0.8f);
    // Parameters without an axis suffix act on the first axis, here the upright steering one. This
    // is the most force its motor may use to reach the wanted speed.
    dJointSetHinge2Param(m_joint, dParamFMax, kSteeringMotorForce);
    // An unsteered wheel gets both stops at 0, which holds it straight. A steered one gets minus
    // and plus pi, which leaves the turn about the upright axis open.
    const dReal stop = m_steering != 0 ? kWheelStop : 0.0f;
    dJointSetHinge2Param(m_joint, dParamLoStop, -stop);
    dJointSetHinge2Param(m_joint, dParamHiStop, stop);
    return true;
}

void Wheel::Detach()
{
    if (!m_joint)
        return;
    OdeLayer::dJointDestroy(m_joint);
    // Cleared so that the destructor does not destroy the joint a second time.
    m_joint = nullptr;
    SetParent(-1, false);
}

// ---- looks

void Wheel::CreateSuspensionNode()
{
    // No prototype and an empty model name are treated alike: logged, asserted, and the node
    // pointer left as it was.
    const WheelPrototypeInfo* info = GetPrototypeInfo();
    if (!info || info->m_suspensionModelFile.empty())
    {
        KLOG(LOG_LEVEL_INFO, "Suspension model name not specified");
        QEL_ASSERT(0);
        return;
    }
    m_suspensionNode = CreateSgNodeByName(info->m_suspensionModelFile, 0, CVector(1, 1, 1), nullptr, false);
    if (m_suspensionNode)
    {
        const int32_t on = 1;
        m_suspensionNode->SetPropertyRaw(kSuspensionShowProperty, &on);
    }
}

void Wheel::Break()
{
    // Set before the skin is looked for, so a wheel without a node or model still counts as
    // broken.
    m_broken = true;
    SkinSelection* config = nullptr;
    AnimatedModel* model = nullptr;
    if (!FindWheelSkin(m_physicBody, config, model))
        return;
    const uint32_t skins = model->GetSkinCount();
    // Each break moves one skin on until the last: with three skins 0 becomes 1 and 1 becomes 2,
    // while at 2 the call ends here, without a new effect.
    if (skins == 1 || config->skinNumber + 1 >= skins)
        return;
    const CVector axle = GetDirection().GetNormalized();
    // Half a radius out from the centre along the axle: a radius of 0.6 puts the effect 0.3 away,
    // looking outwards.
    const CVector at = GetPosition() + axle * (GetRadius() * 0.5f);
    CMatrix look;
    look.LookAt(at, at + axle, CVector(0, 1, 0));
    Quaternion rotation;
    rotation.FromMatrix(look);
    CreateSgNodeAt(CStr("ET_PS_VEH_PART_BROKEN"), at, rotation, true);
    ++config->skinNumber;
    ApplyWheelSkin(*model, *config);
}

void Wheel::Repair()
{
    m_broken = false;
    SkinSelection* config = nullptr;
    AnimatedModel* model = nullptr;
    if (!FindWheelSkin(m_physicBody, config, model) || model->GetSkinCount() == 1)
        return;
    // Goes straight back to skin 0 however many breaks came before, and leaves the model alone
    // when it already shows that skin.
    if (config->skinNumber != 0)
    {
        config->skinNumber = 0;
        ApplyWheelSkin(*model, *config);
    }
}
