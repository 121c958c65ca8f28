// The edited path's debug drawing, as the host records its lines, crosses
// and labels; the sequences are written out from the drawing's rules.
#include "CinematicTestSupport.h"

#include "core/CMatrix.h"
#include "core/CameraProperties.h"

#include <cmath>
#include <vector>

namespace {

using test::Colour;
using test::Numbers;
using test::SameRotation;
using test::SameVector;

// Calls are compared as whole strings, so the spacing must match the recording exactly: two blanks
// between the end points, one before the colour.
std::string Line(const CVector& a, const CVector& b, uint32_t colour)
{
    return "line " + Numbers({a.x, a.y, a.z}) + "  " + Numbers({b.x, b.y, b.z}) + " " + Colour(colour);
}

// The half size sits in the same group of numbers as the position, so a cross of another size
// fails the comparison too.
std::string Cross(const CVector& p, float half, uint32_t colour)
{
    return "cross " + Numbers({p.x, p.y, p.z, half}) + " " + Colour(colour);
}

const char kFont[] = "font Tahoma 14.000 1 1251";

class CinematicDebugTest : public test::CinematicTest
{
protected:
    // Play queues a copy of the path and StartCinematic makes it the current item, so the points
    // must be set first. The recorded calls are cleared last, which leaves a test just what
    // DrawDebug adds.
    void Straight(std::initializer_list<CVector> coords, float fullTime)
    {
        CameraPathPoints points;
        for (const CVector& c : coords)
            points.push_back(CameraPathPoint(c, Quaternion(), 1, 1));
        player.SetPathData(points);
        player.Play(fullTime);
        player.StartCinematic();
        player.SetEditing(true);
        host.calls.clear();
    }
    // The pose the debug drawing shows at each frame's start, and the
    // camera as the played frame of 0.6 s leaves it.
    struct Frame
    {
        float time;
        CinematicPose shown;
        Quaternion played;
        CVector origin;
    };
    // Frames start at 0, 0.6 and 1.2 s for a count of 3, all inside the 2 s the callers play.
    std::vector<Frame> PlayFrames(int count)
    {
        std::vector<Frame> frames;
        CameraProperties camera;
        for (int i = 0; i < count; ++i)
        {
            Frame frame;
            frame.time = player.GetPlayTime();
            // Taken before Update, which poses the camera for the current time and then moves the
            // time on. Asked afterwards, the pose would belong to the next frame.
            frame.shown = player.ComputeCamera(frame.time);
            player.Update(camera, 0.6f);
            CMatrix m;
            // The camera holds yaw, pitch and roll, so its rotation goes through a matrix to
            // become a quaternion comparable with the shown one.
            MatrixFromEulerAngles(m, camera.RotYaw, camera.RotPitch, camera.RotRoll);
            frame.played.FromMatrix(m);
            frame.origin = camera.WorldOrigin;
            frames.push_back(frame);
        }
        return frames;
    }
    // The labels' calls when there is no device: none; the points' own.
    std::vector<std::string> PointCalls(const CVector& p, bool edited)
    {
        return {Cross(p, 3, edited ? 0xFF00FF00 : 0xFFFF0000), Line(p, p + CVector(0, 0, 5), 0xFF00FF00)};
    }
};

TEST_F(CinematicDebugTest, SamplesAndPointsOfAStraightPath)
{
    // Length 4: 4 × 0.5 + 1 = 3 samples at t = 0, 2/3, 4/3 of the 2 s; on
    // a, a, b, b the curve is a + (b - a)(-2s³ + 3s² + s)/2, so s = 1/3 and
    // 2/3 give x = 32/27 and 76/27.
    Straight({{0, 0, 0}, {4, 0, 0}}, 2);
    // Number 1 is the first drawn point, so a gets the edited colour and b the plain one.
    player.SetCurrentPoint(1);
    ASSERT_TRUE(player.DrawDebug());
    CVector a(0, 0, 0), s1(32.0f / 27, 0, 0), s2(76.0f / 27, 0, 0), b(4, 0, 0);
    CVector mark(0, 0, 5);
    // Each sample gives a line from the sample before it and a mark 5 units along +z. The first
    // has no predecessor, so its line runs from a to a. The last sample is at 4/3 s, x = 76/27, so
    // no line reaches b.
    std::vector<std::string> expected = {
        Line(a, a, 0xFF00FFFF),  Line(a, a + mark, 0xFF0000FF),  Line(a, s1, 0xFF00FFFF),
        Line(s1, s1 + mark, 0xFF0000FF), Line(s1, s2, 0xFF00FFFF), Line(s2, s2 + mark, 0xFF0000FF),
    };
    for (const std::string& call : PointCalls(a, true))
        expected.push_back(call);
    for (const std::string& call : PointCalls(b, false))
        expected.push_back(call);
    // Comparing the whole list also fixes order and number: 3 samples × 2 calls, then 2 points × 2
    // calls, 10 in all.
    EXPECT_EQ(expected, host.calls);
}

TEST_F(CinematicDebugTest, LabelsAreNumberedAndTheDeviceIsLeftAsFound)
{
    // With a device each point gains two calls, font and text, ahead of its cross and line.
    host.withDevice = true;
    Straight({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 1);
    ASSERT_TRUE(player.DrawDebug());
    // Length 0: one sample; three points, none edited (current point -1).
    ASSERT_EQ(2u + 3u * 4u, host.calls.size());
    for (int k = 1; k <= 3; ++k)
    {
        // The first two calls are the single sample's line and mark, so the points' groups of four
        // start at 2, 6 and 10.
        size_t at = 2 + size_t(k - 1) * 4;
        EXPECT_EQ(kFont, host.calls[at]);
        EXPECT_EQ(0u, host.calls[at + 1].find("text "));
        // The screen position between "text " and the colour is left open; colour, number and the
        // closing values are fixed.
        EXPECT_NE(std::string::npos, host.calls[at + 1].find(" FFFFFFFF " + std::to_string(k) + " 0 -1"));
        EXPECT_EQ(Cross(CVector(0, 0, 0), 3, 0xFFFF0000), host.calls[at + 2]);
    }
    EXPECT_TRUE(host.device.OpenStacks().empty());
    // Each label projects the point 5 units up, relative to the view origin.
    size_t projections = 0;
    for (const RecordedCall& call : host.device.Log().Calls())
        if (call.name == "ProjectToScreen")
        {
            ++projections;
            EXPECT_FLOAT_EQ(5.0f, float(call.Float(1)));
        }
    EXPECT_EQ(3u, projections);
}

TEST_F(CinematicDebugTest, WithoutPointsNothingIsDrawn)
{
    player.SetEditing(true);
    ASSERT_TRUE(player.DrawDebug());
    player.SetAim(CVector(0, 0, 0));
    // This sets up a flight around the aim, but the item still has no path points, and without
    // them the arc is not drawn either.
    player.FlyAround(1, 0, -1, 2, CVector(10, 0, 0), "");
    ASSERT_TRUE(player.DrawDebug());
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(CinematicDebugTest, AFlightAroundDrawsItsArcWithForwardMarks)
{
    Straight({{0, 0, 0}, {0, 0, 6}}, 2);  // length 6: 4 samples
    player.SetAim(CVector(0, 0, 0));
    player.FlyAround(3.14159265f, 0, -1, 2, CVector(10, 0, 0), "around");
    // FlyAround changes the current item at once; no StartCinematic is needed before the drawing
    // follows the arc.
    ASSERT_EQ(2, player.GetState());
    host.calls.clear();
    ASSERT_TRUE(player.DrawDebug());
    // 4 samples with line and mark, then 2 points with cross and mark.
    ASSERT_EQ(8u + 4u, host.calls.size());
    CVector prev(10, 0, 0);
    for (int i = 0; i < 4; ++i)
    {
        // The angles are 0, 45, 90 and 135 degrees. Dividing by the number of samples leaves the
        // end at 180 degrees undrawn. The radius stays 10 because -1 keeps the starting distance.
        float phi = 3.14159265f * float(i) / 4;
        CVector p(10 * std::cos(phi), 0, 10 * std::sin(phi));
        EXPECT_EQ(Line(prev, p, 0xFF00FFFF), host.calls[size_t(2 * i)]) << i;
        EXPECT_EQ(Line(p, p + CVector(0, 0, 5), 0xFF0000FF), host.calls[size_t(2 * i + 1)]) << i;
        prev = p;
    }
    // The path's own points are still drawn at their places although the camera flies the arc.
    // Calls 9 and 11 are their marks.
    EXPECT_EQ(Cross(CVector(0, 0, 0), 3, 0xFFFF0000), host.calls[8]);
    EXPECT_EQ(Cross(CVector(0, 0, 6), 3, 0xFFFF0000), host.calls[10]);
}

TEST_F(CinematicDebugTest, TheShownPoseIsThePlayedPoseForRelativeRotations)
{
    Quaternion base(0.2f, 0.5f, 0.1f, 0.8f);
    // The four numbers have a length of about 0.97, so they must be scaled to describe a pure
    // rotation.
    base.Normalize();
    objects.objects[3] = {CVector(0, 0, 0), base};
    CameraPathPoints points{CameraPathPoint(CVector(0, 0, 0), Quaternion(0, 0.3f, 0, 0.9539392f), 1, 1),
                            CameraPathPoint(CVector(5, 0, 0), Quaternion(0.4f, 0, 0, 0.9165151f), 1, 1)};
    player.SetPathData(points);
    player.SetBaseToId(3);
    // Relative points stay off. With the base at the origin, only its rotation can show in the
    // result.
    player.SetRelativeRotations(true);
    player.Play(2);
    player.StartCinematic();
    for (const Frame& frame : PlayFrames(3))
    {
        EXPECT_TRUE(SameRotation(frame.played, frame.shown.rotation)) << frame.time;
        EXPECT_TRUE(SameVector(frame.origin, frame.shown.position)) << frame.time;
        EXPECT_FLOAT_EQ(frame.time, frame.shown.time);
        EXPECT_TRUE(frame.shown.valid);
    }
}

TEST_F(CinematicDebugTest, APathLookingAtATargetIsShownAndPlayedFacingIt)
{
    // The target lies off every axis, so facing it takes both yaw and pitch. The points' own
    // rotations are identity and cannot produce the direction by chance.
    const CVector target(30, 12, -8);
    CameraPathPoints points{CameraPathPoint(CVector(0, 0, 0), Quaternion(), 1, 1),
                            CameraPathPoint(CVector(0, 0, 20), Quaternion(), 1, 1)};
    player.SetPathData(points);
    player.SetAim(target);
    player.SetLookTo(true);
    player.Play(2);
    player.StartCinematic();
    for (const Frame& frame : PlayFrames(3))
    {
        // The direction is worked out anew for each frame, since it changes as the camera moves
        // along z.
        const CVector towards = (target - frame.shown.position).GetNormalized();
        EXPECT_TRUE(SameVector(towards, QuaternionForwardAxis(frame.shown.rotation))) << frame.time;
        EXPECT_TRUE(SameRotation(frame.played, frame.shown.rotation)) << frame.time;
    }
}

}  // namespace
