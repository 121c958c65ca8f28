#pragma once
// CollisionHandlerSet: the contact handlers the pair rows name, by id.
//
// The rows of the collision pair table (CollisionPairs.h) name their
// handler by an id, not by a function, so that the rows can stand whole
// while the handlers come from the code that owns them: each handler's
// owner binds its function to its id in the process's set before the
// dynamic scene is built. The accept and ignore handlers are bound from the
// start; an id not bound yet answers null, and the rows that name it are
// skipped when the table is filled.
#include "Server/Colliders/CollisionCallbackTable.h"

enum CollisionHandlerId
{
    COLLIDE_ACCEPT_CONTACTS,
    COLLIDE_IGNORE,
    COLLIDE_DUMMY_WITH_VEHICLE_PART,
    COLLIDE_PARTICLE_SPLINTER,
    COLLIDE_WITH_BREAKABLE,
    COLLIDE_VEHICLE_PARTS,
    COLLIDE_VEHICLE_PART_LANDSCAPE,
    COLLIDE_VEHICLE_PART_STATICS,
    COLLIDE_VEHICLE_PART_ROAD,
    COLLIDE_VEHICLE_PART_WATER,
    COLLIDE_WHEEL_CONTACT,
    COLLIDE_WHEEL_ROAD,
    COLLIDE_WHEEL_LANDSCAPE,
    COLLIDE_WHEEL_WATER,
    COLLIDE_SHELL_WITH_OBJECT,
    COLLIDE_SHELL_WITH_WATER,
    COLLIDE_BREAKABLE_WITH_STATIC,
    COLLIDE_SPLASH_INTO_WATER,
    COLLIDE_SPLINTER_WITH_GROUND,
    COLLIDE_PARTICLE_SPLINTER_WATER,
    COLLIDE_BLAST_WAVE,
    COLLIDE_UNIT_WITH_VEHICLE,
    COLLIDE_UNIT_WITH_SHELL,
    COLLIDE_UNIT_WITH_BLAST_WAVE,
    COLLIDE_STATIC_SURFACE,
    COLLIDE_GEOM_OBJ_WITH_SHELL,
    COLLIDE_BOSS_METAL_ARM_LOAD,
    COLLIDE_BOSS03_PART_WITH_VEHICLE_PART,
    COLLIDE_VEHICLE_PART_PASS_CELL,
    COLLISION_HANDLER_COUNT
};

class CollisionHandlerSet
{
public:
    // Accept and ignore bound, every other id free.
    CollisionHandlerSet();

    // The process's set, which the handlers' owners bind into.
    static CollisionHandlerSet& Instance();

    // Binds (or, with null, frees) the id; an id outside the enumeration is
    // an assertion.
    void Bind(CollisionHandlerId id, CollisionHandler handler);
    // Null while the id is free or outside the enumeration.
    CollisionHandler Get(CollisionHandlerId id) const;
    // The handler's function name ("CollideWheelContact"), "?" outside.
    static const char* GetName(CollisionHandlerId id);

private:
    CollisionHandler m_handlers[COLLISION_HANDLER_COUNT];
};
