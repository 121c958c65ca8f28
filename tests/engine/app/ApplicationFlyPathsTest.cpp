// The camera paths the game logic's cinematic mover flies: a started
// application hands the mover its paths, copies of the application's
// cinematic's, and takes them back with its hosts.
#include "StartupFixture.h"

#include "Cinematic/Cinematic.h"
#include "Server/Objects/CinematicMover.h"
#include "app/ApplicationFlyPaths.h"
#include "support/TestSupport.h"

#include <memory>
#include <string>

using test::StartupFixture;

namespace {

// Checks how a camera path takes an object's pose as its start, how its length and timing follow,
// and how long the application's source of paths stays available. A path keeps an extra handle at
// each end, so n real points count as n + 2 and the first real one has index 1. StartFrom replaces
// the first point, while StartAtSpeed and InsertStart put a new one in front. The fixture tests
// come first; the last test works on bare paths and needs no application.
class FlyPaths : public StartupFixture
{
};

TEST_F(FlyPaths, AStartedApplicationCopiesItsCinematicsPathsForTheMover)
{
    // Init comes first because it registers the path source and creates the cinematic. These
    // checks are ASSERTs since the lines after them use the pointers.
    ASSERT_EQ(Init(), 1);
    ASSERT_EQ(CinematicMover::GetFlyPaths(), &ApplicationFlyPaths::Shared()) << "set with the hosts";
    ASSERT_NE(app->GetCinematic(), nullptr);
    ASSERT_TRUE(app->GetCinematic()->Load(CStr((std::string(PV_TEST_DATA) + "/cinematic/mover/camera_paths.xml").c_str())));

    // CopyPath hands a new object to the caller, who must delete it.
    std::unique_ptr<CinematicFlyPath> copy(CinematicMover::GetFlyPaths()->CopyPath(CStr("turn")));
    ASSERT_NE(copy, nullptr);
    // The source hands out the general path type; the points can only be inspected through the
    // application's own class.
    ApplicationFlyPath* path = dynamic_cast<ApplicationFlyPath*>(copy.get());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetCameraPath().GetCount(), 5) << "three points framed by the end handles";
    // The first point is overwritten, not added: the last of the three is still at index 3, and it
    // now carries the full 4 seconds.
    path->StartFrom(CVector(1, 2, 3), Quaternion(), 4.0f);
    EXPECT_FLOAT_EQ(path->GetTotalTime(), 4.0f);
    const CameraPathPoint& start = path->GetCameraPath().points[1];
    EXPECT_FLOAT_EQ(start.coord.x, 1.0f);
    EXPECT_FLOAT_EQ(start.zoom, 1.0f);
    EXPECT_FLOAT_EQ(start.speed, 1.0f);
    EXPECT_FLOAT_EQ(start.flyTime, 0.0f);
    const CameraPathPoint& end = path->GetCameraPath().points[3];
    EXPECT_FLOAT_EQ(end.coord.x, 90.0f) << "the others are the application's";
    EXPECT_FLOAT_EQ(end.flyTime, 4.0f);
    CVector at;
    Quaternion turn;
    path->Evaluate(0.0f, at, turn);
    EXPECT_FLOAT_EQ(at.z, 3.0f);

    EXPECT_EQ(CinematicMover::GetFlyPaths()->CopyPath(CStr("no_such_path")), nullptr);
    // The source outlives the cinematic: after Shutdown it can still be asked and answers null for
    // "turn". It is unregistered only when the application is destroyed, so after that
    // GetFlyPaths() itself must be checked before use.
    app->Shutdown();
    EXPECT_EQ(CinematicMover::GetFlyPaths()->CopyPath(CStr("turn")), nullptr) << "the cinematic is gone";
    DestroyMainWindow();
    app.reset();
    EXPECT_EQ(CinematicMover::GetFlyPaths(), nullptr) << "taken back with the hosts";
}

TEST_F(FlyPaths, APathStartedAtASpeedLastsItsLengthOverTheSpeedFromANewFirstPoint)
{
    ApplicationFlyPath path;
    CameraPathPoints points;
    points.push_back(CameraPathPoint(CVector(0, 0, 10), Quaternion(), 2.0f, 3.0f));
    points.push_back(CameraPathPoint(CVector(0, 0, 20), Quaternion(), 2.0f, 3.0f));
    path.GetCameraPath().SetPoints(points);
    // The start at z 0 lies before the points at 10 and 20, so the length is 20 and, at speed 4,
    // the time is 5. The new point gets zoom and speed 1, not the 2 and 3 of its neighbours.
    path.StartAtSpeed(CVector(0, 0, 0), Quaternion(), 4.0f);
    const CameraPath& camera = path.GetCameraPath();
    ASSERT_EQ(camera.GetCount(), 5) << "the start in front of the two, framed by the end handles";
    EXPECT_FLOAT_EQ(camera.points[1].coord.z, 0.0f);
    EXPECT_FLOAT_EQ(camera.points[1].zoom, 1.0f);
    EXPECT_FLOAT_EQ(camera.points[1].speed, 1.0f);
    EXPECT_FLOAT_EQ(camera.points[2].coord.z, 10.0f) << "the others follow";
    EXPECT_NEAR(path.GetLength(), 20.0f, 0.01f) << "one straight line of even steps";
    EXPECT_NEAR(path.GetTotalTime(), 5.0f, 0.005f);
    EXPECT_NEAR(camera.points[3].flyTime, path.GetTotalTime(), 1e-5f) << "timed over the whole";

    // Read back, the file's totals are measured again; the timing stays.
    const float middle = camera.points[2].flyTime;
    path.GetCameraPath().FullTime = 1.0f;
    path.GetCameraPath().FullLength = 3.0f;
    // Had the written length of 3 been used, the time would be 3 / 2 = 1.5; the measured 20 gives
    // 10. Only the total changes: the middle point keeps the time it got from the first timing.
    path.TimeBySpeed(2.0f);
    EXPECT_NEAR(path.GetLength(), 20.0f, 0.01f);
    EXPECT_NEAR(path.GetTotalTime(), 10.0f, 0.01f);
    EXPECT_FLOAT_EQ(camera.points[2].flyTime, middle);
    // A speed of zero or less gives a total time of 0, not a division by zero or a negative time.
    for (float speed : {0.0f, -3.0f})
    {
        path.TimeBySpeed(speed);
        EXPECT_FLOAT_EQ(path.GetTotalTime(), 0.0f) << speed;
    }
    ApplicationFlyPath lone;
    // With a single point there is no length to divide, yet the path can still be evaluated and
    // gives the pose.
    lone.StartAtSpeed(CVector(1, 2, 3), Quaternion(), 4.0f);
    EXPECT_EQ(lone.GetCameraPath().GetCount(), 3) << "the start alone, between its handles";
    EXPECT_FLOAT_EQ(lone.GetTotalTime(), 0.0f);
    CVector at;
    Quaternion turn;
    lone.Evaluate(0.0f, at, turn);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
}

}  // namespace

namespace {

// A flight that starts where the object is: the pose comes before the
// path's own points, the length is measured from it, and the lap is timed
// over that length.
TEST(ApplicationFlyPath, APoseInsertedInFrontStartsTheLapAndTheTimeIsSharedOverItsLength)
{
    ApplicationFlyPath path;
    CameraPathPoints points;
    points.push_back(CameraPathPoint(CVector(10, 0, 0), Quaternion(), 1.0f, 1.0f));
    points.push_back(CameraPathPoint(CVector(20, 0, 0), Quaternion(), 1.0f, 1.0f));
    path.GetCameraPath().SetPoints(points);
    const float length = path.InsertStart(CVector(0, 0, 0), Quaternion());
    EXPECT_EQ(path.GetCameraPath().GetCount(), 5) << "three points framed by the end handles";
    EXPECT_FLOAT_EQ(path.GetCameraPath().points[1].coord.x, 0.0f);
    EXPECT_FLOAT_EQ(path.GetCameraPath().points[2].coord.x, 10.0f);
    EXPECT_NEAR(length, 20.0f, 0.2f);
    EXPECT_FLOAT_EQ(path.GetCameraPath().FullLength, length);
    // InsertStart only measures; the time is set in this second step and must leave the measured
    // length as it is.
    path.SetTotalTime(4.0f);
    EXPECT_FLOAT_EQ(path.GetTotalTime(), 4.0f);
    EXPECT_FLOAT_EQ(path.GetCameraPath().FullLength, length) << "the length is not measured again";
    EXPECT_FLOAT_EQ(path.GetCameraPath().points[3].flyTime, 4.0f);
    // Starts away from the expected result, so an Evaluate that left it unwritten would be
    // noticed.
    CVector at(5, 5, 5);
    Quaternion turn;
    path.Evaluate(0.0f, at, turn);
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    path.Evaluate(4.0f, at, turn);
    EXPECT_NEAR(at.x, 20.0f, 1e-3f);
    // An empty path takes the pose as its only point, of no length.
    ApplicationFlyPath empty;
    EXPECT_FLOAT_EQ(empty.InsertStart(CVector(1, 2, 3), Quaternion()), 0.0f);
    // No time over no length must still give the pose; a 0 / 0 on the way would yield NaN, which
    // fails the comparison below.
    empty.SetTotalTime(0.0f);
    empty.Evaluate(0.0f, at, turn);
    EXPECT_NEAR((at - CVector(1, 2, 3)).Length(), 0.0f, 1e-5f);
}

}  // namespace
