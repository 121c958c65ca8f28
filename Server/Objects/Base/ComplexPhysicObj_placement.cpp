// ComplexPhysicObj: placing the parts on their load points, the guns'
// turning limits, the combined mass and the cell radius.
//
// A part's place is the product of the load-point matrices from its own
// load point out to the root part, in row-vector order: the object's body
// is the frame of the root part.
#include "Server/Objects/Base/ComplexPhysicObj.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/PhysicBodies/CompoundVehiclePart.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Utils.h"
#include "core/GeomTransform.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "ode/OdeLayer.h"
#include "scene/SgAnimatedModelNode.h"

#include <cmath>

namespace {

// The model that carries a part's load points: its node's, else its
// prototype's model item.
AnimatedModel* CarrierModel(VehiclePart* part)
{
    if (AnimatedModel* model = part->GetModel())
        return model;
    const VehiclePartPrototypeInfo* info = part->GetPrototypeInfo();
    return info ? info->GetModel() : nullptr;
}

// The node's instance while it poses bones of its own.
const AnimatedModelInstance* LiveInstance(SgAnimatedModelNode* node)
{
    const AnimatedModelInstance* instance = GetNodeInterface(node);
    return instance && instance->GetModel() && !instance->IsStatic() && instance->GetBoneStates() ? instance : nullptr;
}

// Extends the box by the geom's axis-aligned box.
void GrowByGeom(GeomTransform* geom, CVector& low, CVector& high)
{
    if (!geom || !geom->GetGeom())
        return;
    dReal box[6];
    dGeomGetAABB(geom->GetGeom(), box);
    low = CVector(std::min(low.x, float(box[0])), std::min(low.y, float(box[2])), std::min(low.z, float(box[4])));
    high = CVector(std::max(high.x, float(box[1])), std::max(high.y, float(box[3])), std::max(high.z, float(box[5])));
}

GeomTransform* FirstGeom(VehiclePart* part)
{
    return part && !part->GetGeoms().empty() ? part->GetGeoms().front() : nullptr;
}

}  // namespace

CMatrix ComplexPhysicObj::GetLoadPointMatrix(VehiclePart* parentPart, const CStr& loadPoint) const
{
    if (!parentPart || loadPoint == ComplexPhysicObjPartDescription::kNoLoadPoint)
        return CMatrix::Identity();
    AnimatedModel* model = CarrierModel(parentPart);
    const int bone = model ? model->GetBoneIdByName(loadPoint.c_str()) : -1;
    if (bone < 0)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: LoadPoint not found! Model = '" + parentPart->GetModelName() +
                                  "', lp = " + loadPoint);
        return CMatrix::Identity();
    }
    if (const AnimatedModelInstance* instance = LiveInstance(parentPart->GetNode()))
        return instance->GetBoneMatrix(bone);
    return model->GetBoneMatrix(bone);
}

bool ComplexPhysicObj::GetGunLoadPointAngles(const CStr& name, int loadPointIndex, float& lower, float& upper) const
{
    const ComplexPhysicObjPrototypeInfo* info = GetPrototypeInfo();
    const ComplexPhysicObjPartDescription* description = info ? info->FindDescription(name) : nullptr;
    const ComplexPhysicObjPartDescription* parent = description ? description->GetParentDescription() : nullptr;
    VehiclePart* carrier = parent ? GetPart(parent->GetName()) : nullptr;
    AnimatedModel* model = carrier ? CarrierModel(carrier) : nullptr;
    const CStr loadPoint = description ? description->GetLoadPointName(loadPointIndex) : CStr();
    const int bone = model ? model->GetBoneIdByName(loadPoint.c_str()) : -1;
    if (bone < 0)
        return false;
    // A bone without a record turns freely: the record's default.
    JointLimit& limit = model->m_rotationLimits[uint32_t(bone)];
    limit.id = uint32_t(bone);
    lower = -limit.upper.z;
    upper = -limit.lower.z;
    return true;
}

void ComplexPhysicObj::AttachPartAtLoadPoint(const CStr& name, VehiclePart* part, int loadPointIndex,
                                             bool keepGunRotation)
{
    if (!part)
        return;
    // Mostly the name it has: no copy then.
    if (part->GetPartName() != name)
        part->SetPartName(name);
    const ComplexPhysicObjPrototypeInfo* info = GetPrototypeInfo();
    const ComplexPhysicObjPartDescription* description = info ? info->FindDescription(name) : nullptr;
    if (!description)
        return;
    IGun* gun = dynamic_cast<IGun*>(part);
    CMatrix placement = CMatrix::Identity();
    int index = loadPointIndex;
    bool first = true;
    for (const ComplexPhysicObjPartDescription* parent = description->GetParentDescription(); parent;
         description = parent, parent = parent->GetParentDescription(), index = 0, first = false)
    {
        VehiclePart* carrier = GetPart(parent->GetName());
        if (!carrier)
        {
            KLOG(LOG_LEVEL_INFO, "Warning: parent part for child does not exist in object '" + GetName() + "'");
            break;
        }
        // The name read in place, not copied: "NO_LP" (also outside the
        // list) is the identity.
        const ComplexPhysicObjPartDescription::NameList& loadPoints = description->GetLoadPointNames();
        CMatrix local = index >= 0 && size_t(index) < loadPoints.size()
                            ? GetLoadPointMatrix(carrier, loadPoints[size_t(index)])
                            : CMatrix::Identity();
        float lower = 0, upper = 0;
        if (first && gun && !keepGunRotation && GetGunLoadPointAngles(name, 0, lower, upper))
        {
            // The gun rests in the middle of its arc and turns relative to it.
            const float mid = (lower + upper) * 0.5f;
            Quaternion turn;
            turn.FromAxisAngle(CVector(0, 1, 0), mid);
            local.SetFromQuaternionAndPosition(turn, MatrixTranslation(local));
            gun->SetStopAngles(lower - mid, upper - mid);
            gun->SetBaseAngle(mid);
        }
        placement = placement * local;
    }
    part->SetGeomOrigin(MatrixTranslation(placement));
    if (!(gun && keepGunRotation) && !IsFullSaveMode())
    {
        Quaternion rotation;
        rotation.FromMatrix(placement);
        part->SetGeomsRotation(rotation);
    }
    part->AddGeomsToSpace(m_space);
}

void ComplexPhysicObj::RebuildParts(bool keepGunRotation)
{
    const CVector position = GetPosition();
    {
        // The body moves three times below (twice for the mass offset, once
        // back to the position), and each move would place the node of
        // every body on it, of which only the last placement stands: the
        // nodes are held through the moves and placed once, after them.
        BodyNodeHold hold(*this);
        CreateOwnSpace(false);
        // Placing a part puts its geoms where no mass offset shifted them:
        // the offset goes first so that setting it again shifts every geom
        // once.
        SetMassCenterOffset(CVector(0, 0, 0));
        for (const auto& entry : m_parts)
        {
            VehiclePart* part = entry.second;
            if (CompoundVehiclePart* compound = KindCast<CompoundVehiclePart>(part))
            {
                for (const auto& sub : compound->GetParts())
                    if (theObjects && theObjects->GetEntityByObjId(sub.second.Id) == sub.second.Part)
                        AttachPartAtLoadPoint(entry.first, sub.second.Part, sub.second.Index, keepGunRotation);
            }
            else
                AttachPartAtLoadPoint(entry.first, part, 0, keepGunRotation);
        }
        ApplyMassShape();
        if (const ComplexPhysicObjPrototypeInfo* info = GetPrototypeInfo())
            SetMassCenterOffset(info->m_massTranslation);
        UpdateCellRadius();
        SetPosition(position);
    }
    PlaceHeldNodes();
    UpdatePartNodes();
    if (m_physicFlags & PHYSICOBJ_BODY_ENABLED)
        EnableBody();
    else
        DisableBody();
}

void ComplexPhysicObj::PlaceHeldNodes()
{
    if (!m_body)
        return;
    // What the last move's hook (OnGeomMoved) would have placed, in the
    // body's geom order, less the parts of the map: UpdatePartNodes places
    // those next, from the same geoms.
    PhysicBody* last = nullptr;
    for (dGeomID g = dBodyGetFirstGeom(m_body); g; g = dBodyGetNextGeom(g))
    {
        if (OdeLayer::dGeomGetMovedCallback(g) != &OnGeomMoved)
            continue;
        Object* data = OdeLayer::dGeomGetObject(g);
        if (!data || !data->IsKindOf(PhysicBody::GetStaticClass()))
            continue;
        PhysicBody* body = static_cast<PhysicBody*>(data);
        if (body == last || body->GetOwner() != this)
            continue;
        last = body;
        const VehiclePart* part = KindCast<const VehiclePart>(body);
        if (part && GetPart(part->GetPartName()) == part)
            continue;
        body->UpdateNodeTransform();
    }
}

void ComplexPhysicObj::ApplyMassShape()
{
    if (!m_body)
        return;
    float total = GetTotalMass();
    if (total < 0.1f)
        total = 1.0f;
    const ComplexPhysicObjPrototypeInfo* info = GetPrototypeInfo();
    const CVector size = info ? info->m_massSize : CVector(1, 1, 1);
    dMass mass;
    dMassSetZero(&mass);
    if (info && info->m_massShape == ComplexPhysicObjPrototypeInfo::MASS_SHAPE_SPHERE)
        dMassSetSphereTotal(&mass, total, (size.x + size.y + size.z) / 6.0f);
    else
        dMassSetBoxTotal(&mass, total, size.x, size.y, size.z);
    dBodySetMass(m_body, &mass);
}

void ComplexPhysicObj::UpdateCellRadius()
{
    CVector low(10000, 10000, 10000), high(-10000, -10000, -10000);
    for (const auto& entry : m_parts)
    {
        if (CompoundVehiclePart* compound = KindCast<CompoundVehiclePart>(entry.second))
        {
            for (const auto& sub : compound->GetParts())
                if (theObjects && theObjects->GetEntityByObjId(sub.second.Id) == sub.second.Part)
                    GrowByGeom(FirstGeom(sub.second.Part), low, high);
        }
        else
            GrowByGeom(FirstGeom(entry.second), low, high);
    }
    SetCellRadius(0.75f * (high - low).Length());
}
