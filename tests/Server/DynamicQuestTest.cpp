/*
 * Checks how DynamicQuestManager creates quests, using an object world held in memory in place of
 * the game's. FakeWorld hands out ids, resolves names and prototypes, makes the quests and records
 * posted messages; FakeQuest keeps whatever the manager sets on it. Each creation test fills the
 * world, asks the manager for a quest and then reads the quest's fields, the kernel log or the
 * recorded messages. The world owns its objects and quests, so a returned quest pointer is good
 * only while the world lives.
 */
#include "Server/DynamicQuestManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FakeObject : DynamicQuestGameObject
{
    int m_id = -1;
    std::string m_name;
    int m_belong = -1;
    int GetId() const override { return m_id; }
    CStr GetName() const override { return m_name.c_str(); }
    int GetBelong() const override { return m_belong; }
    // The name part is left out for an unnamed object: id 16384 named bandit gives " id = 16384
    // name = 'bandit'", without a name just " id = 16384".
    CStr Describe() const override { return CStr(" id = ") + CStr(m_id) + (m_name.empty() ? "" : " name = '" + m_name + "'").c_str(); }
};

struct FakeQuest : DynamicQuestObject
{
    // Holds the quest's id, which FakeWorld fills in after placing the quest; until then GetId
    // answers -1.
    FakeObject m_self;
    int m_targetId = -1, m_hirerId = -1, m_reward = 0;
    std::string m_targetName, m_hirerName;
    int m_computed = 100;  // what the kind's reward computation answers
    int m_setUpReward = -1;  // a set-up that prices the quest again

    int GetId() const override { return m_self.m_id; }
    CStr GetName() const override { return ""; }
    int GetBelong() const override { return -1; }
    CStr Describe() const override { return m_self.Describe() + " prototype = 'dynamicQuest'"; }
    void SetTargetId(int id) override { m_targetId = id; }
    void SetHirerId(int id) override { m_hirerId = id; }
    void SetTargetName(const CStr& name) override { m_targetName = name.c_str(); }
    void SetHirerName(const CStr& name) override { m_hirerName = name.c_str(); }
    void SetReward(int reward) override { m_reward = reward; }
    CStr GetTargetName() const override { return m_targetName.c_str(); }
    CStr GetHirerName() const override { return m_hirerName.c_str(); }
    int GetReward() const override { return m_reward; }
    int ComputeReward() override { return m_computed; }
    void SetUp() override
    {
        // A price of 0 counts as a new price; only a negative value leaves the computed reward
        // alone.
        if (m_setUpReward >= 0)
            m_reward = m_setUpReward;
    }
};

// An object table of 14-bit slots with serials, as the game's container.
class FakeWorld : public DynamicQuestWorld
{
public:
    struct Slot
    {
        bool inUse = false;
        // Kept when the object is removed, so that the next tenant of the slot gets a different
        // id.
        int serial = 0;
        // One of the two pointers is set, depending on whether an object or a quest was placed.
        // Removal clears neither, so they mean nothing unless inUse is true.
        FakeObject* object = nullptr;
        FakeQuest* quest = nullptr;
    };

    int Add(const std::string& name, int belong)
    {
        auto object = std::make_unique<FakeObject>();
        object->m_name = name;
        object->m_belong = belong;
        // The id exists only once a slot is taken, so it is written back into the object
        // afterwards.
        int id = Place(object.get(), nullptr);
        object->m_id = id;
        m_objects.push_back(std::move(object));
        return id;
    }
    // Deletes the object; its slot is reused with the next serial.
    void Remove(int id) { m_slots[id & 0x3FFF].inUse = false; }

    DynamicQuestGameObject* FindObject(int id) override
    {
        // The id of a quest also gives null here, because its slot has no object pointer.
        Slot* slot = Live(id);
        return slot ? static_cast<DynamicQuestGameObject*>(slot->object) : nullptr;
    }
    DynamicQuestObject* FindDynamicQuest(int id) override
    {
        Slot* slot = Live(id);
        return slot ? slot->quest : nullptr;
    }
    int GetIdByName(const CStr& name) override
    {
        // Removed objects stay in the list, so a match must also be live. An empty name matches
        // nothing, not even an unnamed object.
        for (auto& object : m_objects)
            if (!name.empty() && object->m_name == name.c_str() && Live(object->m_id))
                return object->m_id;
        return -1;
    }
    int GetPrototypeIdByName(const CStr& name) override
    {
        auto it = m_prototypes.find(name.c_str());
        return it == m_prototypes.end() ? -1 : it->second;
    }
    int CreateNewObject(int prototypeId, const CStr& name, int parentId, int belongId) override
    {
        // The manager is expected to create the quest unnamed, without parent or side, and to fill
        // in the rest through the setters.
        EXPECT_TRUE(name.empty());
        EXPECT_EQ(-1, parentId);
        EXPECT_EQ(-1, belongId);
        // Fails before a slot is taken, so a refused creation leaves the table unchanged.
        if (prototypeId < 0 || m_failCreation)
            return -1;
        auto quest = std::make_unique<FakeQuest>();
        // Makes the reward tell which prototype was used: Reach is prototype 1 and so computes
        // 101.
        quest->m_computed = 100 + prototypeId;
        quest->m_setUpReward = m_setUpReward;
        int id = Place(nullptr, quest.get());
        quest->m_self.m_id = id;
        m_quests.push_back(std::move(quest));
        return id;
    }
    void PostMessage(int type, int p1, int p2, int p3, int p4) override { m_posted.push_back({type, p1, p2, p3, p4}); }

    // Hunt has no entry on purpose: looking up its prototype answers -1, which one of the failure
    // cases needs.
    std::map<std::string, int> m_prototypes = {{"dynamicQuestDestroy", 0}, {"dynamicQuestReach", 1},
                                               {"dynamicQuestConvoy", 2}, {"dynamicQuestPeace", 3}};
    bool m_failCreation = false;
    int m_setUpReward = -1;
    std::vector<std::vector<int>> m_posted;
    std::vector<std::unique_ptr<FakeQuest>> m_quests;

private:
    int Place(FakeObject* object, FakeQuest* quest)
    {
        size_t index = 0;
        // Takes the lowest free slot, so a removed object's slot is the first to be reused if no
        // lower one is free.
        while (index < m_slots.size() && m_slots[index].inUse)
            ++index;
        if (index == m_slots.size())
            m_slots.emplace_back();
        Slot& slot = m_slots[index];
        slot.inUse = true;
        // Raised before the id is built, so serials start at 1. The first object gets 0 | 1 << 14
        // = 16384, and the next tenant of that slot 2 << 14 = 32768.
        ++slot.serial;
        slot.object = object;
        slot.quest = quest;
        return static_cast<int>(index) | (slot.serial << 14);
    }
    Slot* Live(int id)
    {
        // The sign is tested first because -1 & 0x3FFF is 16383, which would pass for a slot
        // number in a large enough table.
        if (id < 0 || static_cast<size_t>(id & 0x3FFF) >= m_slots.size())
            return nullptr;
        Slot& slot = m_slots[id & 0x3FFF];
        return slot.inUse && slot.serial == (id >> 14) ? &slot : nullptr;
    }

    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<FakeObject>> m_objects;
};

TEST(DynamicQuest, KindNamesNameThePrototypes)
{
    const char* expected[] = {"Destroy", "Reach", "Convoy", "Peace", "Hunt"};
    // The loop runs to the kind count, so a new kind needs its name added to the expected list in
    // the same place.
    for (int kind = 0; kind < DYNAMIC_QUEST_KIND_COUNT; ++kind)
        EXPECT_STREQ(expected[kind], DynamicQuestKindNames[kind]);
}

TEST(DynamicQuest, CreatedQuestNamesItsTargetAndHirer)
{
    FakeWorld world;
    int target = world.Add("bandit", 1100);
    int hirer = world.Add("mayor", 1001);
    DynamicQuestManager manager(&world);
    test::KernelLog log;
    // The cast holds because FakeWorld makes no quests of another type.
    auto* quest = static_cast<FakeQuest*>(manager.CreateDynamicQuest(DYNAMIC_QUEST_REACH, target, hirer));
    ASSERT_NE(nullptr, quest);
    EXPECT_EQ(target, quest->m_targetId);
    EXPECT_EQ(hirer, quest->m_hirerId);
    EXPECT_EQ("bandit", quest->m_targetName);
    EXPECT_EQ("mayor", quest->m_hirerName);
    EXPECT_EQ(101, quest->m_reward);
    EXPECT_TRUE(log.Contains(std::string(quest->Describe().c_str()) + " created"));
    EXPECT_TRUE(log.Contains("targetName = 'bandit', hirerName = 'mayor', reward = 101"));
    ASSERT_EQ(1u, world.m_posted.size());
    // The message carries the new quest's id and the hirer's, with the other two parameters left
    // at 0.
    EXPECT_EQ(std::vector<int>({0x103F2, quest->GetId(), hirer, 0, 0}), world.m_posted[0]);
}

TEST(DynamicQuest, PeaceIsMadeWithTheTargetsSide)
{
    FakeWorld world;
    // Differs from the 103 that prototype 3 would compute, so the log can show which of the two
    // rewards was printed.
    world.m_setUpReward = 555;
    DynamicQuestManager manager(&world);
    test::KernelLog log;
    world.Add("raider", 1200);
    world.Add("trader", 1001);
    auto* quest = static_cast<FakeQuest*>(manager.CreateDynamicQuestByNames(DYNAMIC_QUEST_PEACE, "raider", "trader"));
    ASSERT_NE(nullptr, quest);
    // For peace the target is the raider's side, 1200, and not the raider's object id; the target
    // name is built from that same number.
    EXPECT_EQ(1200, quest->m_targetId);
    EXPECT_EQ("Belong_1200", quest->m_targetName);
    // The log shows the reward after the set-up priced the quest again.
    EXPECT_TRUE(log.Contains("targetName = 'Belong_1200', hirerName = 'trader', reward = 555"));
    // Peace posts two messages where the reach quest posts one.
    ASSERT_EQ(2u, world.m_posted.size());
    EXPECT_EQ(std::vector<int>({0x10404, 3, 0, 0, 0}), world.m_posted[1]);
}

TEST(DynamicQuest, FailuresLogOneLineAndPostNothing)
{
    FakeWorld world;
    int target = world.Add("convoy", 1);
    int hirer = world.Add("boss", 2);
    DynamicQuestManager manager(&world);
    struct Case
    {
        const char* what;
        int kind, target, hirer;
        bool failCreation;
    } cases[] = {
        {"no target", DYNAMIC_QUEST_DESTROY, -1, hirer, false},
        {"no such prototype", DYNAMIC_QUEST_HUNT, target, hirer, false},
        {"creation fails", DYNAMIC_QUEST_CONVOY, target, hirer, true},
    };
    for (const Case& c : cases)
    {
        world.m_failCreation = c.failCreation;
        // A new log for every case, so that each case has to produce its own error line.
        test::KernelLog log;
        EXPECT_EQ(nullptr, manager.CreateDynamicQuest(c.kind, c.target, c.hirer)) << c.what;
        EXPECT_TRUE(log.Contains("Error: couldn't create dynamic quest")) << c.what;
    }
    // A deleted hirer whose slot was reused: the old id's serial no longer matches.
    world.m_failCreation = false;
    world.Remove(hirer);
    int reused = world.Add("newcomer", 3);
    // The newcomer takes slot 1 again: the hirer's id was 16385, the new one is 32769, and both
    // have 1 in the low 14 bits.
    EXPECT_EQ(hirer & 0x3FFF, reused & 0x3FFF);
    EXPECT_EQ(nullptr, manager.CreateDynamicQuest(DYNAMIC_QUEST_DESTROY, target, hirer));
    EXPECT_EQ(nullptr, manager.CreateDynamicQuestByNames(DYNAMIC_QUEST_DESTROY, "convoy", ""));
    // Checked once at the end, so it covers the three table cases, the stale hirer and the empty
    // name together.
    EXPECT_TRUE(world.m_posted.empty());
}

}  // namespace
