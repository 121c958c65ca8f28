// A saved game with a town, its workshop, a caravan and the gate open:
// loaded back it saves the same bytes, and a save that cannot be written
// leaves the previous file as it was.
#include "TownTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/GeomRepository.h"
#include "Server/DataFile.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/Vehicle.h"
#include "support/FileFixtures.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "win32/File.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TownSaveTest : public test::TownLevelTest
{
protected:
    // At probability 0 an attempt goes on only if its first number is 0, which keeps dynamic
    // quests out of the town's updates and so out of the saved level.
    TownSaveTest() { g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown = 0.0f; }
    ~TownSaveTest() override
    {
        // The runtime mode and the probability are put back here, before the base fixture takes
        // the level down and other tests use the global value.
        level->world.container->SetRuntimeMode(0);
        g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown = 1.0f;
    }

    // Brings the level to a state worth saving: a stocked shop, a caravan on its way and a gate in
    // mid-phase. It returns void because the ASSERT macros leave a function without a value.
    void BuildLevel()
    {
        Town* alpha = NewTown("town", "Alpha", CVector(0, 0, 100), kNeutralBelong);
        ASSERT_NE(nullptr, alpha);
        Workshop* shop = NewBuilding<Workshop>(alpha, "shop");
        ASSERT_NE(nullptr, shop);
        shop->SetName(CStr("AlphaShop"));
        ASSERT_TRUE(LoadShop(shop));
        Location* market = Make<Location>("genericLocation", "market");
        ASSERT_NE(nullptr, market);
        market->SetPosition(CVector(400, 0, 400));
        Team* caravan = alpha->SpawnCaravanToLocation(market);
        ASSERT_NE(nullptr, caravan);
        ASSERT_FALSE(caravan->GetVehicles().empty());
        // The workshops' set-up, then the gate to its open state.
        alpha->Update(0.5f, 0);
        alpha->OpenGate();
        // These two steps bring the gate to the state and the time 8.75 that the tests look for in
        // the file, so a change here changes those expectations.
        alpha->Update(2.0f, 0);
        alpha->Update(1.25f, 0);
        ASSERT_EQ(Town::GATE_OPEN_TO_CLOSE, alpha->GetGateState());
        // The set-up's scratch objects go at the end of the frame.
        Settle();
    }
    bool LoadShop(Workshop* shop)
    {
        const std::string path = dir.file("shop.xml");
        test::WriteFile(path, "<Object />");
        ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str()));
        ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
        return root && doc->FirstChild(root.get(), "Object") && shop->LoadFromXML(doc.get(), root.get());
    }
    // The subscriptions the set-up posted, delivered.
    void DeliverEvents()
    {
        // Several rounds give events posted during a delivery a later round to go out in. Both
        // saves are preceded by this same routine, so the event counts cannot make their bytes
        // differ.
        for (int i = 0; i < 3; ++i)
            level->world.events.Update(0.01f, 1);
        // The counts of a fresh game.
        level->world.events.Init();
    }
    std::string SaveTo(const char* name)
    {
        EXPECT_TRUE(scene.SaveToFile(dir.file(name).c_str()));
        return test::ReadFile(dir.file(name));
    }

    DynamicScene scene;
};

TEST_F(TownSaveTest, ASavedGameLoadsBackToTheSameBytes)
{
    BuildLevel();
    ObjContainer* objects = level->world.container;
    objects->SetRuntimeMode(1);
    DeliverEvents();
    const std::string first = SaveTo("first.xml");
    // Two equal files would prove little if both lacked the town, so the first save must hold the
    // gate, the shop's goods and the caravan.
    for (const char* part : {"Name=\"Alpha\"", "GateState=\"3\"", "GateTime=\"8.750\"", "Name=\"AlphaShop\"",
                             "<GunsAndGadgets", "<Article", "Name=\"Alpha_Caravan0\"", "ShouldInitializeWorkshops=\"0\"",
                             "CruisingSpeed=\"13.889\""})
        EXPECT_NE(std::string::npos, first.find(part)) << part;

    // The level is emptied before loading, so the lookups by name below can find only loaded
    // objects.
    objects->RemoveAllObjects(true);
    level->world.events.Init();
    ASSERT_TRUE(scene.LoadFromFile(dir.file("first.xml").c_str(), ObjectClassFilter()));
    objects->ProcessQueues();
    DeliverEvents();
    Town* alpha = dynamic_cast<Town*>(objects->GetEntityByObjName(CStr("Alpha")));
    ASSERT_NE(nullptr, alpha);
    EXPECT_EQ(Town::GATE_OPEN_TO_CLOSE, alpha->GetGateState());
    EXPECT_FLOAT_EQ(8.75f, alpha->GetGateTime());
    EXPECT_TRUE(alpha->HasGate());
    ASSERT_EQ(1u, alpha->GetCaravanTeams().size());
    // The caravan's truck, at the team's speed it was saved with.
    const Team* caravan = alpha->GetCaravanTeams().front();
    ASSERT_NE(nullptr, caravan);
    ASSERT_FALSE(caravan->GetVehicles().empty());
    const Vehicle* truck = dynamic_cast<const Vehicle*>(caravan->GetVehicles().front());
    ASSERT_NE(nullptr, truck);
    // The file keeps three decimals, here 13.889, so the speed comes back rounded and needs a
    // tolerance. The gate's 8.750 loses nothing and is compared more strictly.
    EXPECT_NEAR(Team::kMemberCruisingSpeed, truck->GetCruisingSpeed(), 1e-3f);
    Workshop* shop = dynamic_cast<Workshop*>(objects->GetEntityByObjName(CStr("AlphaShop")));
    ASSERT_NE(nullptr, shop);
    EXPECT_EQ(alpha->GetId(), shop->GetParentId());
    // Compared by pointer: the town's building list must lead to the loaded shop itself, not just
    // agree on the parent's id.
    EXPECT_EQ(shop, alpha->GetBuildingsOfType(BUILDING_SHOP).front());
    EXPECT_EQ(2, shop->GetRepository(REPOSITORY_GUNS_AND_GADGETS)->GetNumItems());
    EXPECT_EQ(first, SaveTo("second.xml"));
}

TEST_F(TownSaveTest, AFailedWriteReportsFailureAndKeepsThePreviousSave)
{
    BuildLevel();
    level->world.container->SetRuntimeMode(1);
    const std::string previous = SaveTo("game.xml");
    Town* alpha = dynamic_cast<Town*>(level->world.container->GetEntityByObjName(CStr("Alpha")));
    ASSERT_NE(nullptr, alpha);
    // Moves the town on after the first save, so that a new file would differ. Otherwise an
    // overwritten file could pass for the old one.
    alpha->Update(5.0f, 0);
    // Starts as true, so the later check can succeed only through the result of the save.
    bool saved = true;
    {
        // The fault lasts for this block, and the hit count shows that the save really met the
        // write error. The file is read back after the block, with the fault gone.
        test::FileFault fault(FILECALL_WRITE, dir.path(), ERROR_DISK_FULL);
        saved = scene.SaveToFile(dir.file("game.xml").c_str());
        EXPECT_GT(fault.Hits(), 0);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(previous, test::ReadFile(dir.file("game.xml")));
}

}  // namespace
