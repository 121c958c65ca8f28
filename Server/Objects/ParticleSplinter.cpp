/*
 * Makes thrown debris objects from a particle record, lets each one settle once it is slow, and
 * removes it once it is deep under water. SpawnParticleSplinter creates the object by prototype
 * through the container and then sets it up; after that Update runs the physics first and tests
 * the resulting position and speeds. Resting and sinking are separate tests, so a splinter already
 * at rest is still removed if it lies too deep.
 */
#include "Server/Objects/ParticleSplinter.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "core/Assert.h"
#include "landscape/Landscape.h"
#include "ode/OdeLayer.h"
#include "particles/ParticleHost.h"
#include "scene/servers/ServerHost.h"

#include <cmath>
#include <ode/ode.h>

namespace {

const float kRestLinearSpeedSquared = 0.01f;
const float kRestAngularSpeedSquared = 0.2f;
const float kOnGroundTolerance = 0.2f;
const float kSinkDepth = 2.0f;
const float kWaterCellSize = 32.0f;

Object* CreateParticleSplinterDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* ParticleSplinterBase()
{
    return DummyObject::GetStaticClass();
}

}  // namespace

rtClass ParticleSplinter::s_rtClass = {"ParticleSplinter", sizeof(ParticleSplinter), &CreateParticleSplinterDirectly,
                                       &ParticleSplinterBase, -1, nullptr, 0};

Obj* ParticleSplinterPrototypeInfo::CreateObject()
{
    return new ParticleSplinter(this);
}

ParticleSplinter::ParticleSplinter(const ParticleSplinterPrototypeInfo* info) : DummyObject(info)
{
    // Without a debris space the splinter keeps the space the base constructor left it in.
    if (dSpaceID splinters = GetDebrisCollisionSpace())
        SetSpace(splinters);
}

ParticleSplinter::~ParticleSplinter() {}

Object* ParticleSplinter::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

ParticleSplinterPrototypeInfo* ParticleSplinter::GetPrototypeInfo() const
{
    return dynamic_cast<ParticleSplinterPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void ParticleSplinter::Update(float frameTime, int updateMode)
{
    SimplePhysicObj::Update(frameTime, updateMode);
    const CVector position = GetPosition();
    Landscape* land = LandscapeOf(ServerWorld());
    // Both speeds must be low, so a splinter still spinning at the top of its arc is not frozen in
    // the air. A body that is already disabled skips the block.
    if (m_body && OdeLayer::dBodyIsEnabled(m_body) && GetLinearVelocity().LengthSq() < kRestLinearSpeedSquared &&
        GetAngularVelocityImpl().LengthSq() < kRestAngularSpeedSquared)
    {
        // Without a landscape this is false, and the splinter stops but keeps its collision.
        const bool onGround = land && std::fabs(position.y - land->GetHeight(position.x, position.z)) <= kOnGroundTolerance;
        if (onGround)
        {
            DisableBody();
            DisableCollision(true);
        }
        else
            DisableBodyNow();
    }
    if (!land)
        return;
    const float water = land->GetWaterLevel(int(position.x / kWaterCellSize), int(position.z / kWaterCellSize));
    // With the water at 10, a splinter goes once its y is below 8.
    if (water - kSinkDepth > position.y)
        Remove();
}

bool SpawnParticleSplinter(const ParticleSplinterSpawn& record)
{
    if (!theObjects || !G_PROTOTYPE_MANAGER || !record.prototype)
        return false;
    const int prototype = G_PROTOTYPE_MANAGER->GetPrototypeId(CStr(record.prototype));
    if (prototype < 0)
        return false;
    const int id = theObjects->CreateNewObject(prototype, CStr(), -1, OBJ_DEFAULT_BELONG);
    DummyObject* dummy = dynamic_cast<DummyObject*>(theObjects->GetEntityByObjId(id));
    if (!dummy)
    {
        // The prototype may have made another kind of object; it is already in the container, so
        // it has to be removed again.
        if (Obj* other = theObjects->GetEntityByObjId(id))
            other->Remove();
        return false;
    }
    dummy->SetModelName(record.modelName);
    dummy->SetScale(record.scale, true);
    dummy->SetDeadTimer(record.lifetimeMs, true);
    // Set after the scale, because scaling changes the mass as well and would overwrite the
    // record's value.
    dummy->SetMassValue(record.mass);
    dummy->SetPosition(record.position);
    dummy->SetRotation(record.rotation);
    dummy->SetLinearVelocity(record.velocity);
    dummy->SetAngularVelocityImpl(record.angularVelocity);
    return true;
}
