// A bar standing in a town: the town counts it among its buildings of kind
// "Bar", and a saved game with the bar and its barman loads back to the
// same bar, the same barman and the same bytes.
#include "TownTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Bar.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Npc.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A town level with a scene that can be saved and loaded. The prototypes differ in building type
// and in the barman flag, which is all these tests vary.
class BarTownTest : public test::TownLevelTest
{
protected:
    BarTownTest()
    {
        // This value is global and outlives the fixture, so the destructor sets it to 1 again.
        g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown = 0.0f;
        Npc::RegisterPropertyNames();
        AddPrototypes("<Prototype Class=\"Npc\" Name=\"NPC\" />\n"
                      "<Prototype Class=\"Bar\" Name=\"townBar\" BuildingType=\"Bar\" />\n"
                      "<Prototype Class=\"Bar\" Name=\"untypedBar\" />\n"
                      "<Prototype Class=\"Bar\" Name=\"shopBar\" BuildingType=\"Shop\" "
                      "WithBarman=\"0\" />\n");
    }
    ~BarTownTest() override
    {
        // The save test switches the mode on. Resetting it here also covers a test that an ASSERT
        // ended early.
        level->world.container->SetRuntimeMode(0);
        g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown = 1.0f;
    }

    // Names outlast a save and a load while pointers do not, so the reloaded objects are found
    // this way.
    Obj* Named(const char* name) const { return level->world.container->GetEntityByObjName(CStr(name)); }
    // The subscriptions the objects posted, delivered; then the counts of a
    // fresh game.
    void DeliverEvents()
    {
        // Runs before each of the two saves, so both files are written from the same event state
        // and can be compared byte for byte.
        for (int i = 0; i < 3; ++i)
            level->world.events.Update(0.01f, 1);
        level->world.events.Init();
    }
    std::string SaveTo(const char* name)
    {
        // A failed save is reported but does not end the test; the comparison of the contents then
        // follows on whatever could be read.
        EXPECT_TRUE(scene.SaveToFile(dir.file(name).c_str()));
        return test::ReadFile(dir.file(name));
    }

    DynamicScene scene;
};

TEST_F(BarTownTest, TheBarsKindComesFromItsBuildingKey)
{
    struct Row
    {
        const char* prototype;
        int type;
        bool withBarman;
    } rows[] = {
        {"townBar", BUILDING_BAR, true}, {"untypedBar", BUILDING_NONE, true}, {"shopBar", BUILDING_SHOP, false}};
    // A bar without the key gets no building type instead of the bar's, and a bar can even count
    // as a shop: the class does not decide the kind.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.prototype);
        Bar* bar = Make<Bar>(row.prototype);
        ASSERT_NE(nullptr, bar);
        EXPECT_EQ(row.type, bar->GetBuildingType());
        ASSERT_NE(nullptr, bar->GetPrototypeInfo());
        EXPECT_EQ(row.withBarman, bar->GetPrototypeInfo()->m_withBarman);
        EXPECT_TRUE(bar->IsKindOf("Building"));
    }
    // The registered record stands on the building's, so a town takes bars.
    rtClass* bar = g_Kernel->FindClass(CStr("Bar"));
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(bar->IsDerivedFrom(g_Kernel->FindClass(CStr("Building"))));
    Town* alpha = NewTown();
    ASSERT_NE(nullptr, alpha);
    EXPECT_TRUE(alpha->CanHaveChild(bar));
}

TEST_F(BarTownTest, ABarInATownIsItsBuildingOfKindBar)
{
    Town* alpha = NewTown();
    ASSERT_NE(nullptr, alpha);
    // Three buildings of three different kinds, so each query by kind below has exactly one right
    // answer.
    Workshop* shop = NewBuilding<Workshop>(alpha, "shop");
    Bar* bar = NewBuilding<Bar>(alpha, "townBar");
    Bar* untyped = NewBuilding<Bar>(alpha, "untypedBar");
    ASSERT_TRUE(shop && bar && untyped);
    EXPECT_EQ(alpha->GetId(), bar->GetParentId());
    // The bar takes over the town's belong on joining it.
    EXPECT_EQ(alpha->GetBelong(), bar->GetBelong());

    const Town::BuildingList bars = alpha->GetBuildingsOfType(BUILDING_BAR);
    ASSERT_EQ(1u, bars.size());
    EXPECT_EQ(bar, bars[0]);
    const Town::BuildingList others = alpha->GetBuildingsOfType(BUILDING_NONE);
    ASSERT_EQ(1u, others.size());
    EXPECT_EQ(untyped, others[0]);
    std::set<int> types;
    alpha->CollectBuildingTypes(types);
    EXPECT_EQ((std::set<int>{BUILDING_BAR, BUILDING_SHOP, BUILDING_NONE}), types);
    // Wares go to the shop, never to the bar; with no shop, nowhere.
    EXPECT_EQ(shop, alpha->GetBuildingForObject(Make<Obj>("grain")));
    shop->Remove();
    // After this the town still holds two bars, so the null results show that neither stands in
    // for the shop.
    Settle();
    EXPECT_EQ(nullptr, alpha->GetBuildingForObject(Make<Obj>("grain")));
    EXPECT_EQ(nullptr, alpha->GetBuildingForPrototype(Id("grain")));

    // The barman is made inside the bar inside the town.
    bar->Update(0.1f, 0);
    Npc* barman = dynamic_cast<Npc*>(Find(bar->GetBarmanId()));
    ASSERT_NE(nullptr, barman);
    EXPECT_EQ(bar->GetName() + "_Barman", barman->GetName());
    EXPECT_EQ(bar->GetId(), barman->GetParentId());
    ASSERT_EQ(1u, bar->GetNpcs().size());
    EXPECT_EQ(barman, bar->GetNpcs()[0]);

    // A removed bar takes its barman and leaves the town's list.
    bar->Remove();
    // The barman is marked at once, but the town's list is read only after the removal has
    // settled.
    EXPECT_TRUE(barman->IsRemoved());
    Settle();
    EXPECT_TRUE(alpha->GetBuildingsOfType(BUILDING_BAR).empty());
}

TEST_F(BarTownTest, ASavedBarLoadsBackWithItsBarman)
{
    Town* alpha = NewTown("town", "Alpha", CVector(0, 0, 100), kNeutralBelong);
    ASSERT_NE(nullptr, alpha);
    Bar* bar = NewBuilding<Bar>(alpha, "townBar");
    ASSERT_NE(nullptr, bar);
    // The name must be set before the first update, since the barman's name is built from it at
    // that moment: "AlphaBar" gives "AlphaBar_Barman".
    bar->SetName(CStr("AlphaBar"));
    bar->Update(0.1f, 0);
    Npc* client = Make<Npc>("NPC", "Regular");
    ASSERT_NE(nullptr, client);
    // With the barman made just above, the bar now has two NPCs of different types, and both have
    // to survive the round trip.
    bar->AddChild(client);
    ASSERT_NE(nullptr, Named("AlphaBar_Barman"));
    alpha->Update(0.5f, 0);
    Settle();

    ObjContainer* objects = level->world.container;
    // The mode stays on through the save, the load and the second save.
    objects->SetRuntimeMode(1);
    DeliverEvents();
    const std::string first = SaveTo("first.xml");
    // Without this check the byte comparison at the end would also pass if both files lacked the
    // bar or its NPCs.
    for (const char* part : {"Name=\"AlphaBar\"", "Name=\"AlphaBar_Barman\"", "Name=\"Regular\"", "BARMAN"})
        EXPECT_NE(std::string::npos, first.find(part)) << part;

    // Everything made above is gone after this, so the town, bar and client pointers are not used
    // again. The events are reset too, so that the load starts from an empty level.
    objects->RemoveAllObjects(true);
    level->world.events.Init();
    ASSERT_TRUE(scene.LoadFromFile(dir.file("first.xml").c_str(), ObjectClassFilter()));
    // Queues first, then events, and only then the lookups: the checks need the loaded objects in
    // place and their subscriptions delivered.
    objects->ProcessQueues();
    DeliverEvents();

    Town* loadedTown = dynamic_cast<Town*>(Named("Alpha"));
    Bar* loaded = dynamic_cast<Bar*>(Named("AlphaBar"));
    Npc* barman = dynamic_cast<Npc*>(Named("AlphaBar_Barman"));
    Npc* regular = dynamic_cast<Npc*>(Named("Regular"));
    ASSERT_TRUE(loadedTown && loaded && barman && regular);
    EXPECT_EQ(BUILDING_BAR, loaded->GetBuildingType());
    EXPECT_EQ(loadedTown->GetId(), loaded->GetParentId());
    ASSERT_EQ(1u, loadedTown->GetBuildingsOfType(BUILDING_BAR).size());
    EXPECT_EQ(loaded, loadedTown->GetBuildingsOfType(BUILDING_BAR).front());
    // The saved barman takes the place: the next update makes no other.
    EXPECT_EQ(NPC_BARMAN, barman->GetType());
    EXPECT_EQ(NPC_CLIENT, regular->GetType());
    // The bar must know its barman again before any update; with an id of -1 the update below
    // would make a second one.
    EXPECT_EQ(barman->GetId(), loaded->GetBarmanId());
    EXPECT_EQ(loaded->GetId(), barman->GetParentId());
    EXPECT_EQ(2u, loaded->GetNpcs().size());
    loaded->Update(0.1f, 0);
    EXPECT_EQ(barman->GetId(), loaded->GetBarmanId());
    EXPECT_EQ(2u, loaded->GetNpcs().size());
    // Saved after a further update with a positive step, so equal bytes also show that this update
    // changed nothing that is saved.
    EXPECT_EQ(first, SaveTo("second.xml"));
}

}  // namespace
