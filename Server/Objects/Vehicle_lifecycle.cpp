// Vehicle: the complex object's operations carried on to the wheels, show
// and hide, skins, the role and the recollection kept by id, the death
// blast wave, and wheels knocked off or blown up.
#include "Server/Objects/Vehicle.h"

#include "Server/GeomRepository.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjectOfClass.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/Wheel.h"
#include "core/GeomTransform.h"
#include "core/Random.h"
#include "models/AnimatedModel.h"
#include "scene/SceneGraph.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgNode.h"

namespace {

Obj* ObjectById(int id)
{
    return theObjects && id != -1 ? theObjects->GetEntityByObjId(id) : nullptr;
}

// Calls f on each wheel there is. BlowOffWheel and RemoveWheel leave null pointers in their slots,
// and these are skipped here.
template <class F>
void ForEachWheel(Vehicle::WheelSlots& wheels, F f)
{
    for (WheelSlot& slot : wheels)
        if (slot.m_wheel)
            f(slot.m_wheel);
}

}  // namespace

// ---- the wheels follow the vehicle

void Vehicle::SetSpace(dSpaceID space)
{
    // The base class does the operation for its own parts. The wheels are kept apart in m_wheels,
    // so each override must pass the call on to them, or they would fall out of step with the
    // vehicle.
    ComplexPhysicObj::SetSpace(space);
    ForEachWheel(m_wheels, [space](Wheel* wheel) { wheel->SetSpace(space); });
}

void Vehicle::DisableBody()
{
    ComplexPhysicObj::DisableBody();
    ForEachWheel(m_wheels, [](Wheel* wheel) { wheel->DisableBody(); });
}

void Vehicle::EnableBody()
{
    ComplexPhysicObj::EnableBody();
    ForEachWheel(m_wheels, [](Wheel* wheel) { wheel->EnableBody(); });
}

void Vehicle::DisableCollision(bool alsoMark)
{
    ComplexPhysicObj::DisableCollision(alsoMark);
    // The wheels are given true whatever the caller chose for alsoMark; EnableCollision does the
    // same, so the two stay a pair.
    ForEachWheel(m_wheels, [](Wheel* wheel) { wheel->DisableCollision(true); });
}

void Vehicle::EnableCollision(bool alsoMark)
{
    ComplexPhysicObj::EnableCollision(alsoMark);
    ForEachWheel(m_wheels, [](Wheel* wheel) { wheel->EnableCollision(true); });
}

void Vehicle::SetSkin(int skin)
{
    ComplexPhysicObj::SetSkin(skin);
    ForEachWheel(m_wheels, [skin](Wheel* wheel) { wheel->SetSkin(skin); });
}

void Vehicle::CollectGeomIds(GeomIdList& ids)
{
    ComplexPhysicObj::CollectGeomIds(ids);
    // The wheels' geoms are appended after those of the base class. A wheel without a body adds
    // none.
    ForEachWheel(m_wheels, [&ids](Wheel* wheel) {
        if (PhysicBody* body = wheel->GetPhysicBody())
            for (GeomTransform* geom : body->GetGeoms())
                if (geom)
                    ids.push_back(geom->GetGeom());
    });
}

void Vehicle::ShowContourNodes()
{
    ComplexPhysicObj::ShowContourNodes();
    SceneGraph* scene = GetSceneGraph();
    if (!scene)
        return;
    ForEachWheel(m_wheels, [&](Wheel* wheel) {
        PhysicBody* body = wheel->GetPhysicBody();
        // A wheel shows as two nodes, its body and its suspension, and either may be missing. The
        // cast gives both entries the same pointer type, which the braced list needs.
        for (SgNode* node : {static_cast<SgNode*>(body ? body->GetNode() : nullptr), wheel->m_suspensionNode})
            if (node)
                scene->AddContouredNode(node, m_contourColor, m_contourWidth);
    });
}

void Vehicle::HideContourNodes()
{
    ComplexPhysicObj::HideContourNodes();
    SceneGraph* scene = GetSceneGraph();
    if (!scene)
        return;
    ForEachWheel(m_wheels, [&](Wheel* wheel) {
        PhysicBody* body = wheel->GetPhysicBody();
        // These must be the same two nodes that ShowContourNodes adds, or a contour would stay
        // behind.
        for (SgNode* node : {static_cast<SgNode*>(body ? body->GetNode() : nullptr), wheel->m_suspensionNode})
            if (node)
                scene->RemoveContouredNode(node);
    });
}

int Vehicle::GetSchwarzFor(const Obj* coefficientSource)
{
    // Goods in the repository and gadgets are added to the base sum. An item whose object no
    // longer exists counts for nothing.
    int sum = ComplexPhysicObj::GetSchwarzFor(coefficientSource);
    if (m_repository)
        for (const GeomRepositoryItem& item : m_repository->GetItems())
            if (Obj* object = ObjectById(item.m_objId))
                sum += object->GetSchwarzFor(coefficientSource);
    for (auto& entry : m_gadgets)
        sum += entry.second->GetSchwarzFor(coefficientSource);
    return sum;
}

Obj* Vehicle::CloneThroughXml()
{
    Obj* copy = ComplexPhysicObj::CloneThroughXml();
    // The cast also covers a failed clone, since a null copy gives a null vehicle and is returned
    // as it is.
    if (Vehicle* vehicle = dynamic_cast<Vehicle*>(copy))
    {
        // The copy's goods and wheels are taken through both post-load steps here, the first step
        // before the second on each object.
        if (vehicle->m_repository)
            for (const GeomRepositoryItem& item : vehicle->m_repository->GetItems())
                if (Obj* object = ObjectById(item.m_objId))
                {
                    object->RunPostLoadStep1();
                    object->RunPostLoadStep2();
                }
        ForEachWheel(vehicle->m_wheels, [](Wheel* wheel) {
            wheel->RunPostLoadStep1();
            wheel->RunPostLoadStep2();
        });
    }
    return copy;
}

// ---- show and hide

void Vehicle::Show()
{
    // Updating and collision are switched for the vehicle and its wheels, then the trailer does
    // the same for itself and for a trailer of its own. Hide undoes the same things, so a change
    // in one belongs in the other.
    EnableUpdating();
    ForEachWheel(m_wheels, [](Wheel* wheel) { wheel->EnableUpdating(); });
    EnableCollision(true);
    if (Vehicle* trailer = GetTrailer())
        trailer->Show();
    SetHeadlights(true);
}

void Vehicle::Hide()
{
    DisableUpdating();
    ForEachWheel(m_wheels, [](Wheel* wheel) { wheel->DisableUpdating(); });
    DisableCollision(true);
    if (Vehicle* trailer = GetTrailer())
        trailer->Hide();
    SetHeadlights(false);
}

// The cabin model's skin variants; the last one is never drawn (it is the
// wreck's).
void Vehicle::SetRandomSkin()
{
    Cabin* cabin = GetOwnCabin();
    AnimatedModel* model = cabin ? cabin->GetModel() : nullptr;
    if (!model)
        return;
    const int count = int(model->GetSkinCount());
    // With 5 skins the draw gives 0 to 3, so skin 4 stays out. With two skins or fewer there is
    // nothing to choose between, and skin 0 is used.
    SetSkin(count > 2 ? int(int64_t(EngineRand()) * (count - 1) / 32768) : 0);
}

// ---- recollection

IVehicleRecollection* Vehicle::GetRecollection() const
{
    return ObjectOfClass<IVehicleRecollection>(m_recollectionId);
}

// Keeps one recollection for the player's vehicle and removes it when the vehicle stops being the
// player's. Repeated calls are cheap, because a stored id ends the work early.
void Vehicle::UpdateRecollection()
{
    if (!m_isPlayerVehicle)
    {
        Obj* old = dynamic_cast<Obj*>(GetRecollection());
        // The id is forgotten before the object is removed, so it is not left naming an object
        // that is gone.
        m_recollectionId = -1;
        if (old)
            old->Remove();
        return;
    }
    if (m_recollectionId != -1 || !theObjects || !G_PROTOTYPE_MANAGER)
        return;
    const int prototypeId = G_PROTOTYPE_MANAGER->GetPrototypeId(CStr("someRecollection"));
    const int id = prototypeId == -1 ? -1 : theObjects->CreateNewObject(prototypeId, CStr(), -1, GetBelong());
    Obj* created = ObjectById(id);
    IVehicleRecollection* recollection = dynamic_cast<IVehicleRecollection*>(created);
    if (!recollection)
    {
        // Asked again every frame: a missing prototype would make an object
        // a frame.
        if (created)
            created->Remove();
        return;
    }
    // The id is stored only after the class has been checked. A failed attempt leaves it at -1,
    // and the next call tries again.
    m_recollectionId = id;
    recollection->SetVehicle(this);
}

// ---- the death blast wave

void Vehicle::CreateDeathBlastWave()
{
    const VehiclePrototypeInfo* info = GetPrototypeInfo();
    // A prototype id of -1 means that this vehicle dies without a blast wave.
    if (!info || info->m_blastWavePrototypeId == -1 || !theObjects)
        return;
    const int id = theObjects->CreateNewObject(info->m_blastWavePrototypeId, GetName() + "BlastWave", -1, -1);
    // A failed creation needs no test of its own: ObjectById turns -1 into null, and the cast
    // passes the null on.
    if (PhysicObj* wave = dynamic_cast<PhysicObj*>(ObjectById(id)))
        wave->SetPosition(GetBodyPosition());
}

// ---- wheels off

void Vehicle::BlowOffWheel(int index, float speed)
{
    // The test on the slot's pointer makes a second call for the same wheel harmless.
    if (IsRemoved() || index < 0 || size_t(index) >= m_wheels.size() || !m_wheels[size_t(index)].m_wheel)
        return;
    WheelSlot& slot = m_wheels[size_t(index)];
    Wheel* wheel = slot.m_wheel;
    // The wheel must be free of the vehicle before it gets its own velocity, or the joint would
    // still tie the two together.
    wheel->Detach();
    // The wheel flies outward from the body's centre, lifted by the vehicle's height: an offset of
    // (1, -0.5, 2) and a height of 1.5 give (1, 1, 2). If the sum has almost no length, straight
    // up is used, which avoids a division by zero.
    CVector away = wheel->GetBodyPosition() - GetBodyPosition();
    away.y += m_size.y;
    const float length = away.Length();
    away = length > 1e-6f ? away * (1.0f / length) : CVector(0, 1, 0);
    CVector direction;
    RandomDirectionInCone(direction, away, 1.0f);
    // The speed varies from half to one and a half times the given one: 10 becomes 5 to 15.
    const float factor = 0.5f + float(EngineRand()) / 32767.0f;
    wheel->SetLinearVelocity(direction * (speed * factor));
    wheel->SetAutoDisable(true, 0.1f, 0.1f, 5);
    // Once its slot is cleared below, the vehicle no longer reaches this wheel through m_wheels,
    // so the loose wheel needs a timer of its own.
    wheel->SetDeadTimer(60000, true);
    if (PhysicBody* body = wheel->GetPhysicBody())
        body->SetAnimation(int64_t(EngineRand()) * 2 / 32768 == 1 ? 8 : 9, true);
    slot.m_wheel = nullptr;
    slot.m_present = false;
}

// Unlike BlowOffWheel, this leaves no loose wheel behind: the wheel's blow effect takes its place
// and the object is removed.
void Vehicle::RemoveWheel(int index)
{
    if (IsRemoved() || index < 0 || size_t(index) >= m_wheels.size() || !m_wheels[size_t(index)].m_wheel)
        return;
    WheelSlot& slot = m_wheels[size_t(index)];
    Wheel* wheel = slot.m_wheel;
    const WheelPrototypeInfo* info = wheel->GetPrototypeInfo();
    // The effect is made first, while the wheel still stands at its place on the vehicle.
    if (info && !info->m_blowEffect.empty())
        CreateSgNodeAt(info->m_blowEffect, wheel->GetPosition(), wheel->GetRotation(), true);
    wheel->Detach();
    wheel->Remove();
    wheel->SetParent(-1, false);
    // The slot itself stays in m_wheels, so the indices of the other wheels do not shift under a
    // caller's loop.
    slot.m_wheel = nullptr;
    slot.m_present = false;
}
