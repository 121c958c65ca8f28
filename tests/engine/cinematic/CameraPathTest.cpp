// Camera paths: end handles, timing by speeds, evaluation, the file form and
// the bounded, NaN-free edge cases.
#include "CinematicTestSupport.h"

#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/XmlTestSupport.h"
#include "core/ref_ptr.h"
#include "support/TestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using test::SameRotation;
using test::SameVector;

// Each test starts with a player that has loaded paths.xml. Tests that need exact geometry build
// their own paths with Straight instead.
class CameraPathTest : public test::CinematicTest
{
protected:
    // EXPECT, because a fatal assertion can't be used in a constructor.
    CameraPathTest() { EXPECT_TRUE(player.Load(Data("paths.xml").c_str())); }

    // Returns a copy, so a test can change times and points without touching the path the player
    // holds.
    CameraPath Loaded(const char* name) { return player.FindPath(name); }

    // SetPoints adds a handle at each end, so n coordinates give n + 2 entries and coords[0]
    // becomes points[1]. All points share the identity rotation and equal settings, which leaves
    // position as the only difference.
    static CameraPath Straight(const std::vector<CVector>& coords)
    {
        CameraPathPoints points;
        for (const CVector& c : coords)
            points.push_back(CameraPathPoint(c, Quaternion(), 1, 1));
        CameraPath path;
        path.SetPoints(points);
        return path;
    }

    // Lists the handles' times too, so index k here matches path.points[k].
    static std::vector<float> Times(const CameraPath& path)
    {
        std::vector<float> times;
        for (const CameraPathPoint& p : path.points)
            times.push_back(p.flyTime);
        return times;
    }

    // isfinite turns down both NaN and the infinities, in any of the eight numbers of a pose.
    static bool Finite(const CVector& p, const Quaternion& q, float zoom)
    {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.x) &&
               std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) && std::isfinite(zoom);
    }
};

// Each handle repeats the point next to it, so two points at 0 and 10 read 0, 0, 10, 10. In the
// "speeds" row the middle point lies halfway along the path, yet it is reached at 0.4375 instead
// of 0.5 because the first stretch is flown faster.
TEST_F(CameraPathTest, HandlesFrameTheRealPointsAndTimesFollowTheSpeeds)
{
    struct Row
    {
        const char* name;
        float fullTime;
        std::vector<float> xs;     // entries' x
        std::vector<float> times;  // after BuildSpline(1)
    } rows[] = {
        {"one", 2, {1, 1, 1}, {0, 2, 2}},
        {"two", 4, {0, 0, 10, 10}, {0, 0, 4, 4}},
        // Speeds 2, 2, 1: mean 1.75, the middle point at 1 · 1.75 / 4.
        {"speeds", 1, {0, 0, 10, 20, 20}, {0, 0, 0.4375f, 1, 1}},
    };
    for (const Row& row : rows)
    {
        CameraPath path = Loaded(row.name);
        // Fatal, since the loops below index the entries by the row's size.
        ASSERT_EQ(row.xs.size(), path.points.size()) << row.name;
        for (size_t k = 0; k < row.xs.size(); ++k)
            EXPECT_FLOAT_EQ(row.xs[k], path.points[k].coord.x) << row.name << " entry " << k;
        // Set before BuildSpline, which spreads the entries' times over it.
        path.FullTime = row.fullTime;
        path.BuildSpline(1, true);
        std::vector<float> times = Times(path);
        for (size_t k = 0; k < row.times.size(); ++k)
            EXPECT_NEAR(row.times[k], times[k], 1e-6f) << row.name << " entry " << k;
    }
}

TEST_F(CameraPathTest, EvaluationHitsBothEndsTheMidpointAndHoldsBeyondTheEnd)
{
    CameraPath one = Loaded("one");
    one.FullTime = 2;
    one.BuildSpline(1, true);
    for (float t : {0.0f, 0.7f, 2.0f, 5.0f})
    {
        CVector p;
        // Starts from a value that is no valid result, so the check fails if Evaluate leaves the
        // rotation unwritten.
        Quaternion q(9, 9, 9, 9);
        float zoom = 0;
        one.Evaluate(t, p, q, zoom);
        EXPECT_TRUE(SameVector(CVector(1, 2, 3), p)) << t;
        EXPECT_TRUE(SameRotation(Quaternion(), q)) << t;
        EXPECT_FLOAT_EQ(2.0f, zoom) << t;
    }

    CameraPath two = Loaded("two");
    two.FullTime = 4;
    two.BuildSpline(1, true);
    struct Row
    {
        // The path runs from x = 0 to x = 10 in 4 units of time, so time 2 is halfway at 5, and
        // 4.5 stays at 10 instead of running on.
        float t;
        CVector expected;
    } rows[] = {{0, {0, 0, 0}}, {2, {5, 0, 0}}, {4, {10, 0, 0}}, {4.5f, {10, 0, 0}}};
    for (const Row& row : rows)
    {
        CVector p;
        Quaternion q;
        float zoom = 0;
        two.Evaluate(row.t, p, q, zoom);
        EXPECT_TRUE(SameVector(row.expected, p)) << row.t;
        EXPECT_FLOAT_EQ(1.0f, zoom) << row.t;
    }
}

// With one point, both handles and the point share a place. Adding and removing must keep telling
// them apart, or the point would be doubled in the path or in the file.
TEST_F(CameraPathTest, AOnePointPathHoldsItsPointOnceThroughEditsAndSaving)
{
    CameraPath path = Straight({{1, 2, 3}});
    ASSERT_EQ(3, path.GetCount());  // the point between its two handles
    // The new point goes in before the end handle, which then moves to it: 1, 1, 1 becomes 1, 1,
    // 10, 10.
    path.AddPoint(CameraPathPoint(CVector(10, 2, 3), Quaternion(), 1, 1));
    std::vector<float> xs;
    for (const CameraPathPoint& p : path.points)
        xs.push_back(p.coord.x);
    EXPECT_EQ((std::vector<float>{1, 1, 10, 10}), xs);
    // Edits count real points from 0, so 1 means the point at x = 10, which is entry 2 of points.
    path.RemovePoint(1);
    ASSERT_EQ(3, path.GetCount());
    EXPECT_TRUE(SameVector(CVector(1, 2, 3), path.points[1].coord));

    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, "Path"));
    ASSERT_TRUE(doc->AppendChild(node.get()));
    ASSERT_TRUE(path.SaveToXml(doc.get(), node.get()));
    // Serves as a cursor: FirstChild and NextSibling move this node along the children and answer
    // false when none is left.
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, ""));
    int saved = 0;
    for (bool more = node->FirstChild(child.get(), "Point"); more; more = child->NextSibling(child.get(), "Point"))
        ++saved;
    // Only the real point is written. Loading adds the two handles again, which brings the count
    // back to 3.
    EXPECT_EQ(1, saved);
    CameraPath back;
    ASSERT_TRUE(back.LoadFromXml(node.get()));
    EXPECT_EQ(3, back.GetCount());
}

// A quaternion and its negative are the same rotation, but blending between opposite signs would
// take the long way round. Every entry therefore has to come out with w = 1, the handles included.
TEST_F(CameraPathTest, ARotationPointingAwayIsNegatedOnLoad)
{
    CameraPath flip = Loaded("flip");
    ASSERT_EQ(4, flip.GetCount());
    for (const CameraPathPoint& p : flip.points)
        EXPECT_FLOAT_EQ(1.0f, p.rotation.w);
}

// A point of a path file with a key that is no finite value (or a rotation
// of no length) would fly the camera through NaN: the point is left out
// with its line, and the path keeps the others in order.
TEST_F(CameraPathTest, PointsWithKeysThatAreNoFiniteValuesAreLeftOut)
{
    ref_ptr<XmlDocument> doc = test::Parse(
        "<Path><Point coord=\"0 0 0\"/><Point coord=\"nan 0 0\"/><Point coord=\"1 0 0\" zoom=\"inf\"/>"
        "<Point coord=\"2 0 0\" rotation=\"0 0 0 0\"/><Point coord=\"3 0 0\" speed=\"nan\"/>"
        "<Point coord=\"3.5 0 0\" flyTime=\"-inf\"/><Point coord=\"4 0 0\"/></Path>");
    ref_ptr<XmlNode> root = test::Cursor(doc.get());
    ASSERT_TRUE(doc->FirstChild(root.get(), "Path"));
    // Has to exist before the load to catch its warnings.
    test::KernelLog log;
    CameraPath path;
    // The answer is false as soon as a point was left out, although the path is filled and usable.
    EXPECT_FALSE(path.LoadFromXml(root.get())) << "not read whole";
    std::vector<float> xs;
    for (const CameraPathPoint& p : path.points)
        xs.push_back(p.coord.x);
    // Of seven points only the first and the last have good keys, so x = 0 and x = 4 remain, each
    // doubled by its handle.
    EXPECT_EQ((std::vector<float>{0, 0, 4, 4}), xs);
    for (const char* line : {"key 'coord' value 'nan 0 0'", "key 'zoom' value 'inf'", "key 'rotation' value '0 0 0 0'",
                             "key 'speed' value 'nan'", "key 'flyTime' value '-inf'"})
        EXPECT_TRUE(log.Contains(std::string("Warning: CameraPathPoint: ") + line)) << line;
}

TEST_F(CameraPathTest, APathWithoutANameIsSkipped)
{
    EXPECT_TRUE(player.FindPath("").IsEmpty());
    // Comparing addresses shows that the shared empty path came back, not some loaded path that
    // happens to have no points.
    EXPECT_EQ(&EmptyCameraPath(), &player.FindPath(""));
}

TEST_F(CameraPathTest, SavedPathsLoadBackTheSameEntriesButNotTheirTimes)
{
    CameraPath saved = Loaded("speeds");
    // Zoom and rotation get values that differ from the defaults, otherwise a lost attribute would
    // go unnoticed. The rotation has unit length: 0.36 + 0.64 = 1.
    saved.points[2].zoom = 1.5f;
    saved.points[2].rotation = Quaternion(0, 0.6f, 0, 0.8f);
    saved.FullTime = 6;
    saved.BuildSpline(1, true);

    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_ELEMENT, "Paths"));
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, "Path"));
    ASSERT_TRUE(doc->AppendChild(root.get()) && root->AppendChild(node.get()));
    node->SetAttribute("Name", "back");
    ASSERT_TRUE(saved.SaveToXml(doc.get(), node.get()));
    test::TempDir dir;
    CStr error;
    ASSERT_EQ(1, WriteXmlFile(dir.file("saved.xml").c_str(), doc.get(), error));

    std::string text = test::ReadFile(dir.file("saved.xml"));
    // Numbers are written with three decimals, which is why the comparisons after loading allow a
    // difference of 1e-3.
    EXPECT_NE(std::string::npos, text.find("FullTime=\"6.000\""));
    EXPECT_NE(std::string::npos, text.find("FullLength=\"20.000\""));
    size_t points = 0;
    // Searching from at + 1 moves past the last match. The result is 3 for a path of 5 entries,
    // because the handles aren't saved.
    for (size_t at = text.find("<Point"); at != std::string::npos; at = text.find("<Point", at + 1))
        ++points;
    EXPECT_EQ(3u, points);

    ASSERT_TRUE(player.Load(dir.file("saved.xml").c_str()));
    const CameraPath& back = player.FindPath("back");
    ASSERT_EQ(saved.GetCount(), back.GetCount());
    for (int k = 0; k < back.GetCount(); ++k)
    {
        EXPECT_TRUE(SameVector(saved.points[k].coord, back.points[k].coord, 1e-3f)) << k;
        EXPECT_TRUE(SameRotation(saved.points[k].rotation, back.points[k].rotation)) << k;
        EXPECT_NEAR(saved.points[k].zoom, back.points[k].zoom, 1e-3f) << k;
        EXPECT_NEAR(saved.points[k].speed, back.points[k].speed, 1e-3f) << k;
        EXPECT_NEAR(saved.points[k].flyTime, back.points[k].flyTime, 1e-3f) << k;
    }
    // The whole time and length are written to the file but not taken from it: 6 and 20 were
    // saved, and the loaded path has 1 and 0, so it needs its own FullTime and BuildSpline before
    // it plays.
    EXPECT_FLOAT_EQ(1.0f, back.FullTime);
    EXPECT_FLOAT_EQ(0.0f, back.FullLength);
}

TEST_F(CameraPathTest, InsertingAtTheCountAppendsAndBeyondItIsRefused)
{
    CameraPath path = Straight({{0, 0, 0}, {10, 0, 0}});
    // The path has 2 real points, so index 2 is the place right after the last one. The end handle
    // follows, which puts x = 20 in entries 3 and 4.
    path.InsertPoint(2, CameraPathPoint(CVector(20, 0, 0), Quaternion(), 1, 1));
    ASSERT_EQ(5, path.GetCount());
    EXPECT_FLOAT_EQ(20.0f, path.points[3].coord.x);
    EXPECT_FLOAT_EQ(20.0f, path.points[4].coord.x);
    EXPECT_TRUE(ConsoleLines().empty());

    CameraPath before = path;
    // With 3 real points, inserting accepts 0 to 3, while setting and removing accept 0 to 2. Each
    // refused call writes one line and leaves the path as it was.
    path.InsertPoint(4, CameraPathPoint(CVector(99, 0, 0), Quaternion(), 1, 1));
    path.SetPoint(3, CameraPathPoint(CVector(99, 0, 0), Quaternion(), 1, 1));
    path.RemovePoint(-1);
    EXPECT_EQ((std::vector<std::string>{"Error: invalid point number", "Error: invalid point number",
                                        "Error: invalid point number"}),
              ConsoleLines());
    ASSERT_EQ(before.GetCount(), path.GetCount());
    for (int k = 0; k < path.GetCount(); ++k)
        EXPECT_FLOAT_EQ(before.points[k].coord.x, path.points[k].coord.x);

    // The points are 0, 10, 20 here. Setting point 1 gives 0, 5, 20 and removing point 0 leaves 5,
    // 20, so the entries read 5, 5, 20, 20.
    path.SetPoint(1, CameraPathPoint(CVector(5, 0, 0), Quaternion(), 1, 1));
    path.RemovePoint(0);
    ASSERT_EQ(4, path.GetCount());
    EXPECT_FLOAT_EQ(5.0f, path.points[1].coord.x);
    EXPECT_FLOAT_EQ(20.0f, path.points[2].coord.x);
}

// The sample count doesn't simply grow with length: 100 units take 101 samples and half a unit
// takes 100, while lengths at or just above 1 take 10000. The bound keeps such a segment from
// being sampled without end.
TEST_F(CameraPathTest, SegmentsAboutOneUnitLongAreSampledABoundedNumberOfTimes)
{
    struct Row
    {
        float d;
        unsigned samples;
    } rows[] = {{1.0f, 10000}, {1.0001f, 10000}, {100.0f, 101}, {0.5f, 100}};
    for (const Row& row : rows)
    {
        CameraPath path = Straight({{0, 0, 0}, {row.d, 0, 0}});
        unsigned samples = 0;
        // Segment 1 runs from entry 1 to entry 2, the two real points.
        float length = path.SegmentLength(1, &samples);
        EXPECT_EQ(row.samples, samples) << row.d;
        EXPECT_NEAR(row.d, length, row.d * 1e-4f) << row.d;
        // Segment 0 joins the start handle to the first point, which share a place, so its length
        // is zero.
        EXPECT_FLOAT_EQ(0.0f, path.SegmentLength(0)) << row.d;
    }
}

TEST_F(CameraPathTest, ZeroSpeedsAndEqualTimesGiveFinitePoses)
{
    CameraPath zero = Straight({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    for (CameraPathPoint& p : zero.points)
        p.speed = 0;
    // Negative zero equals zero in a comparison, but dividing by it gives an infinity of the other
    // sign.
    zero.points[2].speed = -0.0f;
    zero.FullTime = 3;
    zero.BuildSpline(1, true);
    // Starts before time 0 and goes past FullTime, so both ends are covered. Steps of 0.25 are
    // exact in a float, so the last sample really is t = 4.
    for (float t = -1; t <= 4; t += 0.25f)
    {
        CVector p;
        Quaternion q;
        float zoom;
        zero.Evaluate(t, p, q, zoom);
        EXPECT_TRUE(Finite(p, q, zoom)) << t;
    }
    // No time at all: every point at 0; the flight is over at once.
    CameraPath instant = Straight({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    instant.FullTime = 0;
    instant.BuildSpline(1, true);
    CVector p;
    Quaternion q;
    float zoom;
    // Time 0 is both start and end of this flight, and the end wins: the pose is the last point,
    // not the first.
    instant.Evaluate(0, p, q, zoom);
    EXPECT_TRUE(Finite(p, q, zoom));
    EXPECT_TRUE(SameVector(CVector(10, 10, 0), p));
}

TEST_F(CameraPathTest, PlayingFromALaterEntryStartsAtThatEntry)
{
    CameraPath path = Straight({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    path.FullTime = 2;
    // The start is an entry number, not a point number: entry 0 is the handle, so entry 3 is the
    // third coordinate, x = 20. Evaluate counts its time from there and reaches x = 30 at
    // FullTime.
    path.BuildSpline(3, true);
    EXPECT_FLOAT_EQ(20.0f, path.FullLength);
    CVector p;
    Quaternion q;
    float zoom;
    path.Evaluate(0, p, q, zoom);
    EXPECT_TRUE(SameVector(CVector(20, 0, 0), p));
    path.Evaluate(2, p, q, zoom);
    EXPECT_TRUE(SameVector(CVector(30, 0, 0), p));
}

// Guards against control points kept from an earlier evaluation: a rotation written straight into
// points must affect the very next pose.
TEST_F(CameraPathTest, ARotationChangedBetweenEvaluationsIsFollowed)
{
    CameraPath path = Straight({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    path.FullTime = 2;
    path.BuildSpline(1, true);
    CVector p;
    Quaternion before, after, fresh;
    float zoom;
    path.Evaluate(0.7f, p, before, zoom);
    // At time 0.7 the camera is between entries 1 and 2, so entry 3 isn't an end of that stretch.
    // It acts only through the control point at entry 2, which is just the value that could go
    // stale.
    path.points[3].rotation = Quaternion(0, 0.6f, 0, 0.8f);
    path.Evaluate(0.7f, p, after, zoom);
    CameraPath copy;
    copy.points = path.points;
    // The copy has the same points and times but was never evaluated, so it has nothing old to
    // reuse.
    copy.Evaluate(0.7f, p, fresh, zoom);
    EXPECT_FALSE(SameRotation(before, after));
    EXPECT_TRUE(SameRotation(fresh, after));
    // The squad of the written rotations, control points and all.
    Quaternion squad;
    // The fraction is 0.7 because the first stretch takes time 0 to 1: two equal stretches share a
    // FullTime of 2.
    QuaternionSquad(squad, path.points[0].rotation, 0.7f, path.points[1].rotation, path.points[2].rotation,
                    path.points[3].rotation);
    EXPECT_TRUE(SameRotation(squad, after));
}

TEST_F(CameraPathTest, AnEmptyPathIsAtTheOriginWithZoomOne)
{
    CameraPath empty;
    // The three outputs start from other values, so the test fails if Evaluate returns early
    // without writing them.
    CVector p(5, 5, 5);
    Quaternion q(1, 0, 0, 0);
    float zoom = 7;
    empty.BuildSpline(1, true);
    empty.Evaluate(0.5f, p, q, zoom);
    EXPECT_TRUE(SameVector(CVector(0, 0, 0), p));
    EXPECT_TRUE(SameRotation(Quaternion(), q));
    EXPECT_FLOAT_EQ(1.0f, zoom);
}

TEST_F(CameraPathTest, StartEntryZeroIsReportedAndPlaysFromTheStart)
{
    test::KernelLog log;
    CameraPath path = Straight({{0, 0, 0}, {10, 0, 0}});
    path.FullTime = 4;
    // Entry 0 is the start handle and no valid start. The call logs the broken condition and then
    // goes on as if given 1: the length is the full 10 and the last point, entry 2, is reached at
    // 4.
    path.BuildSpline(0, true);
    EXPECT_TRUE(log.Contains("pointNum >= 1"));
    EXPECT_FLOAT_EQ(10.0f, path.FullLength);
    EXPECT_FLOAT_EQ(4.0f, path.points[2].flyTime);
}

// Every unknown name leads to the same object, so a write through it would show up in all later
// failed lookups. Selecting and playing such a path must leave its time and length at 1 and 0.
TEST_F(CameraPathTest, TheSharedEmptyPathStaysEmpty)
{
    const CameraPath& empty = player.FindPath("no such path");
    EXPECT_EQ(&EmptyCameraPath(), &empty);
    player.SetPath("no such path");
    player.Play(3);
    EXPECT_TRUE(player.FindPath("still none").IsEmpty());
    EXPECT_FLOAT_EQ(1.0f, EmptyCameraPath().FullTime);
    EXPECT_FLOAT_EQ(0.0f, EmptyCameraPath().FullLength);
}

TEST(CameraPathHelpers, DirectionsTurnIntoYawAndPitch)
{
    // The +z axis is straight ahead, so it needs no rotation at all.
    Quaternion ahead = QuaternionFromDirection(CVector(0, 0, 1));
    EXPECT_TRUE(SameRotation(Quaternion(), ahead));
    // Yaw π/2: (0, -sin π/4, 0, cos π/4) in the engine's rotation order.
    EXPECT_TRUE(SameRotation(Quaternion(0, -0.7071068f, 0, 0.7071068f), QuaternionFromDirection(CVector(1, 0, 0))));
    // Pitch π/2 upward.
    EXPECT_TRUE(SameRotation(Quaternion(0.7071068f, 0, 0, 0.7071068f), QuaternionFromDirection(CVector(0, 1, 0))));
    // Halfway between the two vectors: (0 + 4) / 2 = 2, (1 + 5) / 2 = 3 and (2 + 6) / 2 = 4.
    EXPECT_TRUE(SameVector(CVector(2, 3, 4), LerpVector(CVector(0, 1, 2), CVector(4, 5, 6), 0.5f)));
}

TEST(CameraPathHelpers, ARotationFromADirectionLooksAlongIt)
{
    // A mirrored rotation would look along (-x, -y, z).
    const CVector directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0.6f, 0, 0.8f},
                                  {0.48f, 0.6f, -0.64f}, {-0.36f, -0.8f, 0.48f}};
    // Turns each direction into a rotation and back. The directions have unit length, for example
    // 0.2304 + 0.36 + 0.4096 = 1, because the forward axis does too. Straight up and straight down
    // are included, where yaw has no effect on the result.
    for (const CVector& d : directions)
        EXPECT_TRUE(SameVector(d, QuaternionForwardAxis(QuaternionFromDirection(d)))) << d.x << " " << d.y << " " << d.z;
}

}  // namespace
