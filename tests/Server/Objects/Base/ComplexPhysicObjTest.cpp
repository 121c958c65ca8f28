// A complex object: which positions take a part, where the parts stand on
// their load points, the combined mass, and attaching, replacing and
// finding parts from code and from scripts.
#include "ComplexTestSupport.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/GeomSphere.h"
#include "scene/NameIndexRegistry.h"
#include "script/funcStack.h"
#include "script/ScriptServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::TestComplex;
using test::TestGunPart;

class ComplexObjTest : public test::ComplexLevelTest
{
protected:
    static void ExpectTurn(const Quaternion& expected, const Quaternion& actual)
    {
        for (const CVector& axis : {CVector(1, 0, 0), CVector(0, 0, 1)})
        {
            const CVector a = RotateVector(expected, axis), b = RotateVector(actual, axis);
            EXPECT_NEAR(a.x, b.x, 1e-4);
            EXPECT_NEAR(a.y, b.y, 1e-4);
            EXPECT_NEAR(a.z, b.z, 1e-4);
        }
    }
    static void ExpectVector(const CVector& expected, const CVector& actual)
    {
        EXPECT_NEAR(expected.x, actual.x, 1e-4);
        EXPECT_NEAR(expected.y, actual.y, 1e-4);
        EXPECT_NEAR(expected.z, actual.z, 1e-4);
    }
};

TEST_F(ComplexObjTest, DefaultPartsAreAttachedAsChildrenOwnedByTheObject)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    ComplexPhysicObj::NameList names = tank->GetPartNames();
    ASSERT_EQ(3u, names.size());
    EXPECT_STREQ("GUN", names[0].c_str());
    EXPECT_STREQ("HULL", names[1].c_str());
    EXPECT_STREQ("TURRET", names[2].c_str());
    // The later "Part" of an id wins.
    EXPECT_TRUE(dynamic_cast<TestGunPart*>(tank->GetPart(CStr("GUN"))));
    for (const auto& entry : tank->GetParts())
    {
        EXPECT_EQ(tank->GetId(), entry.second->GetParentId());
        EXPECT_TRUE(entry.second->IsAttachedToParent());
        EXPECT_EQ(tank, entry.second->GetOwner());
        EXPECT_STREQ(entry.first.c_str(), entry.second->GetPartName().c_str());
    }
    EXPECT_NEAR(125.0f, tank->GetTotalMass(), 1e-4);
    EXPECT_TRUE(level->world.container->Validate());
}

TEST_F(ComplexObjTest, AttachmentRuleFollowsParentPartsAndTheirLoadPoints)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    struct Case
    {
        const char* name;
        bool attachable;
    };
    const Case withDefaults[] = {{"HULL", true},   {"TURRET", true}, {"GUN", true},    {"GUN2", true},
                                 {"SIDE", true},   {"REAR", true},   {"AERIAL", false}, {"NOPE", false},
                                 {"", false}};
    for (const Case& c : withDefaults)
        EXPECT_EQ(c.attachable, tank->CanPartBeAttached(CStr(c.name))) << c.name;

    // Without the turret its children have no parent part.
    VehiclePart* turret = tank->TakeOffPart(CStr("TURRET"));
    ASSERT_TRUE(turret);
    EXPECT_FALSE(tank->CanPartBeAttached(CStr("GUN")));
    EXPECT_FALSE(tank->CanPartBeAttached(CStr("GUN2")));
    EXPECT_TRUE(tank->CanPartBeAttached(CStr("TURRET")));
    // A turret whose prototype lists no load points carries no gun.
    tank->SetPart(CStr("TURRET"), Part("bare_turret"), false);
    EXPECT_FALSE(tank->CanPartBeAttached(CStr("GUN")));
    EXPECT_TRUE(tank->CanPartBeAttached(CStr("SIDE")));

    // The root position takes a part with nothing attached.
    TestComplex* empty = Tank("empty_tank");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->GetParts().empty());
    EXPECT_TRUE(empty->CanPartBeAttached(CStr("HULL")));
}

TEST_F(ComplexObjTest, PartsStandOnTheProductOfTheirLoadPoints)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    tank->SetPart(CStr("SIDE"), Part("hull_part"), false);
    test::KernelLog log;
    tank->SetPart(CStr("REAR"), Part("hull_part"), false);
    tank->SetPart(CStr("AERIAL"), Part("hull_part"), false);
    EXPECT_TRUE(log.Contains("Warning: attaching a physic object part that can't be attached. Object desc: "));
    EXPECT_TRUE(log.Contains("part name = 'AERIAL'"));
    EXPECT_TRUE(log.Contains("Error: LoadPoint not found! Model = 'hull', lp = LP_AERIAL"));

    struct Case
    {
        const char* name;
        CVector origin;
        Quaternion rotation;
    };
    const Case cases[] = {
        {"HULL", CVector(0, 0, 0), Quaternion()},
        {"TURRET", CVector(0, 2, 0), Quaternion()},
        // The gun's own load point is re-centred to the middle of its arc.
        {"GUN", CVector(0, 2, 1.5f), test::TurnAboutY(0.4f)},
        {"SIDE", CVector(1, 0, 3), test::TurnAboutY(1.5707964f)},
        // "NO_LP": the parent part's origin.
        {"REAR", CVector(0, 0, 0), Quaternion()},
        // A missing load point counts as the identity.
        {"AERIAL", CVector(0, 0, 0), Quaternion()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VehiclePart* part = tank->GetPart(CStr(c.name));
        ASSERT_TRUE(part);
        ExpectVector(c.origin, test::PlaceInObject(tank, part));
        ExpectTurn(c.rotation, part->GetModelRotation());
    }
}

TEST_F(ComplexObjTest, GunLimitsAreCentredOnTheMiddleOfTheLoadPointArc)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    float lower = 0, upper = 0;
    ASSERT_TRUE(tank->GetGunLoadPointAngles(CStr("GUN"), 0, lower, upper));
    // The model's record turns about z the other way.
    EXPECT_NEAR(-0.2f, lower, 1e-6);
    EXPECT_NEAR(1.0f, upper, 1e-6);
    TestGunPart* gun = dynamic_cast<TestGunPart*>(tank->GetPart(CStr("GUN")));
    ASSERT_TRUE(gun);
    EXPECT_NEAR(-0.6f, gun->stopLower, 1e-6);
    EXPECT_NEAR(0.6f, gun->stopUpper, 1e-6);
    EXPECT_NEAR(0.4f, gun->baseAngle, 1e-6);
    // A load point without a record turns freely: its record is made with
    // the full turn each way.
    ASSERT_TRUE(tank->GetGunLoadPointAngles(CStr("GUN2"), 0, lower, upper));
    EXPECT_NEAR(-6.2831855f, lower, 1e-6);
    EXPECT_NEAR(6.2831855f, upper, 1e-6);
    EXPECT_EQ(1u, turretModel->m_rotationLimits.count(2));
    EXPECT_FALSE(tank->GetGunLoadPointAngles(CStr("NOPE"), 0, lower, upper));
    EXPECT_FALSE(tank->GetGunLoadPointAngles(CStr("HULL"), 0, lower, upper));
}

TEST_F(ComplexObjTest, AimedGunKeepsItsTurningWhenAskedAndInAFullSaveLoad)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    TestGunPart* gun = dynamic_cast<TestGunPart*>(tank->GetPart(CStr("GUN")));
    ASSERT_TRUE(gun);
    const int limitCalls = gun->limitCalls;
    gun->SetGeomsRotation(test::TurnAboutY(1.0f));
    tank->RebuildParts(true);
    ExpectTurn(test::TurnAboutY(1.0f), gun->GetModelRotation());
    ExpectVector(CVector(0, 2, 1.5f), test::PlaceInObject(tank, gun));
    EXPECT_EQ(limitCalls, gun->limitCalls);

    VehiclePart* turret = tank->GetPart(CStr("TURRET"));
    turret->SetGeomsRotation(test::TurnAboutY(0.3f));
    level->world.container->SetRuntimeMode(1);
    tank->RebuildParts(false);
    level->world.container->SetRuntimeMode(0);
    ExpectTurn(test::TurnAboutY(1.0f), gun->GetModelRotation());
    ExpectTurn(test::TurnAboutY(0.3f), turret->GetModelRotation());

    tank->RebuildParts(false);
    ExpectTurn(test::TurnAboutY(0.4f), gun->GetModelRotation());
    ExpectTurn(Quaternion(), turret->GetModelRotation());
}

TEST_F(ComplexObjTest, MassShapeAndOffsetComeFromThePrototype)
{
    struct Case
    {
        const char* prototype;
        float mass;
        float inertiaXX;  // of the body's mass record
    };
    const Case cases[] = {
        // A box 2 x 3 x 4 of the parts' 125 kg.
        {"tank", 125.0f, 125.0f / 12.0f * (9.0f + 16.0f)},
        // Inherited size as a sphere of radius 1.5, with the heavier gun.
        {"ball_tank", 128.0f, 0.4f * 128.0f * 2.25f},
        // No parts: 1 kg.
        {"empty_tank", 1.0f, 0.4f * 1.0f * 2.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.prototype);
        TestComplex* object = Tank(c.prototype);
        ASSERT_TRUE(object);
        dMass mass;
        dBodyGetMass(object->GetBody(), &mass);
        EXPECT_NEAR(c.mass, float(mass.mass), 1e-3);
        EXPECT_NEAR(c.inertiaXX, float(mass.I[0]), 1e-3);
    }
    TestComplex* tank = Tank();
    ExpectVector(CVector(0, -0.5f, 0), tank->GetMassCenterOffset());
    // The untouched box of no parts: 0.75 x |(-20000, -20000, -20000)|.
    TestComplex* empty = Tank("empty_tank");
    EXPECT_NEAR(25980.76f, empty->GetCellGeom()->GetRadius(), 0.01f);
    EXPECT_LT(tank->GetCellGeom()->GetRadius(), 20.0f);
}

TEST_F(ComplexObjTest, RebuildLeavesTheObjectWhereItWas)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    tank->SetPosition(CVector(30, 4, 40));
    tank->RebuildParts(false);
    ExpectVector(CVector(30, 4, 40), tank->GetPosition());
    ExpectVector(CVector(30, 6, 40), tank->GetPart(CStr("TURRET"))->GetModelOrigin());
}

// The parts' geoms sit on the object's one body: a move of the body moves
// them all at once, and the object's cells follow it once, however many
// parts it has.
TEST_F(ComplexObjTest, MovingTheBodyRefreshesTheCellLinksOnceNotOncePerPart)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    ASSERT_GE(tank->GetParts().size(), 3u);
    NameIndexRegistry& statistics = messages.statistics;
    StatCounter* relinks = statistics.GetCounter(statistics.FindOrAdd(CStr("relinks to collision cells")));
    ASSERT_TRUE(relinks);
    relinks->value = 0;
    tank->SetPosition(CVector(30, 4, 40));
    // One for the body's move, told to every part geom (the object's own
    // relink after it looks at no cells while its body is awake).
    EXPECT_EQ(1u, relinks->value);
    ExpectVector(CVector(30, 6, 40), tank->GetPart(CStr("TURRET"))->GetModelOrigin());
}

// A rebuild moves the body three times (the mass offset twice, then back to
// the position) with the parts' nodes held, and places them once after the
// moves: every node, a compound part's sub-parts' too, ends on its geoms,
// and the moves after the rebuild place the nodes again.
TEST_F(ComplexObjTest, AfterARebuildEveryNodeStandsOnItsGeomsSubPartsToo)
{
    TestComplex* tank = Tank();
    CompoundVehiclePart* twin = Part<CompoundVehiclePart>("twin_gun");
    ASSERT_TRUE(tank && twin);
    tank->SetPart(CStr("GUN2"), twin, false);
    tank->SetPosition(CVector(30, 4, 40));
    std::vector<VehiclePart*> parts;
    for (const auto& entry : tank->GetParts())
        parts.push_back(entry.second);
    for (const auto& sub : twin->GetParts())
        parts.push_back(sub.second.Part);
    ASSERT_EQ(6u, parts.size());
    auto expectNodesOnGeoms = [&](const char* step) {
        for (VehiclePart* part : parts)
        {
            SCOPED_TRACE(std::string(step) + ": " + part->GetPartName().c_str());
            ASSERT_TRUE(part->GetNode());
            ExpectVector(part->GetModelOrigin(), part->GetNode()->GetPosition());
            ExpectTurn(part->GetModelWorldRotation(), part->GetNode()->GetRotation());
        }
    };
    // The turret's second load point moves: only the rebuild carries the
    // sub-part that stands on it, and nothing moves its node but the rebuild.
    test::PlaceBone(*turretModel, 2, CVector(-0.5f, 0.25f, 1.0f));
    tank->RebuildParts(false);
    EXPECT_FALSE(tank->HoldsBodyNodes());
    ExpectVector(CVector(-0.5f, 2.25f, 1.0f), test::PlaceInObject(tank, twin->GetParts().at(CStr("left")).Part));
    expectNodesOnGeoms("rebuilt");
    tank->SetPosition(CVector(10, 4, 12));
    ExpectVector(CVector(9.5f, 6.25f, 13.0f), twin->GetParts().at(CStr("left")).Part->GetNode()->GetPosition());
    expectNodesOnGeoms("moved");
}

TEST_F(ComplexObjTest, SettingATakenNameDetachesTheOldPartAndTellsTheInterface)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    tank->ShowContour();
    VehiclePart* old = tank->GetPart(CStr("TURRET"));
    VehiclePart* fresh = Part("turret_part");
    ASSERT_TRUE(old && fresh && fresh->GetNode());
    messages.messages.clear();
    tank->SetPart(CStr("TURRET"), fresh, false);
    EXPECT_EQ(fresh, tank->GetPart(CStr("TURRET")));
    EXPECT_EQ(-1, old->GetParentId());
    EXPECT_EQ(nullptr, old->GetOwner());
    EXPECT_EQ(tank->GetId(), fresh->GetParentId());
    EXPECT_EQ(tank, fresh->GetOwner());
    EXPECT_TRUE(fresh->GetNode()->m_outlined);
    EXPECT_TRUE(tank->IsContourShown());
    ASSERT_FALSE(messages.messages.empty());
    const test::MessageHost::Message& last = messages.messages.back();
    EXPECT_EQ(APPMSG_COMPLEX_PARTS_CHANGED, last.type);
    EXPECT_EQ(tank->GetId(), last.p1);
    EXPECT_EQ(0, last.others);
    EXPECT_EQ("TURRET", last.text);
    // A part that leaves its parent some other way leaves the map too.
    fresh->SetParent(-1, false);
    EXPECT_EQ(nullptr, tank->GetPart(CStr("TURRET")));
    EXPECT_TRUE(level->world.container->Validate());
}

// A part may also be a plain child, on no load point: it leaves through
// SetParent without the assertion that guards a removal by hand.
TEST_F(ComplexObjTest, APlainPartChildLeavesThroughSetParentWithoutAnAssertion)
{
    TestComplex* tank = Tank();
    VehiclePart* loose = Part("turret_part");
    ASSERT_TRUE(tank && loose);
    test::AssertRecorder asserts;
    loose->SetParent(tank->GetId(), false);
    loose->SetParent(-1, false);
    EXPECT_TRUE(asserts.expressions().empty()) << asserts.expressions().front();
    EXPECT_EQ(-1, loose->GetParentId());
    // Removed by hand while it still names the object: reported.
    loose->SetParent(tank->GetId(), false);
    tank->RemoveChild(loose);
    EXPECT_EQ(1u, asserts.expressions().size());
    loose->SetParent(-1, false);
    EXPECT_TRUE(level->world.container->Validate());
}

TEST_F(ComplexObjTest, SubPartsAreFoundByNameOnlyAndTakingOneDetachesNothing)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    CompoundVehiclePart* twin = Part<CompoundVehiclePart>("twin_gun");
    ASSERT_TRUE(twin);
    tank->SetPart(CStr("GUN2"), twin, false);
    VehiclePart* left = tank->GetPartByName(CStr("left"));
    ASSERT_TRUE(left);
    EXPECT_EQ(twin->GetParts().at(CStr("left")).Part, left);
    EXPECT_EQ(nullptr, tank->GetPart(CStr("left")));
    EXPECT_EQ(nullptr, tank->GetPartByName(CStr("")));
    EXPECT_EQ(tank->GetPart(CStr("HULL")), tank->GetPartByName(CStr("HULL")));
    EXPECT_EQ(left, tank->TakeOffPart(CStr("left")));
    EXPECT_EQ(twin, tank->GetPart(CStr("GUN2")));
    EXPECT_EQ(4u, tank->GetParts().size());
    // The sub-parts stand on the turret's load point of their index.
    ExpectVector(CVector(0.5f, 2, 1.5f), test::PlaceInObject(tank, twin->GetParts().at(CStr("left")).Part));
    ExpectVector(CVector(0, 2, 1.5f), test::PlaceInObject(tank, twin->GetParts().at(CStr("right")).Part));
}

TEST_F(ComplexObjTest, NewPartReplacesTheOldOneOnlyWhenItCanBeMade)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    VehiclePart* old = tank->GetPart(CStr("GUN"));
    ASSERT_TRUE(old);
    const int before = Count();
    test::KernelLog log;
    struct Case
    {
        const char* name;
        const char* prototype;
    };
    // Unknown prototype; a prototype that makes no object; one that makes
    // no part; a position that cannot take a part.
    const Case refused[] = {{"GUN", "nosuch"}, {"GUN", "nothing"}, {"GUN", "crate"}, {"AERIAL", "gun_part"}};
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.prototype);
        EXPECT_FALSE(tank->SetNewPart(CStr(c.name), CStr(c.prototype)));
        EXPECT_EQ(old, tank->GetPart(CStr("GUN")));
        EXPECT_FALSE(old->IsRemoved());
    }
    EXPECT_TRUE(log.Contains("Error: couldn't create part 'nothing'"));
    EXPECT_TRUE(log.Contains("the old part stays"));
    level->world.container->ProcessQueues();
    EXPECT_EQ(before, Count());

    ASSERT_TRUE(tank->SetNewPart(CStr("GUN"), CStr("big_gun")));
    VehiclePart* fresh = tank->GetPart(CStr("GUN"));
    ASSERT_TRUE(fresh && fresh != old);
    EXPECT_STREQ("big_gun", fresh->GetPrototypeInfo()->m_name.c_str());
    EXPECT_TRUE(old->IsRemoved());
    EXPECT_EQ(tank->GetBelong(), fresh->GetBelong());
}

TEST_F(ComplexObjTest, ScriptBindingsReachTheParts)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    VehiclePart* gun = tank->GetPart(CStr("GUN"));
    g_Kernel->RegisterObject(tank, CStr("testTank"));
    ScriptServer* scripts = g_Kernel->GetScriptServer();
    ASSERT_EQ(0, scripts->ExecuteString(
                     "local t = GET_GLOBAL_OBJECT('testTank')\n"
                     "local gun = t:TakeOffPart('GUN')\n"
                     "complexResult = tostring(t:CanPartBeAttached('GUN')) .. ',' .. tostring(t:CanPartBeAttached('NOPE'))"
                     " .. ',' .. tostring(t:GetPartByName('GUN') == nil) .. ',' .. tostring(t:SetNewPart('GUN', 'nosuch'))"
                     " .. ',' .. tostring(t:SetNewPart('GUN', 'big_gun'))\n"
                     "t:SetPartByName('SIDE', gun)\n"
                     "complexSame = t:GetPartByName('SIDE') == gun\n"
                     "function complexText() return complexResult .. ',' .. tostring(complexSame) end",
                     "test"));
    FuncStack stack;
    ASSERT_EQ(0, scripts->CallFunction("complexText", stack, 1));
    EXPECT_STREQ("1,nil,true,nil,1,true", stack.NextOutArg().GetString());
    g_Kernel->UnregisterObject(CStr("testTank"));
    EXPECT_EQ(gun, tank->GetPart(CStr("SIDE")));
    ASSERT_TRUE(tank->GetPart(CStr("GUN")));
    EXPECT_STREQ("big_gun", tank->GetPart(CStr("GUN"))->GetPrototypeInfo()->m_name.c_str());
}

TEST_F(ComplexObjTest, ObjectOperationsReachEveryPart)
{
    TestComplex* tank = Tank();
    ASSERT_TRUE(tank);
    tank->SetBelong(777);
    tank->SetSkin(3);
    int schwarz = 0;
    for (const auto& entry : tank->GetParts())
    {
        EXPECT_EQ(777, entry.second->GetBelong());
        EXPECT_EQ(3, entry.second->GetNodeIntProperty());
        schwarz += entry.second->GetSchwarzFor(nullptr);
    }
    EXPECT_EQ(schwarz, tank->GetSchwarzFor(nullptr));
    EXPECT_EQ(3, tank->GetSkin());
    EXPECT_EQ(tank->GetPart(CStr("GUN"))->GetNode(), tank->GetVisibilityNode());
    ComplexPhysicObj::GeomIdList ids;
    tank->CollectGeomIds(ids);
    EXPECT_EQ(3u, ids.size());
    // Outlined parts are outlined again after the second post-load step.
    tank->ShowContour();
    for (const auto& entry : tank->GetParts())
        scene->RemoveContouredNode(entry.second->GetNode());
    tank->PostLoadStep2();
    for (const auto& entry : tank->GetParts())
        EXPECT_TRUE(entry.second->GetNode()->m_outlined) << entry.first.c_str();
    // Removing the object removes its parts.
    tank->Remove();
    for (const auto& entry : tank->GetParts())
        EXPECT_TRUE(entry.second->IsRemoved()) << entry.first.c_str();
}

TEST_F(ComplexObjTest, ComplexClassesAreAbstract)
{
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, ComplexPhysicObj::GetStaticClass()->CreateObject());
    EXPECT_EQ(nullptr, AnimatedComplexPhysicObj::GetStaticClass()->CreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    TestComplex* tank = Tank();
    EXPECT_EQ(nullptr, tank->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
}

}  // namespace
