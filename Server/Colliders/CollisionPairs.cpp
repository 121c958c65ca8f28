/*
 * Turns the list of class pairs into entries of the callback table. For each row the two class
 * names are looked up in the table and the handler id in the handler set, and only a row with
 * everything resolved is registered. Classes and handlers must therefore be in place before
 * registration runs; a row skipped then is not tried again here.
 */
#include "Server/Colliders/CollisionPairs.h"

#include "core/Log.h"

namespace {

// The order of the sides matters too, because handlers cast their first argument to the class
// named first: row 4 has to name DummyObject before VehiclePart to suit
// CollideDummyWithVehiclePart. Broad rows stand before the narrower ones that refine them, as row
// 57 ignores pass cells for Object and row 58 then gives VehiclePart a handler. The number serves
// only the log lines; nothing looks a row up by it.
const CollisionPairRow kRows[] = {
    {1, nullptr, nullptr, COLLIDE_ACCEPT_CONTACTS},
    {2, "GeomObjectWater", "Object", COLLIDE_IGNORE},
    {3, "DummyObject", "Object", COLLIDE_ACCEPT_CONTACTS},
    {4, "DummyObject", "VehiclePart", COLLIDE_DUMMY_WITH_VEHICLE_PART},
    {5, "ParticleSplinter", "Object", COLLIDE_PARTICLE_SPLINTER},
    {6, "VehiclePart", "BreakableObject", COLLIDE_WITH_BREAKABLE},
    {7, "VehiclePart", "VehiclePart", COLLIDE_VEHICLE_PARTS},
    {8, "VehiclePart", "GeomObjectLandscape", COLLIDE_VEHICLE_PART_LANDSCAPE},
    {9, "VehiclePart", "GeomObjectStatics", COLLIDE_VEHICLE_PART_STATICS},
    {10, "VehiclePart", "GeomObjectRoad", COLLIDE_VEHICLE_PART_ROAD},
    {11, "VehiclePart", "GeomObjectWater", COLLIDE_VEHICLE_PART_WATER},
    {12, "VehiclePart", "Town", COLLIDE_VEHICLE_PART_STATICS},
    {13, "Wheel", nullptr, COLLIDE_WHEEL_CONTACT},
    {14, "Wheel", "Object", COLLIDE_WHEEL_CONTACT},
    {15, "Wheel", "GeomObject", COLLIDE_WHEEL_CONTACT},
    {16, "Wheel", "GeomObjectRoad", COLLIDE_WHEEL_ROAD},
    {17, "Wheel", "GeomObjectLandscape", COLLIDE_WHEEL_LANDSCAPE},
    {18, "Wheel", "GeomObjectWater", COLLIDE_WHEEL_WATER},
    {19, "Wheel", "BreakableObject", COLLIDE_WITH_BREAKABLE},
    {20, "Shell", "PhysicObj", COLLIDE_SHELL_WITH_OBJECT},
    {21, "Shell", "Wheel", COLLIDE_SHELL_WITH_OBJECT},
    {22, "Shell", "PhysicBody", COLLIDE_SHELL_WITH_OBJECT},
    {23, "Shell", "StaticAutoGun", COLLIDE_SHELL_WITH_OBJECT},
    {24, "Shell", "VehiclePart", COLLIDE_SHELL_WITH_OBJECT},
    {25, "Shell", "GeomObject", COLLIDE_SHELL_WITH_OBJECT},
    {26, "Shell", "GeomObjectWater", COLLIDE_SHELL_WITH_WATER},
    {27, "Shell", nullptr, COLLIDE_SHELL_WITH_OBJECT},
    {28, "Shell", "GeomObjectRoad", COLLIDE_SHELL_WITH_OBJECT},
    {29, "Shell", "BreakableObject", COLLIDE_WITH_BREAKABLE},
    {30, "BreakableObject", "GeomObject", COLLIDE_BREAKABLE_WITH_STATIC},
    {31, "BreakableObject", "GeomObjectWater", COLLIDE_SPLASH_INTO_WATER},
    {32, "VehicleSplinter", "GeomObjectLandscape", COLLIDE_SPLINTER_WITH_GROUND},
    {33, "VehicleSplinter", "GeomObjectRoad", COLLIDE_SPLINTER_WITH_GROUND},
    {34, "VehicleSplinter", "ParticleSplinter", COLLIDE_IGNORE},
    {35, "DummyObject", "GeomObjectWater", COLLIDE_SPLASH_INTO_WATER},
    {36, "ParticleSplinter", "GeomObjectWater", COLLIDE_PARTICLE_SPLINTER_WATER},
    {37, "BlastWave", "Object", COLLIDE_IGNORE},
    {38, "BlastWave", "PhysicObj", COLLIDE_BLAST_WAVE},
    {39, "BlastWave", "PhysicBody", COLLIDE_BLAST_WAVE},
    {40, "PhysicUnit", "VehiclePart", COLLIDE_UNIT_WITH_VEHICLE},
    {41, "PhysicUnit", "Wheel", COLLIDE_UNIT_WITH_VEHICLE},
    {42, "PhysicUnit", "Shell", COLLIDE_UNIT_WITH_SHELL},
    {43, "PhysicUnit", "BlastWave", COLLIDE_UNIT_WITH_BLAST_WAVE},
    {44, "GeomObj", "Object", COLLIDE_STATIC_SURFACE},
    {45, "GeomObj", "Shell", COLLIDE_GEOM_OBJ_WITH_SHELL},
    {46, "GeomObj", "GeomObjectWater", COLLIDE_SPLASH_INTO_WATER},
    {47, "BlastWave", "GeomObj", COLLIDE_BLAST_WAVE},
    {48, "BossMetalArmLoad", "Object", COLLIDE_BOSS_METAL_ARM_LOAD},
    {49, "Shell", "BossMetalArmLoad", COLLIDE_SHELL_WITH_OBJECT},
    {50, "Boss03Part", "VehiclePart", COLLIDE_BOSS03_PART_WITH_VEHICLE_PART},
    {51, "Boss03Part", "Wheel", COLLIDE_IGNORE},
    {52, "Boss04Part", "VehiclePart", COLLIDE_IGNORE},
    {53, "Boss04Part", "Wheel", COLLIDE_IGNORE},
    {54, "Boss04Part", "GeomObjectLandscape", COLLIDE_IGNORE},
    {55, "Boss04StationPart", "Boss04StationPart", COLLIDE_IGNORE},
    {56, "Boss04StationPart", "GeomObjectLandscape", COLLIDE_IGNORE},
    {57, "Object", "GeomObjectPassCell", COLLIDE_IGNORE},
    {58, "VehiclePart", "GeomObjectPassCell", COLLIDE_VEHICLE_PART_PASS_CELL},
};

// The class of a row's side; false when the name is given but not
// registered.
bool ResolveSide(const CollisionCallbackTable& table, const char* name, const rtClass*& record)
{
    // A null name is a valid side meaning no object, so it leaves the record null and still
    // succeeds. Only a name the table does not know fails, which is why callers must test the
    // result and not the record.
    record = name ? table.FindClass(name) : nullptr;
    return !name || record;
}

}  // namespace

// The count is taken from the array itself, so adding a row needs no other change. The rows are
// static data and must not be freed by the caller.
const CollisionPairRow* GetCollisionPairRows(int& count)
{
    count = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));
    return kRows;
}

int RegisterCollisionPairs(CollisionCallbackTable& table, const CollisionHandlerSet& handlers)
{
    int count = 0;
    const CollisionPairRow* rows = GetCollisionPairRows(count);
    return RegisterCollisionRows(table, handlers, rows, count);
}

// Walks the rows from first to last, since a later row may overwrite an earlier one. A null list
// or a count of zero or less registers nothing and answers 0.
int RegisterCollisionRows(CollisionCallbackTable& table, const CollisionHandlerSet& handlers,
                          const CollisionPairRow* rows, int count)
{
    int registered = 0;
    for (int i = 0; rows && i < count; ++i)
    {
        const CollisionPairRow& row = rows[i];
        const rtClass* first = nullptr;
        const rtClass* second = nullptr;
        if (!ResolveSide(table, row.first, first) || !ResolveSide(table, row.second, second))
        {
            // Names the side that failed. If the first class was found, or the row has no first
            // name, the second must be at fault: with VehiclePart registered and Town not, row 12
            // reports 'Town'. If both are unknown, only the first is named, because the second is
            // not looked up.
            KLOGF(LOG_LEVEL_INFO, "Collision pair %d skipped: class '%s' is not registered", row.number,
                  first || !row.first ? row.second : row.first);
            continue;
        }
        // The function pointer is fetched now and handed to the table, so binding another handler
        // to this id later does not change the rows already registered.
        CollisionHandler handler = handlers.Get(row.handler);
        if (!handler)
        {
            KLOGF(LOG_LEVEL_INFO, "Collision pair %d skipped: handler '%s' is not bound", row.number,
                  CollisionHandlerSet::GetName(row.handler));
            continue;
        }
        table.Register(first, second, handler);
        ++registered;
    }
    // Skipped rows are not counted, so an answer below the row count tells the caller that some
    // pairs were left out.
    return registered;
}
