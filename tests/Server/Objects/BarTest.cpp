// The bar: its barman made at the first update with a time step, kept
// single, made again after it left, and never made without "WithBarman".
#include "DynamicQuestTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class BarTest : public ::testing::Test, public test::QuestLevel
{
protected:
    Bar* NewBar(const char* prototype = "bar", const char* name = "Pony")
    {
        // The bar is called "Pony" unless a test says otherwise, and the barman's expected name
        // "Pony_Barman" is built from that.
        return Get<Bar>(Create(prototype, name));
    }
    // Looked up afresh from the bar's stored id at each call, so it has to be called again after
    // an update or a removal that may have changed the barman.
    Npc* Barman(Bar* bar) const { return Get<Npc>(bar->GetBarmanId()); }
    Npc* NewBarmanNpc(const char* name)
    {
        Npc* npc = Get<Npc>(Create("NPC", name));
        // The type is set before the NPC is handed to a bar, because a child of this type takes
        // the barman's place and another NPC does not.
        npc->SetType(NPC_BARMAN);
        return npc;
    }
};

TEST_F(BarTest, TheBarmanComesAtTheFirstUpdateWithATimeStep)
{
    Bar* bar = NewBar();
    ASSERT_NE(nullptr, bar);
    // The zero step leaves the id at -1; the next update differs only in its step, so it is the
    // step and not the number of updates that counts.
    bar->Update(0.0f, 0);
    EXPECT_EQ(-1, bar->GetBarmanId());
    bar->Update(0.1f, 0);
    Npc* barman = Barman(bar);
    ASSERT_NE(nullptr, barman);
    EXPECT_EQ(std::string("Pony_Barman"), barman->GetName().c_str());
    EXPECT_EQ(NPC_BARMAN, barman->GetType());
    EXPECT_EQ(bar, barman->GetParent());
    ASSERT_EQ(1u, bar->GetNpcs().size());
    EXPECT_EQ(barman, bar->GetNpcs()[0]);
    const int id = barman->GetId();
    // A second update must find the barman present: the same id and still one NPC in the list.
    bar->Update(0.1f, 0);
    EXPECT_EQ(id, bar->GetBarmanId());
    EXPECT_EQ(1u, bar->GetNpcs().size());
}

TEST_F(BarTest, ASecondBarmanIsLoggedAndRemoved)
{
    Bar* bar = NewBar();
    Npc* first = NewBarmanNpc("Butterbur");
    Npc* client = Get<Npc>(Create("NPC", "Strider"));
    // Both children join before the first update, so that update already finds a barman.
    EXPECT_TRUE(bar->AddChild(first));
    EXPECT_TRUE(bar->AddChild(client));
    bar->Update(0.1f, 0);
    // The barman already there takes the place: no other is made.
    EXPECT_EQ(first->GetId(), bar->GetBarmanId());
    EXPECT_EQ(nullptr, theObjects->GetEntityByObjName(CStr("Pony_Barman")));
    Npc* second = NewBarmanNpc("Nob");
    test::KernelLog log;
    bar->AddChild(second);
    // The match is on the literal text, spelling included, so a change of the engine's wording has
    // to be made here too.
    EXPECT_TRUE(log.Contains(
        "Bar::AddChild warning - the barman already exists; dublicate barman-npc Nob would be deleted"));
    EXPECT_TRUE(second->IsRemoved());
    theObjects->ProcessQueues();
    EXPECT_EQ(first->GetId(), bar->GetBarmanId());
    // Butterbur and Strider stay; only Nob is gone.
    EXPECT_EQ(2u, bar->GetNpcs().size());
}

TEST_F(BarTest, ARemovedBarmanIsMadeAgain)
{
    Bar* bar = NewBar();
    bar->Update(0.1f, 0);
    Npc* barman = Barman(bar);
    ASSERT_NE(nullptr, barman);
    const int old = barman->GetId();
    barman->Remove();
    // The bar's id and list are read after the queues have run. From here on only the saved number
    // is used, not the old pointer.
    theObjects->ProcessQueues();
    EXPECT_EQ(-1, bar->GetBarmanId());
    EXPECT_TRUE(bar->GetNpcs().empty());
    bar->Update(0.1f, 0);
    Npc* again = Barman(bar);
    ASSERT_NE(nullptr, again);
    EXPECT_NE(old, again->GetId());
    EXPECT_EQ(std::string("Pony_Barman"), again->GetName().c_str());
}

TEST_F(BarTest, WithoutWithBarmanOrWithoutTheNpcPrototypeNoBarmanIsMade)
{
    Bar* empty = NewBar("emptyBar", "Empty");
    ASSERT_FALSE(empty->GetPrototypeInfo()->m_withBarman);
    // The step is positive, so the missing barman comes from the prototype's flag and not from a
    // zero step.
    empty->Update(0.1f, 0);
    EXPECT_EQ(-1, empty->GetBarmanId());
    EXPECT_TRUE(NewBar()->GetPrototypeInfo()->m_withBarman);
}

TEST_F(BarTest, ARemovedBarTakesItsNpcsAlong)
{
    Bar* bar = NewBar();
    bar->Update(0.1f, 0);
    Npc* client = Get<Npc>(Create("NPC", "Strider"));
    bar->AddChild(client);
    Npc* barman = Barman(bar);
    bar->Remove();
    // Both flags are read straight after the removal, before any queue runs: the bar marks its
    // children at once.
    EXPECT_TRUE(client->IsRemoved());
    EXPECT_TRUE(barman->IsRemoved());
    EXPECT_TRUE(bar->CanHaveChild(Npc::GetStaticClass()));
    EXPECT_FALSE(bar->CanHaveChild(test::QuestCar::GetStaticClass()));
}

TEST_F(BarTest, ACopiedPrototypeKeepsWithBarmanAndTheBuildingType)
{
    BarPrototypeInfo source;
    source.m_className = CStr("Bar");
    // False is the opposite of what a bar has when its prototype is silent, so a copy that skipped
    // the flag would show.
    source.m_withBarman = false;
    source.m_buildingType = BUILDING_BAR;
    BarPrototypeInfo copy;
    copy.m_className = CStr("Bar");
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_FALSE(copy.m_withBarman);
    EXPECT_EQ(BUILDING_BAR, copy.m_buildingType);
    // A plain building's info is not a bar's.
    BuildingPrototypeInfo building;
    EXPECT_FALSE(copy.CopyFrom(building));
}

}  // namespace
