// The submarine: its prototype and model step, the sail to the port, the
// opening platform, the two shots of its cinematic, the exit path of the
// player's vehicle, the passage to the next map, its saving and its guides.
#include "BossTestSupport.h"

#include "../Base/ObjXmlTextSupport.h"
#include "Server/Objects/Monsters/Submarine.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/VehiclePrototypeInfo.h"
#include "Server/PassageData.h"
#include "Server/Ai/SearchPath.h"
#include "core/CameraPathPoint.h"
#include "core/CameraProperties.h"
#include "script/ScriptServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using test::BossTest;

// One frame of 0.02 s. FramesUntil passes it on, and the speed test divides by it although it
// calls Frame without a step, so Frame's default step has to stay equal to this value.
const float kSailDt = 0.02f;

// Positions are compared as text with two decimals, which hides float noise below half a
// centimetre and makes a failed check readable. A tiny negative value prints as "-0.00" and would
// not match "0.00".
std::string Numbers(const CVector& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", v.x, v.y, v.z);
    return text;
}

// The factory the prototype manager calls for each class name. It answers the two classes these
// tests add and passes other names on to the boss factory, so the prototypes of the base fixture
// still load.
PrototypeInfo* CreateSubmarineInfo(const CStr& className)
{
    if (className == "Submarine")
        return new SubmarinePrototypeInfo;
    if (className == "Vehicle")
        return new VehiclePrototypeInfo;
    return test::CreateBossInfo(className);
}

// The application as the submarine meets it: its cinematic's calls written
// down in order, a camera record, the control-mode hook answered 1, and
// the guides.
class CinematicHost : public test::BossHost
{
public:
    // Points into this host, so a test can change the camera and the submarine sees it at once.
    // Its WorldOrigin is where the first shot stands when the entry path has no camera points.
    CameraProperties* GetCameraRecord() override { return &camera; }
    int SetControlMode(const int32_t (&values)[5]) override
    {
        // The five values go into one line, such as "ControlMode 2 1 -1 0 0", so the order of this
        // call among the cinematic's other calls is checked along with its values.
        std::string text = "ControlMode";
        for (int32_t value : values)
            text += " " + std::to_string(value);
        calls.push_back(text);
        return 1;
    }
    void CinematicLoadDefaults() override { calls.push_back("LoadDefaults"); }
    void CinematicSetMode(int mode) override { calls.push_back("SetMode " + std::to_string(mode)); }
    void CinematicSetPathData(const CameraPathPoint* points, size_t count) override
    {
        std::string text = "SetPathData";
        for (size_t i = 0; i < count; ++i)
        {
            const CameraPathPoint& p = points[i];
            // The cast to int cuts off the fraction: a w or zoom of 1.9 would also be written as
            // 1, while 0.99 would come out as 0.
            text += " (" + Numbers(p.coord) + " w" + std::to_string(int(p.rotation.w)) + " z" +
                    std::to_string(int(p.zoom)) + ")";
        }
        calls.push_back(text);
    }
    void CinematicSetLookTo(bool on) override { calls.push_back(std::string("SetLookTo ") + (on ? "1" : "0")); }
    void CinematicSetAimToID(int id) override { calls.push_back("SetAimToID " + std::to_string(id)); }
    void CinematicSetWaitWhenStop(bool on) override
    {
        calls.push_back(std::string("SetWaitWhenStop ") + (on ? "1" : "0"));
    }
    // Whole seconds are enough for the 10 s shots; a fraction would be dropped from the record.
    void CinematicPlay(float seconds) override { calls.push_back("Play " + std::to_string(int(seconds))); }
    bool CinematicTryStart() override
    {
        calls.push_back("TryStart");
        // Answering true tells the caller that the cinematic has started, so the sequence is never
        // held up by this host.
        return true;
    }
    // Crosses are kept apart from the cinematic's calls, because the sequence test compares the
    // whole call list and a guide drawn during a frame would break it.
    void DrawCross(const CVector& point, float halfSize, uint32_t colour) override
    {
        char text[32];
        std::snprintf(text, sizeof text, " %.1f %08X", halfSize, colour);
        crosses.push_back(Numbers(point) + text);
    }

    CameraProperties camera;
    std::vector<std::string> calls;
    std::vector<std::string> crosses;
};

// Sets up a world with a submarine, a port and, on request, a player in a vehicle. Load takes a
// submarine from the fixture file and Make builds one from a prototype; both end in Ready. Drive
// must come before StartMotionToPort, since without a player vehicle nothing starts. FramesUntil
// then runs the states, while cinema records what the submarine asks of the application.
class SubmarineTest : public BossTest
{
protected:
    SubmarineTest()
    {
        // The kernel may know these classes already from an earlier test, so each is registered
        // only when its name is not found.
        for (rtClass* record : {Submarine::GetStaticClass(), Vehicle::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        Submarine::RegisterPropertyNames();
        // The good model has the bone LP_PART01 at (0, 1, 2). The prototype takes its load point
        // offset from there, and the expected arrival point in these tests follows from it.
        AnimatedModel& model = AddModel("submarine");
        test::BuildGroupModel(model, {1}, {"root", "LP_PART01"});
        model.m_bones[1].position = CVector(0, 1, 2);
        test::AddActionSequences(model, test::kArmFrames);
        m_model = &model;
        // The same action sequences without the LP_PART01 bone, for the case where the load point
        // cannot be found.
        AnimatedModel& blind = AddModel("blindsub");
        test::BuildGroupModel(blind, {1}, {"root"});
        test::AddActionSequences(blind, test::kArmFrames);
        // The factory has to be in place before the prototypes are read, as it makes the
        // description for each one. The models come first too, because a prototype looks for its
        // load point while it loads.
        PrototypeManager::SetInfoFactory(CreateSubmarineInfo);
        LoadPrototypes(test::ReadFile(test::MonsterData("submarine.xml")));
        // The new host shares the servers, scene, land and game of the base fixture's host, so
        // swapping the host leaves the submarine in the same world and changes only who records
        // the calls.
        cinema.servers = bossHost.servers;
        cinema.world.scene = bossHost.world.scene;
        cinema.world.land = bossHost.world.land;
        cinema.game = bossHost.game;
        cinema.camera.WorldOrigin = CVector(7, 8, 9);
        SetServerHost(&cinema);
    }
    // The passage data is global and would leak into the next test. The host goes back to bossHost
    // because cinema is a member here and is destroyed before the base fixture's destructor runs,
    // which would otherwise work with a dead host.
    ~SubmarineTest() override
    {
        SetPassageData(nullptr);
        SetServerHost(&bossHost);
    }

    // The index-th object of the fixture file, after its first post-load
    // step, its node played by a fake.
    Submarine* Load(int index = 0)
    {
        const std::string text = test::ReadFile(test::MonsterData("submarine_objects.xml"));
        ref_ptr<XmlDocument> doc = test::Parse(text);
        ref_ptr<XmlNode> root = test::Cursor(doc.get());
        // A file without an Objects element gives null, which the tests catch with their
        // ASSERT_NE.
        if (!doc->FirstChild(root.get(), "Objects"))
            return nullptr;
        ref_ptr<XmlNode> element = test::Cursor(doc.get());
        // Walks the siblings by index: for index 2 it steps twice from the first Object. It stops
        // early when the elements run out, and the caller then gets null.
        bool more = root->FirstChild(element.get(), "Object");
        for (int i = 0; more && i < index; ++i)
            more = element->NextSibling(element.get(), "Object");
        if (!more)
            return nullptr;
        const int id = DynamicScene::LoadObjectFromXml(doc.get(), element.get(), ObjectClassFilter());
        // The cast gives null for an object of another class, and Ready passes that null on.
        return Ready(dynamic_cast<Submarine*>(level->world.container->GetEntityByObjId(id)));
    }
    // Brings a submarine to the state a test starts from: both post-load steps, the fake animation
    // on its node, then InitPosition. Load and Make share it so that both kinds of submarine start
    // alike.
    Submarine* Ready(Submarine* submarine)
    {
        if (!submarine)
            return nullptr;
        submarine->PostLoadStep1();
        submarine->PostLoadStep2();
        // A submarine without a physical body has no node to animate; it is still placed and
        // returned.
        if (SgAnimatedModelNode* node = submarine->GetPhysicBody() ? submarine->GetPhysicBody()->GetNode() : nullptr)
            Animate(node, *m_model);
        // The first action asked for before the fake took the node.
        submarine->InitPosition();
        return submarine;
    }
    Submarine* Make(const char* prototype)
    {
        const int id = level->world.container->CreateNewObject(PrototypeId(prototype), CStr(), -1, -1);
        Submarine* submarine = dynamic_cast<Submarine*>(level->world.container->GetEntityByObjId(id));
        if (submarine)
        {
            // A submarine made from a prototype has no places of its own from a file. They are set
            // before Ready, whose InitPosition puts it at the place: here the origin, with the
            // port 100 m along +z.
            submarine->SetPropertyById(PropertyIds::PlacePosition, Vector(0, 0, 0));
            submarine->SetPropertyById(PropertyIds::PortPosition, Vector(0, 0, 100));
        }
        return Ready(submarine);
    }
    static AIParam Vector(float x, float y, float z)
    {
        AIParam value;
        value.SetVector(CVector(x, y, z));
        return value;
    }
    // The player driving a vehicle at the point.
    Vehicle* Drive(const CVector& at = CVector(20, 0, 110))
    {
        // The submarine finds the vehicle through the global player, so the vehicle, the player,
        // the player's vehicleId and the global pointer all have to be set before a sequence can
        // start.
        Vehicle* vehicle = level->Create<Vehicle>("submarineCar");
        if (!vehicle)
            return nullptr;
        vehicle->SetPosition(at);
        player = new test::BossPlayer;
        level->world.container->AddObject(player);
        player->vehicleId = vehicle->GetId();
        SetGlobalPlayer(player);
        return vehicle;
    }
    // The vehicle's path as "x z" texts, height left out. The list is empty for a null vehicle or
    // one without a path, so a comparison with expected points fails instead of crashing.
    std::vector<std::string> ExitPath(Vehicle* vehicle)
    {
        std::vector<std::string> points;
        const SearchPath* path = vehicle ? vehicle->GetPath() : nullptr;
        for (unsigned i = 0; path && int(i) < path->GetPointCount(); ++i)
        {
            float x = 0, z = 0;
            path->GetPoint(i, x, z);
            char text[48];
            std::snprintf(text, sizeof text, "%.1f %.1f", x, z);
            points.push_back(text);
        }
        return points;
    }
    // Frames until the state is the given one; the count, -1 when not.
    int FramesUntil(Submarine* submarine, int state, int limit = 3000)
    {
        // The state is looked at before each frame, so a submarine already in the state gives 0.
        // The default limit of 3000 frames is 60 s of sailing.
        for (int i = 0; i < limit; ++i)
        {
            if (submarine->GetMotionState() == state)
                return i;
            Frame(submarine, kSailDt);
        }
        // The last frame may have brought the state about, so it is checked once more before
        // giving up with -1.
        return submarine->GetMotionState() == state ? limit : -1;
    }
    GameEventRecord Event(int id, int sender)
    {
        GameEventRecord event;
        event.m_eventId = id;
        event.m_senderId = sender;
        return event;
    }

    CinematicHost cinema;
    // Not owned. It is taken before the second AddModel call, so it relies on AddModel's
    // references staying valid. Ready plays this model on each submarine's node, the one without a
    // load point included.
    AnimatedModel* m_model = nullptr;
};

TEST_F(SubmarineTest, ThePrototypeKeepsItsSpeedsInMetresPerSecondAndSetsUpThePlatform)
{
    const auto* info =
        dynamic_cast<const SubmarinePrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr("submarine")));
    ASSERT_NE(info, nullptr);
    // The file gives kilometres per hour: 36 * 0.2777778 is 10 m/s. The acceleration is kept as
    // written.
    EXPECT_FLOAT_EQ(info->m_maxLinearVelocity, 36.0f * 0.2777778f);
    EXPECT_FLOAT_EQ(info->m_linearAcceleration, 5.0f);
    EXPECT_EQ(info->m_platformOpenFps, 6);
    EXPECT_FLOAT_EQ(info->m_vehicleMaxSpeed, 72.0f * 0.2777778f) << "20 m/s by default";
    EXPECT_TRUE(info->m_isUpdating);
    // The offset equals the position the fixture gave the LP_PART01 bone.
    EXPECT_NEAR((info->m_loadPointOffset - CVector(0, 1, 2)).Length(), 0.0f, 1e-6f);
    EXPECT_EQ(m_model->m_sequences[0].nextSequence, -1);
    EXPECT_EQ(m_model->m_sequences[1].nextSequence, -1);
    // Action 1 takes its frame duration from m_platformOpenFps, 6 here, while action 2 keeps 1:
    // the prototype changes the shared model for the platform's action and leaves the others
    // alone.
    EXPECT_EQ(m_model->GetActionFrameDuration(1), 6) << "the platform opens at its own rate";
    EXPECT_EQ(m_model->GetActionFrameDuration(2), 1);
    const auto* still =
        dynamic_cast<const SubmarinePrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr("stillSubmarine")));
    ASSERT_NE(still, nullptr);
    EXPECT_FLOAT_EQ(still->m_maxLinearVelocity, 0.0f);
    EXPECT_EQ(still->m_platformOpenFps, 2);
}

TEST_F(SubmarineTest, AModelWithoutTheLoadPointIsLoggedAndBringsTheOriginOntoThePort)
{
    test::KernelLog log;
    // The fixture's own blind prototype was loaded before this log began to record, so a second
    // one is loaded here to see the message.
    LoadPrototypes("<Prototypes><Prototype Class=\"Submarine\" Name=\"otherBlind\" ModelFile=\"blindsub\" />"
                   "</Prototypes>");
    EXPECT_TRUE(log.Contains("Error: LoadPoint not found: LP_PART01 for blindsub"));
    Submarine* submarine = Make("blindSubmarine");
    ASSERT_NE(submarine, nullptr);
    // Without a load point the offset is zero, so the target is the port itself, (0, 0, 100), and
    // not (0, -1, 98) as with the good model.
    EXPECT_EQ(Numbers(submarine->GetTargetPosition()), "0.00 0.00 100.00");
}

TEST_F(SubmarineTest, AfterLoadingItWaitsAtItsPlaceFacingThePort)
{
    Submarine* submarine = Load(0);
    ASSERT_NE(submarine, nullptr);
    EXPECT_EQ(submarine->GetMotionState(), Submarine::MOTION_IDLE);
    EXPECT_EQ(Numbers(submarine->GetPlacePosition()), "0.00 0.00 0.00");
    EXPECT_EQ(Numbers(submarine->GetPortPosition()), "0.00 0.00 100.00");
    EXPECT_EQ(Numbers(submarine->GetDirectionToPort()), "0.00 0.00 1.00");
    EXPECT_EQ(Numbers(submarine->GetPosition()), "0.00 0.00 0.00");
    // The load point 2 ahead and 1 up arrives on the port.
    EXPECT_EQ(Numbers(submarine->GetTargetPosition()), "0.00 -1.00 98.00");
    // These values come from the first object of the fixture file. The passage and saving tests
    // expect the same map, location and angle.
    EXPECT_EQ(submarine->GetNextMap(), CStr("r2m1"));
    EXPECT_EQ(submarine->GetNextMapLocation(), CStr("harbour"));
    EXPECT_EQ(submarine->GetNextMapAngle(), 90);
    EXPECT_EQ(submarine->GetEntryPath().GetVehiclePoints().size(), 2u);
    EXPECT_EQ(submarine->GetEntryPath().GetCameraPoints().size(), 2u);
    Frame(submarine);
    EXPECT_EQ(Animation().Action(), 0) << "waiting plays action 0";
    AIParam value;
    ASSERT_TRUE(submarine->GetPropertyValueById(PropertyIds::PortPosition, value));
    EXPECT_EQ(value.GetType(), AIPARAM_VECTOR);
    EXPECT_EQ(Numbers(value.GetVector()), "0.00 0.00 100.00");
    // The default place is the origin, the same as this object's place. That is why the saving
    // test finds no PlacePosition in the text.
    ASSERT_TRUE(submarine->GetDefaultPropertyValueById(PropertyIds::PlacePosition, value));
    EXPECT_EQ(Numbers(value.GetVector()), "0.00 0.00 0.00");
    EXPECT_EQ(Submarine::s_properties.GetPropertyId("PlacePosition"), 75);
    EXPECT_EQ(Submarine::s_properties.GetPropertyId("PortPosition"), 76);
    EXPECT_FALSE(submarine->CanHaveChild(DummyObject::GetStaticClass()));
}

TEST_F(SubmarineTest, TheWholeSequenceRunsThroughItsFourStates)
{
    Submarine* submarine = Load(0);
    ASSERT_NE(submarine, nullptr);
    Vehicle* vehicle = Drive();
    ASSERT_NE(vehicle, nullptr);
    // The player listens for the arrival, which lets the test see further down that the submarine
    // tells its subscribers.
    submarine->Subscribe(GE_TARGET_REACHED, player->GetId());
    submarine->StartMotionToPort(Submarine::MOTION_SAILING);
    EXPECT_EQ(submarine->GetMotionState(), Submarine::MOTION_SAILING);
    const std::string sub = std::to_string(submarine->GetId());
    const std::string car = std::to_string(vehicle->GetId());
    // Both shots are handed over before the first frame. The first looks at the submarine from the
    // two camera points of the entry path. The second looks at the vehicle, which stands at (20,
    // 0, 110), from 25 m above it. TryStart comes last, when both are complete.
    const std::vector<std::string> shots = {
        "LoadDefaults",
        "SetMode 1",
        "ControlMode 2 1 -1 0 0",
        "SetLookTo 1",
        "SetAimToID " + sub,
        "SetWaitWhenStop 1",
        "SetPathData (10.00 20.00 100.00 w1 z1) (-10.00 20.00 100.00 w1 z1)",
        "Play 10",
        "SetMode 2",
        "SetLookTo 1",
        "SetAimToID " + car,
        "SetWaitWhenStop 1",
        "SetPathData (20.00 25.00 110.00 w1 z1)",
        "Play 10",
        "TryStart",
    };
    EXPECT_EQ(cinema.calls, shots);
    EXPECT_TRUE(vehicle->IsHandBrakeOn());
    // Subscriptions travel as events, so they reach the receivers only once the queue is
    // delivered.
    Deliver();
    const std::string playerId = std::to_string(player->GetId());
    // A record names the receiver first and the sender second: the submarine has asked the player
    // for two events.
    EXPECT_EQ(receivers.Of(GE_SUBSCRIBE), (std::vector<std::string>{playerId + " " + sub, playerId + " " + sub}));
    // Sailing, then the platform: action 1 until it has played.
    const int sailing = FramesUntil(submarine, Submarine::MOTION_OPENING_PLATFORM);
    ASSERT_GT(sailing, 0);
    // It stops exactly on the target, the port (0, 0, 100) less the load point offset (0, 1, 2),
    // with no overshoot and no speed left.
    EXPECT_EQ(Numbers(submarine->GetPosition()), "0.00 -1.00 98.00");
    EXPECT_EQ(Numbers(submarine->GetVelocity()), "0.00 0.00 0.00");
    Frame(submarine);
    EXPECT_EQ(Animation().Action(), 1);
    // The calls of the start are dropped, so what follows shows just what the end of the opening
    // adds.
    cinema.calls.clear();
    const int opening = FramesUntil(submarine, Submarine::MOTION_VEHICLE_SENT);
    // One frame per animation frame, give or take two, as one frame of the opening has already run
    // above and the change of state may fall a frame to either side.
    EXPECT_NEAR(opening, test::kArmFrames, 2);
    EXPECT_EQ(cinema.calls, std::vector<std::string>{"TryStart"});
    // The exit path ends at the port, (0, 100) in x and z. The vehicle drives it under the
    // prototype's limit of 20 m/s.
    EXPECT_EQ(ExitPath(vehicle), (std::vector<std::string>{"5.0 90.0", "5.0 80.0", "0.0 100.0"}));
    EXPECT_TRUE(vehicle->IsMovingAlongExternalPath());
    EXPECT_TRUE(vehicle->IsMaxSpeedLimited());
    EXPECT_FLOAT_EQ(vehicle->GetMaxSpeedLimit(), 72.0f * 0.2777778f);
    Deliver();
    // The newest subscription is to the vehicle: the submarine must hear when the vehicle reaches
    // the end of its path, which starts the passage.
    EXPECT_EQ(receivers.Of(GE_SUBSCRIBE).back(), car + " " + sub);
    // It told its subscribers it is there.
    EXPECT_EQ(receivers.Of(GE_TARGET_REACHED), std::vector<std::string>{playerId + " " + sub});
    // Nothing more happens in state 3.
    const CVector at = submarine->GetPosition();
    for (int i = 0; i < 10; ++i)
        Frame(submarine);
    EXPECT_EQ(submarine->GetMotionState(), Submarine::MOTION_VEHICLE_SENT);
    EXPECT_EQ(Numbers(submarine->GetPosition()), Numbers(at));
    // InitPosition works from the last state as well and brings the submarine back to idle at its
    // place.
    submarine->InitPosition();
    EXPECT_EQ(submarine->GetMotionState(), Submarine::MOTION_IDLE);
    EXPECT_EQ(Numbers(submarine->GetPosition()), "0.00 0.00 0.00");
}

TEST_F(SubmarineTest, ThirtySixKilometresAnHourSailAtMostTenMetresASecondAndNoSpeedOrAccelerationNeverSails)
{
    struct Case
    {
        // The second and third prototypes differ from the first in what keeps them from moving;
        // with either value missing the submarine enters the sailing state and stays where it is.
        const char* prototype;
        bool sails;
    } cases[] = {{"submarine", true}, {"stillSubmarine", false}, {"lazySubmarine", false}};
    Drive();
    for (const Case& c : cases)
    {
        Submarine* submarine = Make(c.prototype);
        ASSERT_NE(submarine, nullptr);
        submarine->StartMotionToPort(Submarine::MOTION_SAILING);
        float fastest = 0.0f;
        CVector last = submarine->GetPosition();
        // 200 frames are 4 s. At 5 m/s² the top speed of 10 m/s is reached after 2 s and 10 m, and
        // 2 s more add 20 m. At about 30 m of 98 it is still sailing, so the arrival cannot
        // disturb the measured speed.
        for (int i = 0; i < 200; ++i)
        {
            Frame(submarine);
            // Speed measured from the way covered, not read from the velocity, so a wrong step in
            // the position would show.
            fastest = std::max(fastest, (submarine->GetPosition() - last).Length() / kSailDt);
            last = submarine->GetPosition();
        }
        EXPECT_EQ(submarine->GetMotionState(), Submarine::MOTION_SAILING) << c.prototype;
        if (c.sails)
        {
            EXPECT_LE(fastest, 10.0f + 1e-3f);
            EXPECT_GT(fastest, 9.9f) << "4 s of frames reach the top speed";
            EXPECT_NEAR(submarine->GetVelocity().Length(), 10.0f, 1e-3f);
        }
        else
        {
            EXPECT_EQ(Numbers(submarine->GetPosition()), "0.00 0.00 0.00") << c.prototype;
        }
        // The submarine is taken out of the world before the next case makes its own.
        submarine->Remove();
        Deliver();
    }
}

TEST_F(SubmarineTest, WithoutPointsTheFirstShotHoldsAtTheCameraAndTheVehicleTurnsPastThePort)
{
    Submarine* submarine = Load(1);
    ASSERT_NE(submarine, nullptr);
    Vehicle* vehicle = Drive(CVector(20, 0, 110));
    // With no camera points the path is one point, the camera's present place, so the shot has
    // something to hold on to.
    EXPECT_EQ(submarine->BuildCinematicPath(CVector(0, 0, 100)).size(), 1u);
    submarine->StartMotionToPort(Submarine::MOTION_SAILING);
    ASSERT_GE(cinema.calls.size(), 7u);
    // Call 6 is the first shot's path, after the defaults, mode, control mode, look, aim and wait.
    // The point is the WorldOrigin the fixture gave the camera.
    EXPECT_EQ(cinema.calls[6], "SetPathData (7.00 8.00 9.00 w1 z1)");
    ASSERT_GE(FramesUntil(submarine, Submarine::MOTION_VEHICLE_SENT), 0);
    // Without vehicle points the path starts where the vehicle stands, (20, 110), goes to a point
    // 30 m beyond the port in the sailing direction, (0, 130), and comes back to the port at (0,
    // 100).
    EXPECT_EQ(ExitPath(vehicle), (std::vector<std::string>{"20.0 110.0", "0.0 130.0", "0.0 100.0"}));
}

TEST_F(SubmarineTest, WithoutAPlayerVehicleNothingStartsAndTheArrivalWaits)
{
    Submarine* submarine = Load(0);
    ASSERT_NE(submarine, nullptr);
    // The start is refused as a whole: the state stays idle and not one cinematic call is made.
    submarine->StartMotionToPort(Submarine::MOTION_SAILING);
    EXPECT_EQ(submarine->GetMotionState(), Submarine::MOTION_IDLE);
    EXPECT_TRUE(cinema.calls.empty());
    Vehicle* vehicle = Drive();
    submarine->StartMotionToPort(Submarine::MOTION_SAILING);
    // The vehicle goes after the start, so the submarine sails but finds nobody to let aboard when
    // it arrives.
    vehicle->Remove();
    Deliver();
    // 1500 frames are 30 s, far more than the ten-odd seconds that 98 m take at 10 m/s, so it has
    // surely arrived and the unchanged state means waiting.
    for (int i = 0; i < 1500; ++i)
        Frame(submarine);
    EXPECT_EQ(Numbers(submarine->GetPosition()), "0.00 -1.00 98.00");
    EXPECT_EQ(submarine->GetMotionState(), Submarine::MOTION_SAILING) << "waits for a vehicle";
}

TEST_F(SubmarineTest, TheEndOfTheExitPathStartsThePassageOnlyFromThePlayersVehicle)
{
    Submarine* submarine = Load(0);
    ASSERT_NE(submarine, nullptr);
    Vehicle* vehicle = Drive();
    // A speed limit is set beforehand so the test can see the passage lift it.
    vehicle->LimitMaxSpeed(5.0f);
    struct Case
    {
        int event;
        int sender;  // -2: the vehicle
        bool starts;
    } cases[] = {
        {GE_TARGET_REACHED, 12345, false},
        {GE_TARGET_REACHED, -1, false},
        {GE_TARGET_REACHED, -2, true},
        {GE_SKIP_CINEMATIC, 12345, true},
        {GE_END_CINEMATIC, -1, true},
    };
    for (const Case& c : cases)
    {
        // Cleared before each case, or the passage data of one case would make the next look
        // started.
        SetPassageData(nullptr);
        // The event is answered with 1 even when it starts nothing.
        EXPECT_EQ(submarine->ProcessEvent(Event(c.event, c.sender == -2 ? vehicle->GetId() : c.sender)), 1);
        EXPECT_EQ(g_PassageData != nullptr, c.starts) << c.event << " " << c.sender;
        if (g_PassageData)
        {
            EXPECT_EQ(g_PassageData->m_targetMap, CStr("r2m1"));
            EXPECT_EQ(g_PassageData->m_targetLocation, CStr("harbour"));
            EXPECT_EQ(g_PassageData->m_arrivalAngle, 90);
            EXPECT_FALSE(vehicle->IsMaxSpeedLimited());
        }
        // The limit is put back for the next case, as a started passage has removed it.
        vehicle->LimitMaxSpeed(5.0f);
    }
}

TEST_F(SubmarineTest, SkippingWhileSailingStartsThePassageAtOnce)
{
    Submarine* submarine = Load(1);
    ASSERT_NE(submarine, nullptr);
    Drive();
    submarine->StartMotionToPort(Submarine::MOTION_SAILING);
    Frame(submarine);
    ASSERT_EQ(submarine->GetMotionState(), Submarine::MOTION_SAILING);
    submarine->ProcessEvent(Event(GE_SKIP_CINEMATIC, player->GetId()));
    ASSERT_NE(g_PassageData, nullptr);
    // The second fixture object has no angle, and -1 stands for that in the passage data.
    EXPECT_EQ(g_PassageData->m_arrivalAngle, -1) << "no angle given";
    // Skipping starts the passage without moving the submarine on to another state.
    EXPECT_EQ(submarine->GetMotionState(), Submarine::MOTION_SAILING);
}

TEST_F(SubmarineTest, AnEmptyNextMapStartsNothing)
{
    Submarine* submarine = Load(2);
    ASSERT_NE(submarine, nullptr);
    Vehicle* vehicle = Drive();
    // The events come from the player's vehicle, so the sender cannot be the reason that nothing
    // starts; the empty map name is.
    for (int event : {GE_TARGET_REACHED, GE_SKIP_CINEMATIC, GE_END_CINEMATIC})
        EXPECT_EQ(submarine->ProcessEvent(Event(event, vehicle->GetId())), 1);
    EXPECT_EQ(g_PassageData, nullptr);
}

TEST_F(SubmarineTest, ItsKeysAreSavedAndAReloadWaitsAtThePlaceAgain)
{
    struct Case
    {
        int index;
        // Stands for the camera points as well: the first object has both an angle and camera
        // points, the second has neither.
        bool angle;
    } cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases)
    {
        Submarine* submarine = Load(c.index);
        ASSERT_NE(submarine, nullptr);
        Drive();
        submarine->StartMotionToPort(Submarine::MOTION_SAILING);
        // One second of sailing takes it about 2.5 m from its place, so a reload that kept the
        // progress would show up below.
        for (int i = 0; i < 50; ++i)
            Frame(submarine);
        const std::string text = test::SavedObjectText(submarine);
        EXPECT_EQ(text.find("PlacePosition"), std::string::npos) << "the default place is not written\n" << text;
        EXPECT_NE(text.find("PortPosition=\"0.000 0.000 100.000\""), std::string::npos) << text;
        EXPECT_NE(text.find("NextMap=\"r2m1\""), std::string::npos) << text;
        EXPECT_NE(text.find("NextMapLocation=\"harbour\""), std::string::npos) << text;
        // An angle of -1 is not written, and a missing key reads back as -1, so the two forms mean
        // the same.
        EXPECT_EQ(text.find("NextMapAngle") != std::string::npos, c.angle) << text;
        EXPECT_NE(text.find("<EntryPath"), std::string::npos) << text;
        EXPECT_EQ(text.find("CameraPoint") != std::string::npos, c.angle) << text;
        // The saved submarine leaves the world before its text is loaded, so the copy does not
        // meet the original.
        submarine->Remove();
        Deliver();
        Submarine* loaded = Ready(dynamic_cast<Submarine*>(test::LoadObjectFromText(text)));
        ASSERT_NE(loaded, nullptr) << text;
        EXPECT_EQ(loaded->GetMotionState(), Submarine::MOTION_IDLE);
        EXPECT_EQ(Numbers(loaded->GetPosition()), "0.00 0.00 0.00");
        EXPECT_EQ(Numbers(loaded->GetPortPosition()), "0.00 0.00 100.00");
        EXPECT_EQ(loaded->GetNextMapAngle(), c.angle ? 90 : -1);
        EXPECT_EQ(loaded->GetEntryPath().GetCameraPoints().size(), c.angle ? 2u : 0u);
        loaded->Remove();
        // The player of this round is let go; the next round's Drive sets a new one.
        SetGlobalPlayer(nullptr);
        Deliver();
    }
}

TEST_F(SubmarineTest, TheGuidesShowTheSailingLineAndTheLoadPoint)
{
    Submarine* submarine = Load(0);
    ASSERT_NE(submarine, nullptr);
    bossHost.lines.clear();
    cinema.lines.clear();
    submarine->SyncNode();
    std::vector<std::string> white;
    // Other colours are left out here, since the entry path draws lines into the same list.
    for (const auto& line : cinema.lines)
        if (line.colour == 0xFFFFFFFFu)
            white.push_back(Numbers(line.from) + " > " + Numbers(line.to));
    // The first line runs from the place to the target, the second from the target to the port,
    // which is the load point offset drawn at the end of the trip.
    EXPECT_EQ(white, (std::vector<std::string>{"0.00 0.00 0.00 > 0.00 -1.00 98.00",
                                               "0.00 -1.00 98.00 > 0.00 0.00 100.00"}));
    ASSERT_FALSE(cinema.crosses.empty());
    // The load point of a submarine still at the origin: (0, 0, 0) plus (0, 1, 2), a green cross
    // of half size 2.
    EXPECT_EQ(cinema.crosses.back(), "0.00 1.00 2.00 2.0 FF00FF00");
    // The entry path draws its own guides too.
    EXPECT_GT(cinema.lines.size(), white.size());
}

TEST_F(SubmarineTest, TheScriptMethodsStartAndResetTheSequence)
{
    Submarine* submarine = Load(0);
    ASSERT_NE(submarine, nullptr);
    Drive();
    ScriptServer* scripts = g_Kernel->GetScriptServer();
    // Each ExecuteString call runs a chunk of its own and a Lua local ends with its chunk, so this
    // line is put in front of both scripts.
    const std::string self = "local s = GET_GLOBAL_OBJECT('g_ObjContainer'):GetEntityByObjId(" +
                             std::to_string(submarine->GetId()) + ")\n";
    // Called with no argument, the script method goes to the sailing state.
    ASSERT_EQ(scripts->ExecuteString((self + "s:StartMotionToPort()").c_str(), "test"), 0);
    EXPECT_EQ(submarine->GetMotionState(), Submarine::MOTION_SAILING);
    // 20 frames are 0.4 s and about 0.4 m of way, enough for InitPosition to have something to
    // undo.
    for (int i = 0; i < 20; ++i)
        Frame(submarine);
    ASSERT_EQ(scripts->ExecuteString((self + "s:InitPosition()").c_str(), "test"), 0);
    EXPECT_EQ(submarine->GetMotionState(), Submarine::MOTION_IDLE);
    EXPECT_EQ(Numbers(submarine->GetPosition()), "0.00 0.00 0.00");
}

}  // namespace
