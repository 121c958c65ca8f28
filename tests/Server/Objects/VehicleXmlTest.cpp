// A vehicle's saved state: the full round trip of a vehicle with wheels,
// path, aim flags of two script-controlled guns, cargo and trailer; the
// keys written only in some states; bad numbers, missing and stray wheel
// entries, a trailer that is no vehicle, and a comma-decimal locale.
#include "VehicleDamageTestSupport.h"

#include "Server/GeomRepository.h"
#include "Server/ObjectLoader.h"
#include "Server/Ai/SearchPath.h"
#include "Server/Formations/Formation.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/Wheel.h"
#include "core/XmlFile.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <map>
#include <utility>
#include <vector>
#include <string>

namespace {

// SaveText turns an object into a string and LoadText builds a new object from one. Between the
// two the tests empty the level with RemoveAllObjects, so what is compared afterwards has come
// through the text. Replace and Cut edit the string to make the damaged saves.
class VehicleXmlTest : public test::VehicleDamageTest
{
protected:
    // The mode is set on theObjects for the length of each test. The derived constructor runs
    // after the base's and the derived destructor before it, so both calls happen while the base
    // fixture is up.
    VehicleXmlTest() { theObjects->SetRuntimeMode(1); }
    ~VehicleXmlTest() override { theObjects->SetRuntimeMode(0); }

    // Wraps the object in a document whose one root element is "Object", the name LoadText looks
    // for. The save is checked with EXPECT, because ASSERT cannot be used in a function that
    // returns a value.
    static std::string SaveText(Obj* object)
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        doc->AppendChild(element.get());
        object->ResetSavedFlag();
        EXPECT_TRUE(object->SaveToXML(doc.get(), element.get()));
        return test::Save(doc.get());
    }
    // Read as a level load reads it: the object, then every object's
    // post-load steps.
    Vehicle* LoadText(const std::string& text, bool postLoad = true)
    {
        // With postLoad false the object is left just as the reader made it, for tests that
        // compare raw values or run the steps themselves later.
        ref_ptr<XmlDocument> doc = test::Parse(text);
        ref_ptr<XmlNode> element = test::Cursor(doc.get());
        if (!doc->FirstChild(element.get(), "Object"))
            return nullptr;
        const int id = DynamicScene::LoadObjectFromXml(doc.get(), element.get(), ObjectClassFilter());
        if (postLoad)
            RunPostLoadSteps();
        // Null when the id finds nothing and also when the root object is no Vehicle. A saved team
        // therefore gives null here, and its test looks the member up by name instead.
        return dynamic_cast<Vehicle*>(theObjects->GetEntityByObjId(id));
    }
    // The ids are gathered before any step runs, so a step that adds or removes objects does not
    // disturb the walk over the slot table. Each object is looked up again by id before its step,
    // and one that is gone by then is skipped.
    static void RunPostLoadSteps()
    {
        std::vector<int> ids;
        const ObjSlotTable& all = theObjects->GetAllObjects();
        // The table is walked as a linked list of slot numbers: a negative slot ends it, and a
        // slot without an object is passed over.
        for (int slot = all.GetHead(); slot >= 0; slot = all.GetRecord(slot).m_next)
            if (Obj* o = all.GetRecord(slot).m_object)
                ids.push_back(o->GetId());
        // The step is the outer loop: step 1 runs for all gathered objects before step 2 runs for
        // the first, so step 2 can count on step 1 being done everywhere.
        for (int step : {1, 2})
            for (int each : ids)
                if (Obj* o = theObjects->GetEntityByObjId(each))
                {
                    if (step == 1)
                        o->RunPostLoadStep1();
                    else
                        o->RunPostLoadStep2();
                }
    }
    // The run-time attributes of the vehicle's save.
    static std::map<std::string, std::string> RuntimeAttributes(Vehicle* vehicle)
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        doc->AppendChild(element.get());
        // One test saves the same vehicle twice through this helper, so the flag is reset each
        // time to start the second save from the same state as the first.
        vehicle->ResetSavedFlag();
        EXPECT_TRUE(vehicle->SaveRuntimeToXML(doc.get(), element.get()));
        std::map<std::string, std::string> out;
        // One cursor object serves the whole walk: Next is called on it and given itself as the
        // target, so it moves on in place until Next returns false.
        ref_ptr<XmlAttribute> attribute(element->NewAttributeCursor());
        for (bool more = element->FirstAttribute(attribute.get()); more; more = attribute->Next(attribute.get()))
            out[attribute->GetName()] = attribute->GetValue();
        return out;
    }
    // Changes the first match only. When nothing matches, ASSERT fails the test but leaves just
    // this helper, so the caller goes on with the text unchanged.
    static void Replace(std::string& text, const std::string& from, const std::string& to)
    {
        const size_t at = text.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        text.replace(at, from.size(), to);
    }
    // Cuts the element from its opening tag to the end of its closing one.
    static void Cut(std::string& text, const std::string& open, const std::string& close)
    {
        const size_t from = text.find(open);
        ASSERT_NE(std::string::npos, from) << open;
        // The closing tag is searched from the opening one, so an earlier closing tag cannot be
        // matched. With the opening at 10 and the 9 characters of "</Wheels>" at 50, 50 + 9 - 10 =
        // 49 characters are erased.
        const size_t to = text.find(close, from);
        ASSERT_NE(std::string::npos, to) << close;
        text.erase(from, to + close.size() - from);
    }

    // What the round trip compares, field by field.
    struct Fields
    {
        // The fields are copies, not pointers into the vehicle, because the saved vehicle is
        // removed before its values are compared with those of the loaded one.
        CVector position;
        Quaternion rotation;
        int gear, stoppage, oil, smoke, controller, moveStatus, pathIndex, pathNum, deathDamage, blown;
        float throttle, cruising, turboTime, turboValue, timeAfterDeath;
        bool immortal, handBrake, hidden;
        std::map<int, bool> pointed;
        std::vector<CVector> wheels;
        std::vector<int> cargo;
        int pathPoints;
        bool trailer;
        CVector trailerPosition;
    };
    // The same reader serves the saved and the loaded vehicle, so both sides of a comparison are
    // taken in the same way.
    static Fields Read(Vehicle* v)
    {
        Fields f;
        f.position = v->GetPosition();
        f.rotation = v->GetRotation();
        f.gear = v->GetCurrentGear();
        f.stoppage = v->IsInStoppageMode();
        f.oil = v->IsOnOilMode();
        f.smoke = v->IsInSmokeScreenMode();
        f.controller = v->GetNpcMotionControllerId();
        f.moveStatus = v->GetMoveStatus();
        f.pathIndex = 0;
        f.pathNum = v->GetPathNum();
        f.deathDamage = v->GetDeathDamage();
        f.blown = v->GetNumBlownParts();
        f.throttle = v->GetThrottle();
        f.cruising = v->GetCruisingSpeed();
        f.turboTime = v->GetTurboThrottleTime();
        f.turboValue = v->GetTurboThrottleValue();
        f.timeAfterDeath = v->GetTimeAfterDeath();
        f.immortal = v->IsImmortalMode();
        f.handBrake = v->IsHandBrakeOn();
        f.hidden = v->IsHidden();
        for (const auto& e : v->GetGunPointed())
            f.pointed[e.first] = e.second;
        // An empty slot is stored as (-1, -1, -1) instead of being left out. The list keeps one
        // entry per slot, and a wheel lost in loading shows up at its own index without shifting
        // the others.
        for (const WheelSlot& slot : v->GetWheels())
            f.wheels.push_back(slot.m_wheel ? slot.m_wheel->GetPosition() : CVector(-1, -1, -1));
        // Cargo is compared by object id, in repository order, so the loaded items have to come
        // back under the same ids and in the same sequence.
        for (const GeomRepositoryItem& item : v->GetRepository()->GetItems())
            f.cargo.push_back(item.m_objId);
        // -1 tells a vehicle without a path from one whose path has no points.
        f.pathPoints = v->GetPath() ? v->GetPath()->GetPointCount() : -1;
        f.trailer = v->TrailerExists();
        f.trailerPosition = f.trailer ? v->GetTrailer()->GetPosition() : CVector(0, 0, 0);
        return f;
    }
    // Measures the distance between the points, not each axis: errors of 0.0005 on all three axes
    // give about 0.0009 and pass, while 0.002 along one axis is the limit.
    static void ExpectSame(const CVector& a, const CVector& b, const char* what)
    {
        EXPECT_NEAR(0.0f, (a - b).Length(), 2e-3f) << what;
    }
};

// The vehicle is put into many states at once, saved, and compared through Fields. Saving the
// loaded vehicle again must then give the same text, which also covers keys that Fields does not
// read.
TEST_F(VehicleXmlTest, AFullVehicleSavesAndLoadsBackFieldByFieldAndSavesTheSameAgain)
{
    Vehicle* rig = Assembled("tractor", CVector(50, 2, 40));
    rig->SetName(CStr("rig"));
    // A unit vector (0.36 + 0.64 = 1) that lies along no axis, so a rotation lost in the save
    // would show in the comparison.
    rig->SetDirection(CVector(0.6f, 0, 0.8f));
    rig->AttachTrailer(CStr("wagon"));
    ASSERT_TRUE(rig->TrailerExists());
    level->world.container->ProcessQueues();
    ExternalPath path;
    // Gives the points (10, 20), (20, 40) and (30, 60); the loaded path is later expected to have
    // these three.
    for (float x : {10.0f, 20.0f, 30.0f})
    {
        PathPoint p;
        p.x = x;
        p.y = x * 2;
        path.push_back(p);
    }
    rig->SetExternalPath(&path);
    rig->SetThrottle(0.5f, false);
    rig->SetCurrentGear(2);
    rig->EngageHandBrake();
    rig->EnterOilMode();
    rig->EnterStoppage();
    rig->SetTurboThrottle(3.0f, 1.5f);
    rig->SetImmortalMode(true);
    rig->SetNpcMotionControllerId(17);
    rig->SetCruisingSpeed(4.5f);
    VehiclePart* gunA = rig->GetPart(CStr("CABIN_SMALL_GUN"));
    VehiclePart* gunB = rig->GetPart(CStr("BASKET_SMALL_GUN_0"));
    ASSERT_TRUE(gunA && gunB);
    // One flag is true and the other false, so both values have to survive. The map is keyed by
    // part id, which means the guns must also come back under their old ids.
    rig->GetGunPointed()[gunA->GetId()] = true;
    rig->GetGunPointed()[gunB->GetId()] = false;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(rig->AddObjectToRepository(Make<Obj>("cargo_gun")));
    // Taken before the save, while the vehicle still exists. From here on `before` and `saved` are
    // what the rest of the test relies on.
    const Fields before = Read(rig);
    const std::string saved = SaveText(rig);
    EXPECT_NE(std::string::npos, saved.find("<Trailer"));
    EXPECT_NE(std::string::npos, saved.find("<Repository"));
    EXPECT_NE(std::string::npos, saved.find("<GunPointed"));

    // The rig, its guns and its cargo are gone after this call, so the pointers to them must not
    // be used below. It also frees their ids and names for the loaded objects.
    level->world.container->RemoveAllObjects(true);
    // Compared as read: the post-load steps set the driving values afresh.
    Vehicle* loaded = LoadText(saved, false);
    ASSERT_NE(loaded, nullptr);
    const Fields after = Read(loaded);
    EXPECT_FLOAT_EQ(before.throttle, after.throttle);
    EXPECT_EQ(before.handBrake, after.handBrake);
    ExpectSame(before.position, after.position, "position");
    // A quaternion and its negative describe the same rotation, so the absolute value of their dot
    // product is compared with 1 instead of the components with each other.
    EXPECT_NEAR(1.0f, std::fabs(before.rotation.x * after.rotation.x + before.rotation.y * after.rotation.y +
                                before.rotation.z * after.rotation.z + before.rotation.w * after.rotation.w),
                1e-3);
    EXPECT_EQ(before.gear, after.gear);
    EXPECT_EQ(before.stoppage, after.stoppage);
    EXPECT_EQ(before.oil, after.oil);
    EXPECT_EQ(before.smoke, after.smoke);
    EXPECT_EQ(before.controller, after.controller);
    EXPECT_EQ(before.moveStatus, after.moveStatus);
    EXPECT_EQ(before.pathNum, after.pathNum);
    EXPECT_FLOAT_EQ(before.cruising, after.cruising);
    EXPECT_NEAR(before.turboTime, after.turboTime, 1e-3);
    EXPECT_NEAR(before.turboValue, after.turboValue, 1e-3);
    EXPECT_EQ(before.immortal, after.immortal);
    EXPECT_EQ(before.hidden, after.hidden);
    EXPECT_EQ(before.pointed, after.pointed);
    // Equal maps alone would also pass if both were empty. The size makes sure that the false
    // entry was kept as well as the true one.
    EXPECT_EQ(2u, after.pointed.size());
    ASSERT_EQ(before.wheels.size(), after.wheels.size());
    for (size_t i = 0; i < before.wheels.size(); ++i)
        ExpectSame(before.wheels[i], after.wheels[i], "wheel");
    EXPECT_EQ(before.cargo, after.cargo);
    EXPECT_EQ(3, after.pathPoints);
    ASSERT_TRUE(after.trailer);
    ExpectSame(before.trailerPosition, after.trailerPosition, "trailer");
    EXPECT_NE(nullptr, loaded->GetTrailerJoint());
    // This has to stay before RunPostLoadSteps: the steps change the driving values, and the text
    // would then differ from the first save.
    EXPECT_EQ(saved, SaveText(loaded));
    RunPostLoadSteps();
    // Parent and joint are looked at only once the steps have run, since the vehicle was loaded
    // without them.
    for (const WheelSlot& slot : loaded->GetWheels())
    {
        ASSERT_NE(slot.m_wheel, nullptr);
        EXPECT_EQ(loaded->GetId(), slot.m_wheel->GetParentId());
        EXPECT_NE(nullptr, slot.m_wheel->GetJoint());
    }
}

// A saved game's vehicle drives on from where it was: the post-load steps
// keep its throttle and brake, and its wheels where the save put them (a
// running suspension is not at rest), instead of the values of a new one.
TEST_F(VehicleXmlTest, AVehicleOfASavedGameKeepsItsThrottleAndItsWheelPlacesThroughThePostLoadSteps)
{
    Vehicle* vehicle = Assembled("truck");
    vehicle->SetName(CStr("moving"));
    vehicle->SetThrottle(0.75f, false);
    // Brakes and engine are updated once so that the wheel joints carry motor values worth
    // comparing; a vehicle that was just assembled would not show whether they are restored.
    vehicle->UpdateBrakes(false);
    vehicle->UpdateEngine(0.02f);
    ASSERT_FALSE(vehicle->GetWheels().empty());
    // What the last update left on the motors, which the physics step runs
    // before the next update sets them again.
    std::vector<std::pair<dReal, dReal>> motors;
    // In ODE these are the wanted speed and the greatest force of the motor on the second axis of
    // a hinge-2 joint.
    for (const WheelSlot& slot : vehicle->GetWheels())
        motors.emplace_back(dJointGetHinge2Param(slot.m_wheel->GetJoint(), dParamVel2),
                            dJointGetHinge2Param(slot.m_wheel->GetJoint(), dParamFMax2));
    // A motor with no force does nothing in ODE. Without this check the comparison at the end
    // could pass by matching zeros on both sides.
    ASSERT_GT(motors[0].second, 0.0);
    std::vector<CVector> wheels;
    for (const WheelSlot& slot : vehicle->GetWheels())
    {
        ASSERT_NE(nullptr, slot.m_wheel);
        // The shift is about 0.032 long, some fifteen times the 0.002 that ExpectSame allows, so a
        // wheel put back at its unshifted place fails the test.
        slot.m_wheel->SetPosition(slot.m_wheel->GetPosition() + CVector(0, -0.03f, 0.01f));
        wheels.push_back(slot.m_wheel->GetPosition());
    }
    const std::string saved = SaveText(vehicle);
    level->world.container->RemoveAllObjects(true);
    // Unlike the full round trip, this load includes the post-load steps: what is tested is that
    // they leave the restored values alone.
    Vehicle* loaded = LoadText(saved);
    ASSERT_NE(nullptr, loaded);
    EXPECT_FLOAT_EQ(0.75f, loaded->GetThrottle());
    ASSERT_EQ(wheels.size(), loaded->GetWheels().size());
    for (size_t i = 0; i < wheels.size(); ++i)
    {
        const Wheel* wheel = loaded->GetWheels()[i].m_wheel;
        ExpectSame(wheels[i], wheel->GetPosition(), "wheel");
        EXPECT_NEAR(motors[i].first, dJointGetHinge2Param(wheel->GetJoint(), dParamVel2), 1e-3) << i;
        EXPECT_NEAR(motors[i].second, dJointGetHinge2Param(wheel->GetJoint(), dParamFMax2), 1e-2) << i;
    }
    // Even after the post-load steps the second save must match the first, so no step may change a
    // value that is written.
    EXPECT_EQ(saved, SaveText(loaded));
}

// The size is the vehicle's own, whichever place its parts stand at when the
// post-load steps measure it: a saved game's vehicle comes back with the
// size it had, wherever it was saved, and the node position above it with it.
TEST_F(VehicleXmlTest, ASavedVehicleComesBackWithItsSizeWhereverItStood)
{
    // The two places differ in all three coordinates, height included, so a size that depended on
    // where the vehicle stands would come out different in one of the turns.
    for (const CVector& at : {CVector(64, 2, 64), CVector(40, 14, 90)})
    {
        SCOPED_TRACE(testing::Message() << "at " << at.x << " " << at.y << " " << at.z);
        Vehicle* vehicle = Assembled("truck");
        ASSERT_NE(nullptr, vehicle);
        vehicle->SetPositionImpl(at);
        // Size and node position are read after the move and before the save, because the vehicle
        // is removed before the loaded one can be measured.
        const CVector size = vehicle->GetSize();
        const CVector node = vehicle->GetNodePosition();
        const std::string saved = SaveText(vehicle);
        level->world.container->RemoveAllObjects(true);
        Vehicle* loaded = LoadText(saved);
        ASSERT_NE(nullptr, loaded);
        ExpectSame(size, loaded->GetSize(), "size");
        ExpectSame(node, loaded->GetNodePosition(), "node position");
        level->world.container->RemoveAllObjects(true);
    }
}

// A cruising speed comes back as it was saved, after every post-load step,
// for a vehicle alone and for a team's member; only a save without one
// starts the vehicle at its maximum.
TEST_F(VehicleXmlTest, ASavedCruisingSpeedSurvivesThePostLoadStepsAloneAndInATeam)
{
    // Registers only the classes the kernel does not know yet, so the test works whether or not an
    // earlier one has registered them.
    for (rtClass* record : {Team::GetStaticClass(), Formation::GetStaticClass()})
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
    const std::string teams = std::string(PV_TEST_DATA) + "/teams/vehicle_team.xml";
    level->prototypes.LoadPrototypes(teams.c_str());
    struct Case
    {
        bool inTeam;
        float speed;
        bool keyKept;
    };
    // A saved 0 must come back as 0 and not be taken for a missing key. The team's own member
    // speed is tried as well, so that this value cannot serve as a mark for "not set".
    const Case cases[] = {
        {false, 4.5f, true},  {false, Team::kMemberCruisingSpeed, true}, {false, 0.0f, true},
        {true, 4.5f, true},   {true, Team::kMemberCruisingSpeed, true},  {false, 4.5f, false},
        {true, 4.5f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "team " << c.inTeam << " speed " << c.speed << " key " << c.keyKept);
        Vehicle* vehicle = Assembled("truck");
        ASSERT_NE(nullptr, vehicle);
        vehicle->SetName(CStr("member"));
        const float maxSpeed = vehicle->GetMaxSpeed();
        // Keeps the possible results apart: if the maximum were close to the member speed, a
        // vehicle started at the wrong one of the two could still pass.
        ASSERT_GT(maxSpeed, Team::kMemberCruisingSpeed + 1.0f);
        Obj* root = vehicle;
        if (c.inTeam)
        {
            Team* team = level->Create<Team>("carTeam");
            ASSERT_NE(nullptr, team);
            team->SetName(CStr("crew"));
            ASSERT_TRUE(team->AddChild(vehicle));
            level->world.container->ProcessQueues();
            root = team;
        }
        // Set after the vehicle has joined the team, so the speed of the case is the last one
        // written before the save.
        vehicle->SetCruisingSpeed(c.speed);
        // A saved game's formation moves on at the speed it was saved with.
        const float formationSpeed = c.inTeam ? dynamic_cast<Team*>(root)->GetFormation()->GetLinearVelocity() : 0.0f;
        std::string saved = SaveText(root);
        if (!c.keyKept)
        {
            // Removes the whole attribute. In CruisingSpeed="4.500" the first quote is 14
            // characters in and the second 20, so 20 + 1 = 21 characters go.
            const size_t at = saved.find("CruisingSpeed=\"");
            ASSERT_NE(std::string::npos, at);
            saved.erase(at, saved.find('"', saved.find('"', at) + 1) + 1 - at);
        }
        level->world.container->RemoveAllObjects(true);
        LoadText(saved);
        // Found by name because in the team cases the root of the save is the team, for which
        // LoadText returns null.
        Vehicle* loaded = dynamic_cast<Vehicle*>(theObjects->GetEntityByObjName(CStr("member")));
        ASSERT_NE(nullptr, loaded);
        const float expected = c.keyKept ? c.speed : maxSpeed;
        // Saved to three decimals.
        EXPECT_NEAR(expected, loaded->GetCruisingSpeed(), 1e-3f);
        if (c.inTeam)
        {
            Team* team = dynamic_cast<Team*>(theObjects->GetEntityByObjName(CStr("crew")));
            ASSERT_NE(nullptr, team);
            EXPECT_EQ(team->GetId(), loaded->GetParentId());
            ASSERT_NE(nullptr, team->GetFormation());
            EXPECT_NEAR(formationSpeed, team->GetFormation()->GetLinearVelocity(), 1e-3f);
        }
        level->world.container->RemoveAllObjects(true);
    }
}

// The same vehicle is saved twice: once as assembled, and once as a player's vehicle with its
// headlights on that has been hit and has died.
TEST_F(VehicleXmlTest, SomeKeysAreWrittenOnlyInTheStatesThatHaveThem)
{
    Vehicle* vehicle = Assembled("truck");
    std::map<std::string, std::string> keys = RuntimeAttributes(vehicle);
    // Looks with count and not with [], which would insert the missing key and change the map
    // being tested.
    for (const char* absent : {"DeathDamage", "PastTakingPos", "AllowInventoryMessage", "Headlights",
                               "NpcMotionControllerId"})
        EXPECT_EQ(0u, keys.count(absent)) << absent;
    for (const char* present : {"TimeAfterDeath", "NumBlownParts", "CurrentGear", "Priority", "MoveStatus", "Role",
                                "RecollectionId", "TimeOutToCheckStuck"})
        EXPECT_EQ(1u, keys.count(present)) << present;
    vehicle->SetIsPlayerVehicle(true);
    vehicle->SetHeadlightState(true);
    // The hit comes before Die so that there is damage to record as the cause; the save is then
    // expected to hold "2" for this energy hit.
    vehicle->TakeDamage(Hit(1.0f, "CABIN", DAMAGE_ENERGY));
    vehicle->Die();
    keys = RuntimeAttributes(vehicle);
    EXPECT_EQ("1", keys["Headlights"]);
    EXPECT_EQ("2", keys["DeathDamage"]);
    EXPECT_EQ(1u, keys.count("PastTakingPos"));
    EXPECT_EQ(1u, keys.count("AllowInventoryMessage"));
}

TEST_F(VehicleXmlTest, RunTimeKeysReadBackAndBadOnesKeepTheValue)
{
    Vehicle* vehicle = Assembled("truck");
    ref_ptr<XmlDocument> doc = test::Parse(
        "<Runtime NumBlownParts=\"4\" TimeAfterDeath=\"12.5\" DeathDamage=\"2\" Headlights=\"yes\" "
        "Priority=\"300\" HandBrake=\"maybe\" />");
    ref_ptr<XmlNode> element = test::Cursor(doc.get());
    ASSERT_TRUE(doc->FirstChild(element.get(), "Runtime"));
    // Engaged before the load, so that "maybe" being read as false would release the brake and be
    // noticed below.
    vehicle->EngageHandBrake();
    ASSERT_TRUE(vehicle->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(4, vehicle->GetNumBlownParts());
    EXPECT_FLOAT_EQ(12.5f, vehicle->GetTimeAfterDeath());
    EXPECT_EQ(2, vehicle->GetDeathDamage());
    EXPECT_EQ(13, vehicle->GetHeadlightState());
    // 300 does not fit in eight bits: the value expected is the remainder 44, so the key wraps and
    // is neither refused nor held at a limit.
    EXPECT_EQ(300 - 256, vehicle->GetPriority());
    EXPECT_TRUE(vehicle->IsHandBrakeOn());
    ref_ptr<XmlDocument> bad = test::Parse("<Runtime NumBlownParts=\"-3\" />");
    ref_ptr<XmlNode> badElement = test::Cursor(bad.get());
    ASSERT_TRUE(bad->FirstChild(badElement.get(), "Runtime"));
    // A bad number does not make the load fail. The count stays at the 4 that the first load put
    // there, which is why the same vehicle is used again.
    ASSERT_TRUE(vehicle->LoadRuntimeFromXML(bad.get(), badElement.get()));
    EXPECT_EQ(4, vehicle->GetNumBlownParts());
    // The state was 13 after the first load and is 12 now, though this element has no Headlights
    // key. Unlike the blown parts count, it does not keep its former value when the key is
    // missing.
    EXPECT_EQ(12, vehicle->GetHeadlightState());
}

TEST_F(VehicleXmlTest, WithoutWheelsFreshOnesAreMadeAndAStrayEntryIsIgnored)
{
    Vehicle* vehicle = Assembled("truck");
    std::string text = SaveText(vehicle);
    level->world.container->RemoveAllObjects(true);
    std::string withoutWheels = text;
    // Takes out the element with both its tags, so the loader finds no wheel list at all, which is
    // a different case from a list with a bad entry.
    Cut(withoutWheels, "<Wheels>", "</Wheels>");
    Vehicle* fresh = LoadText(withoutWheels);
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(4u, fresh->GetWheels().size());
    for (const WheelSlot& slot : fresh->GetWheels())
    {
        ASSERT_NE(slot.m_wheel, nullptr);
        EXPECT_TRUE(slot.m_present);
    }
    level->world.container->RemoveAllObjects(true);
    std::string stray = text;
    // Id 9 lies outside the four slots 0 to 3. The pattern contains the line break and tabs of the
    // writer's layout, so a change to that layout makes Replace fail here.
    Replace(stray, "Id=\"0\"\n\t\t\t\tpresent", "Id=\"9\"\n\t\t\t\tpresent");
    Vehicle* strayLoaded = LoadText(stray);
    ASSERT_NE(strayLoaded, nullptr);
    ASSERT_EQ(4u, strayLoaded->GetWheels().size());
    // The stray entry leaves slot 0 empty: once there is a wheel list, no fresh wheel is made for
    // a slot it does not fill.
    EXPECT_EQ(nullptr, strayLoaded->GetWheels()[0].m_wheel);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_NE(nullptr, strayLoaded->GetWheels()[i].m_wheel);
}

TEST_F(VehicleXmlTest, ATrailerThatIsNoVehicleIsLoggedAndStaysFree)
{
    Vehicle* vehicle = Assembled("tractor");
    std::string text = SaveText(vehicle);
    level->world.container->RemoveAllObjects(true);
    // The trailer element is put in just before the first closing Object tag, which makes it a
    // child of the saved vehicle.
    Replace(text, "</Object>", "<Trailer ObjectId=\"99\" Prototype=\"thing\" Name=\"loose\" /></Object>");
    test::KernelLog log;
    Vehicle* loaded = LoadText(text);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(log.Contains("Error: loading trailer which is not a vehicle: "));
    EXPECT_FALSE(loaded->TrailerExists());
    // The object is still created from its element. It is just not taken on: it has no parent,
    // which is -1, and it is not marked as removed.
    Obj* loose = theObjects->GetEntityByObjName(CStr("loose"));
    ASSERT_NE(loose, nullptr);
    EXPECT_FALSE(loose->IsRemoved());
    EXPECT_EQ(-1, loose->GetParentId());
}

// The vehicle's own keys; the position is the object's property, which is
// not written here.
TEST_F(VehicleXmlTest, AVehicleWrittenUnderACommaLocaleReadsBackTheSame)
{
    Vehicle* vehicle = Assembled("truck");
    vehicle->SetCruisingSpeed(3.25f);
    vehicle->SetTurboThrottle(2.5f, 1.75f);
    vehicle->SetThrottle(0.75f, false);
    vehicle->SetIsPlayerVehicle(true);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    doc->AppendChild(element.get());
    {
        // The locale object lives only in this block, so the numbers are written under it while
        // the text check and the load come after its end.
        test::CommaLocale comma;
        if (!comma.active())
            GTEST_SKIP() << comma.why();
        vehicle->ResetSavedFlag();
        ASSERT_TRUE(vehicle->SaveRuntimeToXML(doc.get(), element.get()));
    }
    const std::string text = test::Save(doc.get());
    for (const char* value : {"CruisingSpeed=\"3.250\"", "TurboThrottleValue=\"1.750\"", "Throttle=\"0.750\""})
        EXPECT_NE(std::string::npos, text.find(value)) << value;
    // A second vehicle on which none of these values were set, so they can only have come from the
    // load. All four are exact both in binary and in three decimals, which allows the exact
    // comparison.
    Vehicle* other = Assembled("truck", CVector(20, 2, 20));
    ASSERT_TRUE(other->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_FLOAT_EQ(3.25f, other->GetCruisingSpeed());
    EXPECT_FLOAT_EQ(1.75f, other->GetTurboThrottleValue());
    EXPECT_FLOAT_EQ(2.5f, other->GetTurboThrottleTime());
    EXPECT_FLOAT_EQ(0.75f, other->GetThrottle());
}

}  // namespace
