#pragma once
// Server: the one game-logic server of the game run time (g_Server).
//
// It owns the object container (made at construction, registered as
// "g_ObjContainer", gone with the server), holds one reference each on the
// dynamic scene and the AI manager, owns the affix manager, and creates the
// process-wide game managers in a fixed order (CreateManagers) and destroys
// them in a fixed order (Shutdown). Per level it holds the pass grid, the
// external paths and the player pass map; UnloadLevel drops them.
//
// Lifetimes: every kernel named object the server registers is
// unregistered before its object goes. The server drops only its own
// references; a manager someone else still holds is logged and left to its
// last holder, never freed under it. After Shutdown every manager global is
// null; after destruction no name of the server remains.
//
// Tables the later game classes fill: the class records of
// RegisterServerClasses and the prototype-info factories of
// CreatePrototypeInfo are bound by name (Server_classes.cpp,
// Server_factory.cpp); an unbound entry is skipped, or answers null.
//
// Index: Server.cpp (construction, access functions, the console command,
// the relation to the player), Server_managers.cpp (managers, shut-down,
// level unload, global properties), Server_classes.cpp (class table),
// Server_factory.cpp (prototype-info table).

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <deque>
#include <vector>

class AffixManager;
class AIManager;
class CmdArgs;
class DynamicScene;
class ExternalPaths;
class Level;
class Map;
class Object;
class ObjContainer;
class PlayerPassMap;
class ProcessManager;
class PrototypeInfo;
class StatGroup;
class World;
class XmlDocument;
class XmlNode;
class FuncStack;
class Obj;
struct rtClass;

// The server's profiler timers, in the order they are added to the
// application's statistics groups.
enum ServerTimer
{
    SERVER_TIMER_PHYSIC_STEP,       // "AI physic step"
    SERVER_TIMER_COLLISIONS,        // "AI collisions"
    SERVER_TIMER_BULLETS,           // "AI bullets update"
    SERVER_TIMER_BLAST_WAVES,       // "AI blast waves update"
    SERVER_TIMER_VEHICLES,          // "AI vehicles update"
    SERVER_TIMER_OBJECTS,           // "AI total objects update"
    SERVER_TIMER_FULL_UPDATE,       // "AI full update"
    SERVER_TIMER_COUNT,
};

class Server
{
public:
    KERNEL_ALLOCATED
    typedef std::deque<int, KernelAllocator<int>> CommandQueue;
    typedef std::vector<float, KernelAllocator<float>> FrameTimes;

    // Id of the console command "ai_switch_player_physics".
    static const int kSwitchPlayerPhysicsCommand = 0;
    static const int kFrameTimeWindow = 20;

    // Makes the container, installs CreatePrototypeInfo as the prototype
    // manager's factory, makes the timers (in the host's statistics groups;
    // none without a host), registers the console command and reads the
    // global properties.
    Server();
    // Unregisters and releases the container, puts the previous prototype
    // factory back; clears g_Server when it is this server.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The managers in their fixed order; one whose class or allocation is
    // missing stays null and the later steps run all the same.
    void CreateManagers();
    // The managers destroyed in their fixed order; every global null.
    void Shutdown();
    // Drops the level's objects (all but those passing to another map) and
    // the rest of what one level holds (ReleaseLevelData); the level is no
    // longer loaded.
    void UnloadLevel();

    // Keeps the level description; a second one before UnloadLevel is
    // logged and the first kept.
    void SetLevelInfo(Level* level);
    Level* GetLevelInfo() const { return m_levelInfo; }
    // The level's side in metres: its size in 128 m cells times 128; 0
    // without a world.
    float GetWorldSize() const;
    World* GetWorld() const { return m_world; }

    // A new prototype description for the class name (case counts); null
    // for a name not in the table, not yet bound, or when memory fails.
    static PrototypeInfo* CreatePrototypeInfo(const CStr& className);

    // Queues the command id for the next update.
    void OnCommand(int id, CmdArgs& args);
    const CommandQueue& GetCommandQueue() const { return m_commandQueue; }

    void BeginCinematic() { m_cinematicUpdate = true; }
    void EndCinematic() { m_cinematicUpdate = false; }
    bool IsCinematicUpdate() const { return m_cinematicUpdate; }

    // Null without a host registry or when the group could not be made.
    StatGroup* GetTimer(ServerTimer timer) const;

    // How the owner's belong stands to the player vehicle's (1 enemy ..
    // 4 own); 0 without a player vehicle or when the owner is no game
    // object.
    int GetRelationToPlayer(Object* owner) const;

    // ---- the scene file and the player's vehicle (Server_scene.cpp)
    // Writes the level's objects as a level's placement (runtime mode 0)
    // through the dynamic scene, after removing the kinds that only a
    // running game makes (splinters, broken and jointed pieces, shells,
    // thunderbolts, oil and smoke locations, infection teams); false when
    // there is no scene or the file could not be written.
    bool SaveDynamicScene(const char* fileName);
    // When the player exists but his vehicle is gone, dead, removed or
    // stored in a repository, the application is told at once (message
    // 66544) and the player receives GE_PLAYER_VEHICLE_CHANGED. The
    // container's queues are processed in every case.
    void CheckPlayerVehicle();
    // Hands the server the level's player pass map, which it owns from then
    // on (UnloadLevel drops it); a map it held before is deleted.
    void SetPlayerPassMap(PlayerPassMap* map);

    ObjContainer* GetObjects() const { return m_objects; }
    DynamicScene* GetDynamicScene() const { return m_dynamicScene; }
    AIManager* GetAIManager() const { return m_aiManager; }
    AffixManager* GetAffixManager() const { return m_affixManager; }
    ExternalPaths* GetExternalPaths() const { return m_externalPaths; }
    PlayerPassMap* GetPlayerPassMap() const { return m_playerPassMap; }
    Map* GetMap() const { return m_map; }
    bool IsLoaded() const { return m_isLoaded; }
    int GetLastId() const { return m_lastId; }
    void SetLastId(int id) { m_lastId = id; }

    // ---- level start-up (Server_load.cpp)
    // Binds the server to the world and its level description, runs the
    // server script, makes the event manager, registers the classes'
    // property names and the global script functions, and reads the pass
    // grid. The previous level must have been unloaded.
    void Init(World* world);
    // Loads the level's game state in its fixed, logged order; without a
    // scene element the level's own scene file. The container's runtime
    // mode is runtimeMode for the load and restored after it.
    void LoadServer(XmlDocument* doc, XmlNode* sceneElement, bool keepManagers, int runtimeMode);
    // LoadServer from a scene file; one that cannot be read is logged and
    // the level's own scene loads instead.
    void LoadDynamicSceneFile(const char* fileName, bool keepManagers);
    // Creates or refreshes the triggers of a file; only a trigger object
    // reads a trigger element.
    void LoadTriggers(const char* fileName);
    // The prototype manager's display names and forms of a model names
    // file.
    static void LoadModelNames(const char* fileName);
    // The level file of a key of the world host's level group; a key it
    // leaves empty takes the default name, joined to the level's folder.
    static CStr GetLevelFilePath(const char* key, const char* defaultName);

    // ---- the frame (Server_update.cpp)
    // One game-logic frame; a frame time below 0.001 s (or not finite) is
    // measured from the kernel's game clock. Nothing runs before a level has
    // loaded.
    void Update(float frameTime);
    // The queued console requests: each "ai_switch_player_physics" toggles
    // whether the physics world moves the player's vehicle.
    void ProcessPlayerPhysicsSwitches();
    float GetLastTime() const { return m_lastTime; }
    // A saved game's clock: the next update measures its frame from it.
    void SetLastTime(float seconds) { m_lastTime = seconds; }
    // A loaded game's collision pass. A physics step uses the contacts the
    // collision pass of the frame before made, and a save holds no contacts:
    // without this pass the first step after a load moves every body free
    // of the ground. It runs as the saved frame's own pass did, with the
    // saved frame's time, which stays the AI's frame time until the next
    // update. A time too short for a step makes no contacts.
    void CollideLoadedFrame(float frameTime);
    bool IsPaused() const { return m_paused; }
    float GetMeanFrameTime() const { return m_meanFrameTime; }
    const FrameTimes& GetFrameTimes() const { return m_frameTimes; }
    bool IsFillingFrameTimes() const { return m_fillingFrameTimes; }

    // Reads the "Properties" element of the file into the global
    // properties; a file that cannot be opened or parsed is logged and the
    // values stay.
    static void LoadGlobalProperties(const char* fileName);
    // The console variable pathToGlobProps.
    static CStr GetGlobalPropertiesFile();

private:
    void CreateTimers();
    // Server_load.cpp
    void CreateLevelObjects(float worldSize);
    void LoadLevelFiles(bool keepManagers);
    void LoadSceneAndTriggers(XmlDocument* doc, XmlNode* sceneElement);
    void InitPlayer();
    // Server_update.cpp
    float MeasureFrameTime(float frameTime, float now) const;
    void AddFrameTimeSample(float frameTime);
    void DeliverEvents(float timeStep, int frames);
    void ReleaseDynamicScene();
    // What belongs to one level besides its objects: the external paths,
    // the player pass map, the game-event queue, the pass grid and the
    // dynamic scene's ways. The destructor runs it too, for a level that
    // was never unloaded; there an event queue the level start did not make
    // (anyEventQueue false) stays with whoever put it up.
    void ReleaseLevelData(bool anyEventQueue);
    void ReleaseAIManager();
    void DestroyOwnedManagers();

    Map* m_map = nullptr;
    // The game-event queue the level start made; the destructor frees no
    // other.
    ProcessManager* m_ownProcessManager = nullptr;
    bool m_isLoaded = false;
    World* m_world = nullptr;
    Level* m_levelInfo = nullptr;
    DynamicScene* m_dynamicScene = nullptr;
    ObjContainer* m_objects = nullptr;
    AIManager* m_aiManager = nullptr;
    AffixManager* m_affixManager = nullptr;
    ExternalPaths* m_externalPaths = nullptr;
    PlayerPassMap* m_playerPassMap = nullptr;
    float m_lastTime = 0.0f;          // seconds of the game clock at the previous update
    bool m_paused = false;            // step-mode pause: the frame time is 0
    int m_lastId = 0;                 // "LastId" of the scene file, 0 when it has none
    float m_meanFrameTime = 0.0f;     // seconds
    FrameTimes m_frameTimes;          // the ring of the last frame times, seconds
    int m_frameTimeIndex = 0;         // next slot of the ring
    int m_frameTimeWindow = kFrameTimeWindow;
    bool m_fillingFrameTimes = true;  // the ring is still filling
    bool m_useMeanFrameTime = false;  // nothing in the server sets it
    bool m_cinematicUpdate = false;
    StatGroup* m_timers[SERVER_TIMER_COUNT] = {};
    CommandQueue m_commandQueue;
    // The prototype manager's factory before this server installed its own.
    PrototypeInfo* (*m_previousInfoFactory)(const CStr& className) = nullptr;
};

// Null while the application has no server.
extern Server* g_Server;

// One of g_Server's profiler timers, for a StatTimer around the work it
// times; null without a server or when that timer could not be made.
StatGroup* GetServerTimer(ServerTimer timer);

// The game classes' run-time records entered in the kernel's class table
// in their fixed order (bound entries only; a record already entered is
// kept), then the four intersection counters.
void RegisterServerClasses();

// One entry of the class table: the class's name and, once its class
// exists, the function answering its record.
struct ServerClassEntry
{
    const char* name;
    rtClass* (*record)();
};
// The table's entries in order; count receives its length.
const ServerClassEntry* GetServerClassTable(int& count);
// Registers the bound entries of a table in order, skipping those whose
// record the kernel holds already.
void RegisterClassTable(const ServerClassEntry* table, int count);

// The prototype-info table: one factory per class name, in the order the
// names are compared.
typedef PrototypeInfo* (*PrototypeInfoFactory)();
struct PrototypeInfoEntry
{
    const char* name;
    PrototypeInfoFactory create;
};
const PrototypeInfoEntry* GetPrototypeInfoTable(int& count);
// Binds (or, with null, unbinds) the factory of a name in the table and
// answers the previous one; a name the table does not hold binds nothing
// and answers null.
PrototypeInfoFactory BindPrototypeInfo(const char* name, PrototypeInfoFactory create);

// ---- level start-up tables (Server_load.cpp)
// One property-name registration of the level start, by class name; once
// the class exists, its static RegisterPropertyNames.
struct PropertyRegistrationEntry
{
    const char* name;
    void (*registerNames)();
};
const PropertyRegistrationEntry* GetPropertyRegistrationTable(int& count);
// Binds (null unbinds) every entry of the class name and answers the
// previous function; a name the table does not hold binds nothing.
typedef void (*PropertyRegistration)();
PropertyRegistration BindPropertyRegistration(const char* name, PropertyRegistration registerNames);

// Steps of the level load whose code comes with later game classes; an
// unbound step does nothing.
struct LevelLoadSteps
{
    void (*fillVehicleGeneratorCache)() = nullptr;
    void (*switchLightsByDayTime)() = nullptr;
};
LevelLoadSteps& GetLevelLoadSteps();

// ---- cinematics and the global script functions (Server_script.cpp)
// Flag 16 (updated in cinematics) on the object and, with children, on
// every descendant; a null object does nothing.
void SetCinematicFlag(Obj* object, bool withChildren);
// The same for the object of a live id; nothing for any other.
void SetCinematicFlagById(int objectId, bool withChildren);
// Flag 16 off on every object of the container.
void ClearCinematicFlags();
// The global script functions' bodies: -1 when the arguments do not fit,
// else 1 (CreateObjectByClassName: 0 when no object was made).
int AddToCinematic(FuncStack& stack);
int EndCinematic(FuncStack& stack);
int CreateObjectByClassName(FuncStack& stack);
// Registers the three with the kernel's script server.
void RegisterServerScriptFunctions();

// The small accesses of the game logic to the server's managers.
int GetPrototypeIdByName(const CStr& name);
// Null when the index is outside the table or there is no manager.
PrototypeInfo* GetPrototypeInfoByIndex(int index);
// The display name the model names give, or the name itself.
CStr GetResolvedName(const CStr& name);
CStr GetResolvedPrototypeName(int prototypeId);
// The object's full name when it has one, else its prototype's resolved
// name; "Model Unknown" for a negative, stale or free id.
CStr GetObjectDisplayName(int objectId);
// The global relationships' relation; 0 without them.
int GetRelationOf(int belongA, int belongB);
// Game event to the player (delay 0, empty parameters); nothing without
// one.
void SendEventToPlayer(int eventId);
// The path searches advanced in this frame: the AI's search counts up to
// its own limit, the server's update sets it back to 0.
int& GetPathSearchesThisFrame();
