// ObjContainer: ids, names, creation, the deferred queues and the frame.
#include "Server/Objects/Base/ObjContainer.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/PassageData.h"
#include "Server/QuestStateManager.h"
#include "Server/RuntimeMode.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "scene/NameIndexRegistry.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>

// The container the rest of the server works with. Objects queue themselves here when removed, so
// a second container that is not this one has to queue its own objects, as RemoveAllObjects does.
ObjContainer* theObjects = nullptr;

namespace {

int ContainerRuntimeMode()
{
    return theObjects ? theObjects->GetRuntimeMode() : 0;
}

}  // namespace

// Switches the global pointer and the source of the runtime mode together. The previous container
// is neither deleted nor emptied; that stays with its owner.
void SetTheObjects(ObjContainer* container)
{
    theObjects = container;
    SetObjectsRuntimeModeSource(container ? &ContainerRuntimeMode : nullptr);
}

uint64_t ObjContainer::s_nodeQueueRound = 0;

ObjContainer::ObjContainer() : m_gameTime(8, 0, 14, 9, 1211)
{
    // A container made where a removed one stood finds no ticket of that
    // one's queue current.
    ++s_nodeQueueRound;
    // The reserves only spare the early regrowth; the queues may still grow past them, so no
    // reference into one may be held across a push.
    m_enableQueue.reserve(kQueueReserve);
    m_disableQueue.reserve(kQueueReserve);
    m_changedPhysicObjects.reserve(kQueueReserve);
    m_nodeUpdateQueue.reserve(kQueueReserve);
    m_removalQueue.reserve(kQueueReserve);
}

// The objects go first, while theObjects may still name this container, so their Remove calls can
// still queue here. The global is cleared only when it is this container; destroying another one
// leaves it alone.
ObjContainer::~ObjContainer()
{
    RemoveAllObjects(true);
    if (theObjects == this)
        SetTheObjects(nullptr);
}

Object* ObjContainer::Clone()
{
    // A container owns its objects and their ids, so copying is refused: the assertion fires and
    // the caller gets null.
    AssertFailed("!\"Not implemented\"", __FILE__, __LINE__);
    return nullptr;
}

// ---- lookups

int ObjContainer::GetIdByName(const CStr& name)
{
    if (name.empty())
        return -1;
    NameIndex::const_iterator it = m_names.find(name);
    return it == m_names.end() ? -1 : it->second;
}

Obj* ObjContainer::GetEntityByObjName(const CStr& name)
{
    // Goes from name to id to object, so an unknown name ends in the same null as an id that is no
    // longer live.
    return name.empty() ? nullptr : GetEntityByObjId(GetIdByName(name));
}

CStr ObjContainer::GetFullName(const CStr& name) const
{
    FullNameMap::const_iterator it = m_fullNames.find(name);
    return it == m_fullNames.end() ? CStr() : it->second;
}

int ObjContainer::GetPrototypeIdByName(const CStr& name)
{
    return G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(name) : -1;
}

// ---- registration

void ObjContainer::RegisterInTables(Obj* object, int id)
{
    if (object->GetUpdatingFlag())
        object->SetUpdatingId(m_updating.Add(object));
    // With duplicate names the latest object wins: if 5 and then 9 register as "Box", the index
    // holds 9. Object 5 keeps its name but is no longer found by it.
    if (!object->GetName().empty())
        m_names[object->GetName()] = id;
    ServerSendMessage(APPMSG_OBJECT_ADDED, id);
}

int ObjContainer::AddObject(Obj* object)
{
    if (!object)
    {
        AssertFailed("pObj", __FILE__, __LINE__);
        return INVALID_ID;
    }
    // An object that already has an id belongs to a container; a second registration would give it
    // two slots and two owners.
    if (object->GetId() != INVALID_ID)
    {
        AssertFailed("pObj->GetId() == INVALID_ID", __FILE__, __LINE__);
        return INVALID_ID;
    }
    int id = m_allObjects.Add(object);
    if (id == INVALID_ID)
    {
        // The slot table is full. The object stays unregistered and still belongs to the caller,
        // which must delete it, as CreateObject does.
        KLOG(LOG_LEVEL_SEVERE, StrFormat("Error: maximum objects count exceeded: %d when attempting to add ",
                                         ObjSlotTable::kSlots) +
                                   object->Describe() + " to ObjContainer");
        QEL_CRITICAL_ERROR();
        return INVALID_ID;
    }
    object->SetId(id);
    RegisterInTables(object, id);
    return id;
}

bool ObjContainer::AddObjectWithId(Obj* object)
{
    if (!object)
    {
        AssertFailed("pObj", __FILE__, __LINE__);
        return false;
    }
    // The caller sets the id on the object beforehand. On failure nothing has been registered and
    // ownership stays with the caller.
    if (!m_allObjects.AddWithId(object, object->GetId()))
        return false;
    RegisterInTables(object, object->GetId());
    return true;
}

// Builds the object, fills in name, parent and prototype, and only then registers it, since
// registration reads the name for the index. INVALID_ID as the id asks for a fresh one; another
// value is taken as the object's own id and must be obtainable. Every failure returns INVALID_ID
// and leaves no object behind.
int ObjContainer::CreateObject(int prototypeIndex, const CStr& name, int parentId, int id)
{
    if (!G_PROTOTYPE_MANAGER || prototypeIndex < 0 || prototypeIndex >= G_PROTOTYPE_MANAGER->GetPrototypeCount())
        return INVALID_ID;
    PrototypeInfo* info = G_PROTOTYPE_MANAGER->GetPrototypeInfo(prototypeIndex);
    Obj* object = info ? info->CreateObject() : nullptr;
    if (!object)
        return INVALID_ID;
    // StoreName rather than SetName: the object has no id yet, so there is nothing the name index
    // could point to. RegisterInTables makes the entry.
    object->StoreName(name);
    // This takes over the parent's belong but does not enter the object among the parent's
    // children; that follows below.
    object->SetParent(parentId, false);
    object->SetPrototypeId(prototypeIndex);
    bool added;
    if (id == INVALID_ID)
    {
        id = AddObject(object);
        added = id != INVALID_ID;
    }
    else
    {
        object->SetId(id);
        added = AddObjectWithId(object);
        if (!added)
        {
            KLOG(LOG_LEVEL_ERROR, "Error: Could not add object with own objId: " + object->Describe());
            QEL_CRITICAL_ERROR();
        }
    }
    if (!added)
    {
        // Nobody would own it: it goes, and the creation fails.
        delete object;
        return INVALID_ID;
    }
    // Children are kept by id, so the parent can take the object only once it has been registered.
    if (Obj* parent = object->GetParent())
        parent->AddChild(object);
    return id;
}

int ObjContainer::CreateObjectWithBelong(int prototypeIndex, const CStr& name, int parentId, int belong)
{
    int id = CreateObject(prototypeIndex, name, parentId, INVALID_ID);
    Obj* object = GetEntityByObjId(id);
    // The object may be missing because creation failed, or not alive, for instance because it now
    // lies in a repository. In the second case the id is still returned, but belong and OnCreated
    // are skipped.
    if (object && object->IsAlive())
    {
        // Replaces the belong that SetParent took from the parent; OnCreated then already sees the
        // final one.
        object->SetBelong(belong);
        object->OnCreated();
    }
    return id;
}

// The full creation for an object that is not being loaded: it runs the two post-load steps
// itself, in order, even if the object was not alive for OnCreated.
int ObjContainer::CreateNewObject(int prototypeIndex, const CStr& name, int parentId, int belong)
{
    int id = CreateObjectWithBelong(prototypeIndex, name, parentId, belong);
    if (Obj* object = GetEntityByObjId(id))
    {
        object->RunPostLoadStep1();
        object->RunPostLoadStep2();
    }
    return id;
}

void ObjContainer::RenameObject(int id, const CStr& name)
{
    Obj* object = GetEntityByObjId(id);
    if (!object || object->GetName() == name)
        return;
    const CStr old = object->GetName();
    NameIndex::iterator it = old.empty() ? m_names.end() : m_names.find(old);
    // The entry is erased only if it is this object's. With 5 and 9 both called "Box" and the
    // index holding 9, renaming 5 to "Crate" adds "Crate" for 5 and leaves "Box" with 9.
    if (it != m_names.end() && it->second == id)
        m_names.erase(it);
    if (!name.empty())
        m_names[name] = id;
    object->StoreName(name);
}

// ---- deferred changes

void ObjContainer::MarkPhysicStateChanged(Obj* object)
{
    // The count must match the number of entries in the queue, because RemoveSlot scans the queue
    // only when it is above zero. Marking an object twice gives two entries, a count of 2 and two
    // flushes.
    object->AddPhysicQueueEntries(1);
    m_changedPhysicObjects.push_back(object);
}

void ObjContainer::FlushPhysicStateChanges()
{
    // Indexed: a flush may mark further objects, which join this pass. An
    // entry stops counting before its flush, so one the flush adds counts.
    for (size_t i = 0; i < m_changedPhysicObjects.size(); ++i)
    {
        Obj* object = m_changedPhysicObjects[i];
        object->AddPhysicQueueEntries(-1);
        object->FlushDeferredState();
    }
    m_changedPhysicObjects.clear();
}

void ObjContainer::QueueNodeUpdateOnce(int id, NodeUpdateTicket& ticket)
{
    // A ticket holds only for the same container, round and id. In round 7 the first call queues
    // the id and stamps the ticket, and later calls return here. A flush moves the round to 8 and
    // then 9, so the next call queues again.
    if (ticket.container == this && ticket.round == s_nodeQueueRound && ticket.id == id)
        return;
    QueueNodeUpdate(id);
    ticket = NodeUpdateTicket{this, s_nodeQueueRound, id};
}

void ObjContainer::FlushNodeUpdates()
{
    // A round of its own for what an update queues meanwhile: it joins
    // this pass, as the loop reads the size afresh.
    ++s_nodeQueueRound;
    for (size_t i = 0; i < m_nodeUpdateQueue.size(); ++i)
        if (Obj* object = GetEntityByObjId(m_nodeUpdateQueue[i]))
            object->UpdateNodeInScene();
    m_nodeUpdateQueue.clear();
    // Tickets stamped during the pass belong to entries that have just been cleared. Without this
    // second step they would still look current, and the next request would be dropped with
    // nothing in the queue.
    ++s_nodeQueueRound;
}

void ObjContainer::EnableUpdatingNow(int id)
{
    Obj* object = GetEntityByObjId(id);
    // An updating id of -1 means the object is not in the updating list. Testing it keeps an id
    // queued twice from being added twice.
    if (!object || object->GetUpdatingId() != -1)
        return;
    object->SetUpdatingId(m_updating.Add(object));
    object->SetUpdatingFlag(true);
}

void ObjContainer::DisableUpdatingNow(int id)
{
    Obj* object = GetEntityByObjId(id);
    if (!object || object->GetUpdatingId() == -1)
        return;
    // The updating id carries more than the slot number; the mask leaves the slot, which is what
    // Remove expects.
    m_updating.Remove(object->GetUpdatingId() & ObjSlotTable::kSlotMask);
    object->SetUpdatingId(-1);
    object->SetUpdatingFlag(false);
}

void ObjContainer::RemoveSlot(int slot)
{
    // The same object may have been queued more than once; the later entries find the slot free
    // and stop here.
    if (!m_allObjects.IsUsed(slot))
        return;
    Obj* object = m_allObjects.GetRecord(slot).m_object;
    if (!object)
    {
        m_allObjects.Remove(slot);
        return;
    }
    Obj* parent = object->GetParent();
    // No live parent is left to tell, so the object only clears its own link. Otherwise the parent
    // lets it go, by the call that matches how it was attached.
    if (!parent)
        object->SetParent(-1, false);
    else if (object->IsAttachedToParent())
        parent->DetachChild(object);
    else
        parent->RemoveChild(object);
    const CStr name = object->GetName();
    if (!name.empty())
    {
        // Only the entry that names this object: a later object may have
        // taken the name over.
        NameIndex::iterator it = m_names.find(name);
        if (it != m_names.end() && it->second == object->GetId())
            m_names.erase(it);
    }
    // A flush after the removal must not reach the deleted object; most
    // removed objects are in no queue, and their removal scans none.
    if (object->GetPhysicQueueEntries() > 0)
    {
        ObjectQueue::iterator kept =
            std::remove(m_changedPhysicObjects.begin(), m_changedPhysicObjects.end(), object);
        object->AddPhysicQueueEntries(-int(m_changedPhysicObjects.end() - kept));
        m_changedPhysicObjects.erase(kept, m_changedPhysicObjects.end());
    }
    int updatingId = object->GetUpdatingId();
    // Remove takes the object out of the id table before its destructor runs, so a lookup by id
    // from there no longer finds it. The updating id was copied above because the object cannot be
    // asked afterwards.
    delete m_allObjects.Remove(slot);
    if (updatingId != -1 && m_updating.IsUsed(updatingId & ObjSlotTable::kSlotMask))
        m_updating.Remove(updatingId & ObjSlotTable::kSlotMask);
}

// Must run outside the walk in Update, since it deletes objects and changes the updating list.
// Removals come first, so enable and disable requests for removed objects find no object and do
// nothing. Disabling comes last: an object queued for both ends up disabled.
void ObjContainer::ProcessQueues()
{
    // Indexed and measured afresh: a destructor may queue more removals.
    for (size_t i = 0; i < m_removalQueue.size(); ++i)
        RemoveSlot(m_removalQueue[i]);
    m_removalQueue.clear();
    ApplyEnableQueue();
    for (size_t i = 0; i < m_disableQueue.size(); ++i)
        DisableUpdatingNow(m_disableQueue[i]);
    m_disableQueue.clear();
}

void ObjContainer::ApplyEnableQueue()
{
    for (size_t i = 0; i < m_enableQueue.size(); ++i)
        EnableUpdatingNow(m_enableQueue[i]);
    m_enableQueue.clear();
}

// ---- the frame

void ObjContainer::ResetProfilerCounters()
{
    ServerHost* host = GetServerHost();
    NameIndexRegistry* counters = host ? host->GetStatistics() : nullptr;
    if (!counters)
        return;
    // Set back at the start of each Update, so the values count from one frame's start to the
    // next.
    for (const char* name : {"node relinks in server", "relinks to collision cells"})
        if (StatCounter* counter = counters->GetCounter(counters->FindOrAdd(CStr(name))))
            counter->value = 0;
}

void ObjContainer::AdvanceClocks(float frameTime, bool cinematic)
{
    // Game time stands still during a cinematic or a pause, while real time below is fed
    // regardless. The frame time is in seconds: 0.25 gives 250 milliseconds, and fractions of a
    // millisecond are cut off.
    if (!cinematic && !m_paused)
    {
        // Advance keeps the clock's start, from which elapsed time counts.
        int64_t gameMs = m_gameTime.Advance(g_GlobalProperties.m_gameTimeMult * frameTime);
        FeedTimeStatistic("GameTime", gameMs);
    }
    FeedTimeStatistic("RealTime", int64_t(frameTime * 1000.0f));
}

// By the class's registry id, so that the frame pays an index, not a name
// look-up. A record without an id (never registered), or one whose slot
// another record took first, is searched for and else kept at the end.
void ObjContainer::CountUpdate(const rtClass* record)
{
    size_t index = size_t(record->m_classId);
    // The slot of the class id serves when it lies past the end, is unclaimed or already holds
    // this record. The sign is tested first because a negative id turns into a huge index above.
    const bool ownSlot = record->m_classId >= 0 &&
                         (index >= m_classUpdates.size() || m_classUpdates[index].record == record ||
                          m_classUpdates[index].record == nullptr);
    if (!ownSlot)
    {
        index = 0;
        while (index < m_classUpdates.size() && m_classUpdates[index].record != record)
            ++index;
    }
    // With three entries and class id 5 the table grows to six; entries 3 and 4 have no record and
    // wait for their classes. A record without its own slot is appended at the end and may thus
    // sit where another class's id points.
    if (index >= m_classUpdates.size())
        m_classUpdates.resize(index + 1);
    ClassUpdates& counts = m_classUpdates[index];
    counts.record = record;
    ++counts.updates;
    // Three objects of one class updated in the same frame add 3 to updates but 1 to frames.
    if (counts.lastFrame != m_updateFrames)
    {
        counts.lastFrame = m_updateFrames;
        ++counts.frames;
    }
}

void ObjContainer::Update(float frameTime, int updateMode, bool cinematic)
{
    ResetProfilerCounters();
    ++m_updateFrames;
    // The next link is read after each call; removals only queue, so the
    // list does not change under the walk.
    for (int slot = m_updating.GetHead(); slot >= 0;)
    {
        Obj* object = m_updating.GetRecord(slot).m_object;
        // During a cinematic, objects that do not ask to be updated are passed over but stay in
        // the list.
        if (object && (!cinematic || object->IsUpdatedInCinematic()))
        {
            CountUpdate(object->GetClass());
            object->Update(frameTime, updateMode);
        }
        slot = m_updating.GetRecord(slot).m_next;
    }
    if (g_QuestStateManager)
        g_QuestStateManager->Update(frameTime);
    // The clocks move after the objects and quests, so during their updates both still see the
    // game time of the previous frame.
    AdvanceClocks(frameTime, cinematic);
    UpdateMapPassage();
}

// Marks and queues the objects, deletes them through ProcessQueues, then empties the tables and
// queues. With all false, objects marked as passing are not removed: they drop out of the tables
// alive and go to the passage. The full names are cleared in either case.
void ObjContainer::RemoveAllObjects(bool all)
{
    for (int slot = m_allObjects.GetHead(); slot >= 0; slot = m_allObjects.GetRecord(slot).m_next)
    {
        Obj* object = m_allObjects.GetRecord(slot).m_object;
        if (!object)
        {
            AssertFailed("*iter", __FILE__, __LINE__);
            continue;
        }
        if (GetEntityByObjId(m_allObjects.IdOf(slot)) != object)
            AssertFailed("GetEntityByObjId( iter.m_nodeId + ( m_allObjects.m_records[ iter.m_nodeId ].m_totalObjects "
                         "<< BITS_IN_MAX_OBJECTS ) )",
                         __FILE__, __LINE__);
        if (all || !object->IsPassing())
        {
            // Only marks and queues, so the slot and its link to the next one stay valid for the
            // walk.
            object->Remove();
            // An object queues itself with theObjects: a container that is
            // not theObjects (any more, as while the global one is
            // destroyed) queues the slot itself, or the object would never
            // be deleted. A slot queued twice is freed once.
            if (theObjects != this)
                QueueRemoval(m_allObjects.IdOf(slot));
        }
    }
    ProcessQueues();
    m_allObjects.Clear();
    m_updating.Clear();
    m_names.clear();
    m_fullNames.clear();
    m_enableQueue.clear();
    m_disableQueue.clear();
    // Only objects that stay undeleted (the passing ones) are still queued.
    for (Obj* object : m_changedPhysicObjects)
        object->AddPhysicQueueEntries(-1);
    m_changedPhysicObjects.clear();
    m_nodeUpdateQueue.clear();
    // The node queue was emptied without a flush, so tickets held by surviving objects must be
    // made stale here.
    ++s_nodeQueueRound;
    m_removalQueue.clear();
    // The passing objects left the tables undeleted: the passage owns them.
    if (!all && g_PassageData)
        g_PassageData->m_ownsObjects = true;
    ServerSendMessage(APPMSG_ALL_OBJECTS_REMOVED);
}

// Checks that ids, the updating list and the name index agree, changes nothing and stops at the
// first mismatch. An object absent from the name index is no error, since a later object may have
// taken over its name.
bool ObjContainer::Validate() const
{
    if (!m_allObjects.Validate() || !m_updating.Validate())
        return false;
    for (int slot = m_allObjects.GetHead(); slot >= 0; slot = m_allObjects.GetRecord(slot).m_next)
    {
        const Obj* object = m_allObjects.GetRecord(slot).m_object;
        if (!object || object->GetId() != m_allObjects.IdOf(slot))
            return false;
        // Not being in the updating list is valid; an id that is set must lead back to this very
        // object.
        int updatingId = object->GetUpdatingId();
        if (updatingId != -1 && m_updating.Find(updatingId) != object)
            return false;
    }
    for (int slot = m_updating.GetHead(); slot >= 0; slot = m_updating.GetRecord(slot).m_next)
    {
        const Obj* object = m_updating.GetRecord(slot).m_object;
        if (!object || GetEntityByObjId(object->GetId()) != object)
            return false;
    }
    for (const auto& entry : m_names)
    {
        const Obj* object = GetEntityByObjId(entry.second);
        if (entry.first.empty() || !object || !(object->GetName() == entry.first))
            return false;
    }
    return true;
}

// ---- the seams

DynamicQuestGameObject* ObjContainer::FindObject(int id)
{
    return GetEntityByObjId(id);
}

DynamicQuestObject* ObjContainer::FindDynamicQuest(int id)
{
    // An unknown id and an object that is no dynamic quest both give null; the caller cannot tell
    // them apart.
    return dynamic_cast<DynamicQuestObject*>(GetEntityByObjId(id));
}

void ObjContainer::PostMessage(int type, int p1, int p2, int p3, int p4)
{
    ServerPostMessage(type, p1, p2, p3, p4);
}

bool ObjContainer::DeliverTo(int objectId, const GameEventRecord& event)
{
    Obj* object = GetEntityByObjId(objectId);
    if (!object)
        return false;
    // The result says only that the recipient exists; whether ProcessEvent handled the event is
    // not passed on.
    object->ProcessEvent(event);
    return true;
}

void ObjContainer::DeliverToAll(const GameEventRecord& event)
{
    // Objects already marked as removed still get the event until ProcessQueues deletes them. The
    // next link is read after the call, so a handler must not run ProcessQueues itself.
    for (int slot = m_allObjects.GetHead(); slot >= 0; slot = m_allObjects.GetRecord(slot).m_next)
        if (Obj* object = m_allObjects.GetRecord(slot).m_object)
            object->ProcessEvent(event);
}
