#pragma once
// WorldHost: what the landscape and the scene need of the game world that is
// built above them: the game objects by id and their physics state, the
// dynamic scene's ray query and the physics world's root collision space.
// The world implements it and sets it once with SetWorldHost; tests set a
// fake. Without a host no id resolves, no ray hits and geometry is made in
// no space.
#include "core/CVector.h"
#include "core/stringqel.h"

#include <cstdint>
#include <ode/ode.h>

class GeomRay;
class Object;

// Bits of a physics object's flag word.
enum PhysicObjFlags
{
    PHYSICOBJ_BODY_ENABLED = 1,  // the body takes part in the simulation
    PHYSICOBJ_COLLISION_ON = 2,  // the object's collision geometry is wanted
};

// The nearest hit of a ray query.
struct RayHit
{
    CVector point{0, 0, 0};
    CVector normal{0, 0, 0};
    float distance = 0;
};

// The current weather's water values as its file gives them.
struct WeatherWater
{
    float speed = 0;
    float waveHBig = 0;
    float waveHSmall = 0;
    float waveSizeBig = 0;
    float waveSizeSmall = 0;
    float courseAngle = 0;      // radians
    float specularM = 0;
    float specularS = 0;
    float sunColor[3] = {};     // the current colour set's "Sun", 0 ... 255
};

class WorldHost
{
public:
    virtual ~WorldHost() {}

    // ---- object container
    // The object of an id: none for a negative id, a free slot or a serial
    // that no longer matches.
    virtual Object* GetObjectById(int32_t /*id*/) { return nullptr; }
    // Whether the object is a physics object (of the PhysicObj class).
    virtual bool IsPhysicObj(Object* /*object*/) { return false; }
    // The physics object's flag word (PhysicObjFlags).
    virtual uint32_t GetPhysicFlags(Object* /*object*/) { return 0; }
    // Whether the physics world moves the object's body.
    virtual bool IsUpdatingByODE(Object* /*object*/) { return false; }
    // A cell holding the sleeping object turned active or inactive; the
    // object counts its active cells and switches its collision geometry.
    virtual void OnCellActivated(Object* /*object*/) {}
    virtual void OnCellDeactivated(Object* /*object*/) {}

    // ---- dynamic scene
    // The dynamic scene's ray query with its settings in its parameter
    // order; true and the hit nearest to the ray's start in hit, or false.
    virtual bool TraceRay(GeomRay* /*ray*/, RayHit& /*hit*/, int /*a*/, int /*b*/, int /*c*/, int /*d*/,
                          void* /*filter*/, int /*e*/, int /*flag*/)
    {
        return false;
    }

    // ---- physics
    // The world's root collision space; null while there is none.
    virtual dSpaceID GetRootSpace() { return nullptr; }

    // ---- weather (the world's weather manager)
    // The current weather's view-distance factor: every fade range of the
    // terrain, shores, water, roads and models is multiplied by it.
    virtual float GetReduceDistFactor() { return 1.0f; }
    // The current weather's water values and its current sun colour.
    virtual WeatherWater GetWeatherWater() { return WeatherWater(); }

    // ---- the level description (the world's Level), for the game logic
    // The path of one of the level's files ("STATICOBSTACLES",
    // "PLAYERPASSMAP", ...) as Level::MakeFilePath forms it; empty when the
    // level names none.
    virtual CStr MakeLevelFilePath(const char* /*key*/) { return CStr(); }
    // A number of the level description ("SUN_AZIMUTH", "MINSAFEX", ...);
    // 0 when the level has none.
    virtual float GetLevelValue(const char* /*key*/) { return 0.0f; }

    // A text of the level description ("SERVERS", "STATICSERVERS",
    // "ROADMAP", "ROADNODES"); empty when the level has none.
    virtual CStr GetLevelText(const char* /*key*/) { return CStr(); }
    // The level's folder, to which its own files are joined with "\".
    virtual CStr GetLevelFolder() { return CStr(); }

    // ---- the player pass map (PlayerPassMap)
    // Loads the pass map file; true when it holds data.
    virtual bool LoadPlayerPassMap(const CStr& /*path*/) { return false; }
    // Whether the loaded pass map marks cell (i, j) passable.
    virtual bool IsPlayerPassable(int /*i*/, int /*j*/) { return true; }
    virtual void FreePlayerPassMap() {}

    // ---- the game server
    // Server::Init for the world being loaded.
    virtual void InitServer() {}
    // Whether the game has a level for the map a passage goes to. A host
    // that knows no levels refuses none.
    virtual bool HasLevelOfMap(const CStr& /*map*/) { return true; }

    // ---- the world's frame (game server, object container, dynamic
    // scene)
    // Server::Update.
    virtual void UpdateServer(int /*arg*/) {}
    // ObjContainer::FlushNodeUpdates: the queued node updates.
    virtual void FlushNodeUpdates() {}
    // DynamicScene::Render.
    virtual void RenderDynamicScene() {}
    // The dynamic scene's player vehicle; null when none.
    virtual Object* GetPlayerVehicle() { return nullptr; }
    // How the owner's belong stands to the player vehicle's: 1 enemy,
    // 2 neutral, 3 ally, 4 own; 0 without a player vehicle or for an owner
    // that is no game object (the trace line's relation filter then keeps
    // the node).
    virtual int GetRelationToPlayer(Object* /*owner*/) { return 0; }

    // ---- the light objects
    // Switches the game's light objects by the time of day (the weather
    // asks when it sets up a level and when it changes).
    virtual void SwitchLightsByDayTime() {}
};

inline WorldHost*& WorldHostSlot()
{
    static WorldHost* host = nullptr;
    return host;
}

// Answers the previous host; null removes it.
inline WorldHost* SetWorldHost(WorldHost* host)
{
    WorldHost* previous = WorldHostSlot();
    WorldHostSlot() = host;
    return previous;
}

inline WorldHost* GetWorldHost()
{
    return WorldHostSlot();
}

// The world's root collision space; null without a host or a space.
inline dSpaceID WorldRootSpace()
{
    WorldHost* host = GetWorldHost();
    return host ? host->GetRootSpace() : nullptr;
}
