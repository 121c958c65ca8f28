#pragma once
// Obj: the base of every server-side game object.
//
// An object is made from a prototype by the object container (theObjects),
// which gives it its id and owns it; the object knows its parent and its
// children by id, its side (belong), its subscriptions to game events, a
// queue of property modifiers and the repository that may hold it.
// Properties are published by name and id through the class levels'
// PropertyTables; the object's whole state is one "Object" element.
//
// Lifetimes: objects never delete each other. Remove only marks the object
// and queues it; the container destroys it at the end of the frame, so a
// pointer taken during the update stays valid until ObjContainer::
// ProcessQueues. Ids, not pointers, are what outlives a frame.
//
// Errors: bad property ids and XML data are logged at level 24 and change
// nothing; misuse of the refused root operations is an assertion.
//
// Sections: Obj.cpp (identity, tree, events, modifiers, lifecycle),
// Obj_properties.cpp, Obj_xml.cpp (state XML), Obj_script.cpp (bindings
// and the AI functions), Obj_affix.cpp (affixes and the display name).

#include "Server/DynamicQuestManager.h"
#include "Server/Modifier.h"
#include "Server/Objects/Base/PropertyTable.h"
#include "core/AIParam.h"
#include "core/KernelAlloc.h"
#include "core/OnDemand.h"
#include "core/clazz.h"

#include <map>
#include <vector>

class AI;
class Affix;
class GeomRepository;
class PrototypeInfo;
class SgNode;
class XmlDocument;
class XmlNode;
struct DamageInfo;
struct GameEventRecord;
struct ScriptMethodBinding;

// Bits of the object's flag word.
enum ObjFlags
{
    OBJ_FLAG_UPDATING = 1,   // updating enabled
    OBJ_FLAG_REMOVED = 2,
    OBJ_FLAG_TIME_OUT = 4,   // a time-out is running
    OBJ_FLAG_DEAD = 8,
    OBJ_FLAG_CINEMATIC = 16, // updated while a cinematic runs
    OBJ_FLAGS_INITIAL = OBJ_FLAG_UPDATING | OBJ_FLAG_CINEMATIC,
};

// The engine messages about game objects (type, then the parameters).
enum
{
    APPMSG_OBJECT_ADDED = 66541,         // (object id)
    APPMSG_OBJECT_DEAD = 66542,          // (object id)
    APPMSG_ALL_OBJECTS_REMOVED = 66543,  // ()
    APPMSG_OBJECTS_LOADED = 66544,       // ()
};

// The ids of Obj's own properties.
enum ObjPropertyId
{
    OBJ_PROPERTY_BELONG = 0,
    OBJ_PROPERTY_PROTOTYPE = 1,
    OBJ_PROPERTY_PROTOTYPE_ID = 2,
    OBJ_PROPERTY_NAME = 3,
};

const int OBJ_DEFAULT_BELONG = 1000;

// What the game objects ask of an object's AI; the AI manager installs it.
// Without one, objects with an AI answer undefined values and ignore the
// queue commands.
class ObjAIHost
{
public:
    virtual ~ObjAIHost() {}
    // Parameter index (0..2) of the AI's current command.
    virtual AIParam GetCommandParam(AI* ai, int index) = 0;
    // Parameter index of the AI's state 1 or 2.
    virtual AIParam GetStateParam(AI* ai, int state, int index) = 0;
    virtual void SetCommandQueueOpen(AI* ai, bool open) = 0;
    // The loop command (code 17) with three empty parameters.
    virtual void AddLoopCommand(AI* ai) = 0;
};

// One subscription: the recipients of one event of this object.
struct EventRecipientEntry
{
    int m_eventId = 0;
    std::vector<int, KernelAllocator<int>> m_recipients;
};

class Obj : public Object, public DynamicQuestGameObject
{
    DECLARE_RTCLASS(Obj)
public:
    typedef std::map<int, Obj*, std::less<int>, KernelAllocator<std::pair<const int, Obj*>>> ChildMap;
    typedef std::vector<EventRecipientEntry, KernelAllocator<EventRecipientEntry>> EventRecipientTable;
    typedef std::vector<Modifier, KernelAllocator<Modifier>> ModifierQueue;
    typedef std::vector<int, KernelAllocator<int>> AffixList;
    typedef std::vector<SgNode*, KernelAllocator<SgNode*>> NodeList;
    typedef PropertyTable::NameSet NameSet;
    typedef PropertyTable::IdSet IdSet;

    static const ScriptMethodBinding s_scriptMethods[];

    explicit Obj(const PrototypeInfo* info);
    Obj();
    ~Obj() override;
    Obj(const Obj&) = delete;
    Obj& operator=(const Obj&) = delete;

    // The constructor's state without an info.
    void ResetFields();

    // ---- the root operations: refused (assertion "0"), true
    bool SetPropertyRaw(int id, const void* value) override;
    bool GetPropertyRaw(int id, void* value) override;
    bool AddChild(Object* child) override;
    bool RemoveChild(Object* child) override;

    // ---- class and kind
    // The record of the object family: Obj for every game object.
    virtual rtClass* GetFamilyClass() const;
    // GE_SUBSCRIBE and GE_UNSUBSCRIBE; 1 when handled, 0 otherwise.
    virtual int ProcessEvent(const GameEventRecord& event);
    // Null: objects with an AI answer it.
    virtual AI* GetAI() const { return nullptr; }
    virtual bool IsUpdatedInCinematic() const { return (m_flags & OBJ_FLAG_CINEMATIC) != 0; }
    // The prototype manager's info of the object's prototype; null outside
    // the table.
    virtual PrototypeInfo* GetPrototypeInfo() const;
    virtual void SetPassed();
    // Marks the object dead and removed and queues its removal.
    virtual void Remove();

    // ---- properties (Obj_properties.cpp); the name operations read the
    // class level's table (GetPropertyTable) and its bases, and only it: the
    // state XML saves through the table's plan, so a class changes names and
    // modes in its table, never by overriding these
    virtual const PropertyTable* GetPropertyTable() const { return &s_properties; }
    int GetPropertySaveMode(int id) const;
    virtual void CollectPropertyNames(NameSet& names) const;
    void CollectPropertyIds(IdSet& ids) const;
    virtual AIParam GetProperty(const char* name);
    virtual AIParam GetDefaultProperty(const char* name);
    virtual AIParam GetDefaultPropertyById(int id);
    virtual AIParam GetPropertyById(int id);
    virtual int GetPropertyId(const char* name) const;
    CStr GetPropertyNameById(int id) const;
    virtual bool SetPropertyById(int id, const AIParam& value);

    // ---- update, modifiers, damage
    // Applies the queued modifiers in order; a modifier queued meanwhile
    // waits for the next update.
    virtual void Update(float frameTime, int updateMode);
    virtual void FlushDeferredState() {}
    // Whether the modifier's property is one the class knows.
    virtual bool ApplyModifier(const Modifier& modifier);
    virtual void Damage(const DamageInfo& damage);

    // ---- children (by id, not owned)
    // Refused (assertion "0"), null; classes with indexed children answer.
    virtual Obj* GetChild(int index);
    virtual bool AddChild(Obj* child);
    virtual bool CanHaveChild(const rtClass* childClass) const;
    virtual bool RemoveChild(Obj* child);
    virtual void DetachChild(Obj* /*child*/) {}
    virtual void OnCreated() {}

    // ---- state XML (Obj_xml.cpp)
    virtual bool LoadFromXML(XmlDocument* doc, XmlNode* element);
    virtual bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element);
    virtual bool SaveToXML(XmlDocument* doc, XmlNode* element);
    virtual bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element);
    virtual bool IsInDefaultState();

    virtual void SetBelong(int belong);
    // The live object of the parent id; null otherwise.
    virtual Obj* GetParent() const;
    virtual void EnableUpdating();
    virtual void DisableUpdating();
    virtual void StackOpen();
    virtual void StackClose();
    virtual void StackLoop();
    virtual void UpdateNodeTransform() {}
    virtual void UpdateNodeInScene() {}
    virtual void SyncNode() {}
    virtual void CollectNodes(NodeList& /*nodes*/) {}
    // RoundPrice of the source's coefficient (1 without one) times the
    // prototype's base price.
    virtual int GetSchwarzFor(const Obj* coefficientSource);
    virtual int GetSchwarz() { return GetSchwarzFor(nullptr); }
    // A copy made through the object's level XML, named "Clone_" + name,
    // without parent; null when it cannot be created.
    virtual Obj* CloneThroughXml();
    virtual void ResetSavedFlag();
    virtual void PostLoadStep1() {}
    virtual void PostLoadStep2() {}
    virtual void OnAffixesApplied() {}
    virtual bool GetPropertyValueById(int id, AIParam& value);
    virtual bool GetDefaultPropertyValueById(int id, AIParam& value);

    // ---- identity
    int GetId() const override { return m_id; }
    int GetBelong() const override { return m_belong; }
    CStr GetName() const override { return m_name; }
    // "<class> id = <id>[ prototype = '<p>'][ name = '<n>']".
    CStr Describe() const override;
    // Renames through the container, which keeps its name index in step.
    void SetName(const CStr& name);
    // The name shown to the player: the full name of the object names file,
    // else the prefixes' texts, the prototype's display name (first letter
    // upper-cased) and the suffixes' texts, one space apart.
    CStr GetDisplayName() const;
    bool IsAlive() const
    {
        return !(m_flags & (OBJ_FLAG_DEAD | OBJ_FLAG_REMOVED)) && !m_parentRepository;
    }
    bool IsDead() const { return (m_flags & OBJ_FLAG_DEAD) != 0; }
    bool IsRemoved() const { return (m_flags & OBJ_FLAG_REMOVED) != 0; }
    bool IsTimeOutActive() const { return (m_flags & OBJ_FLAG_TIME_OUT) != 0; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    // Sets the dead bit; the first time also tells the application (66542)
    // and sends GE_OBJECT_DIE.
    void MarkDead();

    // Leaves the old parent (DetachChild when attached, else RemoveChild),
    // then takes the new parent's belong. Does not add itself to the new
    // parent's children: the caller does that. The old parent hears of it
    // once: a RemoveChild that lets the child go (SetParent(-1)), whether
    // reached from here or called first, is not called back.
    void SetParent(int parentId, bool attached);
    // Whether the parent has let this object go (its RemoveChild is running
    // or has run) while the object still names it.
    bool IsReleasedBy(const Obj* parent) const { return parent && m_releasedBy == parent->GetId(); }
    int GetParentId() const { return m_parentId; }
    bool IsAttachedToParent() const { return m_attachedToParent; }
    const ChildMap& GetChildren() const { return m_children.Get(); }

    GeomRepository* GetParentRepository() const { return m_parentRepository; }
    // Moving between repositories without leaving the first is an
    // assertion; null always clears.
    void SetParentRepository(GeomRepository* repository);
    int GetLastDamageSource() const { return m_lastDamageSource; }
    void SetLastDamageSource(int id) { m_lastDamageSource = id; }

    // True (and the time-out bit cleared) once the time-out is used up;
    // otherwise counts it down by the AI's frame time.
    bool TickTimeOut();
    float GetTimeOut() const { return m_timeOut; }
    void SetTimeOut(float seconds) { m_timeOut = seconds; }
    void RunPostLoadStep1();
    void RunPostLoadStep2();
    bool IsPassing() const { return m_isPassing; }

    // ---- game events
    // Posts to every subscriber of the event in order, then to the parent.
    void SendEvent(int eventId, float delay, const AIParam& param1, const AIParam& param2);
    void Subscribe(int eventId, int recipientId);
    void Unsubscribe(int eventId, int recipientId);
    // Drops recipients that no longer name a live object, and entries left
    // empty.
    void PurgeEventRecipients();
    const EventRecipientTable& GetEventRecipients() const { return m_eventRecipients.Get(); }

    // ---- modifiers
    void QueueModifier(const Modifier& modifier) { m_modifiers.push_back(modifier); }
    void AddModifier(const CStr& propertyName, const CStr& modification);
    // Queues the modifier on the receiver, sent by this object.
    void Send(Obj* receiver, const CStr& propertyName, const CStr& modification);
    const ModifierQueue& GetModifiers() const { return m_modifiers.Get(); }

    const AffixList& GetPrefixes() const { return m_prefixes.Get(); }
    const AffixList& GetSuffixes() const { return m_suffixes.Get(); }

    // ---- affixes (Obj_affix.cpp)
    // Applies the affix's modifications and keeps its id as a prefix or a
    // suffix (again when already applied). False, with nothing kept, when
    // the prototype takes no affixes, the affix is null, is neither kind
    // (logged, nothing applied) or a modification fails (those before it
    // stay applied).
    bool ApplyAffix(const Affix* affix);
    // The affix of the name (any letter case) that fits the prototype's
    // resource type; false for an empty or unknown name.
    bool ApplyAffixByName(const CStr& name);
    // Up to count affixes, at most one of each fitting group, then
    // OnAffixesApplied.
    void ApplyRandomAffixes(int count);

    // Both updating and alive and of belongs whose relation is enemy.
    bool IsEnemyOf(const Obj* other) const;

    // ---- container bookkeeping (ObjContainer)
    void SetId(int id) { m_id = id; }
    int GetUpdatingId() const { return m_updatingId; }
    void SetUpdatingId(int id) { m_updatingId = id; }
    bool GetUpdatingFlag() const { return m_isUpdating; }
    void SetUpdatingFlag(bool on) { m_isUpdating = on; }
    int GetPrototypeId() const { return m_prototypeId; }
    void SetPrototypeId(int id) { m_prototypeId = id; }
    // The object's own name field, without the container's index.
    void StoreName(const CStr& name) { m_name = name; }
    // How many entries name the object in the physics-state queues: the
    // removal looks for it there only while it has some.
    int GetPhysicQueueEntries() const { return m_physicQueueEntries; }
    void AddPhysicQueueEntries(int count) { m_physicQueueEntries += count; }

    // ---- class registration
    // Obj's properties ("Name", "Prototype", "PrototypeId", "Belong") and,
    // when an AI manager exists, the eleven AI functions.
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    // The AI host (null allowed); answers the previous one.
    static ObjAIHost* SetAIHost(ObjAIHost* host);
    static ObjAIHost* GetAIHost();

    // The eleven AI functions: an object in, a value out.
    static AIParam AIGetCmdParam(const Obj* object, int index);
    static AIParam AIGetStateParam(const Obj* object, int state, int index);
    static AIParam AIGetParentID(const Obj* object);
    // The topmost ancestor's id; the walk ends at an id already visited or
    // no longer live.
    static AIParam AIGetOwnerID(const Obj* object);

    // XML "Object" children nest at most this deep.
    static const int kMaxObjectNesting = 64;

protected:
    bool RefusedOperation(int line) const;
    // The property error lines: "Error: <what> <id> <to|of> <Describe>".
    void LogPropertyError(const char* what, int id, const char* preposition) const;

    int m_id = -1;
    int m_updatingId = -1;
    bool m_isUpdating = true;
    uint32_t m_flags = OBJ_FLAGS_INITIAL;
    float m_timeOut = 0.0f;  // seconds
    bool m_postLoadStep1Pending = true;
    bool m_postLoadStep2Pending = true;
    bool m_isPassing = false;
    int m_belong = OBJ_DEFAULT_BELONG;
    int m_parentId = -1;
    int m_releasedBy = -1;  // the parent whose RemoveChild let this object go
    GeomRepository* m_parentRepository = nullptr;
    int m_lastDamageSource = -1;
    bool m_savedToXml = false;
    bool m_attachedToParent = false;
    int m_prototypeId = -1;
    int m_physicQueueEntries = 0;
    // Out of line until first written: most objects never have any, and
    // the short-lived ones (a frame's bullets) are made by the thousand.
    OnDemand<ChildMap> m_children;
    OnDemand<AffixList> m_prefixes;
    OnDemand<AffixList> m_suffixes;
    OnDemand<ModifierQueue> m_modifiers;
    OnDemand<EventRecipientTable> m_eventRecipients;

private:
    // The "Prefix" and "Suffix" elements of the run-time state.
    void SaveAffixes(XmlDocument* doc, XmlNode* element) const;
    void LoadAffixes(XmlDocument* doc, XmlNode* element);
    void LoadChildObjects(XmlDocument* doc, XmlNode* element);
    void SaveProperties(XmlNode* element);
    void SaveEventRecipients(XmlDocument* doc, XmlNode* element) const;
    void LoadEventRecipients(XmlDocument* doc, XmlNode* element);
};

// The source's coefficient for the item; 1 without a source or when the
// source gives none.
float GetSchwarzCoefficient(const Obj* item, const Obj* coefficientSource);
