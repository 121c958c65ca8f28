// The cinematic mover over the fixture tests/data/cinematic/mover/
// camera_paths.xml ("rise" and "turn", three points each): a flight of no
// time, the last frame below the total time, a restart on a new path, a
// save in mid-flight continued after loading, refusals (no physical
// object, a missing path) and the script method.
#include "RecollectionTestSupport.h"

#include "core/XmlTestSupport.h"
#include "script/ScriptServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using test::Numbers3;

// What a flight changes on the object, taken as one value so that a pose can be kept and compared
// later.
struct Pose
{
    CVector position;
    Quaternion rotation;
};

// Compares the poses a mover gives its object with poses evaluated here from the same named path,
// and carries saved movers as XML text from one mover to another.
class CinematicMoverTest : public test::RecollectionLevelTest
{
protected:
    // Creation gives an id, so the mover is looked up in the container. The result is null if the
    // entity is missing or of another class.
    CinematicMover* NewMover()
    {
        return dynamic_cast<CinematicMover*>(level->world.container->GetEntityByObjId(Create("mover")));
    }
    PhysicObj* Flown(const CVector& at, const Quaternion& rotation = Quaternion())
    {
        PhysicObj* object = AddOwner(at);
        object->SetRotation(rotation);
        return object;
    }
    // The path as the mover should fly it, made here from the fixture's
    // points: the named path with its first point moved to the pose, over
    // the total time.
    CameraPath Expected(const char* name, const Pose& start, float totalTime)
    {
        CameraPath path = cinematic.FindPath(CStr(name));
        EXPECT_FALSE(path.IsEmpty()) << name;
        path.SetPoint(0, CameraPathPoint(start.position, start.rotation, 1.0f, 1.0f));
        // The first point and the total time are both set before the spline is built, so that the
        // spline describes the changed path.
        path.FullTime = totalTime;
        path.BuildSpline(1, true);
        return path;
    }
    static Pose At(const CameraPath& path, float time)
    {
        Pose pose;
        float zoom = 0;
        path.Evaluate(time, pose.position, pose.rotation, zoom);
        return pose;
    }
    static Pose PoseOf(PhysicObj* object) { return {object->GetPosition(), object->GetRotation()}; }
    static void ExpectPose(const Pose& expected, const Pose& actual, float tolerance = 1e-3f)
    {
        EXPECT_NEAR(expected.position.x, actual.position.x, tolerance);
        EXPECT_NEAR(expected.position.y, actual.position.y, tolerance);
        EXPECT_NEAR(expected.position.z, actual.position.z, tolerance);
        // A quaternion and its negative describe the same rotation, so the size of the dot product
        // is compared with 1 and its sign is ignored.
        const float dot = expected.rotation.x * actual.rotation.x + expected.rotation.y * actual.rotation.y +
                          expected.rotation.z * actual.rotation.z + expected.rotation.w * actual.rotation.w;
        EXPECT_NEAR(1.0f, std::fabs(dot), tolerance);
    }
    static std::string Saved(Obj* object)
    {
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        doc->AppendChild(element.get());
        EXPECT_TRUE(object->SaveRuntimeToXML(doc.get(), element.get()));
        return test::Save(doc.get());
    }
    // A failed assertion in here ends this helper only; the test that called it carries on.
    static void Load(Obj* object, const std::string& text)
    {
        ref_ptr<XmlDocument> doc = test::Parse(text);
        ref_ptr<XmlNode> element = test::Cursor(doc.get());
        ASSERT_TRUE(doc->FirstChild(element.get(), "Object"));
        ASSERT_TRUE(object->LoadRuntimeFromXML(doc.get(), element.get()));
    }
};

// An object is flown from where it stands, so the start of the flight is its own pose. With a
// total time of 0 the first update sets that pose and removes the mover in one go.
TEST_F(CinematicMoverTest, WithNoTimeTheFirstUpdatePutsTheObjectAtTheStartAndEnds)
{
    // A turn of 45 degrees about the y axis: 0.3826834 and 0.9238795 are the sine and cosine of
    // 22.5 degrees, half the angle.
    const Quaternion turned(0, 0.3826834f, 0, 0.9238795f);
    PhysicObj* object = Flown(CVector(5, 1, 5), turned);
    CinematicMover* mover = NewMover();
    mover->SetObjAndPath(object->GetId(), CStr("rise"), 0.0f);
    ASSERT_NE(nullptr, mover->GetPath());
    mover->Update(0.04f, 0);
    ExpectPose({CVector(5, 1, 5), turned}, PoseOf(object));
    EXPECT_TRUE(mover->IsRemoved());
}

// A total time that is no finite number (a script's argument) would keep
// the flight going for ever: it flies as a flight of no time.
TEST_F(CinematicMoverTest, ATotalTimeThatIsNoFiniteNumberEndsAtTheFirstUpdate)
{
    // No comparison with a NaN is true and no flown time reaches infinity, so a plain test against
    // the total would not end these flights.
    for (float total : {std::nanf(""), INFINITY, -INFINITY})
    {
        SCOPED_TRACE(total);
        PhysicObj* object = Flown(CVector(5, 1, 5));
        CinematicMover* mover = NewMover();
        mover->SetObjAndPath(object->GetId(), CStr("rise"), total);
        ASSERT_NE(nullptr, mover->GetPath());
        mover->Update(0.04f, 0);
        ExpectPose({CVector(5, 1, 5), Quaternion()}, PoseOf(object));
        EXPECT_TRUE(mover->IsRemoved());
    }
}

TEST_F(CinematicMoverTest, TheLastFrameIsEvaluatedBelowTheTotalTimeAndTheEndIsNotForced)
{
    PhysicObj* object = Flown(CVector(5, 1, 5));
    const Pose start = PoseOf(object);
    CinematicMover* mover = NewMover();
    mover->SetObjAndPath(object->GetId(), CStr("rise"), 1.0f);
    // Built from the pose taken before the first update, since the flight starts there and not at
    // the path's own first point.
    const CameraPath expected = Expected("rise", start, 1.0f);
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f})
    {
        SCOPED_TRACE(t);
        ASSERT_FALSE(mover->IsRemoved());
        mover->Update(0.25f, 0);
        ExpectPose(At(expected, t), PoseOf(object));
    }
    EXPECT_TRUE(mover->IsRemoved());
    // The last pose shown is the one at 0.75, so the object stops short of the path's end at x =
    // 40.
    EXPECT_GT(std::fabs(object->GetPosition().x - 40.0f), 1.0f) << "the end point (40 20 10) is not forced";
}

// The flight places a vehicle frame by frame while its body keeps falling
// in the physics step between: a vehicle let go after a second's flight
// must not carry a second of free fall into the ground.
TEST_F(CinematicMoverTest, AVehicleFlownThroughTheFrameIsLetGoWithoutTheFallItWasHeldAgainst)
{
    RememberingVehicle* truck = Truck(CVector(5, 1, 5));
    ASSERT_NE(truck, nullptr);
    level->world.container->ProcessQueues();
    // The vehicle is handed to the physics, so that the steps below act on its body while the
    // mover places it.
    truck->SetUpdatingByODE(true);
    CinematicMover* mover = NewMover();
    mover->SetObjAndPath(truck->GetId(), CStr("rise"), 1.0f);
    AIFrameTime::Set(0.02f, 0);
    // A flight of 1 s takes about 50 frames of 0.02. The limit of 100 keeps a mover that does not
    // end from hanging the test and lets the assertion after the loop report it.
    for (int frame = 0; frame < 100 && !mover->IsRemoved(); ++frame)
    {
        // The order within a frame matters: the mover places the vehicle first, then the physics
        // step adds its bit of fall, which the next placement has to cancel.
        level->world.container->Update(0.02f, 0, false);
        dynamicScene.PhysicsStep(0.02f);
    }
    ASSERT_TRUE(mover->IsRemoved());
    // One physics step of gravity after the last placement, not fifty.
    EXPECT_LT(std::fabs(truck->GetLinearVelocity().y), 1.0f) << "vertical speed when let go";
}

// Setting up a mover in flight drops the old path, puts the flown time back to 0 and takes the
// object's present pose as the first point of the new path.
TEST_F(CinematicMoverTest, ASecondSetUpRestartsFromWhereTheObjectIsOnTheNewPath)
{
    PhysicObj* object = Flown(CVector(5, 1, 5));
    CinematicMover* mover = NewMover();
    mover->SetObjAndPath(object->GetId(), CStr("rise"), 2.0f);
    for (int i = 0; i < 3; ++i)
        mover->Update(0.25f, 0);
    // Three updates evaluate 0, 0.25 and 0.5, so this is the pose at 0.5 of the 2 s flight,
    // although the mover has already counted 0.75.
    const Pose midway = PoseOf(object);
    ASSERT_GT(std::fabs(midway.position.x - 5.0f), 0.1f) << "the object has moved";

    mover->SetObjAndPath(object->GetId(), CStr("turn"), 1.0f);
    EXPECT_EQ(0.0f, mover->GetCurrentFlyTime());
    EXPECT_EQ("turn", std::string(mover->GetFlyPathName().c_str()));
    const CameraPath expected = Expected("turn", midway, 1.0f);
    mover->Update(0.5f, 0);
    // The first update of the new flight evaluates time 0 whatever its dt, so the object has not
    // moved yet.
    ExpectPose(midway, PoseOf(object));
    mover->Update(0.25f, 0);
    // The update before added 0.5, so this one evaluates the new path at 0.5.
    ExpectPose(At(expected, 0.5f), PoseOf(object));
    EXPECT_GT(object->GetPosition().x, 50.0f) << "heading for (110 0 120)";
}

// The save holds the path itself as well as its name and the time flown. The loaded mover goes on
// from there and does not start again from where the object stands.
TEST_F(CinematicMoverTest, ASaveInMidFlightLoadedContinuesToTheSamePoses)
{
    PhysicObj* object = Flown(CVector(5, 1, 5));
    CinematicMover* mover = NewMover();
    mover->SetObjAndPath(object->GetId(), CStr("turn"), 2.0f);
    for (int i = 0; i < 3; ++i)
        mover->Update(0.25f, 0);
    const Pose saved = PoseOf(object);
    const std::string text = Saved(mover);
    std::vector<Pose> flown;
    // The original flies on to its end as the reference: it evaluates 0.75, 1, 1.25, 1.5 and 1.75,
    // and the last update brings the time to 2.
    for (int i = 0; i < 5; ++i)
    {
        mover->Update(0.25f, 0);
        flown.push_back(PoseOf(object));
    }

    // Both movers control the same object, which the reference flight has carried on, so it is put
    // back to the pose it had at the save.
    object->SetPosition(saved.position);
    object->SetRotation(saved.rotation);
    CinematicMover* loaded = NewMover();
    Load(loaded, text);
    EXPECT_EQ("turn", std::string(loaded->GetFlyPathName().c_str()));
    // Three updates of 0.25 had been counted when the mover was saved.
    EXPECT_NEAR(0.75f, loaded->GetCurrentFlyTime(), 1e-6f);
    EXPECT_EQ(object->GetId(), loaded->GetControlledObjId());
    ASSERT_NE(nullptr, loaded->GetPath());
    EXPECT_FLOAT_EQ(2.0f, loaded->GetPath()->GetTotalTime());
    for (size_t i = 0; i < flown.size(); ++i)
    {
        SCOPED_TRACE(i);
        loaded->Update(0.25f, 0);
        ExpectPose(flown[i], PoseOf(object), 2e-3f);
    }
    EXPECT_TRUE(loaded->IsRemoved()) << "2 s flown";
    EXPECT_TRUE(mover->IsRemoved());
    EXPECT_EQ(text.find("CurrentFlyPath") != std::string::npos, true);
    // A mover that was not set up has no path and leaves the element out, so its presence in the
    // save means that a flight was under way.
    EXPECT_EQ(std::string::npos, Saved(NewMover()).find("CurrentFlyPath")) << "no path, no element";
}

// Each case spoils the saved path in another way: no points, a bad coordinate, a bad total time.
// The result is the same for them: no path, a log entry and an object that stays where it is.
TEST_F(CinematicMoverTest, ASavedFlightWithoutAUsablePathFliesNothing)
{
    PhysicObj* object = Flown(CVector(5, 1, 5));
    const std::string id = std::to_string(object->GetId());
    struct Case
    {
        const char* what;
        std::string path;
    };
    const std::vector<Case> cases{
        {"no points", "<CurrentFlyPath FullTime=\"2\" />"},
        {"a coordinate that is not a number",
         "<CurrentFlyPath FullTime=\"2\"><Point coord=\"nan 0 0\" /><Point coord=\"1 0 0\" /></CurrentFlyPath>"},
        {"a total time that is not a number",
         "<CurrentFlyPath FullTime=\"inf\"><Point coord=\"0 0 0\" /><Point coord=\"1 0 0\" /></CurrentFlyPath>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CinematicMover* mover = NewMover();
        test::KernelLog log;
        // The name "rise" belongs to an existing path, yet the mover does not fall back on it when
        // the saved points are unusable. The flown time is spoiled too; it is reported separately
        // and becomes 0.
        Load(mover, "<Object FlyPathName=\"rise\" CurrentFlyTime=\"nan\" ControlledObjId=\"" + id + "\">" + c.path +
                        "</Object>");
        EXPECT_EQ(nullptr, mover->GetPath());
        EXPECT_EQ(0.0f, mover->GetCurrentFlyTime());
        EXPECT_TRUE(log.Contains("has no path to fly"));
        EXPECT_TRUE(log.Contains("Error: invalid CurrentFlyTime in saved CinematicMover"));
        // An update without a path has to leave the object alone.
        mover->Update(0.25f, 0);
        EXPECT_EQ(Numbers3(CVector(5, 1, 5)), Numbers3(object->GetPosition()));
    }
}

// An object of the wrong kind raises an assertion, while an id that finds no object is accepted
// quietly. Neither gives the mover a path.
TEST_F(CinematicMoverTest, AnObjectThatIsNotPhysicalIsAnAssertionAndGetsNoPath)
{
    const int thing = Create("thing");
    CinematicMover* mover = NewMover();
    test::AssertRecorder asserts;
    mover->SetObjAndPath(thing, CStr("rise"), 1.0f);
    EXPECT_TRUE(asserts.Saw("IS_KIND_OF( controlledObj, PhysicObj )"));
    EXPECT_EQ(nullptr, mover->GetPath());
    mover->Update(0.25f, 0);
    // Without a path the mover does not count its flight as finished, so it stays and can be set
    // up again, as happens next.
    EXPECT_FALSE(mover->IsRemoved());

    // A vanished object: no assertion, no path, nothing done.
    mover->SetObjAndPath(987654, CStr("rise"), 1.0f);
    // Still the one assertion from the first set-up; the vanished object added none.
    EXPECT_EQ(1u, asserts.expressions().size());
    EXPECT_EQ(nullptr, mover->GetPath());
    // The id is stored even though no object was found for it.
    EXPECT_EQ(987654, mover->GetControlledObjId());
}

// An unknown name leaves the mover without a path. The following update must then skip the object,
// since placing it from an empty path could throw it to the origin.
TEST_F(CinematicMoverTest, AMissingPathIsLoggedAndTheObjectStaysPut)
{
    PhysicObj* object = Flown(CVector(5, 1, 5));
    CinematicMover* mover = NewMover();
    test::KernelLog log;
    mover->SetObjAndPath(object->GetId(), CStr("nowhere"), 1.0f);
    EXPECT_TRUE(log.Contains("Error: no camera path 'nowhere' to fly")) << log.Since().size();
    EXPECT_EQ(nullptr, mover->GetPath());
    mover->Update(0.25f, 0);
    EXPECT_EQ(Numbers3(CVector(5, 1, 5)), Numbers3(object->GetPosition())) << "not flown to the origin";
    EXPECT_FALSE(mover->IsRemoved());

    // Without the application's paths every name is missing.
    CinematicFlyPaths* paths = CinematicMover::SetFlyPaths(nullptr);
    mover->SetObjAndPath(object->GetId(), CStr("rise"), 1.0f);
    EXPECT_EQ(nullptr, mover->GetPath());
    CinematicMover::SetFlyPaths(paths);
}

// The script finds the mover by its id in the global container and calls the method on it. The
// result is checked from this side, so the test covers how the three arguments are passed as well
// as the call.
TEST_F(CinematicMoverTest, ScriptsSetTheObjectAndThePath)
{
    PhysicObj* object = Flown(CVector(5, 1, 5));
    CinematicMover* mover = NewMover();
    const std::string script = "local m = GET_GLOBAL_OBJECT('g_ObjContainer'):GetEntityByObjId(" +
                               std::to_string(mover->GetId()) + ")\nm:SetObjAndPath(" +
                               std::to_string(object->GetId()) + ", 'turn', 1.5)";
    // The script server returns 0 on success. Without it the checks below would look at a mover
    // that was not set up.
    ASSERT_EQ(0, g_Kernel->GetScriptServer()->ExecuteString(script.c_str(), "test"));
    EXPECT_EQ(object->GetId(), mover->GetControlledObjId());
    EXPECT_EQ("turn", std::string(mover->GetFlyPathName().c_str()));
    ASSERT_NE(nullptr, mover->GetPath());
    EXPECT_FLOAT_EQ(1.5f, mover->GetPath()->GetTotalTime());
    // Read by index, so a script method registered ahead of this one would make the checks below
    // fail. The strings are compared exactly and change together with the binding.
    const ScriptMethodBinding& method = CinematicMover::GetStaticClass()->m_scriptMethods[0];
    EXPECT_STREQ("SetObjAndPath", method.m_name);
    EXPECT_STREQ("void", method.m_resultType);
    EXPECT_STREQ("int controlledObjId, string pathName, float totalTime", method.m_arguments);
    EXPECT_STREQ("Makes given object fly by given path", method.m_help);
}

TEST_F(CinematicMoverTest, TheMoverIsMadeOnlyFromItsPrototype)
{
    test::AssertRecorder asserts;
    // Calls the creation function held by the class directly. It asserts and returns null, since a
    // mover needs a prototype.
    EXPECT_EQ(nullptr, CinematicMover::GetStaticClass()->m_fnCreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    // Even a mover properly made from its prototype refuses to be cloned, with an assertion text
    // of its own.
    EXPECT_EQ(nullptr, NewMover()->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
}

}  // namespace
