// The player: queue and states, files and folders, the camera's flight,
// objects by id, the zoom handed to the application and the path copies of
// the game logic.
#include "CinematicTestSupport.h"

#include "core/CMatrix.h"
#include "core/CameraProperties.h"
#include "core/Client.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <cctype>
#include <cmath>

#include <sys/stat.h>

namespace {

using test::SameRotation;
using test::SameVector;

const float kPi = 3.14159265f;

// Different yaw, pitch and roll values can describe the same rotation, so tests compare the
// quaternion made from them instead of the angles.
Quaternion CameraRotation(const CameraProperties& camera)
{
    CMatrix m;
    MatrixFromEulerAngles(m, camera.RotYaw, camera.RotPitch, camera.RotRoll);
    Quaternion q;
    q.FromMatrix(m);
    return q;
}

// The camera's viewing axis (column 2 of its rotation).
CVector ViewAxis(const CameraProperties& camera)
{
    CMatrix m;
    MatrixFromEulerAngles(m, camera.RotYaw, camera.RotPitch, camera.RotRoll);
    return CVector(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
}

class PlayerTest : public test::CinematicTest
{
protected:
    // EXPECT is used because the fatal ASSERT macros return from the function, which a constructor
    // does not allow.
    PlayerTest() { EXPECT_TRUE(player.Load(Data("paths.xml").c_str())); }

    CameraProperties camera;
};

TEST_F(PlayerTest, PlayQueuesACopyThatStartsRunsOutAndStops)
{
    ASSERT_TRUE(player.SetPath("two"));
    player.Play(5);
    EXPECT_TRUE(player.HasQueuedItems());
    ASSERT_TRUE(player.StartCinematic());
    EXPECT_FALSE(player.HasQueuedItems());
    EXPECT_EQ(1, player.GetState());
    EXPECT_FLOAT_EQ(0.0f, player.GetPlayTime());
    EXPECT_FLOAT_EQ(5.0f, player.GetTimeLeft());
    // Each update shows the current time and then moves on: these three show t = 0, 1 and 2 and
    // leave the time at 3, so 2 s remain.
    for (int frame = 0; frame < 3; ++frame)
        player.Update(camera, 1.0f);
    EXPECT_FLOAT_EQ(2.0f, player.GetTimeLeft());
    EXPECT_TRUE(player.InPlay());
    // Zooms from the frames so far are dropped, so the count below covers just the last four
    // updates.
    host.zooms.clear();
    for (int frame = 0; frame < 3; ++frame)
        player.Update(camera, 1.0f);
    // t = 5 is the last pose; the frame after it ends the item with zoom 1.
    EXPECT_TRUE(player.InPlay());
    player.Update(camera, 1.0f);
    EXPECT_FALSE(player.InPlay());
    // -1 stands for nothing playing, which keeps it apart from an item that has 0 s left.
    EXPECT_FLOAT_EQ(-1.0f, player.GetTimeLeft());
    ASSERT_EQ(5u, host.zooms.size());
    for (float zoom : host.zooms)
        EXPECT_NEAR(1.0f, zoom, 1e-6f);
    // Ending the item leaves the camera where the last pose put it.
    EXPECT_TRUE(SameVector(CVector(10, 0, 0), camera.WorldOrigin));
}

TEST_F(PlayerTest, WaitWhenStopHoldsTheLastPose)
{
    player.SetPath("speeds");
    player.SetWaitWhenStop(true);
    player.Play(2);
    player.StartCinematic();
    // The 2 s path shows t = 0, 1 and 2 in three updates. Without waiting, the fourth would end
    // the item; here the other three repeat the end position.
    for (int frame = 0; frame < 6; ++frame)
        player.Update(camera, 1.0f);
    EXPECT_TRUE(player.InPlay());
    EXPECT_TRUE(SameVector(CVector(20, 0, 0), camera.WorldOrigin));
}

TEST_F(PlayerTest, StartingAnEmptyQueueCountsAndFails)
{
    player.LoadDefaults();
    EXPECT_EQ(0u, player.GetStartCount());
    EXPECT_FALSE(player.HasQueuedItems());
    EXPECT_EQ(0, player.GetState());
    EXPECT_TRUE(player.GetCurrentItem().path.IsEmpty());
    // A failed start is still counted, whereas StartIfQueued with an empty queue leaves the
    // counter alone.
    EXPECT_FALSE(player.StartCinematic());
    EXPECT_EQ(1u, player.GetStartCount());
    EXPECT_FALSE(player.StartIfQueued());
    EXPECT_EQ(1u, player.GetStartCount());
    EXPECT_TRUE(player.IsFirstItem());
}

TEST_F(PlayerTest, FadePeriodsFollowTheModeBits)
{
    // Bit 1 of the mode gives kinds 0 and 1 a period, and adding bit 2 does so for kinds 3 and 4.
    // Kinds 2 and 5 stay at 0 in all three rows.
    struct Row
    {
        int mode;
        float kinds[6];
    } rows[] = {
        {0, {0, 0, 0, 0, 0, 0}},
        {1, {1, 1, 0, 0, 0, 0}},
        {3, {1, 1, 0, 1, 1, 0}},
    };
    for (const Row& row : rows)
    {
        player.SetMode(row.mode);
        for (int kind = 0; kind < 6; ++kind)
            EXPECT_FLOAT_EQ(row.kinds[kind], player.GetFadePeriod(kind)) << row.mode << " " << kind;
    }
    // The mode is still 3 from the last row, so kind 4 answers with the new period.
    player.cinematicFadePeriod.SetFromString("2.5", false);
    EXPECT_FLOAT_EQ(2.5f, player.GetFadePeriod(4));
    // Loading the defaults clears the mode, so kind 0, which had a period a moment ago, answers 0.
    player.LoadDefaults();
    EXPECT_FLOAT_EQ(0.0f, player.GetFadePeriod(0));
}

TEST_F(PlayerTest, FoldersAreLowerCaseSlashedAndTriedFirst)
{
    player.SetFolder("Data\\Cinema");
    EXPECT_STREQ("data/cinema/", player.GetFolder().c_str());
    // An empty folder stays empty. A slash added here would turn relative file names into paths
    // from the root.
    player.SetFolder("");
    EXPECT_STREQ("", player.GetFolder().c_str());
    player.SetFolder("A/\xC4\xC0");  // Cyrillic capitals
    EXPECT_STREQ("a/\xE4\xE0/", player.GetFolder().c_str());

    test::TempDir dir;
    // The relative names below resolve inside the temporary folder. Being declared after dir, this
    // object is destroyed before it.
    test::WorkingDir cwd(dir.path());
    test::WriteFile(dir.file("camera_paths.xml"),
                    "<Paths><Path Name=\"outer\"><Point coord=\"1 0 0\"/></Path></Paths>");
    ASSERT_EQ(0, mkdir(dir.file("Data").c_str(), 0755));
    ASSERT_EQ(0, mkdir(dir.file("Data/Cinema").c_str(), 0755));
    // The case on disk differs from the lower-case folder and name the player asks for, so the
    // file is found only if the data sources ignore case.
    test::WriteFile(dir.file("Data/Cinema/Camera_Paths.xml"),
                    "<Paths><Path Name=\"inner\"><Point coord=\"2 0 0\"/></Path></Paths>");
    DataSources* sources = g_Kernel->GetDataSources();
    sources->AddDirectory("Data", "*.*", true);
    sources->AddFile("camera_paths.xml");

    // Both files are registered at this point, so finding inner and not outer proves that the
    // folder is tried before the bare name.
    player.SetFolder("Data\\Cinema");
    ASSERT_TRUE(player.Load("camera_paths.xml"));
    EXPECT_FALSE(player.FindPath("inner").IsEmpty());
    EXPECT_TRUE(player.FindPath("outer").IsEmpty());

    // Nothing is registered under this folder, so Load falls back to the bare name and reads
    // outer.
    player.SetFolder("elsewhere");
    ASSERT_TRUE(player.Load("camera_paths.xml"));
    EXPECT_FALSE(player.FindPath("outer").IsEmpty());

    test::KernelLog log;
    EXPECT_FALSE(player.Load("none.xml"));
    // The message names the file with its folder, although the bare name is tried as well.
    EXPECT_TRUE(log.Contains("Error:Cinematic can't read file elsewhere/none.xml"));
    // The data sources belong to the kernel, which outlives this test, so entries for the
    // temporary files are taken out again.
    sources->ForgetDirectory("Data");
    sources->ForgetFile("camera_paths.xml");
}

TEST_F(PlayerTest, ALaterFileReplacesANameAndBadFilesChangeNothing)
{
    // Counts include a handle at each end: 4 means two points of its own, and the replacement's 5
    // means three, with points[3] the last of them.
    EXPECT_EQ(4, player.FindPath("two").GetCount());
    ASSERT_TRUE(player.Load(Data("override.xml").c_str()));
    const CameraPath& two = player.FindPath("two");
    ASSERT_EQ(5, two.GetCount());
    EXPECT_FLOAT_EQ(40.0f, two.points[3].coord.z);
    EXPECT_EQ(3, player.FindPath("one").GetCount()) << "one point between its handles";

    test::KernelLog log;
    EXPECT_FALSE(player.Load(Data("single_path.xml").c_str()));
    // The file's root is not Paths, so it is refused as a whole and its path is not added.
    EXPECT_TRUE(log.Contains("Error:Cinematic can't find root node Paths in file "));
    EXPECT_TRUE(player.FindPath("alone").IsEmpty());
    EXPECT_FALSE(player.Load(Data("malformed.xml").c_str()));
    EXPECT_TRUE(log.Contains("Error:Cinematic can't " + Data("malformed.xml") + " ("));
    EXPECT_TRUE(player.FindPath("broken").IsEmpty());
    EXPECT_EQ(5, player.FindPath("two").GetCount());
}

TEST_F(PlayerTest, FlyAroundTurnsAQuarterCircleLookingAtTheAim)
{
    player.SetAim(CVector(3, 2, 1));
    // Start minus aim is (10, 0, 0), which gives radius 10 and azimuth 0. The -1 keeps that radius
    // for the whole flight.
    player.FlyAround(kPi / 2, 0, -1, 4, CVector(13, 2, 1), "circle");
    ASSERT_TRUE(player.StartCinematic());
    EXPECT_EQ(2, player.GetState());
    EXPECT_STREQ("circle", player.GetPathName().c_str());
    // Five updates show t = 0 to 4. At frame 2 the angle is 45 degrees and the camera is at about
    // (10.07, 2, 8.07).
    for (int frame = 0; frame <= 4; ++frame)
    {
        player.Update(camera, 1.0f);
        float phi = kPi / 2 * frame / 4;
        EXPECT_TRUE(SameVector(CVector(3 + 10 * std::cos(phi), 2, 1 + 10 * std::sin(phi)), camera.WorldOrigin))
            << frame;
        // The expected axis is the unit vector from the camera back to the aim; the aim has the
        // same height, so its y is 0.
        EXPECT_TRUE(SameVector(CVector(-std::cos(phi), 0, -std::sin(phi)), ViewAxis(camera))) << frame;
    }
    // The pose at t = 4 was the last one, so this update ends the flight.
    player.Update(camera, 1.0f);
    EXPECT_FALSE(player.InPlay());
}

TEST_F(PlayerTest, AnEndRadiusOfZeroIsTakenAndNotTheCurrentDistance)
{
    // Only a radius below 0 keeps the distance; 0 closes in on the aim.
    player.SetAim(CVector(3, 2, 1));
    player.FlyAround(kPi / 2, 0, 0, 4, CVector(13, 2, 1), "in");
    const CinematicItem& item = player.GetCurrentItem();
    EXPECT_EQ(10.0f, item.startRadius);
    EXPECT_EQ(0.0f, item.endRadius);
    ASSERT_TRUE(player.StartCinematic());
    // The radius shrinks from 10 to 7.5, 5 and 2.5. The loop stops short of t = 4, where the
    // camera would sit on the aim and have no direction to look in.
    for (int frame = 0; frame < 4; ++frame)
    {
        player.Update(camera, 1.0f);
        const float phi = kPi / 2 * frame / 4, radius = 10.0f * (4 - frame) / 4;
        EXPECT_TRUE(SameVector(CVector(3 + radius * std::cos(phi), 2, 1 + radius * std::sin(phi)), camera.WorldOrigin))
            << frame;
    }
}

TEST_F(PlayerTest, FlyingAroundFromTheAimPointItselfStartsLevel)
{
    player.SetAim(CVector(0, 0, 0));
    // Start and aim coincide, so there is no direction to take angles from, and both must come out
    // as 0. A NaN from dividing by the zero distance would fail these comparisons.
    player.FlyAround(kPi, 0, 5, 2, CVector(0, 0, 0), "");
    const CinematicItem& item = player.GetCurrentItem();
    EXPECT_EQ(0.0f, item.startElevation);
    EXPECT_EQ(0.0f, item.startAzimuth);
    EXPECT_EQ(5.0f, item.endRadius);
}

TEST_F(PlayerTest, OnlyTheSecondStartedItemBlendsFromThePreviousPose)
{
    g_Kernel->GetClient()->cinematic_spring_coeff.SetFromString("0.5", true);
    player.SetLerpFromPreviousItem(true);
    player.SetPath("two");
    // Two copies are queued, one for each StartCinematic below.
    player.Play(4);
    player.Play(4);
    camera.WorldOrigin = CVector(0, 10, 0);
    ASSERT_TRUE(player.StartCinematic());
    player.Update(camera, 1.0f);
    // The first item has nothing to blend from and jumps straight to the start of the path,
    // although blending is on.
    EXPECT_TRUE(SameVector(CVector(0, 0, 0), camera.WorldOrigin));

    // The camera is moved away again so that the blend has a distance to cover.
    camera.WorldOrigin = CVector(0, 10, 0);
    ASSERT_TRUE(player.StartCinematic());
    EXPECT_FALSE(player.IsFirstItem());
    player.Update(camera, 1.0f);
    // Half way (0.5 × 1 s) from the previous origin to the path's start.
    EXPECT_TRUE(SameVector(CVector(0, 5, 0), camera.WorldOrigin));
    // The client is shared through the kernel, so the coefficient is set to 0.7 again for the
    // tests that follow.
    g_Kernel->GetClient()->cinematic_spring_coeff.SetFromString("0.7", true);
}

TEST_F(PlayerTest, RelativePointsAndRotationsFollowTheBase)
{
    // A quarter turn about +y: (10, 0, 0) · M is (0, 0, -10).
    Quaternion quarter(0, 0.7071068f, 0, 0.7071068f);
    objects.objects[42] = {CVector(100, 0, 0), quarter};
    // Both points are equal, so the result does not depend on the play time and shows the effect
    // of the base alone.
    CameraPathPoints points{CameraPathPoint(CVector(10, 0, 0), Quaternion(), 1, 1),
                            CameraPathPoint(CVector(10, 0, 0), Quaternion(), 1, 1)};
    player.SetPathData(points);
    player.SetBaseToId(42);
    player.SetRelativePoints(true);
    player.SetRelativeRotations(true);
    player.Play(1);
    ASSERT_TRUE(player.StartCinematic());
    player.Update(camera, 0.05f);
    // The turned point (0, 0, -10) is added to the base position (100, 0, 0).
    EXPECT_TRUE(SameVector(CVector(100, 0, -10), camera.WorldOrigin));
    // The path's rotations are identity, so what remains is the base's turn, which the camera's
    // angles express as the inverse of its quaternion.
    EXPECT_TRUE(SameRotation(quarter.GetInversed(), CameraRotation(camera)));
    EXPECT_EQ(42, player.GetCurrentItem().baseId);
}

TEST_F(PlayerTest, StaleIdsFallBackAndAStaleBaseIsClearedForGood)
{
    objects.objects[7] = {CVector(1, 2, 3), Quaternion()};
    player.SetAim(CVector(9, 9, 9));
    player.SetAimToID(7);
    EXPECT_TRUE(SameVector(CVector(1, 2, 3), player.GetAimPoint()));
    // The aim id outlives its object: the answer falls back to the fixed point while the id stays
    // 7.
    objects.objects.erase(7);
    EXPECT_TRUE(SameVector(CVector(9, 9, 9), player.GetAimPoint()));
    EXPECT_EQ(7, player.GetCurrentItem().aimId);

    player.SetBaseToId(8);
    // This query is what clears the base id, since no object 8 exists yet. The object added below
    // therefore comes too late and changes nothing.
    EXPECT_TRUE(SameVector(CVector(0, 0, 0), player.GetBasePosition()));
    EXPECT_EQ(-1, player.GetCurrentItem().baseId);
    objects.objects[8] = {CVector(5, 5, 5), Quaternion(0, 1, 0, 0)};
    EXPECT_TRUE(SameRotation(Quaternion(), player.GetBaseRotation()));
    EXPECT_TRUE(SameVector(CVector(0, 0, 0), player.GetBasePosition()));
}

TEST_F(PlayerTest, TheEditedPointIsClampedToThePath)
{
    player.SetPath("speeds");
    player.SetCurrentPoint(0);
    EXPECT_EQ(0, player.GetCurrentPoint());
    // The getter answers one less than the number set, but not below 0: 3 gives 2. For 99 the
    // number is first limited to the path's five points, which gives 4.
    player.SetCurrentPoint(3);
    EXPECT_EQ(2, player.GetCurrentPoint());
    player.SetCurrentPoint(99);
    EXPECT_EQ(4, player.GetCurrentPoint());
    // The limited number lies beyond the points that may be changed, so the call prints an error
    // and leaves the path as it was.
    player.SetPathPoint(CVector(1, 1, 1), Quaternion(), 1);
    EXPECT_EQ((std::vector<std::string>{"Error: invalid point number"}), ConsoleLines());
    EXPECT_FLOAT_EQ(20.0f, player.GetCurrentItem().path.points[3].coord.x);

    player.SetCurrentPoint(2);
    // The new point lands at points[3], ahead of the last real point, and becomes the current one.
    player.InsertPathPoint(CVector(15, 0, 0), Quaternion(), 2);
    EXPECT_EQ(2, player.GetCurrentPoint());
    const CameraPath& path = player.GetCurrentItem().path;
    ASSERT_EQ(6, path.GetCount());
    EXPECT_FLOAT_EQ(15.0f, path.points[3].coord.x);
    EXPECT_FLOAT_EQ(2.0f, path.points[3].zoom);
    // x = 15 lies on the straight way to 20, so the length does not grow.
    EXPECT_FLOAT_EQ(20.0f, path.FullLength);
    // The current point is the one just inserted, so removing it brings the count back to 5.
    player.RemovePathPoint();
    EXPECT_EQ(5, player.GetCurrentItem().path.GetCount());
    player.AddPathPoint(CVector(30, 0, 0), Quaternion(), 1);
    EXPECT_FLOAT_EQ(30.0f, player.GetCurrentItem().path.FullLength);
}

TEST_F(PlayerTest, EditingKeepsTheItemPlayingAfterStop)
{
    player.SetPath("two");
    // Editing alone puts the item into state 1 and works out the path's length, with no Play or
    // StartCinematic.
    player.SetEditing(true);
    EXPECT_EQ(1, player.GetState());
    EXPECT_FLOAT_EQ(10.0f, player.GetCurrentItem().path.FullLength);
    player.Stop();
    EXPECT_EQ(1, player.GetState());
    // Editing must be off before Stop can bring the state to 0.
    player.SetEditing(false);
    player.Stop();
    EXPECT_EQ(0, player.GetState());
}

TEST_F(PlayerTest, SavedSinglePathsAreWholeAndFailuresAreReported)
{
    player.SetPath("speeds");
    test::TempDir dir;
    ASSERT_TRUE(player.SavePath(dir.file("edited.xml").c_str()));
    // The file's attributes in order, white space folded to single blanks.
    std::string text;
    for (char c : test::ReadFile(dir.file("edited.xml")))
        if (!std::isspace(static_cast<unsigned char>(c)))
            text += c;
        else if (!text.empty() && text.back() != ' ')
            text += ' ';
    // The length is 0.000 because the path was only chosen, neither edited nor played.
    EXPECT_NE(std::string::npos, text.find("<Path Name=\"speeds\" FullTime=\"1.000\" FullLength=\"0.000\">"));
    EXPECT_NE(std::string::npos,
              text.find("<Point coord=\"20.000 0.000 0.000\" rotation=\"0.0000 0.0000 0.0000 1.0000\" "
                        "zoom=\"1.000\" speed=\"1.000\" flyTime=\"0.000\" />"));

    test::KernelLog log;
    // The folder does not exist, so the file cannot be created and the failure is returned and
    // logged.
    EXPECT_FALSE(player.SavePath(dir.file("missing/edited.xml").c_str()));
    EXPECT_TRUE(log.Contains("Error:Cinematic can't save path to file " + dir.file("missing/edited.xml")));
}

TEST_F(PlayerTest, EveryZoomChangeReachesTheApplication)
{
    player.SetPath("one");
    player.Play(1);
    player.StartCinematic();
    player.Update(camera, 0.5f);
    player.Stop();
    player.SetPath("nothing");
    ASSERT_EQ(4u, host.zooms.size());
    // Only the 2 comes from the path, during the one update; the other three are returns to the
    // normal zoom.
    const float expected[] = {1, 2, 1, 1};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(expected[k], host.zooms[k], 1e-6f) << k;
    // Stop has to work with no host to receive the zoom. The host is put back before the count is
    // read, and the count must not have moved.
    SetServerHost(nullptr);
    player.Stop();
    SetServerHost(&host);
    EXPECT_EQ(4u, host.zooms.size());
}

TEST_F(PlayerTest, AnUnknownPathPlaysAtTheOrigin)
{
    EXPECT_FALSE(player.SetPath("unknown"));
    EXPECT_STREQ("", player.GetPathName().c_str());
    // An unknown name leaves an empty path, which can still be queued and started.
    player.Play(2);
    ASSERT_TRUE(player.StartCinematic());
    camera.WorldOrigin = CVector(4, 4, 4);
    player.Update(camera, 0.5f);
    EXPECT_TRUE(SameVector(CVector(0, 0, 0), camera.WorldOrigin));
    EXPECT_EQ(1.0f, host.zooms.back());
    // With no points to interpolate between, the angles must still be real numbers.
    EXPECT_FALSE(std::isnan(camera.RotYaw));
}

TEST_F(PlayerTest, TheGameLogicCopiesPathsThroughTheHost)
{
    CameraPath copy;
    ASSERT_TRUE(host.CopyCameraPath("speeds", copy));
    const CameraPath& held = player.FindPath("speeds");
    ASSERT_EQ(held.GetCount(), copy.GetCount());
    EXPECT_FLOAT_EQ(held.FullLength, copy.FullLength);
    EXPECT_FLOAT_EQ(held.FullTime, copy.FullTime);
    EXPECT_FLOAT_EQ(20.0f, copy.points[3].coord.x);

    // Unknown: "camera_paths.xml" is read once per call, the answer empty.
    test::KernelLog log;
    // A value other than the default is planted, so the 1 below proves that a failed copy resets
    // the caller's path.
    copy.FullTime = 8;
    EXPECT_FALSE(host.CopyCameraPath("no such", copy));
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_FLOAT_EQ(1.0f, copy.FullTime);
    EXPECT_FLOAT_EQ(0.0f, copy.FullLength);
    size_t reads = 0;
    for (const std::string& line : log.Since())
        reads += line.find("Error:Cinematic can't read file camera_paths.xml") != std::string::npos;
    EXPECT_EQ(1u, reads);
    // A second log sees only what follows, so the read error above cannot be mistaken for a new
    // one.
    test::KernelLog again;
    EXPECT_TRUE(host.CopyCameraPath("two", copy));
    EXPECT_FALSE(again.Contains("camera_paths.xml"));
}

TEST_F(PlayerTest, TheGameLogicsCopyReadsTheDefaultFileWhenTheNameIsMissing)
{
    test::TempDir dir;
    test::WorkingDir cwd(dir.path());
    test::WriteFile(dir.file("camera_paths.xml"),
                    "<Paths><Path Name=\"drone\"><Point coord=\"1 0 0\"/><Point coord=\"2 0 0\"/></Path></Paths>");
    // The fixture's own file has no path named drone, so the copy must come from this newly
    // registered default file.
    g_Kernel->GetDataSources()->AddFile("camera_paths.xml");
    CameraPath copy;
    EXPECT_TRUE(host.CopyCameraPath("drone", copy));
    // Two points and the two handles around them.
    EXPECT_EQ(4, copy.GetCount());
    // Held now: a changed file is not read again for it.
    test::WriteFile(dir.file("camera_paths.xml"), "<Paths><Path Name=\"drone\"><Point/></Path></Paths>");
    EXPECT_TRUE(host.CopyCameraPath("drone", copy));
    EXPECT_EQ(4, copy.GetCount());
    g_Kernel->GetDataSources()->ForgetFile("camera_paths.xml");
}

TEST_F(PlayerTest, ThePlayerCannotBeCloned)
{
    test::KernelLog log;
    // Clone fails a kernel check, which logs its condition, and returns null instead of a
    // half-made copy.
    EXPECT_EQ(nullptr, player.Clone());
    EXPECT_TRUE(log.Contains("expression 0"));
    // Creating a player by class name still works; the caller owns the new object and deletes it.
    Object* made = g_Kernel->New("Cinematic");
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(made->IsKindOf("Cinematic"));
    delete made;
}

}  // namespace
