// The settlement: its locations by kind and their placement, the vehicle
// spawn, the "Parts" element read and written, and its children.
#include "SettlementTestSupport.h"

#include "Server/DataFile.h"
#include "Server/Map.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PropertyIds.h"
#include "core/Client.h"
#include "core/Xml.h"
#include "core/XmlFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Exercises a settlement as the owner of locations, teams and spawned vehicles, using an
// InfectionLair as the concrete class. NewSettlement makes one through the container, while
// LoadSettlement reads one from an "Object" element, which the tests of the AttackTeam and
// DefendTeam parts use. SavedParts goes the other way, saving a settlement and reducing its
// "Parts" element to a string that can be compared. Removals are deferred in the container, so a
// test that needs an object really gone calls Settle after Remove.
class SettlementTest : public test::SettlementLevelTest
{
protected:
    // An infection lair: a settlement that does nothing by itself.
    InfectionLair* NewSettlement(const char* name = "camp", const CVector& at = CVector(200, 0, 200))
    {
        // Make answers null for an object that could not be created or is of another class, so the
        // callers assert on the result before using it.
        InfectionLair* settlement = Make<InfectionLair>("infectionLair", name, kEnemyBelong);
        if (settlement)
            settlement->SetPosition(at);
        return settlement;
    }
    // The cast gives null both when nothing was loaded and when the object is no settlement.
    Settlement* LoadSettlement(const std::string& text) { return dynamic_cast<Settlement*>(LoadObjectText(text)); }
    // The names of the "Parts" children of a fresh save, with their
    // "present" attributes.
    std::string SavedParts(Settlement* settlement)
    {
        // The flags left by an earlier save are cleared on all objects first, so the helper can be
        // called repeatedly on one settlement and still see a full save.
        for (int id : level->world.container->GetAllObjectIds())
            Find(id)->ResetSavedFlag();
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        doc->AppendChild(element.get());
        settlement->SaveToXML(doc.get(), element.get());
        ref_ptr<XmlNode> parts = FirstChildElement(doc.get(), element.get(), "Parts");
        if (!parts)
            return "<none>";
        std::string names;
        ForEachChildElement(doc.get(), parts.get(), nullptr, [&names](XmlNode* child) {
            // A child without the attribute shows as "?", so it can't pass for "yes" or "no". Each
            // entry ends in a space, which the expected strings include.
            const char* present = child->GetAttribute("present");
            names += std::string(child->GetValue()) + "=" + (present ? present : "?") + " ";
        });
        return names;
    }
};

TEST_F(SettlementTest, ALocationOfEachKindIsMadeOnceWithItsNameRadiusAndActivity)
{
    InfectionLair* camp = NewSettlement();
    ASSERT_NE(camp, nullptr);
    // The table's flags say that the defend and attack areas start inactive and the other three
    // active.
    struct Row
    {
        int kind;
        const char* suffix;
        bool active;
    } rows[] = {{1, "_enter", true}, {2, "_defend", false}, {3, "_deploy", true}, {4, "_caravan", true}, {5, "_attack", false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.kind);
        // The x depends on the kind, so each location has its own place; kind 2 stands at 200 + 20
        // = 220, which the check after the loop uses again.
        camp->CreateLocation(row.kind, CStr(row.suffix), CVector(200.0f + 10.0f * row.kind, 0, 260));
        Location* location = camp->GetLocationOfKind(row.kind);
        ASSERT_NE(location, nullptr);
        EXPECT_EQ(std::string("camp") + row.suffix, location->GetName().c_str());
        EXPECT_FLOAT_EQ(50.0f, location->GetRadius());
        EXPECT_EQ(row.active, location->IsActive());
        // The property must agree with the plain getter, as 1 or 0.
        EXPECT_EQ(row.active ? 1 : 0, location->GetPropertyById(PropertyIds::Active).AsInt());
        EXPECT_EQ(camp->GetId(), location->GetParentId());
    }
    // Again with a kind that exists: nothing is made and nothing moves.
    camp->CreateLocation(2, CStr("_other"), CVector(500, 0, 500));
    // The repeated call for kind 2 must leave five locations, keep the old one at x 220 rather
    // than 500, and leave no object under the new name.
    EXPECT_EQ(5u, camp->GetLocations().size());
    EXPECT_FLOAT_EQ(220.0f, camp->GetLocationOfKind(2)->GetPosition().x);
    EXPECT_EQ(nullptr, Find(level->world.container->GetIdByName(CStr("camp_other"))));
}

TEST_F(SettlementTest, TheFirstLocationAddedOfAKindIsTheOneFound)
{
    InfectionLair* camp = NewSettlement();
    Location* first = Make<Location>("genericLocation", "first");
    Location* second = Make<Location>("genericLocation", "second");
    ASSERT_TRUE(camp && first && second);
    // Both get their kind before they are added, so the settlement already knows it when AddChild
    // takes them in.
    second->SetKind(LOCATION_CARAVAN);
    first->SetKind(LOCATION_CARAVAN);
    // The location made second is added first, so an answer that followed the order of creation
    // would be wrong here.
    camp->AddChild(second);
    camp->AddChild(first);
    EXPECT_EQ(second, camp->GetLocationOfKind(LOCATION_CARAVAN));
    EXPECT_TRUE(camp->RemoveChild(second));
    EXPECT_EQ(-1, second->GetParentId());
    // Once the first is taken out, the next location of the same kind takes its place without
    // being added again.
    EXPECT_EQ(first, camp->GetLocationOfKind(LOCATION_CARAVAN));
}

TEST_F(SettlementTest, MovingAndTurningCarryTheLocationsInTheSettlementsFrame)
{
    InfectionLair* camp = NewSettlement();
    ASSERT_NE(camp, nullptr);
    camp->CreateLocation(LOCATION_DEPLOYMENT, CStr("_deploy"), CVector(200, 0, 250));
    camp->CreateLocation(LOCATION_ENTRANCE, CStr("_enter"), CVector(180, 0, 190));
    Location* deploy = camp->GetLocationOfKind(LOCATION_DEPLOYMENT);
    Location* enter = camp->GetLocationOfKind(LOCATION_ENTRANCE);
    ASSERT_TRUE(deploy && enter);

    // The settlement moves by 10 along x, and both locations must follow by the same amount: 200
    // becomes 210 and 180 becomes 190, with z unchanged.
    camp->SetPosition(CVector(210, 0, 200));
    EXPECT_NEAR(210.0f, deploy->GetPosition().x, 1e-3);
    EXPECT_NEAR(250.0f, deploy->GetPosition().z, 1e-3);
    EXPECT_NEAR(190.0f, enter->GetPosition().x, 1e-3);
    EXPECT_NEAR(190.0f, enter->GetPosition().z, 1e-3);

    Quaternion quarter;
    quarter.FromAxisAngle(CVector(0, 1, 0), 1.5707964f);
    // The settlement now stands at (210, 0, 200) and the deployment area 50 further along z. A
    // quarter turn swings that offset onto the x axis, so the area ends 50 to one side, at the
    // settlement's own z of 200.
    camp->SetRotation(quarter);
    // 50 ahead becomes 50 at the side.
    const CVector side = RotateVector(quarter, CVector(0, 0, 50));
    // The side is taken from RotateVector, so the test doesn't depend on which way a positive
    // angle turns.
    EXPECT_NEAR(50.0f, std::fabs(side.x), 1e-3);
    EXPECT_NEAR(210.0f + side.x, deploy->GetPosition().x, 1e-2);
    EXPECT_NEAR(200.0f, deploy->GetPosition().z, 1e-2);
    const Quaternion turned = deploy->GetRotation();
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(1.0f, std::fabs(QuaternionDot(turned, quarter)), 1e-5);
}

TEST_F(SettlementTest, FallbackPositionsLieAheadWithoutTheirLocations)
{
    InfectionLair* camp = NewSettlement();
    ASSERT_NE(camp, nullptr);
    const CVector at = camp->GetPosition();
    const CVector ahead = camp->GetDirection();
    // With no locations made, the defend, caravan and attack positions lie 50, 70 and 100 along
    // the settlement's direction, while deploy and enter fall back to its own position. Member
    // pointers let one loop check all five.
    struct Row
    {
        CVector (Settlement::*position)();
        float distance;
    } rows[] = {{&Settlement::GetDefendPosition, 50},
                {&Settlement::GetCaravanPosition, 70},
                {&Settlement::GetAttackPosition, 100},
                {&Settlement::GetDeployPosition, 0},
                {&Settlement::GetEnterPosition, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.distance);
        const CVector p = (camp->*row.position)();
        EXPECT_NEAR(at.x + ahead.x * row.distance, p.x, 1e-3);
        EXPECT_NEAR(at.z + ahead.z * row.distance, p.z, 1e-3);
    }
    // This place is far from the fallback 70 ahead, so the checks below show that an existing
    // location takes precedence.
    camp->CreateLocation(LOCATION_CARAVAN, CStr("_caravan"), CVector(10, 0, 20));
    EXPECT_NEAR(10.0f, camp->GetCaravanPosition().x, 1e-3);
    EXPECT_NEAR(20.0f, camp->GetCaravanPosition().z, 1e-3);
}

TEST_F(SettlementTest, VehiclesSpawnTwoMetresUpNearTheDeploymentOrTheSettlement)
{
    InfectionLair* camp = NewSettlement();
    ASSERT_NE(camp, nullptr);
    Client* client = g_Kernel->GetClient();
    // The pass without a location has to come first, because the one made in the second pass stays
    // with the settlement.
    for (bool withDeploy : {false, true})
    {
        SCOPED_TRACE(withDeploy);
        if (withDeploy)
            camp->CreateLocation(LOCATION_DEPLOYMENT, CStr("_deploy"), CVector(300, 0, 320));
        const CVector centre = withDeploy ? CVector(300, 0, 320) : CVector(200, 0, 200);
        Obj* vehicle = camp->SpawnVehicle();
        ASSERT_NE(vehicle, nullptr);
        EXPECT_EQ(Id("truck"), vehicle->GetPrototypeId());
        EXPECT_EQ(kEnemyBelong, vehicle->GetBelong());
        // The vehicle takes over the settlement's belong but does not become its child.
        EXPECT_EQ(-1, vehicle->GetParentId());
        const CVector p = dynamic_cast<PhysicObj*>(vehicle)->GetPosition();
        // The exact spot is left open; it only has to lie within 100 m of the centre, measured on
        // the level.
        EXPECT_LE(std::hypot(p.x - centre.x, p.z - centre.z), 100.0f);
        // The ground is measured under the vehicle's own spot, not at the centre, since the height
        // may differ between them.
        EXPECT_NEAR(client->GetGroundHeight(p.x, p.z) + 2.0f, p.y, 1e-3);
    }
}

TEST_F(SettlementTest, SpawningWithoutPrototypeOrRoomAnswersNull)
{
    Lair* bare = Make<Lair>("lairWithoutVehicles", "bare");
    ASSERT_NE(bare, nullptr);
    {
        test::KernelLog log;
        EXPECT_EQ(nullptr, bare->SpawnVehicle());
        EXPECT_TRUE(log.Contains("Error: settlement 'bare' could not spawn vehicle: wrong prototype"));
    }
    {
        test::KernelLog log;
        // The fixture has already loaded this prototype, so PostLoad is called by hand to get its
        // error while a log is recording.
        level->prototypes.FindPrototypeInfo(CStr("lairOfNothing"))->PostLoad();
        EXPECT_TRUE(log.Contains("Error: invalid vehicles prototype 'noSuchVehicle' for settlement prototype 'lairOfNothing'"));
    }
    // A pass grid blocked everywhere above the truck's priority.
    InfectionLair* camp = NewSettlement();
    Map grid;
    grid.Create(16, 16, 512, 512);
    // The grid must be the current one before the spawn, which asks it where there is room. The
    // loops then write 255 every 16 units across a square of 512, 32 by 32 points.
    grid.SetInstance();
    for (float x = 0; x < 512; x += 16)
        for (float z = 0; z < 512; z += 16)
            grid.SetValueAt(x, z, 255);
    test::KernelLog log;
    EXPECT_EQ(nullptr, camp->SpawnVehicle());
    // Finding no room is an ordinary outcome and logs nothing, unlike the missing prototype above.
    // The log starts after the grid's set-up, so it covers the spawn alone.
    EXPECT_TRUE(log.Since().empty());
}

TEST_F(SettlementTest, PartsAreMadeReadOrSkippedAsTheElementSays)
{
    // The text stops inside the Name attribute, so each case adds its name and the closing quote
    // itself.
    const char head[] = "<Object Prototype=\"infectionLair\" Name=\"";
    Settlement* fresh = LoadSettlement(std::string(head) + "fresh\"/>");
    ASSERT_NE(fresh, nullptr);
    // With no "Parts" element at all, both teams are made from the default prototype, as children
    // attached to the settlement.
    Team* attack = fresh->GetPart(CStr("AttackTeam"));
    Team* defend = fresh->GetPart(CStr("DefendTeam"));
    ASSERT_TRUE(attack && defend);
    EXPECT_NE(attack, defend);
    EXPECT_EQ(Id("settlementTeam"), attack->GetPrototypeId());
    EXPECT_EQ(Id("settlementTeam"), defend->GetPrototypeId());
    EXPECT_EQ(fresh->GetId(), attack->GetParentId());
    EXPECT_TRUE(attack->IsAttachedToParent());

    Settlement* skipped =
        LoadSettlement(std::string(head) + "skipped\"><Parts><DefendTeam present=\"no\"/></Parts></Object>");
    ASSERT_NE(skipped, nullptr);
    // The element speaks only of DefendTeam; a part it doesn't mention is still made by default.
    EXPECT_NE(nullptr, skipped->GetPart(CStr("AttackTeam")));
    EXPECT_EQ(nullptr, skipped->GetPart(CStr("DefendTeam")));
    EXPECT_EQ(1u, skipped->GetParts().size());

    Settlement* read = LoadSettlement(std::string(head) +
                                      "read\"><Parts><AttackTeam Prototype=\"otherTeam\" Name=\"raiders\"/></Parts></Object>");
    ASSERT_NE(read, nullptr);
    ASSERT_NE(nullptr, read->GetPart(CStr("AttackTeam")));
    EXPECT_EQ(std::string("raiders"), read->GetPart(CStr("AttackTeam"))->GetName().c_str());

    test::KernelLog log;
    // The two parts fail differently: one prototype exists but makes something other than a Team,
    // the other doesn't exist. In neither case does a default team step in, so the settlement
    // loads with no parts.
    Settlement* bad = LoadSettlement(std::string(head) +
                                     "bad\"><Parts><AttackTeam Prototype=\"notATeam\"/>"
                                     "<DefendTeam Prototype=\"noSuchTeam\"/></Parts></Object>");
    ASSERT_NE(bad, nullptr);
    EXPECT_TRUE(log.Contains("Error: the part 'AttackTeam' isn't a Team"));
    EXPECT_TRUE(log.Contains("Error: could not read object part from XML, part name = 'DefendTeam'"));
    EXPECT_TRUE(bad->GetParts().empty());
}

TEST_F(SettlementTest, UntouchedDefaultTeamsAreLeftOutOfLevelFilesOnly)
{
    Settlement* camp = LoadSettlement("<Object Prototype=\"infectionLair\" Name=\"camp\"/>");
    ASSERT_NE(camp, nullptr);
    // Both teams are as they were made by default, so "Parts" is written but stays empty. In
    // runtime mode the same two teams are written out.
    EXPECT_EQ("", SavedParts(camp));
    level->world.container->SetRuntimeMode(1);
    EXPECT_EQ("AttackTeam=yes DefendTeam=yes ", SavedParts(camp));
    level->world.container->SetRuntimeMode(0);
    // A named team is no longer a default one; a missing part says so.
    camp->GetPart(CStr("AttackTeam"))->SetName(CStr("raiders"));
    // Setting a part to null is recorded as "no", so that a later load doesn't make the default
    // team again.
    camp->SetPart(CStr("DefendTeam"), nullptr);
    EXPECT_EQ("AttackTeam=yes DefendTeam=no ", SavedParts(camp));

    // What was written reads back.
    for (int id : level->world.container->GetAllObjectIds())
        Find(id)->ResetSavedFlag();
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(element.get());
    element->SetAttribute("Prototype", "infectionLair");
    camp->SaveToXML(doc.get(), element.get());
    // The name is set after the save, so nothing SaveToXML writes can put "camp" back and the copy
    // has a name of its own.
    element->SetAttribute("Name", "copy");
    Settlement* copy = dynamic_cast<Settlement*>(Find(DynamicScene::LoadObjectFromXml(doc.get(), element.get(), ObjectClassFilter())));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(nullptr, copy->GetPart(CStr("AttackTeam")));
    EXPECT_EQ(std::string("raiders"), copy->GetPart(CStr("AttackTeam"))->GetName().c_str());
    EXPECT_EQ(nullptr, copy->GetPart(CStr("DefendTeam")));
}

TEST_F(SettlementTest, TeamsAreChildrenOnlyAsCaravans)
{
    InfectionLair* camp = NewSettlement();
    // Both teams come from the same prototype and differ only in name, so it is "camp_Caravan0",
    // which begins with the settlement's own name, that makes the first one a caravan.
    Team* caravan = Make<Team>("otherTeam", "camp_Caravan0");
    Team* stray = Make<Team>("otherTeam", "stray");
    ASSERT_TRUE(camp && caravan && stray);
    camp->AddChild(caravan);
    ASSERT_EQ(1u, camp->GetCaravanTeams().size());
    {
        test::AssertRecorder asserts;
        // The stray team raises an assert and is kept out of the caravans, yet its parent is set
        // all the same. RemoveChild then refuses it, and the parent stays as it was.
        camp->AddChild(stray);
        EXPECT_TRUE(asserts.Saw("0"));
    }
    EXPECT_EQ(1u, camp->GetCaravanTeams().size());
    EXPECT_EQ(camp->GetId(), stray->GetParentId());
    EXPECT_FALSE(camp->RemoveChild(stray));
    EXPECT_EQ(camp->GetId(), stray->GetParentId());
    EXPECT_TRUE(camp->RemoveChild(caravan));
    EXPECT_EQ(-1, caravan->GetParentId());
    EXPECT_TRUE(camp->GetCaravanTeams().empty());
    // A null child is answered with false.
    EXPECT_FALSE(camp->RemoveChild(nullptr));
}

TEST_F(SettlementTest, RemovalTakesLocationsAndTeamsAlongAndADeletedPartLeavesItsEntry)
{
    Settlement* camp = LoadSettlement("<Object Prototype=\"infectionLair\" Name=\"camp\"/>");
    ASSERT_NE(camp, nullptr);
    Team* defend = camp->GetPart(CStr("DefendTeam"));
    // One team is deleted on its own first, so the settlement's later removal has to cope with a
    // part whose team is already gone.
    defend->Remove();
    Settle();
    EXPECT_EQ(nullptr, camp->GetPart(CStr("DefendTeam")));
    camp->CreateLocation(LOCATION_ATTACK, CStr("_attack"), CVector(0, 0, 0));
    Location* attackArea = camp->GetLocationOfKind(LOCATION_ATTACK);
    Team* attack = camp->GetPart(CStr("AttackTeam"));
    camp->Remove();
    // These checks come before Settle, while the removed objects are only marked and the pointers
    // can still be used.
    EXPECT_TRUE(attackArea->IsRemoved());
    EXPECT_TRUE(attack->IsRemoved());
    Settle();
    EXPECT_TRUE(level->world.container->Validate());
}

TEST_F(SettlementTest, SettlementsCannotBeMadeOrClonedDirectly)
{
    // The recorder is in place before the first forbidden call, since both the direct creation and
    // the clone raise an assert as well as answering null.
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, Settlement::GetStaticClass()->m_fnCreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    InfectionLair* camp = NewSettlement();
    EXPECT_EQ(nullptr, camp->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    const SettlementPrototypeInfo* info = camp->GetPrototypeInfo();
    ASSERT_NE(nullptr, info);
    // The infection lair's prototype has no zones, so the zone values are read from the "lair"
    // prototype instead, which has two.
    ASSERT_EQ(0u, info->m_zones.size());
    const SettlementPrototypeInfo* lair = dynamic_cast<SettlementPrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr("lair")));
    ASSERT_NE(nullptr, lair);
    ASSERT_EQ(2u, lair->m_zones.size());
    EXPECT_EQ(std::string("guard"), lair->m_zones[0].action.c_str());
    EXPECT_FLOAT_EQ(3.0f, lair->m_zones[0].offset.z);
    EXPECT_FLOAT_EQ(25.0f, lair->m_zones[0].radius);
    EXPECT_FLOAT_EQ(10.0f, lair->m_zones[1].radius);
}

}  // namespace
