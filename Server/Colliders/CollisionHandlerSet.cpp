/*
 * Holds one function pointer per handler id and checks each id before it is used as an index.
 * Handlers are bound into the shared set first and looked up afterwards, when the pair rows are
 * registered.
 */
#include "Server/Colliders/CollisionHandlerSet.h"

#include "core/Assert.h"

namespace {

// In the order of CollisionHandlerId.
const char* const kHandlerNames[COLLISION_HANDLER_COUNT] = {
    "CollideAcceptContacts",
    "CollideIgnore",
    "CollideDummyWithVehiclePart",
    "CollideParticleSplinter",
    "CollideWithBreakable",
    "CollideVehicleParts",
    "CollideVehiclePartLandscape",
    "CollideVehiclePartStatics",
    "CollideVehiclePartRoad",
    "CollideVehiclePartWater",
    "CollideWheelContact",
    "CollideWheelRoad",
    "CollideWheelLandscape",
    "CollideWheelWater",
    "CollideShellWithObject",
    "CollideShellWithWater",
    "CollideBreakableWithStatic",
    "CollideSplashIntoWater",
    "CollideSplinterWithGround",
    "CollideParticleSplinterWater",
    "CollideBlastWave",
    "CollideUnitWithVehicle",
    "CollideUnitWithShell",
    "CollideUnitWithBlastWave",
    "CollideStaticSurface",
    "CollideGeomObjWithShell",
    "CollideBossMetalArmLoad",
    "CollideBoss03PartWithVehiclePart",
    "CollideVehiclePartPassCell",
};

// COLLISION_HANDLER_COUNT itself is refused: it is the array size, not an id.
bool IsHandlerId(int id)
{
    return id >= 0 && id < COLLISION_HANDLER_COUNT;
}

}  // namespace

CollisionHandlerSet::CollisionHandlerSet()
{
    for (CollisionHandler& handler : m_handlers)
        handler = nullptr;
    m_handlers[COLLIDE_ACCEPT_CONTACTS] = &CollideAcceptContacts;
    m_handlers[COLLIDE_IGNORE] = &CollideIgnore;
}

// The set is built on the first call, so code that binds during static initialisation finds it
// ready.
CollisionHandlerSet& CollisionHandlerSet::Instance()
{
    static CollisionHandlerSet set;
    return set;
}

// A later binding replaces an earlier one without notice. An id out of range changes nothing.
void CollisionHandlerSet::Bind(CollisionHandlerId id, CollisionHandler handler)
{
    if (!IsHandlerId(id))
    {
        AssertFailed("CollisionHandlerSet::Bind: the id names no collision handler", __FILE__, __LINE__);
        return;
    }
    m_handlers[id] = handler;
}

CollisionHandler CollisionHandlerSet::Get(CollisionHandlerId id) const
{
    return IsHandlerId(id) ? m_handlers[id] : nullptr;
}

const char* CollisionHandlerSet::GetName(CollisionHandlerId id)
{
    // Names are found by position, so a new id needs its string at the same place in
    // kHandlerNames; a string left out shifts those after it.
    return IsHandlerId(id) ? kHandlerNames[id] : "?";
}
