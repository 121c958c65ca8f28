// A saved game of a level with a location, a chest holding two items, a
// light and a barricade: loaded back it saves the same bytes, and a save
// that cannot be written leaves the previous file as it was.
#include "LocationObjectsSupport.h"

#include "../RepositoryTestSupport.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Barricade.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Relationship.h"
#include "support/FileFixtures.h"
#include "win32/File.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Adds the two classes that the support header's factory is not asked for by name, and leaves the
// rest to it. It has to be set before LoadPrototypes, which needs an info for each prototype line.
PrototypeInfo* CreateSaveTestInfo(const CStr& className)
{
    if (className == "Location")
        return new LocationPrototypeInfo;
    if (className == "Barricade")
        return new BarricadePrototypeInfo;
    return test::CreateLocationObjectsInfo(className);
}

class LocationObjectsSaveTest : public test::LocationObjectsTest
{
protected:
    LocationObjectsSaveTest()
    {
        // Class records stay in the kernel from one test to the next, so each is entered only if
        // it is not there yet.
        for (rtClass* record : {Location::GetStaticClass(), Chest::GetStaticClass(), ObjPrefab::GetStaticClass(),
                                Barricade::GetStaticClass()})
            test::RegisterClassOnce(record);
        RegisterRepositoryClasses();
        SimplePhysicObj::RegisterPropertyNames();
        Location::RegisterPropertyNames();
        Barricade::RegisterPropertyNames();
        PrototypeManager::SetInfoFactory(CreateSaveTestInfo);
        m_previousRelationship = g_Relationship;
        // A saved game's load replaces the table: it lives on the heap.
        g_Relationship = new Relationship;
        LoadPrototypes(
            "<Prototype Class=\"Location\" Name=\"genericLocation\" Radius=\"6\" />\n"
            "<Prototype Class=\"Chest\" Name=\"someChest\" ModelFile=\"pole\" LifeTime=\"30\" Size=\"1 1 1\" />\n"
            "<Prototype Class=\"LightObj\" Name=\"lamp\" ModelFile=\"lamp\" />\n"
            "<Prototype Class=\"Barricade\" Name=\"fence\" Size=\"1 1 1\" Probability=\"0.5\" />\n"
            "<Prototype Class=\"TestThing\" Name=\"small\" ResourceType=\"SMALL\" />\n");
    }
    ~LocationObjectsSaveTest() override
    {
        // The tests switch runtime mode on; it goes off before the base class takes the level
        // down. The table deleted next may be one that a load put in place of the constructor's,
        // so it is reached through the global.
        level->world.container->SetRuntimeMode(0);
        delete g_Relationship;
        g_Relationship = m_previousRelationship;
    }

    // Gives the objects values that can be recognised in the saved text. The ASSERT_TRUE inside
    // needs a void function, and on failure it leaves only this function, not the calling test.
    void BuildLevel()
    {
        Location* gate = level->Create<Location>("genericLocation", "gate");
        gate->SetPosition(CVector(70, 0, 60));
        AIParam address;
        address.SetString(CStr("(r2m1, arrival)"));
        gate->SetPropertyById(PropertyIds::PassageAddress, address);
        Chest* chest = level->Create<Chest>("someChest", "loot");
        chest->SetPosition(CVector(80, 0, 90));
        for (const char* name : {"bolt", "nut"})
        {
            Obj* item = level->Create<Obj>("small", name);
            ASSERT_TRUE(chest->AddChild(item));
        }
        // Takes 2.5 s off the prototype's life time of 30, so the save has to hold the remaining
        // 27.500 and not the starting value.
        chest->Update(2.5f, 0);
        LightObj* lamp = level->Create<LightObj>("lamp", "streetLamp");
        lamp->SetPosition(CVector(90, 4, 100));
        // A unit quaternion, 0.36 + 0.64 = 1, so normalising it would not change the saved digits.
        lamp->SetRotation(Quaternion(0, 0.6f, 0, 0.8f));
        Barricade* fence = level->Create<Barricade>("fence", "roadblock");
        fence->SetPosition(CVector(100, 0, 110));
    }
    std::string SaveTo(const char* name)
    {
        EXPECT_TRUE(scene.SaveToFile(folder.file(name).c_str()));
        return test::ReadFile(folder.file(name));
    }

    test::ResourceTypesScope types;
    DynamicScene scene;

private:
    Relationship* m_previousRelationship = nullptr;
};

TEST_F(LocationObjectsSaveTest, ASavedGameLoadsBackToTheSameBytes)
{
    BuildLevel();
    ObjContainer* objects = level->world.container;
    objects->SetRuntimeMode(1);
    const std::string first = SaveTo("first.xml");
    for (const char* part : {"Name=\"gate\"", "PassageAddress=\"(r2m1, arrival)\"", "Name=\"loot\"",
                             "ChestLifeTime=\"27.500\"", "Name=\"bolt\"", "Name=\"nut\"", "Name=\"streetLamp\"",
                             "Rot=\"0.000 0.600 0.000 0.800\"", "Name=\"roadblock\"", "Probability=\"0.500\""})
        EXPECT_NE(std::string::npos, first.find(part)) << part << "\n" << first;

    // A fresh game: no objects and no pending events (the removal's death
    // notices would be saved otherwise).
    objects->RemoveAllObjects(true);
    level->world.events.Init();
    ASSERT_TRUE(scene.LoadFromFile(folder.file("first.xml").c_str(), ObjectClassFilter()));
    objects->ProcessQueues();
    Chest* chest = dynamic_cast<Chest*>(objects->GetEntityByObjName(CStr("loot")));
    ASSERT_NE(nullptr, chest);
    ASSERT_NE(nullptr, chest->GetRepository());
    EXPECT_EQ(2, chest->GetRepository()->GetNumItems());
    LightObj* lamp = dynamic_cast<LightObj*>(objects->GetEntityByObjName(CStr("streetLamp")));
    ASSERT_NE(nullptr, lamp);
    EXPECT_NE(nullptr, lamp->GetNode());
    Barricade* fence = dynamic_cast<Barricade*>(objects->GetEntityByObjName(CStr("roadblock")));
    ASSERT_NE(nullptr, fence);
    EXPECT_FALSE(fence->IsRemoved());
    // The second save is made from objects rebuilt out of the first, so a value lost, changed or
    // reordered on the way shows up as a difference.
    EXPECT_EQ(first, SaveTo("second.xml"));
}

TEST_F(LocationObjectsSaveTest, AFailedWriteReportsFailureAndKeepsThePreviousSave)
{
    BuildLevel();
    level->world.container->SetRuntimeMode(1);
    const std::string previous = SaveTo("game.xml");
    // Makes the new state differ from the saved one; otherwise a file written over with the same
    // content would look untouched.
    level->Create<LightObj>("lamp", "anotherLamp");
    // Starts as true, so the later check for false can pass only through the result of SaveToFile.
    bool saved = true;
    {
        // The fault is limited to this block, so the file can be read back normally afterwards.
        // Hits above 0 show that the save got as far as a write, so the failure is not an earlier
        // one.
        test::FileFault fault(FILECALL_WRITE, folder.path(), ERROR_DISK_FULL);
        test::KernelLog log;
        saved = scene.SaveToFile(folder.file("game.xml").c_str());
        EXPECT_GT(fault.Hits(), 0);
        EXPECT_TRUE(log.Contains("Error: cannot save DynamicScene file"));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(previous, test::ReadFile(folder.file("game.xml")));
}

}  // namespace
