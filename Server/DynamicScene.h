#pragma once
// The physics of a level: the one rigid-body world, its collision spaces and
// the contact joints of the frame (process-wide, made by InitPhysicsWorld
// and destroyed by DestroyPhysicsWorld), and DynamicScene, the game server's
// object that steps the world and runs the collision pass.
//
// Spaces: the main space is the one the collision pass collides; it holds
// every object's own space, the debris sub-space and a hash sub-space. The
// secondary space takes the spaces made while the main one is locked by a
// running pass; the query space holds the rays and spheres of the queries.
// Neither is ever collided. No space destroys the geoms in it.
//
// Per frame the server steps first (PhysicsStep: the contacts of the last
// pass are used, then emptied) and collides after the objects' update
// (Collide: the near callback makes this frame's contacts through the
// collision-pair table). A frame time below 0.0001 s, or one that is not a
// number, makes both do nothing, and the contacts stay for the next step.
//
// Everything runs on the server's update thread.
#include "Server/ObjectLoader.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/clazz.h"
#include "core/stringqel.h"

#include <cstdint>
#include <ode/ode.h>
#include <vector>

class CellRayGeoms;
class CollisionCell;
class Geom;
class GeomRay;
class IDestroyQuestNames;
class Obj;
class SgNode;
class StatGroup;
class XmlDocument;
class XmlNode;

// ---- ray queries: what a ray query keeps of the candidates it meets
class RayQueryFilter
{
public:
    virtual ~RayQueryFilter() {}
    // False drops the object of that id before it is looked up.
    virtual bool AcceptId(int id) = 0;
    virtual bool AcceptObject(Obj* object) = 0;
};

// Drops the objects of the listed ids (the list is copied).
class IgnoreObjectsFilter : public RayQueryFilter
{
public:
    KERNEL_ALLOCATED

    explicit IgnoreObjectsFilter(const std::vector<int>& ids) : m_ids(ids.begin(), ids.end()) {}
    bool AcceptId(int id) override;
    bool AcceptObject(Obj*) override { return true; }

private:
    std::vector<int, KernelAllocator<int>> m_ids;
};

class Shell;

// Drops the shooter of the shell (the object that carried its gun) and the
// other shells of that shooter.
class ShellOwnerFilter : public RayQueryFilter
{
public:
    KERNEL_ALLOCATED

    explicit ShellOwnerFilter(const Shell* shell) : m_shell(shell) {}
    bool AcceptId(int id) override;
    bool AcceptObject(Obj* object) override;

private:
    const Shell* m_shell;
};

// From one point to another.
struct RaySegment
{
    CVector from{0, 0, 0};
    CVector to{0, 0, 0};
};

// ---- the physics world
// Spaces, world (settings from the ai_physicstep console variables) and
// contact group, in that order; the query spheres of the collision proxies
// are made in the query space from then on.
void InitPhysicsWorld();
// Contact group, world, then the spaces; absent ones are skipped.
void DestroyPhysicsWorld();
// Drops the contacts of the last pass (level unload).
void EmptyContactGroup();
// The main space; null while there is no world.
dSpaceID GetRootCollisionSpace();
dSpaceID GetSecondaryCollisionSpace();
dSpaceID GetQueryCollisionSpace();
dSpaceID GetDebrisCollisionSpace();
dSpaceID GetHashSubSpace();
dWorldID GetPhysicsWorld();
dJointGroupID GetContactGroup();
// Near-callback calls since the start of the last collision pass.
int GetCollisionCheckCount();
// True while a collision pass runs over the main space: new spaces then go
// into the secondary one.
bool IsMainSpaceLocked();

// The player object, null when there is none. Change it only through
// SetGlobalPlayer, which keeps the kernel's "g_Player" name in step.
extern Obj* g_Player;
// Sets g_Player and registers the player as the kernel's named object
// "g_Player" (the old name is unregistered first; null leaves none).
void SetGlobalPlayer(Obj* player);

class World;
class XmlNode;

// ---- soil properties
// The physical properties of one soil type, and of one landscape tile kind
// once its type and its own overrides are merged.
struct SoilType
{
    KERNEL_ALLOCATED

    // The defaults below; the texture from the console's skidTexName.
    SoilType();
    // "splash" and "wheeltracetexture" as texts, "friction" and "resistance"
    // as numbers; an absent attribute leaves its field as it is.
    void LoadFromXml(XmlNode* element);

    int16_t m_splashIndex = 0;   // position of m_splash among the sorted splash names
    CStr m_splash;               // base name of the soil's particle effects, empty by default
    CStr m_wheelTraceTexture;    // skid-mark texture, "data\fx\protector.tga" by default
    float m_friction = 1.0f;     // wheel grip, 1 by default, 0 ... about 2
    float m_resistance = 0.0f;   // rolling resistance, 0 by default, 0 ... about 1
    int32_t m_index = 0;         // the tile kind's index, also its wheel-trace texture slot
};

template <class T>
using SoilVector = std::vector<T, KernelAllocator<T>>;
typedef SoilVector<CStr> EffectNameList;

class DynamicScene : public Object
{
    DECLARE_RTCLASS(DynamicScene)
public:
    // Builds the collision-pair table; takes the server's timing groups
    // "AI physic step" and "AI collisions" (none without a host).
    DynamicScene();
    // Frees the collision-pair table.
    ~DynamicScene() override;
    DynamicScene(const DynamicScene&) = delete;
    DynamicScene& operator=(const DynamicScene&) = delete;
    // Not supported: assertion "0", null.
    Object* Clone() override;

    static void SetInstance(DynamicScene* scene);
    static DynamicScene* GetInstance();
    // The pair table built anew over the classes registered by now, with
    // the near callback's own classes looked up again; every scene does it
    // when it is made.
    static void BuildPairTable();

    // One step of the world by the stepper ai_physicstep names (0 quick
    // step, 1 full step, 2 full step too: the library has no fast one;
    // others none), then the contacts are emptied.
    void PhysicsStep(float dt);
    // The collision pass over the main space, then the container applies
    // the physics-state changes queued meanwhile.
    void Collide(float dt);
    // Obsolete: assertion "obsolete", then Collide and PhysicsStep.
    void StepAndCollide(float dt);
    // The near callback of the pass (data unused).
    static void NearCallback(void* data, dGeomID g1, dGeomID g2);

    // Every object of the container removed (the application is told).
    static void RemoveAllObjects();

    // The vehicle g_Player drives; null without a player.
    static Obj* GetPlayerVehicle();
    // The object itself when its class is exactly Vehicle, a wheel's
    // vehicle when it is exactly Wheel; null otherwise.
    static Obj* GetVehicleOfObject(Obj* object);

    float m_physicTime = 0.0f;  // kept in the saved scene

    // The world the scene serves (its landscape, roads and wheel traces);
    // null until the server hands it over.
    void SetWorld(World* world) { m_world = world; }
    World* GetWorld() const { return m_world; }

    // ---- collision-cell queries (DynamicScene_queries.cpp)
    // The nearest hit of the ray among the static records and the objects of
    // the collision cells along it (the walk ends after the first cell with
    // a hit) and the terrain; true and the contact in out, out untouched
    // otherwise. A ray whose start, direction or length is not finite hits
    // nothing. useTownLayers: a town is hit at the contact that lies below
    // its prototype's number of collision layers, counted from the far
    // side.
    static bool TraceRay(GeomRay* ray, dContactGeom& out, bool onlyMarkedObjects, bool skipSmallGeoms,
                         bool skipPlayerVehicle, bool skipWater, RayQueryFilter* filter, bool skipShells,
                         bool useTownLayers);
    // TraceRay over a temporary ray from one point to the other, shells
    // skipped, towns hit at their first contact.
    static bool TraceSegment(const RaySegment& segment, dContactGeom& out, bool onlyMarkedObjects,
                             bool skipSmallGeoms, bool skipPlayerVehicle, bool skipWater, RayQueryFilter* filter);
    // The cell's flat list of what its objects offer a ray (CellRayGeoms),
    // filled again first when it is stale. TraceRay reads it so.
    static const CellRayGeoms& FreshCellRayGeoms(CollisionCell& cell);
    // Whether the cell's list, when it is fresh, names for each linked id the
    // object the id resolves to now and exactly that object's body's geoms
    // in a space, in the body's order, with their spaces. A stale list is
    // not checked (the next query fills it again).
    static bool ValidateCellRayGeoms(const CollisionCell& cell);
    // Whether the geom touches the terrain, a static record or an object geom
    // of the collision cell under its position.
    static bool IsGeomColliding(dGeomID geom, bool skipSmallGeoms, bool skipPlayerVehicle, bool skipWater,
                                bool skipShells);
    // Brings the object's scene nodes up to date and links them again into
    // the scene graph's cells.
    static void SyncObjectNodes(Obj* object);
    // The continuous hit test of a shell: a ray that stands for the shell's
    // own ray is traced from its mass centre past its shooter, and the hit
    // goes through the collision-pair table as a contact of the pass would
    // (DynamicScene_shell.cpp). Geoms the hit had to enable are disabled
    // again.
    static void CollideShellAlongRay(Shell* shell);

    // ---- soil properties and effect names (DynamicScene_soil.cpp)
    // Kinds and named effects are registered by name once (prototypes do it
    // while they load) and then asked for by index; every name getter takes
    // its indices as 16-bit unsigned and answers the empty name out of
    // range, the soil getter the default record. A soil file replaces the
    // soil tables and rebuilds every kind's names against its splash list.
    //
    // Reads the soil-properties file over the landscape of the scene's
    // world. An unreadable file is logged and changes nothing.
    void ReadSoilProps(const char* path);
    // The world's wheel-trace textures: one slot per tile kind, then one per
    // distinct road-set skid-mark texture, which those road sets take.
    void RegisterWheelTraceTextures();
    // The soil of the 32 m square (x, z); the default record outside.
    const SoilType& GetSoilTypeAtCell(int xSquare, int zSquare) const;
    const SoilVector<SoilType>& GetTileSoilTypes() const { return m_tileSoilTypes; }
    const EffectNameList& GetSplashNames() const { return m_splashNames; }
    static const SoilType& GetDefaultSoilType();

    int GetWheelEffectKindIndex(const CStr& kind);
    int GetExplosionKindIndex(const CStr& kind);
    int GetHitKindIndex(const CStr& kind);
    int GetNamedEffectIndex(const CStr& name);
    const CStr& GetNamedEffect(int index) const;
    // The clash index of the current scene (GetInstance): the named effect
    // "DC_CLASH". Nothing without a scene.
    static void InitClashMaterial();
    int GetClashEffectIndex() const { return m_clashEffectIndex; }
    void AddWheelEffectNames(const CStr& kind);
    void RebuildWheelEffectNames();
    void RebuildHitEffectNames();

    const CStr& GetWheelSplashEffectName(int wheelKind, int splashIndex, bool braking) const;
    const CStr& GetRoadSmokeEffectName(int wheelKind, bool braking) const;
    const CStr& GetSoilExplosionEffectName(int explosionKind, int splashIndex) const;
    const CStr& GetWaterSplashEffectName(int explosionKind) const;
    const CStr& GetStaticsExplosionEffectName(int explosionKind) const;
    const CStr& GetVehicleExplosionEffectName(int explosionKind) const;
    const CStr& GetRoadExplosionEffectName(int explosionKind) const;
    const CStr& GetSparkleEffectName(int tileKind) const;
    const CStr& GetHitKindName(int hitKind) const;
    const CStr& GetVehicleHitEffectName(int hitKind) const;
    const CStr& GetHitEffectName(int hitKind, int explosionKind) const;

    // ---- the scene file (DynamicScene_file.cpp)
    // A level's placement (runtime mode 0) or a saved game's state (mode 1)
    // read from the file; false, logged, when the file cannot be read or
    // holds no "DynamicScene" root. An empty filter loads every class into
    // an empty container.
    bool LoadFromFile(const char* path, const ObjectClassFilter& filter);
    // False for a null root. Afterwards there is a player (made from the
    // "player" prototype when the scene has none) and the kernel's
    // "g_Player" names it.
    bool LoadFromXml(XmlDocument* doc, XmlNode* root, const ObjectClassFilter& filter);
    // One "Object" element into the container (theObjects): the new
    // object's id, or -1. A prototype that is not registered, a failed
    // creation, a second player and a jointed object in a level's placement
    // (a critical error) load nothing; a name already taken is only logged.
    static int LoadObjectFromXml(XmlDocument* doc, XmlNode* element, const ObjectClassFilter& filter);
    // A part's saved element of an object's "Parts" list, loaded into the
    // container with every class allowed: false when it is marked
    // present="no" or cannot be read (logged with the part's name), else
    // true with the new object's id.
    static bool LoadSavedPart(XmlDocument* doc, XmlNode* saved, const char* partName, int& id);
    // Written to a temporary file beside the target, which replaces it only
    // when every write succeeded: false, the old file kept, otherwise.
    bool SaveToFile(const char* path);
    bool SaveToXml(XmlDocument* doc, XmlNode* root);
    // What keeps the destroy quests' target names; none: an empty
    // "TargetNamesForDestroy" is written and a read one is dropped.
    static void SetDestroyQuestNames(IDestroyQuestNames* names);
    // Null while none is set; the towns draw their destroy targets' names
    // from it.
    static IDestroyQuestNames* GetDestroyQuestNames();

    // ---- waypoints (DynamicScene_waypoints.cpp)
    // One way of the level's waypoint file: its root node (held by the
    // scene) and the root's direct children in child order. Its name is the
    // root's name.
    struct Way
    {
        SgNode* m_root = nullptr;
        std::vector<SgNode*, KernelAllocator<SgNode*>> m_nodes;
    };
    typedef std::vector<Way, KernelAllocator<Way>> WayList;

    // Appends the ways of the file's "Ways" element ("Node" per way, a node
    // tree each); a way whose tree does not read is dropped. False, logged,
    // when the file cannot be read.
    bool LoadWaypoints(const char* path);
    // The ways as LoadWaypoints reads them, written to a temporary file
    // beside the target that replaces it only when complete; false, the old
    // file kept, otherwise.
    bool SaveWaypoints(const char* path);
    // The first way of the name (exact bytes); null when none.
    const Way* FindWay(const CStr& name) const;
    // The node of the way's tree (the root excluded, depth first) nearest to
    // the point; the earlier node wins a tie. Null for an unknown way or an
    // empty tree.
    SgNode* FindNearestWaypointNode(const CStr& wayName, const CVector& point) const;
    const WayList& GetWays() const { return m_ways; }
    // Every way dropped.
    void ClearWaypoints();

    // ---- the server's debug views (DynamicScene_debug.cpp)
    // Once per drawn frame: the views the ai_*_debug console variables
    // switch on, and the cinematic's path while the application shows it,
    // between the render device's debug-line set-up and its restore. With
    // every view off and no path shown the device is not touched.
    void DebugRender();

private:
    // ---- soil tables (DynamicScene_soil.cpp)
    // The soil explosion row of the kind, against the tile kinds there are.
    void BuildSoilExplosionNames(size_t kind);
    void BuildSoilGrid();

    SoilVector<SoilType> m_tileSoilTypes;
    SoilVector<uint16_t> m_soilGrid;  // [x square * m_soilGridSize + z square]
    int m_soilGridSize = 0;           // squares a side
    EffectNameList m_splashNames;     // sorted, each once
    EffectNameList m_sparkleNames;    // per tile kind
    EffectNameList m_wheelEffectKinds;
    SoilVector<EffectNameList> m_wheelSplashNames;  // per wheel kind, [2 splash + braking]
    EffectNameList m_roadSmokeNames;                // [2 kind + braking]
    EffectNameList m_explosionKinds;
    SoilVector<EffectNameList> m_soilExplosionNames;  // per explosion kind, by splash index
    EffectNameList m_waterSplashNames;
    EffectNameList m_staticsExplosionNames;
    EffectNameList m_vehicleExplosionNames;
    EffectNameList m_roadExplosionNames;
    EffectNameList m_hitKinds;
    EffectNameList m_vehicleHitNames;
    SoilVector<EffectNameList> m_hitNames;  // per hit kind, per explosion kind
    EffectNameList m_namedEffects;
    int m_clashEffectIndex = -1;

    // The classes the near callback tests (Shell, Bullet, VehiclePart,
    // PhysicBody) from the pair table's class array.
    static void ResolvePassClasses();

    StatGroup* m_stepTimer = nullptr;
    StatGroup* m_collideTimer = nullptr;
    World* m_world = nullptr;
    WayList m_ways;
};

// The shell's own ray (its body's first geom, looked at through the
// transform that carries it) and that carrier; null when it is no ray.
dGeomID FindShellRay(const Shell& shell, dGeomID& carrier);

// ---- ray queries against a list of geoms
// The index of the geom whose first contact with the ray lies nearest to
// the ray's start (the earlier geom wins a tie), -1 for none; its contact in
// out when out is given.
int FindNearestGeomAlongRay(GeomRay* ray, const std::vector<Geom*>& geoms, dContactGeom* out);
// The same over a temporary ray from one point to the other.
int TraceSegmentAgainstGeoms(const RaySegment& segment, const std::vector<Geom*>& geoms, dContactGeom* out);
// A sphere of radius at most 2, or a box with two sides of at most 2, after
// looking through a transform geom.
bool IsSmallGeom(dGeomID geom);

// Registers the physics classes (PhysicObj, GeomObj, DynamicScene, the
// physic bodies, SimplePhysicObj, Shell) with the kernel, those not yet
// registered.
void RegisterPhysicObjectClasses();
