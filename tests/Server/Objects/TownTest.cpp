// The town: its creation, defenders, workshop set-up, caravans, price
// coefficients, buildings, paths and its two XML forms.
#include "TownTestSupport.h"

#include "Server/DataFile.h"
#include "Server/GeomRepository.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/ProcessManager.h"
#include "Server/ResourceManager.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "script/ScriptContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives a live Town through its public calls, game events and XML text, then checks the objects,
// log lines and host messages that result. Events are handed straight to ProcessEvent, and the
// workshop set-up is started by calling Update, so each test decides when things happen. The
// fixture's two XML helpers go through files in dir: Saved turns an object into text and LoadInto
// feeds text back, which lets a round-trip test join them. Tests that call Update first set a
// global quest probability to 0 and put 1 back at the end, because later tests share it. The last
// test needs no level and compares the classes' static script tables.
AIParam IdParam(int value)
{
    AIParam param;
    param.SetId(value);
    return param;
}

class TownTest : public test::TownLevelTest
{
protected:
    // The object's element (runtime too with runtime) as written.
    std::string Saved(Obj* object, bool runtime)
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        doc->AppendChild(element.get());
        // Cleared on every call, since a test may save one object twice, as the object XML test
        // does with Alpha, and a mark left by the first save must not affect the second.
        object->ResetSavedFlag();
        if (runtime)
            object->SaveRuntimeToXML(doc.get(), element.get());
        else
            object->SaveToXML(doc.get(), element.get());
        const std::string path = dir.file("saved.xml");
        CStr error;
        WriteXmlFile(path.c_str(), doc.get(), error);
        return test::ReadFile(path);
    }
    // The first "Object" element of the text.
    bool LoadInto(Obj* object, const std::string& text, bool runtime)
    {
        const std::string path = dir.file("load.xml");
        test::WriteFile(path, text);
        ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str()));
        // The blank node works as a cursor: FirstChild below fills it with the element it finds,
        // and that node is then what the object loads from. Without a document there is no node
        // either, so testing root first also protects the use of doc.
        ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
        if (!root || !doc->FirstChild(root.get(), "Object"))
            return false;
        return runtime ? object->LoadRuntimeFromXML(doc.get(), root.get()) : object->LoadFromXML(doc.get(), root.get());
    }
    // Ids are looked up by name because the coefficient maps are keyed by the number the resource
    // manager gave each name.
    int ResourceId(const char* name) { return g_ResourceManager->GetResourceId(CStr(name)); }
};

TEST_F(TownTest, CreationMakesTheDefendTeamAndTheFourLocationsInOrder)
{
    Town* alpha = NewTown();
    ASSERT_NE(nullptr, alpha);
    ASSERT_NE(nullptr, alpha->GetDefendTeam());
    EXPECT_STREQ("Alpha_DefendTeam", alpha->GetDefendTeam()->GetName().c_str());
    // The kinds run 2, 3, 1, 4, so the list keeps the order of creation and is not sorted by kind.
    struct Row
    {
        int kind;
        const char* name;
    } expected[] = {{2, "Alpha_defend"}, {3, "Alpha_deploy"}, {1, "Alpha_enter"}, {4, "Alpha_caravan"}};
    // Fatal on purpose: the loop below indexes four entries and must not run on a shorter list.
    ASSERT_EQ(4u, alpha->GetLocations().size());
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].kind, alpha->GetLocations()[i]->GetKind());
        EXPECT_STREQ(expected[i].name, alpha->GetLocations()[i]->GetName().c_str());
    }
    EXPECT_EQ(3, alpha->GetNumCollisionLayersBelowVehicle());
}

TEST_F(TownTest, MaxDefendersComesFromThePrototypeAndBoundsTheDefenceSpawn)
{
    Town* alpha = NewTown();
    ASSERT_NE(nullptr, alpha);
    // Nothing has set the property on this town yet, so the current value and the default are both
    // the prototype's 3.
    EXPECT_EQ(3, alpha->GetPropertyById(PropertyIds::MaxDefenders).AsInt());
    EXPECT_EQ(3, alpha->GetDefaultPropertyById(PropertyIds::MaxDefenders).AsInt());
    Team* defenders = alpha->GetDefendTeam();
    Vehicle* enemy = NewTruck(CVector(0, 0, 150), kEnemyBelong);
    Vehicle* friendly = NewTruck(CVector(0, 0, 160), kPlayerBelong);
    ASSERT_TRUE(defenders && enemy && friendly);
    const int defend = LOCATION_DEFENCE;

    // A friend spawns nothing; an enemy tops the team up, one a time.
    alpha->ProcessEvent(Event(GE_OBJECT_ENTERS_LOCATION, -1, friendly->GetId(), defend));
    EXPECT_EQ(0, defenders->GetVehicleCount());
    // The count is checked after every entry, so it has to read 1, 2, 3. Filling the whole team at
    // the first entry would fail at n = 1.
    for (int n = 1; n <= 3; ++n)
    {
        EXPECT_EQ(1, alpha->ProcessEvent(Event(GE_OBJECT_ENTERS_LOCATION, -1, enemy->GetId(), defend)));
        EXPECT_EQ(n, defenders->GetVehicleCount());
    }
    // Full: three more entries spawn nothing.
    for (int n = 0; n < 3; ++n)
        alpha->ProcessEvent(Event(GE_OBJECT_ENTERS_LOCATION, -1, enemy->GetId(), defend));
    EXPECT_EQ(3, defenders->GetVehicleCount());
    // Parameters that are no ids, or an object that is no vehicle, are ignored.
    GameEventRecord untyped = Event(GE_OBJECT_ENTERS_LOCATION, -1);
    // The float holds the enemy's own id number, so the parameter's type is the only thing wrong
    // with this event.
    untyped.m_param1.SetFloat(float(enemy->GetId()));
    untyped.m_param2.SetId(defend);
    // Raises the limit from 3 to 5 before the bad events. With the team still full at 3 of 3 they
    // would spawn nothing anyway, and the check below would prove nothing.
    alpha->SetPropertyById(PropertyIds::MaxDefenders, IdParam(5));
    alpha->ProcessEvent(untyped);
    // The id is valid here, but it is the town's own and so names no vehicle.
    alpha->ProcessEvent(Event(GE_OBJECT_ENTERS_LOCATION, -1, alpha->GetId(), defend));
    EXPECT_EQ(3, defenders->GetVehicleCount());
}

TEST_F(TownTest, MoreThanFiveDefendersReportsTheAssertionAndKeepsTheValue)
{
    {
        // The inner block ends this recorder before the second one starts, so the assertion seen
        // below must come from setting the property and not from loading the prototype.
        test::AssertRecorder asserts;
        AddPrototypes("<Prototype Class=\"Town\" Name=\"hugeTown\" MaxDefenders=\"6\" />\n");
        EXPECT_TRUE(asserts.Saw("m_maxDefenders <= MAX_VEHICLES_IN_TEAM"));
    }
    Town* huge = NewTown("hugeTown", "Huge");
    ASSERT_NE(nullptr, huge);
    // The value stays 6 and is not cut down to the team's limit: the assertion only reports it.
    // The same holds after SetPropertyById.
    EXPECT_EQ(6, huge->GetMaxDefenders());
    test::AssertRecorder asserts;
    huge->SetPropertyById(PropertyIds::MaxDefenders, IdParam(6));
    EXPECT_TRUE(asserts.Saw("m_maxDefenders <= MAX_VEHICLES_IN_TEAM"));
    EXPECT_EQ(6, huge->GetPropertyById(PropertyIds::MaxDefenders).AsInt());
}

TEST_F(TownTest, NegativeCountsInThePrototypeKeepTheirDefaults)
{
    const TownPrototypeInfo* info =
        dynamic_cast<TownPrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr("sparseTown")));
    ASSERT_NE(nullptr, info);
    // The counts for sparseTown are negative in its data, so these are the values the info held
    // before loading: 0 guns, 0 affixes and 2 layers. The 3 layers seen on the ordinary town
    // therefore come from its prototype.
    EXPECT_EQ(0, info->m_desiredGunsInWorkshop);
    EXPECT_EQ(0, info->m_gunAffixesCount);
    EXPECT_EQ(2, info->m_numCollisionLayersBelowVehicle);
    EXPECT_EQ(-1, info->m_gunGeneratorId);
    const TownPrototypeInfo* walled = dynamic_cast<TownPrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr("town")));
    ASSERT_NE(nullptr, walled);
    EXPECT_EQ(Id("townGuns"), walled->m_gunGeneratorId);
    EXPECT_STREQ("march", walled->m_musicName.c_str());
    // Both durations come from the gate model. GateItemsHost answers 2.0 for the closing animation
    // and 1.5 for the open one, and the fixture installs that host before it loads the prototypes.
    EXPECT_FLOAT_EQ(2.0f, walled->m_gateCloseDuration);
    EXPECT_FLOAT_EQ(1.5f, walled->m_gateOpenDuration);
    // A resource named twice keeps its first entry; the unknown one is gone.
    ASSERT_EQ(2u, walled->m_resourceCoeffs.size());
    EXPECT_FLOAT_EQ(2.0f, walled->m_resourceCoeffs.at(ResourceId("FOOD")).Coeff);
    EXPECT_FLOAT_EQ(10.0f, walled->m_resourceCoeffs.at(ResourceId("GOODS")).Dispersion);
}

TEST_F(TownTest, UnknownResourceNamesAreLogged)
{
    test::KernelLog log;
    // The prototype loader and the runtime loader word their messages differently: this one has a
    // colon after "name", the one checked further down has none.
    AddPrototypes("<Prototype Class=\"Town\" Name=\"oddTown\"><ResourceCoeff Resource=\"Gold\" /></Prototype>\n");
    EXPECT_TRUE(log.Contains("Unknown resource name: Gold"));
    Town* alpha = NewTown();
    // An unknown name does not fail the load. The entry is logged and skipped, so the map stays
    // empty and gains no key for an invalid id.
    ASSERT_TRUE(LoadInto(alpha, "<Object><ResourceCoeff Resource=\"Silver\" Coeff=\"2\" /></Object>", true));
    EXPECT_TRUE(log.Contains("Unknown resource name Silver"));
    EXPECT_TRUE(alpha->GetResourceCoeffs().empty());
}

TEST_F(TownTest, WorkshopsAreSetUpOnceAtTheFirstUpdateWithTime)
{
    // With probability 0 the updates below make no dynamic quests, which keeps this test to the
    // workshops alone.
    g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown = 0.0f;
    Town* alpha = NewTown();
    Workshop* shop = NewBuilding<Workshop>(alpha, "shop");
    Workshop* garage = NewBuilding<Workshop>(alpha, "garage");
    ASSERT_TRUE(alpha && shop && garage);
    // Even an empty element leaves the shop with a guns repository for the set-up to fill. The
    // garage is not loaded this way and still has none at the end.
    ASSERT_TRUE(LoadInto(shop, "<Object />", false));
    ASSERT_NE(nullptr, shop->GetRepository(REPOSITORY_GUNS_AND_GADGETS));
    // A workshop of type 3 gets guns only when it has their repository.
    Workshop* armoury = NewBuilding<Workshop>(alpha, "garage");
    ASSERT_TRUE(LoadInto(armoury, "<Object><GunsAndGadgets /></Object>", false));

    // An update with no elapsed time must leave everything for later: the flag stays set, and
    // neither articles nor coefficients appear.
    alpha->Update(0.0f, 0);
    EXPECT_TRUE(alpha->ShouldInitializeWorkshops());
    EXPECT_TRUE(shop->GetArticleMap().empty());
    EXPECT_TRUE(alpha->GetResourceCoeffs().empty());

    alpha->Update(0.5f, 0);
    EXPECT_FALSE(alpha->ShouldInitializeWorkshops());
    // The town's article of the gun and every GOODS prototype go to the shop.
    EXPECT_EQ(4, shop->GetArticleAmount(Id("townGun")));
    for (const char* ware : {"grain", "penny", "food_ware", "metal_ware", "wood_ware"})
        EXPECT_TRUE(shop->HasArticle(Id(ware))) << ware;
    EXPECT_TRUE(garage->GetArticleMap().empty());
    // The coefficients: FOOD as given, GOODS within its dispersion.
    ASSERT_EQ(2u, alpha->GetResourceCoeffs().size());
    EXPECT_FLOAT_EQ(2.0f, alpha->GetResourceCoeffs().at(ResourceId("FOOD")));
    const float goods = alpha->GetResourceCoeffs().at(ResourceId("GOODS"));
    // The coefficient is drawn at random, so only its range can be checked. A dispersion of 10 is
    // a percentage here: 10 percent of 3 is 0.3, which gives 2.7 to 3.3, and 1e-4 allows for float
    // rounding.
    EXPECT_GE(goods, 2.7f - 1e-4f);
    EXPECT_LE(goods, 3.3f + 1e-4f);
    // The guns of the shop's generator.
    EXPECT_EQ(2, shop->GetRepository(REPOSITORY_GUNS_AND_GADGETS)->GetNumItems());
    EXPECT_EQ(2, armoury->GetRepository(REPOSITORY_GUNS_AND_GADGETS)->GetNumItems());
    EXPECT_EQ(nullptr, garage->GetRepository(REPOSITORY_GUNS_AND_GADGETS));

    // Never again: a sold article stays sold, the guns are not topped up.
    ASSERT_TRUE(shop->SellFromArticle(Id("townGun"), 4));
    shop->GetRepository(REPOSITORY_GUNS_AND_GADGETS)->Clear(false);
    alpha->Update(0.5f, 0);
    EXPECT_EQ(0, shop->GetArticleAmount(Id("townGun")));
    EXPECT_EQ(0, shop->GetRepository(REPOSITORY_GUNS_AND_GADGETS)->GetNumItems());
    g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown = 1.0f;
}

TEST_F(TownTest, ASavedTownThatHadSetUpItsWorkshopsDoesNotRepeatIt)
{
    g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown = 0.0f;
    Town* alpha = NewTown();
    Workshop* shop = NewBuilding<Workshop>(alpha, "shop");
    ASSERT_TRUE(alpha && shop);
    // Clears the flag before any update has run. The same Update(0.5f) that fills the shop in the
    // test above must then do nothing.
    ASSERT_TRUE(LoadInto(alpha, "<Object ShouldInitializeWorkshops=\"0\" />", true));
    alpha->Update(0.5f, 0);
    EXPECT_TRUE(shop->GetArticleMap().empty());
    // The coefficients are made in the same step as the articles, so a town that skips the set-up
    // gets none here. They have to come from its saved runtime XML instead.
    EXPECT_TRUE(alpha->GetResourceCoeffs().empty());
    g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown = 1.0f;
}

TEST_F(TownTest, TheCoefficientIsTheFirstEntryInResourceOrderTheTypeIsAKindOf)
{
    Town* alpha = NewTown();
    // Loading fixed coefficients avoids the random draw of the set-up, so the results can be
    // compared exactly.
    ASSERT_TRUE(LoadInto(alpha,
                         "<Object><ResourceCoeff Resource=\"FOOD\" Coeff=\"2\" /><ResourceCoeff Resource=\"GOODS\" "
                         "Coeff=\"4\" /><ResourceCoeff Resource=\"GUN\" Coeff=\"0.5\" /></Object>",
                         true));
    Obj* grain = Make<Obj>("grain");
    Obj* penny = Make<Obj>("penny");
    Obj* gun = Make<Obj>("townGun");
    Obj* cabin = Make<Obj>("cabin_cheap");
    ASSERT_TRUE(grain && penny && gun && cabin);
    // GOODS is numbered before FOOD, so food takes the goods' coefficient.
    ASSERT_LT(ResourceId("GOODS"), ResourceId("FOOD"));
    // Grain is a kind of both GOODS and FOOD. The search meets GOODS first and returns 4, so the
    // FOOD entry of 2 is not used, although it is the closer match.
    EXPECT_FLOAT_EQ(4.0f, alpha->GetResourceCoeff(grain));
    EXPECT_FLOAT_EQ(4.0f, alpha->GetResourceCoeff(penny));
    EXPECT_FLOAT_EQ(0.5f, alpha->GetResourceCoeff(gun));
    // When no entry fits, or there is no object at all, the answer is the neutral factor 1, which
    // leaves a price unchanged.
    EXPECT_FLOAT_EQ(1.0f, alpha->GetResourceCoeff(cabin));
    EXPECT_FLOAT_EQ(1.0f, alpha->GetResourceCoeff(nullptr));
}

TEST_F(TownTest, TheBuildingForAnObjectByItsClass)
{
    Town* alpha = NewTown();
    ASSERT_NE(nullptr, alpha);
    // Asked before the town has any building, so a ware that later belongs in a shop must give
    // null here.
    EXPECT_EQ(nullptr, alpha->GetBuildingForObject(Make<Obj>("grain")));
    Building* bar = NewBuilding(alpha, "bar");
    Workshop* shop = NewBuilding<Workshop>(alpha, "shop");
    Workshop* secondShop = NewBuilding<Workshop>(alpha, "shop");
    Workshop* garage = NewBuilding<Workshop>(alpha, "garage");
    ASSERT_TRUE(bar && shop && secondShop && garage);
    // Wares and guns belong to the shop, while cabins, baskets and whole vehicles belong to the
    // garage. A location fits no building. With two shops present, the one added first is
    // expected.
    struct Row
    {
        const char* prototype;
        Building* building;
    } rows[] = {{"grain", shop}, {"townGun", shop}, {"cabin_cheap", garage}, {"basket_cheap", garage},
                {"truck", garage}, {"genericLocation", nullptr}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.prototype);
        EXPECT_EQ(row.building, alpha->GetBuildingForObject(Make<Obj>(row.prototype)));
        // The lookup by prototype id must agree with the lookup by object, so the answer depends
        // on the prototype's class and not on the instance.
        EXPECT_EQ(row.building, alpha->GetBuildingForPrototype(Id(row.prototype)));
    }
    EXPECT_EQ(nullptr, alpha->GetBuildingForObject(nullptr));
    // The buildings belong to the town, in the order they came.
    EXPECT_EQ(alpha->GetId(), shop->GetParentId());
    EXPECT_EQ(alpha->GetBelong(), shop->GetBelong());
    const Town::BuildingList shops = alpha->GetBuildingsOfType(BUILDING_SHOP);
    ASSERT_EQ(2u, shops.size());
    EXPECT_EQ(shop, shops[0]);
    EXPECT_EQ(secondShop, shops[1]);
    // A set holds each type once, so the two shops give one entry, and the order of the buildings
    // does not matter.
    std::set<int> types;
    alpha->CollectBuildingTypes(types);
    EXPECT_EQ((std::set<int>{BUILDING_BAR, BUILDING_SHOP, BUILDING_WORKSHOP}), types);
    // A removed shop no longer counts.
    shop->Remove();
    // Lets the removal go through before the lookup. The second shop then moves up to be the first
    // match.
    Settle();
    EXPECT_EQ(secondShop, alpha->GetBuildingForObject(Make<Obj>("grain")));
}

TEST_F(TownTest, CaravanNamesNeverRepeatALivingCaravansName)
{
    Town* alpha = NewTown();
    Location* target = Make<Location>("genericLocation", "market");
    ASSERT_TRUE(alpha && target);
    target->SetPosition(CVector(400, 0, 400));
    // The overload taking a name and the one taking a pointer share one numbering, so the two
    // calls give 0 and 1.
    Team* first = alpha->SpawnCaravanToLocation(CStr("market"));
    Team* second = alpha->SpawnCaravanToLocation(target);
    ASSERT_TRUE(first && second);
    EXPECT_STREQ("Alpha_Caravan0", first->GetName().c_str());
    EXPECT_STREQ("Alpha_Caravan1", second->GetName().c_str());
    EXPECT_EQ(alpha->GetId(), first->GetParentId());
    EXPECT_EQ(2u, alpha->GetCaravanTeams().size());
    EXPECT_EQ(1, first->GetVehicleCount());
    // The first one gone, the next takes a number no caravan has.
    first->Remove();
    Settle();
    ASSERT_EQ(1u, alpha->GetCaravanTeams().size());
    // Only Caravan1 is left now. Numbering by the count of living caravans would give 1 again and
    // clash with it, so the new team must become Caravan2.
    Team* third = alpha->SpawnCaravanToLocation(target);
    ASSERT_NE(nullptr, third);
    EXPECT_STREQ("Alpha_Caravan2", third->GetName().c_str());
    // Lookup by name shows why the names must differ: each has to lead to its own team.
    EXPECT_EQ(second, level->world.container->GetEntityByObjName(CStr("Alpha_Caravan1")));
    EXPECT_EQ(third, level->world.container->GetEntityByObjName(CStr("Alpha_Caravan2")));
}

TEST_F(TownTest, ABadCaravanLocationIsLoggedAndGivesNoCaravan)
{
    Town* alpha = NewTown();
    ASSERT_NE(nullptr, alpha);
    test::KernelLog log;
    EXPECT_EQ(nullptr, alpha->SpawnCaravanToLocation(CStr("nowhere")));
    EXPECT_TRUE(log.Contains("Error: SpawnCaravanToLocation: location 'nowhere' doesn't exist."));
    // This name does exist, but it belongs to a team. Finding an object is not enough; it must
    // also be a location.
    EXPECT_EQ(nullptr, alpha->SpawnCaravanToLocation(CStr("Alpha_DefendTeam")));
    EXPECT_EQ(nullptr, alpha->SpawnCaravanToLocation(static_cast<Location*>(nullptr)));
    EXPECT_TRUE(log.Contains("Error: NULL location passed to SpawnCaravanToLocation for " +
                             std::string(alpha->Describe().c_str())));
    EXPECT_TRUE(alpha->GetCaravanTeams().empty());
}

TEST_F(TownTest, AnArrivedCaravanWaitsWhileThePlayerIsNearAndGoesOtherwise)
{
    Town* alpha = NewTown();
    Location* target = Make<Location>("genericLocation", "market");
    ASSERT_TRUE(alpha && target && g_ProcessManager);
    Team* caravan = alpha->SpawnCaravanToLocation(target);
    ASSERT_NE(nullptr, caravan);
    ASSERT_EQ(1, caravan->GetVehicleCount());
    // The distance is measured from the caravan's own vehicle, so the player is placed relative to
    // it and not to the town or the target.
    const CVector at = dynamic_cast<PhysicObj*>(caravan->GetVehicles().front())->GetPosition();

    playerVehicle->position = at + CVector(200, 0, 0);
    // The queue is counted before the event so that waiting shows as exactly one more pending
    // entry, whatever was queued already.
    const size_t pending = g_ProcessManager->GetPendingCount();
    EXPECT_EQ(1, alpha->ProcessEvent(Event(GE_TARGET_REACHED, caravan->GetId())));
    EXPECT_FALSE(caravan->IsRemoved());
    EXPECT_EQ(pending + 1, g_ProcessManager->GetPendingCount());

    // At 200 the caravan stayed and at 400 it goes, so the limit lies somewhere between; the test
    // does not fix its exact value. The event is sent again by hand instead of waiting for the
    // queued entry.
    playerVehicle->position = at + CVector(400, 0, 0);
    alpha->ProcessEvent(Event(GE_TARGET_REACHED, caravan->GetId()));
    EXPECT_TRUE(caravan->IsRemoved());
    // A team that is no caravan of the town is left alone.
    Team* stranger = Make<Team>("settlementTeam", "stranger");
    alpha->ProcessEvent(Event(GE_TARGET_REACHED, stranger->GetId()));
    EXPECT_FALSE(stranger->IsRemoved());
}

TEST_F(TownTest, PathsKeepTheirCameraPointsRelativeToTheTown)
{
    Town* alpha = NewTown("town", "Alpha", CVector(0, 0, 100));
    ASSERT_NE(nullptr, alpha);
    const CVector origin = alpha->GetPosition();
    CinematicPath::VehiclePoints points(2);
    points[0].x = 1, points[0].z = 2;
    points[1].x = 3, points[1].z = 4;
    // Camera points are passed in world coordinates. SetPath subtracts the town's position and
    // GetPath adds it back: with the town at z 100, a point at z 110 is stored as 10 and read as
    // 110.
    CinematicPath::CameraPoints camera{origin + CVector(10, 5, 10)};
    alpha->SetPath(Town::PATH_EXIT, points, camera);
    ASSERT_EQ(1u, alpha->GetExitPath().GetCameraPoints().size());
    EXPECT_NEAR(10.0f, alpha->GetExitPath().GetCameraPoints()[0].x, 1e-4);
    EXPECT_NEAR(10.0f, alpha->GetExitPath().GetCameraPoints()[0].z, 1e-4);
    CinematicPath::VehiclePoints readPoints;
    CinematicPath::CameraPoints readCamera;
    alpha->GetPath(Town::PATH_EXIT, readPoints, readCamera);
    ASSERT_EQ(2u, readPoints.size());
    // Vehicle points are not shifted: the 4 that went in comes out as 4, although the town stands
    // at z 100.
    EXPECT_FLOAT_EQ(4.0f, readPoints[1].z);
    ASSERT_EQ(1u, readCamera.size());
    EXPECT_NEAR(origin.z + 10.0f, readCamera[0].z, 1e-4);
    EXPECT_TRUE(alpha->GetEntryPath().GetVehiclePoints().empty());

    test::AssertRecorder asserts;
    // 2 is neither the entry nor the exit path, so it must run into the assertion, whose recorded
    // condition is the literal 0.
    alpha->SetPath(2, points, camera);
    EXPECT_TRUE(asserts.Saw("0"));
}

TEST_F(TownTest, RuinTellsTheGameInterface)
{
    Town* alpha = NewTown();
    ASSERT_NE(nullptr, alpha);
    alpha->SetRuined(true);
    alpha->SetRuined(false);
    const std::string id = std::to_string(alpha->GetId());
    // Here town is the recording host, not the Town. Each line reads type, town id, flag, and both
    // calls must send one: 1 when the ruin is set and 0 when it is lifted.
    EXPECT_EQ((std::vector<std::string>{"66565:" + id + ":1", "66565:" + id + ":0"}), town.Messages({66565}));
    EXPECT_FALSE(alpha->IsRuined());
}

TEST_F(TownTest, TheObjectXmlRoundTripsAndDropsAOnePointPath)
{
    Town* alpha = NewTown();
    ASSERT_NE(nullptr, alpha);
    // The entry path has a single vehicle point and the exit path has two. A path needs at least
    // two, so the entry path is dropped whole, its camera point included.
    ASSERT_TRUE(LoadInto(alpha,
                         "<Object PointOfViewInInterface=\"1 2 3\" CaravansDest=\"Beta\" IsRuined=\"yes\">"
                         "<EntryPath><Point Pos=\"5 5\" /><CameraPoint Pos=\"1 1 1\" /></EntryPath>"
                         "<ExitPath><Point Pos=\"0 0\" /><Point Pos=\"0 20\" /><CameraPoint Pos=\"2 3 4\" /></ExitPath>"
                         "</Object>",
                         false));
    EXPECT_TRUE(alpha->GetEntryPath().GetVehiclePoints().empty());
    EXPECT_TRUE(alpha->GetEntryPath().GetCameraPoints().empty());
    EXPECT_EQ(2u, alpha->GetExitPath().GetVehiclePoints().size());
    EXPECT_STREQ("Beta", alpha->GetCaravansDestination().c_str());
    EXPECT_TRUE(alpha->IsRuined());
    EXPECT_FLOAT_EQ(2.0f, alpha->GetPointOfViewInInterface().y);

    const std::string ruined = Saved(alpha, false);
    // The flag was read from "yes" but is written as 1, and the vector comes out with three
    // decimals, so the saved text need not match the loaded text.
    EXPECT_NE(std::string::npos, ruined.find("IsRuined=\"1\""));
    EXPECT_NE(std::string::npos, ruined.find("PointOfViewInInterface=\"1.000 2.000 3.000\""));
    EXPECT_NE(std::string::npos, ruined.find("CaravansDest=\"Beta\""));

    // Beta stands 300 away from Alpha, yet the camera point still reads z 4. The XML holds points
    // relative to the town, and loading must not shift them.
    Town* beta = NewTown("town", "Beta", CVector(300, 0, 100));
    ASSERT_TRUE(LoadInto(beta, ruined, false));
    EXPECT_EQ(2u, beta->GetExitPath().GetVehiclePoints().size());
    ASSERT_EQ(1u, beta->GetExitPath().GetCameraPoints().size());
    EXPECT_FLOAT_EQ(4.0f, beta->GetExitPath().GetCameraPoints()[0].z);
    EXPECT_TRUE(beta->IsRuined());

    alpha->SetRuined(false);
    const std::string whole = Saved(alpha, false);
    // A town that is not ruined leaves the attribute out instead of writing 0. The next check
    // finds another attribute, which proves that the text was really written.
    EXPECT_EQ(std::string::npos, whole.find("IsRuined"));
    EXPECT_NE(std::string::npos, whole.find("CaravansDest"));
}

TEST_F(TownTest, TheRuntimeXmlRoundTripsTheGateTheCoefficientsAndTheFlags)
{
    Town* alpha = NewTown();
    ASSERT_NE(nullptr, alpha);
    // FOOD appears twice and its first value, 1.5, must win over 9. GUN has no Coeff and gets 1.
    ASSERT_TRUE(LoadInto(alpha,
                         "<Object ShouldInitializeWorkshops=\"no\" QuestsGenerated=\"1\" GateState=\"3\" "
                         "GateTime=\"4.25\"><ResourceCoeff Resource=\"FOOD\" Coeff=\"1.5\" />"
                         "<ResourceCoeff Resource=\"FOOD\" Coeff=\"9\" /><ResourceCoeff Resource=\"GUN\" /></Object>",
                         true));
    EXPECT_FALSE(alpha->ShouldInitializeWorkshops());
    EXPECT_TRUE(alpha->AreQuestsGenerated());
    EXPECT_EQ(3, alpha->GetGateState());
    EXPECT_FLOAT_EQ(4.25f, alpha->GetGateTime());
    EXPECT_FLOAT_EQ(1.5f, alpha->GetResourceCoeffs().at(ResourceId("FOOD")));
    EXPECT_FLOAT_EQ(1.0f, alpha->GetResourceCoeffs().at(ResourceId("GUN")));

    const std::string saved = Saved(alpha, true);
    for (const char* part : {"ShouldInitializeWorkshops=\"0\"", "QuestsGenerated=\"1\"", "GateState=\"3\"",
                             "GateTime=\"4.250\"", "Resource=\"FOOD\"", "Coeff=\"1.500\""})
        EXPECT_NE(std::string::npos, saved.find(part)) << part << "\n" << saved;
    Town* beta = NewTown("town", "Beta", CVector(300, 0, 100));
    ASSERT_TRUE(LoadInto(beta, saved, true));
    // Comparing the whole text catches any value lost on the way. It works because 4.25 and 1.5
    // survive being written with three decimals.
    EXPECT_EQ(saved, Saved(beta, true));
    // Keys that are missing keep the gate; a negative time stops at 0.
    ASSERT_TRUE(LoadInto(beta, "<Object GateTime=\"-3\" />", true));
    EXPECT_EQ(3, beta->GetGateState());
    EXPECT_FLOAT_EQ(0.0f, beta->GetGateTime());
    EXPECT_TRUE(beta->GetResourceCoeffs().empty());
}

}  // namespace

namespace {

// The script methods as the scripts see them: name, result, arguments, help.
struct ScriptRow
{
    const char* name;
    const char* result;
    const char* arguments;
    const char* help;
};

// Compares a class's table with the expected rows position by position, so the order of the
// methods counts too. A fatal check here leaves only this helper, and the calling test goes on to
// its next table.
void ExpectScriptTable(const rtClass* record, const std::vector<ScriptRow>& rows)
{
    const ScriptMethodBinding* table = record->m_scriptMethods;
    ASSERT_NE(nullptr, table);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // A null name marks the end of the table. Stopping here keeps a table that is too short
        // from being read past its end.
        ASSERT_TRUE(table[i].m_name) << rows[i].name;
        EXPECT_STREQ(rows[i].name, table[i].m_name);
        EXPECT_STREQ(rows[i].result, table[i].m_resultType) << rows[i].name;
        EXPECT_STREQ(rows[i].arguments, table[i].m_arguments) << rows[i].name;
        EXPECT_STREQ(rows[i].help, table[i].m_help) << rows[i].name;
        EXPECT_TRUE(table[i].m_contextFunction) << rows[i].name;
    }
    // Proves that there are no extra methods: with five rows for the town, entry 5 must be the
    // closing one.
    EXPECT_EQ(nullptr, table[rows.size()].m_name) << "closed by the empty record";
}

// A plain TEST without the fixture, since the tables hang on the static class records and need
// neither a level nor an object.
TEST(TownScriptTables, TheTownAndTheWorkshopOfferTheirMethods)
{
    ExpectScriptTable(Town::GetStaticClass(),
                      {{"SpawnCaravanToLocation", "Team", "string locationName", ""},
                       {"GetOpenGateToPlayer", "bool", "void", ""},
                       {"SetOpenGateToPlayer", "void", "bool openGate", "Sets whether the town may open gates to player"},
                       {"SetRuined", "void", "bool bRuined", "Sets/removes ruin status"},
                       {"IsRuined", "bool", "void", "Returns ruin status"}});
    ExpectScriptTable(Workshop::GetStaticClass(), {{"GetRepositoryByType", "Obj*", "int type", ""},
                                                   {"GetRepositoryByTypename", "Obj*", "const char* type", ""}});
}

}  // namespace
