#pragma once
// Dynamic quests: quests the game makes at run time (destroy, reach, convoy,
// make peace, hunt), each a game object created from the prototype
// "dynamicQuest" + the kind's name.
//
// CreateDynamicQuest finds the target and the hirer, creates the quest
// object, fills in who gives it and what it is about, prices it, logs it and
// announces it to the application (message 0x103F2, and 0x10404 for a peace
// quest). The object container, the game objects and the application's
// message ring belong to the game server; they are reached through
// DynamicQuestWorld. Failures are one log line at level 24 and a null
// result; nothing is posted then.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

enum DynamicQuestKind
{
    DYNAMIC_QUEST_DESTROY = 0,
    DYNAMIC_QUEST_REACH = 1,
    DYNAMIC_QUEST_CONVOY = 2,
    DYNAMIC_QUEST_PEACE = 3,
    DYNAMIC_QUEST_HUNT = 4,
    DYNAMIC_QUEST_KIND_COUNT = 5,
};

// Indexed by kind: "Destroy", "Reach", "Convoy", "Peace", "Hunt".
extern const char* const DynamicQuestKindNames[DYNAMIC_QUEST_KIND_COUNT];

enum
{
    APPMSG_DYNAMIC_QUEST_CREATED = 0x103F2,  // (quest id, hirer id, 0, 0)
    APPMSG_DYNAMIC_QUEST_PEACE = 0x10404,    // (3, 0, 0, 0)
    APPMSG_DYNAMIC_QUEST_CHANGED = 0x103F3,  // sent at once: (quest id, hirer id, 0, 0)
    // (code, quest id or 0, 0, 0): 0 a convoy was lost, 1 a hunt was
    // completed, 2 another quest was completed, 3 a peace quest was offered.
    APPMSG_DYNAMIC_QUEST_NOTICE = APPMSG_DYNAMIC_QUEST_PEACE,
};

// What creation reads of a game object.
class DynamicQuestGameObject
{
public:
    virtual int GetId() const = 0;
    virtual CStr GetName() const = 0;
    virtual int GetBelong() const = 0;
    // The object named for log lines: " id = ..., name = '...'", ...
    virtual CStr Describe() const = 0;

protected:
    ~DynamicQuestGameObject() {}
};

// The generated quest object; each kind prices and sets itself up.
class DynamicQuestObject : public DynamicQuestGameObject
{
public:
    virtual void SetTargetId(int id) = 0;
    virtual void SetHirerId(int id) = 0;
    virtual void SetTargetName(const CStr& name) = 0;
    virtual void SetHirerName(const CStr& name) = 0;
    virtual void SetReward(int reward) = 0;
    virtual CStr GetTargetName() const = 0;
    virtual CStr GetHirerName() const = 0;
    virtual int GetReward() const = 0;
    virtual int ComputeReward() = 0;
    // Runs after creation; may set the reward again.
    virtual void SetUp() = 0;

protected:
    ~DynamicQuestObject() {}
};

// The object container and the application, as creation uses them.
class DynamicQuestWorld
{
public:
    // The live object of an id: not negative, its slot in use and the
    // slot's serial equal to the id's upper bits; else null.
    virtual DynamicQuestGameObject* FindObject(int id) = 0;
    // The live dynamic quest of an id, null as FindObject.
    virtual DynamicQuestObject* FindDynamicQuest(int id) = 0;
    // -1 for an empty name or a name of no object.
    virtual int GetIdByName(const CStr& name) = 0;
    virtual int GetPrototypeIdByName(const CStr& name) = 0;
    // The new object's id, -1 when it cannot be created.
    virtual int CreateNewObject(int prototypeId, const CStr& name, int parentId, int belongId) = 0;
    virtual void PostMessage(int type, int p1, int p2, int p3, int p4) = 0;

protected:
    ~DynamicQuestWorld() {}
};

class DynamicQuestManager
{
public:
    KERNEL_ALLOCATED

    explicit DynamicQuestManager(DynamicQuestWorld* world) : m_world(world) {}

    // Kinds 0 to 4; the new quest, or null.
    DynamicQuestObject* CreateDynamicQuest(int kind, int targetId, int hirerId);
    DynamicQuestObject* CreateDynamicQuestByNames(int kind, const CStr& targetName, const CStr& hirerName);

private:
    DynamicQuestWorld* m_world;
};
