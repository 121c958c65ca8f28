#pragma once
// ObjContainer: the one registry of a level's game objects (theObjects,
// "g_ObjContainer" to scripts). It hands out object ids, finds objects by
// id and by name, owns every object, keeps the list of objects updated each
// frame and runs the game clock.
//
// Deferred changes: while objects update, the physics steps or collisions
// are dispatched, the set of objects never changes. Removal, joining and
// leaving the updated list, physics-state and scene-node updates are only
// queued, and carried out at the fixed points of the server's frame
// (ProcessQueues, FlushPhysicStateChanges, FlushNodeUpdates). A pointer from
// a lookup is therefore good until the next ProcessQueues; an id is good for
// ever (a stale one finds nothing).
//
// Errors: lookups never fail loudly (free, stale or negative ids give null,
// unknown names -1). A full table and an id already taken are logged, raise
// the critical error, and the object that could not be registered is
// deleted: the creation answers -1.
//
// The container is also the delivery target of the game events, the world
// the dynamic quests are created in, and the source of the runtime mode.

#include "Server/DynamicQuestManager.h"
#include "Server/GameTime.h"
#include "Server/ProcessManager.h"
#include "Server/Objects/Base/NodeUpdateTicket.h"
#include "Server/Objects/Base/ObjSlotTable.h"
#include "core/KernelAlloc.h"
#include "core/clazz.h"

#include <cstdint>
#include <map>
#include <vector>

class Obj;
class XmlDocument;
class XmlNode;
struct ScriptMethodBinding;

class ObjContainer : public Object, public DynamicQuestWorld, public GameEventReceivers
{
    DECLARE_RTCLASS(ObjContainer)
public:
    typedef std::vector<int, KernelAllocator<int>> IdQueue;
    typedef std::vector<Obj*, KernelAllocator<Obj*>> ObjectQueue;
    typedef std::map<CStr, int, std::less<CStr>, KernelAllocator<std::pair<const CStr, int>>> NameIndex;
    typedef std::map<CStr, CStr, std::less<CStr>, KernelAllocator<std::pair<const CStr, CStr>>> FullNameMap;
    // One class's share of the frames' updates: the calls of its objects'
    // Update, and the frames in which at least one of them was called.
    struct ClassUpdates
    {
        const rtClass* record = nullptr;
        int64_t updates = 0;
        int frames = 0;
        int lastFrame = -1;
    };
    // By the class's registry id; a slot whose record is null holds no class.
    typedef std::vector<ClassUpdates, KernelAllocator<ClassUpdates>> ClassUpdateCounts;

    static const ScriptMethodBinding s_scriptMethods[];
    // Room the five queues keep between frames.
    static const int kQueueReserve = 1000;

    ObjContainer();
    // Removes every object.
    ~ObjContainer() override;
    ObjContainer(const ObjContainer&) = delete;
    ObjContainer& operator=(const ObjContainer&) = delete;
    // Refused: assertion "!\"Not implemented\"", null.
    Object* Clone() override;

    // Creates the container by class name, makes it theObjects and
    // registers it as "g_ObjContainer" for scripts; the global holds one
    // reference. Null when the class is not registered.
    static ObjContainer* CreateGlobal();
    // Unregisters and releases the global container.
    static void DestroyGlobal();

    // ---- lookups
    // Null for a negative, stale or free id.
    Obj* GetEntityByObjId(int id) const { return m_allObjects.Find(id); }
    // -1 for an empty or unregistered name.
    int GetIdByName(const CStr& name) override;
    Obj* GetEntityByObjName(const CStr& name);
    // The used count of the object table: queued removals included.
    int size() const { return m_allObjects.GetCount(); }
    bool empty() const { return m_allObjects.GetCount() == 0; }
    const ObjSlotTable& GetAllObjects() const { return m_allObjects; }
    const ObjSlotTable& GetUpdatingObjects() const { return m_updating; }
    const NameIndex& GetNameIndex() const { return m_names; }

    // ---- registration and creation
    // Registers an object without id and answers its new id; -1 (logged,
    // critical error) when the table is full, and the object stays the
    // caller's.
    int AddObject(Obj* object);
    // Registers an object under the id it carries; false when it is taken.
    bool AddObjectWithId(Obj* object);
    // A new object of the prototype, named, child of the parent (-1 none),
    // under the id (-1: a new one). -1 when it cannot be made or
    // registered; an object that cannot be registered is deleted.
    int CreateObject(int prototypeIndex, const CStr& name, int parentId, int id);
    // A new id, then the belong and the creation hook.
    int CreateObjectWithBelong(int prototypeIndex, const CStr& name, int parentId, int belong);
    // The same, then the object's pending post-load steps.
    int CreateNewObject(int prototypeIndex, const CStr& name, int parentId, int belong) override;
    void RenameObject(int id, const CStr& name);
    int GetPrototypeIdByName(const CStr& name) override;

    // ---- deferred changes
    void AddToUpdating(int id) { m_enableQueue.push_back(id); }
    void RemoveFromUpdating(int id) { m_disableQueue.push_back(id); }
    void QueueRemoval(int id) { m_removalQueue.push_back(id & ObjSlotTable::kSlotMask); }
    void MarkPhysicStateChanged(Obj* object);
    void QueueNodeUpdate(int id) { m_nodeUpdateQueue.push_back(id); }
    // Queues the id unless the ticket shows it queued here since the queue
    // was last emptied; the ticket then names this queueing.
    void QueueNodeUpdateOnce(int id, NodeUpdateTicket& ticket);
    size_t GetQueuedNodeUpdateCount() const { return m_nodeUpdateQueue.size(); }
    void FlushPhysicStateChanges();
    void FlushNodeUpdates();
    void EnableUpdatingNow(int id);
    void DisableUpdatingNow(int id);
    // Removals, then joining and leaving the updated list.
    void ProcessQueues();

    // Updates the objects (in cinematic mode only those updated in
    // cinematics), the quest states and the clocks.
    void Update(float frameTime, int updateMode, bool cinematic);
    // The updates each class received since the container was made, and the
    // frames (calls of Update) they were counted over.
    const ClassUpdateCounts& GetClassUpdateCounts() const { return m_classUpdates; }
    int GetUpdateFrames() const { return m_updateFrames; }
    // Removes every object, or all but those passing to another map, which
    // leave the tables undeleted; every serial starts again from 0.
    void RemoveAllObjects(bool all);

    // ---- state
    void BeginLoad() { ++m_loadNesting; }
    void EndLoad() { --m_loadNesting; }
    int GetLoadNesting() const { return m_loadNesting; }
    void AllowSave(bool allow) { m_saveAllowed = allow; }
    bool IsSaveAllowed() const { return m_saveAllowed; }
    int GetRuntimeMode() const { return m_runtimeMode; }
    void SetRuntimeMode(int mode) { m_runtimeMode = mode; }
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused; }
    GameTime& GetGameTime() { return m_gameTime; }
    int64_t GetGameTimeMs() const { return m_gameTime.GetTicks(); }
    std::vector<int> GetGameTimeParts() const { return m_gameTime.Split(); }
    // The object names file's display names.
    void SetFullName(const CStr& name, const CStr& fullName) { m_fullNames[name] = fullName; }
    // Empty when none is registered.
    CStr GetFullName(const CStr& name) const;

    // Links, counts and the name index agree with the objects; for tests
    // after every structural change.
    bool Validate() const;

    // ---- saving, the object names file, the dumps and the bulk operations
    // (ObjContainer_save.cpp)
    // Into parent: in runtime mode 1 the slot serials ("ObjContainerRuntime"),
    // then every top-level object that is in no repository and not passing.
    void SaveToXML(XmlDocument* doc, XmlNode* parent);
    // Restores the serials of free slots from the "Node" children; entries
    // without a usable slot or serial are skipped (logged).
    void LoadSlotTable(XmlDocument* doc, XmlNode* node);
    // Fills the full-name map; a file that cannot be read is logged and
    // leaves the map as it was.
    void LoadObjectNames(const char* fileName);
    // Every object and every updating object, described, to the log.
    void Dump() const;
    // The physics state of the physical objects and bodies as an XML file,
    // under a name relative to the working folder (an absolute name or a
    // ".." component is refused); the old file stays when writing fails.
    void DumpPhysicInfo(const char* fileName);
    // Engine message 66550 (command, text id).
    void PostMessageBox(int command, int textId);
    void UpdateAllNodeTransforms();
    // ---- collision cells (ObjContainer_cellLinks.cpp)
    // Every physical object that is neither dead, nor removed, nor held in a
    // repository refreshes its links into the landscape's collision cells.
    void RefreshAllCellLinks();
    // ---- passage to another map (ObjContainer_passage.cpp)
    // A new current passage record, stamped on the kernel clock. Immediate:
    // carried out at once. Otherwise the player's vehicle goes god mode,
    // 66566 is posted, and the update carries the passage out once
    // "fadingTimeBeforeNextMap" seconds have passed.
    void StartMapPassage(const CStr& map, const CStr& location, int arrivalAngle, bool immediate);
    // The pending passage: god mode off, the travelling objects collected,
    // the quest states told, 66549 posted. Nothing while none is pending.
    void DoMapPassage();
    // The update's last step: a pending passage whose fade is over.
    void UpdateMapPassage();
    // The ids of every object in list order: a walk that may remove or
    // create objects goes over this copy, never the live links.
    std::vector<int> GetAllObjectIds() const;

    // ---- DynamicQuestWorld
    DynamicQuestGameObject* FindObject(int id) override;
    DynamicQuestObject* FindDynamicQuest(int id) override;
    void PostMessage(int type, int p1, int p2, int p3, int p4) override;

    // ---- GameEventReceivers
    bool DeliverTo(int objectId, const GameEventRecord& event) override;
    void DeliverToAll(const GameEventRecord& event) override;

private:
    void RegisterInTables(Obj* object, int id);
    void RemoveSlot(int slot);
    void ApplyEnableQueue();
    void ResetProfilerCounters();
    void AdvanceClocks(float frameTime, bool cinematic);
    void CountUpdate(const rtClass* record);

    ObjSlotTable m_allObjects;
    ObjSlotTable m_updating;
    NameIndex m_names;
    FullNameMap m_fullNames;
    int m_runtimeMode = 0;
    GameTime m_gameTime;
    bool m_paused = false;
    int m_loadNesting = 0;
    IdQueue m_enableQueue;
    IdQueue m_disableQueue;
    ObjectQueue m_changedPhysicObjects;
    IdQueue m_nodeUpdateQueue;
    // Moves on whenever a container's node update queue is emptied (and
    // when a container is made), so that a ticket from before never matches.
    static uint64_t s_nodeQueueRound;
    IdQueue m_removalQueue;
    bool m_saveAllowed = true;
    ClassUpdateCounts m_classUpdates;
    int m_updateFrames = 0;
};

// Every game-logic module reaches the container through it; null while
// there is none.
extern ObjContainer* theObjects;

// Whether theObjects reads or writes a saved game (run-time mode 1), in
// which objects keep their whole state; false without a container.
inline bool IsFullSaveMode()
{
    return theObjects && theObjects->GetRuntimeMode() == 1;
}
// Stores the container and makes it the source of the objects' runtime
// mode (null unbinds).
void SetTheObjects(ObjContainer* container);
